// The keyword-file records and keywords of the van der Waals, charge, dipole,
// polarization, free-energy, restraint, solvation, pi-system and MMFF94
// set-ups: every malformed form of a value is refused with its routine,
// record, value and line and stores nothing; the valid forms of a value store
// what its clean form stores; and each record is read and checked whether or
// not the term or model it belongs to is switched on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forcefield/ksolv_setup.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/solvation_tables.h"
#include "pisystem/pisystem.h"
#include "support/console_capture.h"
#include "system/charges.h"
#include "system/groups.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using Values = std::vector<double>;

// A chain of four atoms of types 1 to 4, each type its own class with a van
// der Waals size, every term switch in its start-up state, and the keyword
// lines given, followed by two atom groups for the group restraint.
void set_up(testing::ConsoleCapture& console, std::vector<std::string> keys) {
  std::string prm = testing::generic_atom_types();
  for (int c = 1; c <= 4; ++c) prm += "vdw " + std::to_string(c) + " 1.9 0.1\n";
  // The groups go behind the caller's lines, so that those keep their own line numbers, which the
  // messages quote.
  keys.push_back("GROUP 1 1 2");
  keys.push_back("GROUP 2 3 4");
  testing::set_up_force_field(console, testing::structure_xyz({1, 2, 3, 4}, {{1, 2}, {2, 3}, {3, 4}}), prm, keys);
}

void run_kgeom() {
  // The groups have to be set up from the GROUP lines before a group restraint can refer to them.
  cluster();
  kgeom();
}

void run_kpolar() {
  kmpole();
  kpolar();
}
void run_kbondmmff() {
  // Replaces the name that set_up() left, so it has to come between set_up() and the routine.
  forcefield_name.forcefield = "MMFF94";
  kbondmmff();
}

// What the records store, read back from their tables.
Values vdw_class() {
  // Class 2 is the one that the VDW and VDW14 lines of the table below name.
  const PrmVdwTypes& p = prm_vdw_types;
  return {p.prm_vdw_radius(2), p.prm_vdw_epsilon(2), p.prm_vdw_reduction(2), p.prm_vdw14_radius(2),
          p.prm_vdw14_epsilon(2)};
}
// Reduces a keyed table to its count and first entry. An empty table gives the single value 0, so
// the first element, which has nothing to index, is never read, and a stored entry shows as a
// longer vector.
Values pair_entry(const KeyList& key, const Array1<double>& first, const Array1<double>& second) {
  if (key.count() == 0) return {0.0};
  return {static_cast<double>(key.count()), first(1), second(1)};
}
Values vdw_pairs() {
  const PrmVdwPairs& p = prm_vdw_pairs;
  Values v = pair_entry(p.prm_vdwpr_key, p.prm_vdwpr_radius, p.prm_vdwpr_epsilon);
  // Both tables are joined so that an entry in the wrong one is noticed: a VDWPR line gives {1,
  // 3.4, 0.2, 0} and an HBOND line {0, 1, 3.4, 0.2}.
  const Values h = pair_entry(p.prm_hbond_key, p.prm_hbond_radius, p.prm_hbond_epsilon);
  v.insert(v.end(), h.begin(), h.end());
  return v;
}
Values charges() {
  // The type table and the sites are both read, so that lines with a positive and with a negative
  // number both leave a mark.
  Values v{prm_charge.type_charge(2)};
  for (int k = 1; k <= charge_sites.charge_count; ++k) v.push_back(charge_sites.charge_value(k));
  return v;
}
Values dipoles() {
  const PrmDipole& d = prm_dipole;
  Values v = pair_entry(d.prm_dipole_key, d.prm_dipole_moment, d.prm_dipole_position);
  const Values ring = pair_entry(d.prm_dipole5_key, d.prm_dipole5_moment, d.prm_dipole5_position);
  v.insert(v.end(), ring.begin(), ring.end());
  // The sites follow the two parameter tables, which lets the same reader serve the DIPOLE lines
  // with negative numbers.
  for (int k = 1; k <= bond_dipoles.bdipole_count; ++k) {
    v.push_back(bond_dipoles.bdipole_moment(k));
    v.push_back(bond_dipoles.bdipole_position(k));
  }
  return v;
}
Values polarizabilities() {
  const PrmPolarize& p = prm_polarize;
  Values v{p.prm_polarize_alpha(2), p.prm_polarize_damp(2)};
  // Reads the whole row of group types and not just the given ones, so a stray value in an unused
  // place would show as well.
  for (int j = 1; j <= MAXPOLGRP; ++j) v.push_back(p.prm_polarize_group_types(j, 2));
  for (int k = 1; k <= polar_sites.polar_count; ++k) v.push_back(polar_sites.polar_alpha(k));
  return v;
}
Values mutations() {
  const FreeEnergy& f = free_energy;
  Values v{f.lambda, f.vdw_lambda, f.ele_lambda};
  for (int k = 1; k <= f.mutate_count; ++k) v.insert(v.end(), {1.0 * f.mutate_atom(k), 1.0 * f.mutate_type1(k)});
  return v;
}
Values restraint_values() {
  const Restraints& t = restraints;
  // These eight numbers are present whatever was read: five counts, two basin values and the wall.
  // With no restraint they are the entire result, which the switches test below relies on.
  Values v{1.0 * t.respos_count, 1.0 * t.resdist_count, 1.0 * t.resangle_count, 1.0 * t.restors_count,
           1.0 * t.resgroup_count, t.basin_value1, t.basin_value2, t.wall_value};
  for (int k = 1; k <= t.respos_count; ++k)
    v.insert(v.end(), {1.0 * t.respos_flags(1, k), 1.0 * t.respos_flags(2, k), t.respos_x(k), t.respos_y(k),
                       t.respos_z(k), t.respos_values(1, k), t.respos_values(2, k)});
  // Only column 1 is read because a test line holds at most one restraint. An array that was never
  // allocated may not be indexed, hence the check.
  for (const Array2<double>* a : {&t.resdist_values, &t.resangle_values, &t.restors_values, &t.resgroup_values})
    if (a->allocated())
      for (int j = 1; j <= 3; ++j) v.push_back((*a)(j, 1));
  return v;
}
Values solvation_keywords() {
  // These readers go through the keyword lines again after ksolv() has run, while the console is
  // still captured. A refusal that they repeated would be counted by the test that wants its
  // message once.
  const KirkwoodKeywords k = read_kirkwood_keywords();
  const NonpolarKeywords n = read_nonpolar_keywords();
  const PoissonKeywords p = read_poisson_keywords();
  const Array1<double>& radius = solvation_atoms.type_solvation_radius;
  // The radius table may not exist when no line set a radius; 0 stands in for it, so the vector
  // keeps its layout.
  Values v{solvation_settings.dielectric_offset, radius.allocated() ? radius(2) : 0.0, k.gk_mixing,
           n.solvent_pressure, n.surface_tension, p.pdie, p.sdie, p.srad, p.swin, p.sdens, p.smin};
  for (int g : p.grid_sizes) v.push_back(g);
  for (const PoissonKeywords::Ion& ion : p.ions) v.insert(v.end(), {1.0 * ion.charge, ion.concentration, ion.radius});
  // Unset values add nothing, so a line that sets one makes the vector longer than that of a run
  // without the line. This shows the difference without a made-up default.
  if (p.dime)
    for (int g : *p.dime) v.push_back(g);
  for (const auto* a : {&p.agrid, &p.cgrid, &p.fgrid, &p.gcent, &p.cgcent, &p.fgcent})
    if (*a) v.insert(v.end(), (*a)->begin(), (*a)->end());
  return v;
}
Values pi_parameters() {
  const PrmPi& p = prm_pi;
  Values v{p.prm_piatom_electrons(2), p.prm_piatom_ionization(2), p.prm_piatom_repulsion(2)};
  // One count leads each part, so the general, five-ring and four-ring tables cannot be mistaken
  // for one another.
  for (const Values& e : {pair_entry(p.prm_pibond_key, p.prm_pibond_dforce, p.prm_pibond_dlength),
                          pair_entry(p.prm_pibond5_key, p.prm_pibond5_dforce, p.prm_pibond5_dlength),
                          pair_entry(p.prm_pibond4_key, p.prm_pibond4_dforce, p.prm_pibond4_dlength)})
    v.insert(v.end(), e.begin(), e.end());
  return v;
}
Values pibond_pairs() {
  const PrmMmff& m = prm_mmff;
  Values v{1.0 * m.mmff_pibond_count};
  for (int p = 1; p <= m.mmff_pibond_count; ++p) v.insert(v.end(), {1.0 * m.mmff_pibond_first(p), 1.0 * m.mmff_pibond_second(p)});
  return v;
}

// One record or keyword: its routine, a clean line with every value given
// and separated by one blank, the value (counted from 1, a real 'r' or an
// integer 'i') that the malformed and valid forms change, the number of
// leading values that are required, and what the routine stores.
struct Record {
  // The name that the message begins with, which need not be the function called: the GKC line is
  // run by ksolv() but reported by KKIRKWOOD.
  const char* routine;
  const char* clean;
  // Also the index into words(clean), because the keyword is word 0: in "VDW 2 3.4 0.2 0.9" field
  // 2 is the word 3.4.
  int field;
  // Selects the expected wording for a bad number, and whether forms with an exponent are tried
  // among the valid ones.
  char kind;
  // Zero leaves out the form with a missing value, as the test then has no required value to drop.
  int required;
  void (*run)();
  Values (*stored)();
  // False for LIGAND and MMFF-PIBOND: a further number on these lines is one more list member and
  // not an error.
  bool fixed_count = true;  // false where further values would still be read
};

// A new row needs a clean line that stores something other than what a run without the line
// leaves, since the second test demands that difference. It also needs single blanks between its
// words, because words() cuts at every blank.
const Record kRecords[] = {
    {"KVDW", "VDW 2 3.4 0.2 0.9", 2, 'r', 1, kvdw, vdw_class},
    {"KVDW", "VDW14 2 3.4 0.2", 3, 'r', 1, kvdw, vdw_class},
    {"KVDW", "VDWPR 1 2 3.4 0.2", 3, 'r', 4, kvdw, vdw_pairs},
    {"KVDW", "HBOND 2 1 3.4 0.2", 1, 'i', 4, kvdw, vdw_pairs},
    {"KCHARGE", "CHARGE 2 0.25", 2, 'r', 2, kcharge, charges},
    {"KCHARGE", "CHARGE -2 0.25", 2, 'r', 2, kcharge, charges},
    {"KDIPOLE", "DIPOLE 1 2 1.5 0.4", 3, 'r', 2, kdipole, dipoles},
    {"KDIPOLE", "DIPOLE5 1 2 1.5 0.4", 2, 'i', 2, kdipole, dipoles},
    {"KDIPOLE", "DIPOLE -1 -2 1.5 0.4", 4, 'r', 2, kdipole, dipoles},
    {"KPOLAR", "POLARIZE 2 1.5 0.39 3 4 5 6 7 8 9 10", 3, 'r', 1, run_kpolar, polarizabilities},
    {"KPOLAR", "POLARIZE -2 1.5 0.39", 2, 'r', 1, run_kpolar, polarizabilities},
    {"KMUTATE", "MUTATE 2 3 4", 3, 'i', 3, kmutate, mutations},
    {"KMUTATE", "LIGAND 2 -3 4", 1, 'i', 0, kmutate, mutations, false},
    {"KMUTATE", "LAMBDA 0.4", 1, 'r', 0, kmutate, mutations},
    {"KMUTATE", "VDW-LAMBDA 0.4", 1, 'r', 0, kmutate, mutations},
    {"KMUTATE", "ELE-LAMBDA 0.4", 1, 'r', 0, kmutate, mutations},
    {"KGEOM", "RESTRAIN-POSITION 2 0.5 0.2 0.1 10.0 0.1", 3, 'r', 1, kgeom, restraint_values},
    {"KGEOM", "RESTRAIN-POSITION 2 Y 0.5 10.0 0.1", 3, 'r', 1, kgeom, restraint_values},
    {"KGEOM", "RESTRAIN-DISTANCE 1 2 50.0 3.0 4.0", 4, 'r', 2, kgeom, restraint_values},
    {"KGEOM", "RESTRAIN-ANGLE 1 2 3 4.0 100.0 120.0", 2, 'i', 3, kgeom, restraint_values},
    {"KGEOM", "RESTRAIN-TORSION 1 2 3 4 5.0 170.0 175.0", 6, 'r', 4, kgeom, restraint_values},
    {"KGEOM", "RESTRAIN-GROUPS 1 2 5.0 2.0 3.0", 5, 'r', 2, run_kgeom, restraint_values},
    {"KGEOM", "BASIN 2.5 0.5", 2, 'r', 2, kgeom, restraint_values},
    {"KGEOM", "WALL 6.5", 1, 'r', 0, kgeom, restraint_values},
    {"KSOLV", "DIELECTRIC-OFFSET 0.25", 1, 'r', 0, ksolv, solvation_keywords},
    {"KSOLV", "GKR 2 1.5", 2, 'r', 0, ksolv, solvation_keywords},
    // The keywords of models that are not chosen (no SOLVATE line).
    {"KKIRKWOOD", "GKC 2.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KNONPOLAR", "SOLVENT-PRESSURE 0.05", 1, 'r', 0, ksolv, solvation_keywords},
    {"KNONPOLAR", "SURFACE-TENSION 0.09", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "PDIE 2.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "SDIE 80.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "SRAD 1.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "SWIN 0.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "SDENS 12.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "SMIN 4.5", 1, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "ION 2 0.15 2.5", 2, 'r', 0, ksolv, solvation_keywords},
    {"KPOISSON", "APBS-GRID 65 97 129", 2, 'i', 0, ksolv, solvation_keywords},
    {"KPOISSON", "DIME 65 97 129", 1, 'i', 3, ksolv, solvation_keywords},
    {"KPOISSON", "AGRID 0.5 0.6 0.7", 2, 'r', 3, ksolv, solvation_keywords},
    {"KPOISSON", "CGRID 0.5 0.6 0.7", 3, 'r', 3, ksolv, solvation_keywords},
    {"KPOISSON", "FGRID 0.5 0.6 0.7", 1, 'r', 3, ksolv, solvation_keywords},
    {"KPOISSON", "GCENT 0.5 0.6 0.7", 2, 'r', 3, ksolv, solvation_keywords},
    {"KPOISSON", "CGCENT 0.5 0.6 0.7", 2, 'r', 3, ksolv, solvation_keywords},
    {"KPOISSON", "FGCENT 0.5 0.6 0.7", 2, 'r', 3, ksolv, solvation_keywords},
    {"KORBIT", "PIATOM 2 1.0 -11.16 11.13", 2, 'r', 1, korbit, pi_parameters},
    {"KORBIT", "PIBOND 1 2 1.5 0.2", 3, 'r', 2, korbit, pi_parameters},
    {"KORBIT", "PIBOND5 1 2 1.5 0.2", 4, 'r', 2, korbit, pi_parameters},
    {"KORBIT", "PIBOND4 1 2 1.5 0.2", 2, 'i', 2, korbit, pi_parameters},
    {"KBONDMMFF", "MMFF-PIBOND 1 2 3 4", 3, 'i', 2, run_kbondmmff, pibond_pairs, false},
};

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  // At the last word find() gives npos, which is cut down to the length; the next start then lies
  // past the end and the loop stops. "WALL 6.5" gives starts 0 and 5, then 9, which exceeds the
  // length 8.
  for (std::size_t a = 0, b; a < line.size(); a = b + 1) {
    b = std::min(line.find(' ', a), line.size());
    w.push_back(line.substr(a, b - a));
  }
  return w;
}
// Joins the words from..to-1 with the separator between them only. An empty range gives an empty
// string, which the form with a missing value makes use of.
std::string joined(const std::vector<std::string>& w, std::size_t from, std::size_t to, const char* separator) {
  std::string s;
  for (std::size_t k = from; k < to; ++k) s += (k > from ? separator : "") + w[k];
  return s;
}
// The clean line with its changed value.
std::string with_value(const Record& r, const std::string& value) {
  std::vector<std::string> w = words(r.clean);
  w[static_cast<std::size_t>(r.field)] = value;
  return joined(w, 0, w.size(), " ");
}

// Runs the record's routine on the lines; returns what was written.
std::string run(const Record& r, const std::vector<std::string>& keys, Values& stored) {
  // Every run gets its own capture and a complete set_up(), so that neither text nor tables of one
  // line can pass for the result of another.
  testing::ConsoleCapture console;
  set_up(console, keys);
  r.run();
  // Read back before the text is taken, so anything written while reading the tables counts as
  // output too.
  stored = r.stored();
  return console.text();
}

TEST(NonbondedRecords, MalformedValuesAreRefusedWithRecordValueAndLine) {
  for (const Record& r : kRecords) {
    Values none, stored;
    // What the tables hold without the record is measured and not assumed, since some values have
    // defaults that are not zero.
    run(r, {}, none);
    const std::vector<std::string> w = words(r.clean);
    const std::string key = w[0];
    const std::string value = w[static_cast<std::size_t>(r.field)];
    const std::string head = " " + std::string(r.routine) + "  --  " + key + " ";
    const std::string no_number = r.kind == 'r' ? " is not a Finite Number" : " is not an Integer";
    // Turns 3.4 into 3,4 and the integer 2 into 2,5, both of which look like a number written with
    // a decimal comma.
    const std::string comma = value.find('.') != std::string::npos
                                  ? std::string(value).replace(value.find('.'), 1, ",")
                                  : value + ",5";
    // A null value: two commas before the first value (one after the name
    // separates it, as a blank does), two in a row before any other.
    std::string null = r.field == 1 ? key + " ,," + joined(w, 1, w.size(), " ")
                                    : joined(w, 0, static_cast<std::size_t>(r.field), " ") + ",," +
                                          joined(w, static_cast<std::size_t>(r.field), w.size(), " ");
    struct Form {
      std::string line, message;
    };
    // For the first record these are "VDW 2 3,4 0.2 0.9", "VDW 2,,3.4 0.2 0.9", "VDW 2 abc 0.2
    // 0.9" and "VDW 2 5.64-2 0.2 0.9". The last has an exponent without its letter, which must not
    // be read as 5.64 or as 0.0564.
    std::vector<Form> forms = {
        {with_value(r, comma), head + comma + " has a Decimal Comma"},
        {null, head + ", is a Comma without a Value"},
        {with_value(r, "abc"), head + "abc" + no_number},
        {with_value(r, "5.64-2"), head + "5.64-2" + no_number},
    };
    // The clean line already gives all the values the record takes, so the 7 is one too many.
    if (r.fixed_count) forms.push_back({r.clean + std::string(" 7"), head + "7 is an Extra Value"});
    if (r.required > 0) {
      // Stops one value short. VDWPR needs four, so the line is "VDWPR 1 2 3.4" and the message
      // repeats those three. Where one value is required nothing is left to repeat, and the extra
      // blank has to go too.
      const std::string given = joined(w, 1, static_cast<std::size_t>(r.required), " ");
      forms.push_back({joined(w, 0, static_cast<std::size_t>(r.required), " "),
                       head + (given.empty() ? "" : given + " ") + "Lacks a Required Value"});
    }
    for (const Form& f : forms) {
      SCOPED_TRACE(f.line);
      const std::string text = run(r, {"VERBOSE", f.line}, stored);
      // The line breaks at both ends make the search match a complete line, so text added before
      // or after the message is noticed.
      const std::string message = "\n" + f.message + " at Keyword Line 2\n";
      EXPECT_NE(text.find(message), std::string::npos) << text;
      EXPECT_EQ(text.find(message), text.rfind(message)) << text;  // once
      EXPECT_TRUE(output_control.input_refused);
      // The sound values on the refused line must be dropped as well: a record is stored whole or
      // not at all.
      EXPECT_EQ(stored, none);
    }
  }
}

TEST(NonbondedRecords, ValidFormsStoreWhatTheCleanFormStores) {
  for (const Record& r : kRecords) {
    SCOPED_TRACE(r.clean);
    Values none, clean, stored;
    run(r, {}, none);
    run(r, {r.clean}, clean);
    EXPECT_FALSE(output_control.input_refused);
    // Without this check a line that stored nothing would pass, since its other forms would store
    // nothing either.
    EXPECT_NE(clean, none);
    const std::vector<std::string> w = words(r.clean);
    const std::string value = w[static_cast<std::size_t>(r.field)];
    // Blanks, tabs and commas all separate, and a comma with blanks around it counts as one
    // separator: "VDW,2,3.4,0.2,0.9" reads like the clean line.
    std::vector<std::string> lines = {w[0] + " " + joined(w, 1, w.size(), ","),  // commas alone
                                      w[0] + "\t" + joined(w, 1, w.size(), " , "),
                                      w[0] + "," + joined(w, 1, w.size(), ","),  // a comma after the name
                                      w[0] + " , " + joined(w, 1, w.size(), " ")};
    // A value with a sign of its own cannot take a second one.
    if (value[0] != '-') lines.push_back(with_value(r, "+" + value));
    // The letters D, q and E all introduce an exponent. It is zero each time, so 3.4D0 is still
    // 3.4 and the stored values can be compared exactly. Integers take no exponent and are left
    // out.
    if (r.kind == 'r') {
      lines.push_back(with_value(r, value + "D0"));
      lines.push_back(with_value(r, value + "q0"));
      lines.push_back(with_value(r, value + "E+00"));
    }
    for (const std::string& line : lines) {
      const std::string text = run(r, {line}, stored);
      EXPECT_FALSE(output_control.input_refused) << line << "\n" << text;
      EXPECT_EQ(stored, clean) << line;
    }
  }
}

// A record of a term that is switched off, or a keyword of a model that is
// not chosen, is read and checked all the same; its routine then stores and
// lists the record and leaves the terms alone.
TEST(NonbondedRecords, RecordsAreCheckedWhateverTheSwitches) {
  struct Case {
    void (*run)();
    const char* record;
    const char* malformed;
    // The complete text expected for the malformed line, apart from the line breaks around it.
    const char* message;
  };
  // Several malformed lines are paired with a valid record of another keyword: the two are run
  // separately, and only the routine has to be the same. The GKR line serves three ksolv() cases
  // in this way.
  const Case cases[] = {
      {kvdw, "VDW 2 3.4 0.2", "VDW 2 3.4 abc", " KVDW  --  VDW abc is not a Finite Number at Keyword Line 1"},
      {kcharge, "CHARGE 2 0.25", "CHARGE 2", " KCHARGE  --  CHARGE 2 Lacks a Required Value at Keyword Line 1"},
      {kdipole, "DIPOLE 1 2 1.5", "DIPOLE 1 2 1,5", " KDIPOLE  --  DIPOLE 1,5 has a Decimal Comma at Keyword Line 1"},
      {kpolar, "POLARIZE 2 1.5", "POLARIZE 2 1.5 0.39 -3",
       " KPOLAR  --  POLARIZE -3 out of Range at Keyword Line 1; Only Atom Types from 0 through 5000 are Allowed"},
      {ksolv, "GKR 2 1.5", "GKC abc", " KKIRKWOOD  --  GKC abc is not a Finite Number at Keyword Line 1"},
      {ksolv, "GKR 2 1.5", "SDIE 80 5", " KPOISSON  --  SDIE 5 is an Extra Value at Keyword Line 1"},
      {ksolv, "GKR 2 1.5", "SOLVATE ZZ",
       " KSOLV  --  SOLVATE ZZ is an Unknown Solvation Model at Keyword Line 1; Only Words Beginning with ASP, SASA, "
       "GBSA, ONION, STILL, HCT, OBC, ACE, GB-HPMF, GK-HPMF, GK, PB-HPMF and PB are Allowed"},
      {korbit, "PIATOM 2 1.0 -11.0 11.0", "PIBOND 1", " KORBIT  --  PIBOND 1 Lacks a Required Value at Keyword Line 1"},
      {kgeom, "RESTRAIN-DISTANCE 1 2", "BASIN 2", " KGEOM  --  BASIN 2 Lacks a Required Value at Keyword Line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    for (const bool malformed : {true, false}) {
      testing::ConsoleCapture console;
      set_up(console, {malformed ? c.malformed : c.record});
      TermSwitches& t = term_switches;
      // Has to follow set_up(), which puts the switches into their start-up state, and precede the
      // routine under test.
      for (int k = 1; k <= 24; ++k) t.slot(k) = false;
      c.run();
      EXPECT_EQ(output_control.input_refused, malformed);
      if (malformed) {
        // The entire output is compared, so a second message or a listing of the refused record
        // would fail.
        EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n");
      }
      // No term, no report of missing parameters.
      EXPECT_FALSE(output_control.abort_flag) << console.text();
      EXPECT_EQ(console.text().find("Undefined"), std::string::npos) << console.text();
      // A routine may not switch a term back on because it met a record of that term.
      for (int k = 1; k <= 24; ++k) EXPECT_FALSE(t.slot(k)) << k;
      EXPECT_FALSE(t.born_radii_term || t.pisystem_term);
      // Counts are not negative, so a sum of zero means that no site was made in any of the four
      // lists.
      EXPECT_EQ(vdw_sites.vdw_count + charge_sites.charge_count + bond_dipoles.bdipole_count + polar_sites.polar_count,
                0);
      // Five counts, two basin values and the wall, all zero: even the valid RESTRAIN-DISTANCE
      // line may not leave a restraint behind.
      EXPECT_EQ(restraint_values(), Values(8, 0.0));
      EXPECT_EQ(solvation_settings.solvation_type, "");
    }
    // The valid record is stored all the same.
    testing::ConsoleCapture console;
    set_up(console, {c.record});
    for (int k = 1; k <= 24; ++k) term_switches.slot(k) = false;
    c.run();
    // The tables of the different routines are gathered into one vector, so a single comparison
    // serves whichever routine the case runs.
    Values off = vdw_class();
    for (Values (*stored)() : {charges, dipoles, polarizabilities, solvation_keywords, pi_parameters})
      for (double v : stored()) off.push_back(v);
    // The same steps without the record give the baseline, with the switches cleared again because
    // set_up() has reset them.
    set_up(console, {});
    for (int k = 1; k <= 24; ++k) term_switches.slot(k) = false;
    c.run();
    Values none = vdw_class();
    for (Values (*stored)() : {charges, dipoles, polarizabilities, solvation_keywords, pi_parameters})
      for (double v : stored()) none.push_back(v);
    // kgeom() is left out because its restraints are not among the tables gathered here, and they
    // were just required to stay empty while the terms are off.
    if (c.run != kgeom) {
      EXPECT_NE(off, none);
    }
  }
}

}  // namespace
}  // namespace varnos
