// The keywords of the system, cell, cut-offs, groups, Ewald sums, pi-system,
// Hessian, minimiser, run control and force-field settings, each tried with
// the malformed and the valid forms of its values: a malformed value is
// refused with the keyword, its line and the value as written; a valid form
// (a sign, an exponent letter, commas alone as separators) gives the settings
// of the clean form.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "anneal/minimizer.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "ewald/ewald_setup.h"
#include "frame/fatal.h"
#include "frame/random.h"
#include "frame/run_control.h"
#include "pisystem/pisystem.h"
#include "support/console_capture.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/system_fixture.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

// Seventeen significant digits are enough to tell any two different doubles apart, so equal text
// means equal values. Integers and flags pass through as doubles. The trailing blank keeps numbers
// apart when they are joined: without it, 1 and 23 would look like 12 and 3.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g ", v);
  return text;
}

// A reader of keyword lines: the state it reads in, the reading, and the
// settings it leaves (as text, to compare forms).
struct Reader {
  // Runs before the keyword line is stored and before the console is captured, so it can neither
  // see the line nor add to the message.
  std::function<void()> prepare;
  std::function<void()> read;
  // Called after a refused line too, so it has to cope with tables that the stopped reading did
  // not set up.
  std::function<std::string()> settings;
};

// Gives a cubic cell with the flags that go with right angles. cellsetup comes last, when edges,
// angles and flags are in place.
void periodic_cube(double edge) {
  for (int k = 1; k <= 3; ++k) {
    periodic_box.box_length(k) = edge;
    periodic_box.box_angle(k) = 90.0;
  }
  periodic_box.use_periodic = periodic_box.box_orthogonal = true;
  cellsetup();
}

// The settings take in the whole group of cut-offs, tapers and buffers, not just the one a keyword
// names, so a form that disturbed another value would show up as a difference.
const Reader cutoffs{[] { periodic_box.use_periodic = true; }, cutoffkeys, [] {
                       const CutoffSettings& s = cutoff_settings;
                       return number(s.vdw_cutoff) + number(s.charge_cutoff) + number(s.dipole_cutoff) +
                              number(s.mpole_cutoff) + number(s.ewald_cutoff) + number(s.usolve_cutoff) +
                              number(s.vdw_taper) + number(s.charge_taper) + number(s.dipole_taper) +
                              number(s.mpole_taper) + number(neighbor_lists.list_buffer) +
                              number(neighbor_lists.usolve_buffer) + number(s.use_ewald) + number(s.use_lists);
                     }};
const Reader hessian_keywords{[] {}, hessian_keys, [] { return number(hessian_rows.hessian_cutoff); }};
const Reader cell{[] {}, unitcell, [] {
                    const PeriodicBox& b = periodic_box;
                    std::string s;
                    for (int k = 1; k <= 3; ++k) s += number(b.box_length(k)) + number(b.box_angle(k));
                    return s + number(b.box_triclinic);
                  }};
const Reader polymer_keyword{[] {}, polymer, [] { return number(periodic_box.polymer_cutoff); }};
const Reader groups{[] { testing::build_structure(10, {}); }, cluster, [] {
                      std::string s;
                      if (!atom_groups.group_weight.allocated()) return s;  // a stop before the tables
                      for (int i = 1; i <= 10; ++i) s += number(atom_groups.atom_group(i));
                      const int last = atom_groups.group_weight.upper1();
                      // The indices are limited to the highest group present: with last = 2 this
                      // reads the weight between groups 1 and 2, with last = 0 it reads element
                      // (0, 0) and stays within the table.
                      return s + number(atom_groups.group_weight(std::min(last, 1), std::min(last, 2)));
                    }};
const Reader active{[] {
                      testing::build_structure(20, {});
                      // The x values 1 to 20 keep the atoms at least one unit apart, so the radius
                      // on a SPHERE line decides which of them get into the active list, and a
                      // misread radius changes the settings.
                      for (int i = 1; i <= 20; ++i) atom_table.x(i) = i;
                    },
                    activeatoms, [] {
                      std::string s;
                      for (int k = 1; k <= active_atoms.active_count; ++k) s += number(active_atoms.active_list(k));
                      return s;
                    }};
const Reader smoothing{[] {
                         atom_table.atom_count = 3;
                         potential_smoothing.use_gda = true;
                       },
                       smoothkeys, [] {
                         const PotentialSmoothing& s = potential_smoothing;
                         return number(s.deform) + number(s.diffuse_torsion) + number(s.diffuse_vdw) +
                                number(s.diffuse_charge);
                       }};
// ewald_setup_step does more than read keywords, so it gets a complete small system: one atom, one
// thread, a periodic cube of edge 20 and a real cut-off of 7 with Ewald switched on. The settings
// are its results, among them the three grid sizes.
const Reader ewald{[] {
                     testing::build_structure(1, {});
                     openmp_settings.thread_count = 1;
                     periodic_cube(20.0);
                     cutoff_settings.ewald_cutoff = 7.0;
                     cutoff_settings.use_ewald = true;
                   },
                   ewald_setup_step, [] {
                     const PmeState& p = pme_state;
                     return number(ewald_settings.ewald_alpha) + number(p.pme_grid_size(1)) +
                            number(p.pme_grid_size(2)) + number(p.pme_grid_size(3)) + number(p.pme_order) +
                            ewald_settings.ewald_boundary + " " + ewald_settings.fft_package;
                   }};
// Four atoms, each bonded to the three others: every one has a p-orbital plane.
const Reader pisystem{[] { testing::build_structure(4, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}); }, pisetup,
                      [] {
                        std::string s = number(term_switches.pisystem_term);
                        for (int k = 1; k <= pi_system.pi_atom_count; ++k) s += number(pi_system.pi_atom_list(k));
                        return s;
                      }};
// Leaves no settings to compare, so the text is empty. For these keywords the valid forms are
// judged by the absence of a message alone.
const Reader minimizer{[] {}, check_minimizer_keywords, [] { return std::string(); }};
const Reader control{[] {}, controlkeys, [] {
                       const OutputControl& o = output_control;
                       std::string s = number(o.output_digits) + number(o.verbose) + number(o.debug) +
                                       number(o.exit_pause) + number(save_options.archive) +
                                       number(save_options.no_version) + number(save_options.save_cycle);
                       // The seed, by the generator's first number.
                       if (key_file.key_lines(1).rfind("RANDOMSEED", 0) == 0) s += number(random());
                       return s;
                     }};
const Reader ff_settings{[] {}, [] { ffkeyline(key_line_as_written(1), ValueLine{ValueLine::File::keyword, 1}); },
                         [] {
                           const ReactionField& r = reaction_field;
                           return number(valence_units.bondunit) + number(angle_units.angle_cubic) +
                                  number(vdw_settings.vdw_14_scale) + number(charge_settings.chg_buffer) +
                                  number(polar_solver_settings.polar_eps) + number(polar_solver_settings.usolve_diag) +
                                  number(polar_solver_settings.polar_iter) + number(vdw_settings.vdw_correction) +
                                  number(r.reactionfield_radius) + number(r.reactionfield_dielectric) +
                                  number(r.reactionfield_terms) + forcefield_name.forcefield + " " +
                                  std::string(vdw_form_name(vdw_settings.vdwtype));
                         }};

struct Outcome {
  std::string message;  // the first message line, without its leading blank
  std::string settings;
};

// Reads one keyword line from the start-up state.
Outcome read_line(const Reader& reader, const std::string& line) {
  testing::reset_shared_tables();
  reader.prepare();
  key_file.key_lines.assign(1, line);
  // The count is kept apart from the lines and has to agree with them.
  key_file.key_line_count = 1;
  testing::ConsoleCapture console;
  try {
    // A refused value ends in a FatalStop. It is swallowed here because the message is already in
    // the captured console text, which is what the tests compare.
    reader.read();
  } catch (const FatalStop&) {
  }
  const std::string text = console.text();
  Outcome outcome;
  const std::size_t start = text.find("\n ");
  // Cuts out the text between the leading line end with its blank and the next line end. For "\n
  // AB\n" start is 0 and the next line end is at 4, so 4 - 0 - 2 = 2 characters are taken from
  // position 2. If no line end follows, the count becomes huge and substr stops at the end of the
  // text.
  if (start != std::string::npos) outcome.message = text.substr(start + 2, text.find('\n', start + 1) - start - 2);
  outcome.settings = reader.settings();
  testing::reset_shared_tables();
  return outcome;
}

// A keyword of one number: its reader, routine and a clean value written as
// a whole number within the keyword's range.
struct NumberKeyword {
  const Reader* reader;
  // The name the message carries, which need not be the function the Reader calls: hessian_keys
  // reports as CUTOFFKEYS, ewald_setup_step as KEWALD and check_minimizer_keywords as TNCG.
  const char* routine;
  const char* keyword;
  // Must be plain digits without sign or point, since the test builds the other forms by putting
  // text before and after it.
  const char* clean;
  // Selects the wording of the refusal and also which forms count as valid, since an integer
  // keyword refuses points and exponents.
  bool integer;
};

// A new keyword of one number needs only a row here. The rows hold addresses of the Readers above,
// and these are used only when the test runs.
const NumberKeyword kNumberKeywords[] = {
    {&cutoffs, "CUTOFFKEYS", "CUTOFF", "9", false},
    {&cutoffs, "CUTOFFKEYS", "EWALD-CUTOFF", "8", false},
    {&cutoffs, "CUTOFFKEYS", "USOLVE-CUTOFF", "4", false},
    {&cutoffs, "CUTOFFKEYS", "VDW-CUTOFF", "9", false},
    {&cutoffs, "CUTOFFKEYS", "CHG-CUTOFF", "9", false},
    {&cutoffs, "CUTOFFKEYS", "DPL-CUTOFF", "9", false},
    {&cutoffs, "CUTOFFKEYS", "MPOLE-CUTOFF", "9", false},
    {&cutoffs, "CUTOFFKEYS", "TAPER", "7", false},
    {&cutoffs, "CUTOFFKEYS", "VDW-TAPER", "7", false},
    {&cutoffs, "CUTOFFKEYS", "CHG-TAPER", "7", false},
    {&cutoffs, "CUTOFFKEYS", "DPL-TAPER", "7", false},
    {&cutoffs, "CUTOFFKEYS", "MPOLE-TAPER", "7", false},
    {&cutoffs, "CUTOFFKEYS", "LIST-BUFFER", "3", false},
    {&cutoffs, "CUTOFFKEYS", "USOLVE-BUFFER", "1", false},
    {&hessian_keywords, "CUTOFFKEYS", "HESS-CUTOFF", "1", false},
    {&cell, "UNITCELL", "X-AXIS", "20", false},
    {&cell, "UNITCELL", "A-AXIS", "20", false},
    {&cell, "UNITCELL", "Y-AXIS", "20", false},
    {&cell, "UNITCELL", "B-AXIS", "20", false},
    {&cell, "UNITCELL", "Z-AXIS", "20", false},
    {&cell, "UNITCELL", "C-AXIS", "20", false},
    {&cell, "UNITCELL", "ALPHA", "80", false},
    {&cell, "UNITCELL", "BETA", "80", false},
    {&cell, "UNITCELL", "GAMMA", "80", false},
    {&polymer_keyword, "POLYMER", "POLYMER-CUTOFF", "6", false},
    {&smoothing, "SMOOTHKEYS", "DEFORM", "9", false},
    {&smoothing, "SMOOTHKEYS", "DIFFUSE-TORSION", "2", false},
    {&smoothing, "SMOOTHKEYS", "DIFFUSE-VDW", "2", false},
    {&smoothing, "SMOOTHKEYS", "DIFFUSE-CHARGE", "2", false},
    {&ewald, "KEWALD", "EWALD-ALPHA", "1", false},
    {&ewald, "KEWALD", "PME-ORDER", "7", true},
    {&minimizer, "TNCG", "FCTMIN", "1", false},
    {&minimizer, "TNCG", "MAXITER", "9", true},
    {&minimizer, "TNCG", "NEXTITER", "9", true},
    {&minimizer, "TNCG", "NEWHESS", "9", true},
    {&minimizer, "TNCG", "STEPMIN", "1", false},
    {&minimizer, "TNCG", "STEPMAX", "9", false},
    {&minimizer, "TNCG", "CAPPA", "1", false},
    {&minimizer, "TNCG", "SLOPEMAX", "9", false},
    {&minimizer, "TNCG", "ANGMAX", "9", false},
    {&minimizer, "TNCG", "INTMAX", "9", true},
    {&control, "CONTROLKEYS", "DIGITS", "8", true},
    {&control, "CONTROLKEYS", "RANDOMSEED", "9", true},
    {&ff_settings, "FFKEYLINE", "BONDUNIT", "2", false},
    {&ff_settings, "FFKEYLINE", "ANGLE-CUBIC", "2", false},
    {&ff_settings, "FFKEYLINE", "VDW-14-SCALE", "2", false},
    {&ff_settings, "FFKEYLINE", "CHG-BUFFER", "2", false},
    {&ff_settings, "FFKEYLINE", "POLAR-EPS", "1", false},
    {&ff_settings, "FFKEYLINE", "USOLVE-DIAG", "3", false},
    {&ff_settings, "FFKEYLINE", "POLAR-ITER", "9", true},
};

TEST(KeywordForms, EveryNumberKeywordRefusesMalformedValuesAndReadsValidForms) {
  for (const NumberKeyword& k : kNumberKeywords) {
    const std::string key = k.keyword, v = k.clean;
    const std::string head = std::string(k.routine) + "  --  " + key + " ";
    const std::string at = " at Keyword Line 1";
    const std::string not_number = k.integer ? " is not an Integer" : " is not a Finite Number";
    const Outcome clean = read_line(*k.reader, key + " " + v);
    // An ASSERT, because the clean settings are the yardstick for the valid forms. If the clean
    // value is refused, the test ends here and the remaining keywords are not tried.
    ASSERT_EQ(clean.message, "") << key;
    // Each message quotes the offending piece, not the whole line: for CUTOFF with the clean value
    // 9, "9,5" is quoted entire, but "9 ,5" style splitting does not arise, while "9 5" names just
    // the 5 and "9 ," just the comma.
    const struct {
      std::string line, message;
    } malformed[] = {
        {key + " " + v + ",5", head + v + ",5 has a Decimal Comma" + at},
        {key + " ,", head + ", is a Comma without a Value" + at},
        {key + " " + v + " ,", head + ", is a Comma without a Value" + at},
        {key + " " + v + " 5", head + "5 is an Extra Value" + at},
        {key + " abc", head + "abc" + not_number + at},
        {key + " " + v + "-1", head + v + "-1" + not_number + at},
        {key + " 1.5", k.integer ? head + "1.5 is not an Integer" + at : ""},
    };
    for (const auto& m : malformed) {
      // An empty message marks a form that is not malformed for this keyword: 1.5 is refused only
      // where an integer is wanted.
      if (m.message.empty()) continue;
      EXPECT_EQ(read_line(*k.reader, m.line).message, m.message) << m.line;
    }
    // These two hold for both kinds of number: a plus sign, and a tab in front with blanks behind.
    std::vector<std::string> valid = {"+" + v, "\t" + v + "  "};
    if (!k.integer) {
      const std::string digits = std::to_string(v.size());
      // The exponent undoes the shift of the decimal point, so it follows from the number of
      // digits. For "20" the forms are 0.20D2, 0.020q3 and 20.0e0, all equal to 20. As settings
      // are compared to 17 digits, each form has to read to the very same double.
      valid.push_back("0." + v + "D" + digits);
      valid.push_back("0.0" + v + "q" + std::to_string(v.size() + 1));
      valid.push_back(v + ".0e0");
    }
    for (const std::string& form : valid) {
      const Outcome o = read_line(*k.reader, key + " " + form);
      EXPECT_EQ(o.message, "") << key << " " << form;
      EXPECT_EQ(o.settings, clean.settings) << key << " " << form;
    }
  }
}

// A keyword that is complete by itself; as in NumberKeyword, routine is the name printed in the
// message.
struct FlagKeyword {
  const Reader* reader;
  const char* routine;
  const char* keyword;
};

TEST(KeywordForms, EveryFlagKeywordRefusesAValue) {
  const FlagKeyword flags[] = {
      {&cutoffs, "CUTOFFKEYS", "EWALD"},        {&cutoffs, "CUTOFFKEYS", "TRUNCATE"},
      {&cutoffs, "CUTOFFKEYS", "LIGHTS"},       {&cutoffs, "CUTOFFKEYS", "NEIGHBOR-LIST"},
      {&cutoffs, "CUTOFFKEYS", "VDW-LIST"},     {&cutoffs, "CUTOFFKEYS", "CHG-LIST"},
      {&cutoffs, "CUTOFFKEYS", "MPOLE-LIST"},   {&cell, "UNITCELL", "OCTAHEDRON"},
      {&cell, "UNITCELL", "NO-SYMMETRY"},       {&groups, "CLUSTER", "GROUP-MOLECULE"},
      {&groups, "CLUSTER", "GROUP-INTRA"},      {&groups, "CLUSTER", "GROUP-INTER"},
      {&control, "CONTROLKEYS", "VERBOSE"},     {&control, "CONTROLKEYS", "DEBUG"},
      {&control, "CONTROLKEYS", "EXIT-PAUSE"},  {&control, "CONTROLKEYS", "ARCHIVE"},
      {&control, "CONTROLKEYS", "NOVERSION"},   {&control, "CONTROLKEYS", "SAVE-CYCLE"},
      {&minimizer, "TNCG", "SADDLEPOINT"},      {&ff_settings, "FFKEYLINE", "VDW-CORRECTION"},
      {&ff_settings, "FFKEYLINE", "NEIGHBOR-GROUPS"}, {&ff_settings, "FFKEYLINE", "NEUTRAL-GROUPS"},
  };
  for (const FlagKeyword& f : flags) {
    const std::string head = std::string(f.routine) + "  --  " + f.keyword + " ";
    // With no value expected, even the first one is extra. Only the message is compared here, not
    // the settings.
    EXPECT_EQ(read_line(*f.reader, std::string(f.keyword) + " 1").message, head + "1 is an Extra Value at Keyword Line 1");
    EXPECT_EQ(read_line(*f.reader, std::string(f.keyword) + " ,").message,
              head + ", is a Comma without a Value at Keyword Line 1");
  }
}

// Keywords of several values or words: each malformed form named, each valid
// form reading to the settings of its clean form.
TEST(KeywordForms, KeywordsOfSeveralValuesAndWords) {
  struct Case {
    const Reader* reader;
    std::string line;
    // Serves two purposes, told apart by the "  --  " that stands in each expected message, so a
    // clean line must not contain it.
    std::string result;  // the message, or the clean line of the same settings
  };
  // The limits follow the atom count: 20 atoms are built for the active Reader, hence -20 through
  // 20, and four for pisystem, hence -4 through 4.
  const std::string atoms20 = " out of Range at Keyword Line 1; Only Atom Numbers from -20 through 20 are Allowed";
  // A comma separates values when commas alone do so, as in "PME-GRID +30,40,48". In a line that
  // also separates by blanks, such as "PME-GRID 30,5 40", it is taken for a decimal comma, as it
  // is in "CUTOFF 9,5", where one number is expected. Words are accepted in lower case. An integer
  // is refused with an exponent even if its value is whole, as 0.3D2 = 30 is. Range messages
  // distinguish a limit that is allowed ("from 0") from one that is not ("above 0").
  const Case cases[] = {
      {&ewald, "PME-GRID +30,40,48", "PME-GRID 30 40 48"},
      {&ewald, "PME-GRID 0.3D2 40", "KEWALD  --  PME-GRID 0.3D2 is not an Integer at Keyword Line 1"},
      {&ewald, "PME-GRID 30 40 48 50", "KEWALD  --  PME-GRID 50 is an Extra Value at Keyword Line 1"},
      {&ewald, "PME-GRID 30,5 40", "KEWALD  --  PME-GRID 30,5 has a Decimal Comma at Keyword Line 1"},
      {&ewald, "FFT-PACKAGE fftpack", "FFT-PACKAGE FFTPACK"},
      {&ewald, "FFT-PACKAGE FFTW 1", "KEWALD  --  FFT-PACKAGE 1 is an Extra Value at Keyword Line 1"},
      {&ewald, "EWALD-BOUNDARY vacuum", "EWALD-BOUNDARY VACUUM"},
      {&ewald, "EWALD-BOUNDARY ,", "KEWALD  --  EWALD-BOUNDARY , is a Comma without a Value at Keyword Line 1"},
      {&groups, "GROUP +2 1 2 3", "GROUP 2 1 2 3"},
      {&groups, "GROUP 3,6,7", "GROUP 3 6 7"},
      {&groups, "GROUP 2 1,5 3", "CLUSTER  --  GROUP 1,5 has a Decimal Comma at Keyword Line 1"},
      {&groups, "GROUP 2D0 1", "CLUSTER  --  GROUP 2D0 is not an Integer at Keyword Line 1"},
      {&groups, "GROUP", "CLUSTER  --  GROUP Lacks a Required Value at Keyword Line 1"},
      {&groups, "GROUP-SELECT +1,2,0.5D0", "GROUP-SELECT 1 2 0.5"},
      {&groups, "GROUP-SELECT 1 2 5-1", "CLUSTER  --  GROUP-SELECT 5-1 is not a Finite Number at Keyword Line 1"},
      {&groups, "GROUP-SELECT 1", "CLUSTER  --  GROUP-SELECT 1 Lacks a Required Value at Keyword Line 1"},
      {&active, "ACTIVE +5,-10,+20", "ACTIVE 5 -10 20"},
      {&active, "INACTIVE 5 21", "ACTIVEATOMS  --  INACTIVE 21" + atoms20},
      {&active, "SPHERE 0,0,0,0.5D1", "SPHERE 0 0 0 5"},
      {&active, "SPHERE +7 4Q0", "SPHERE 7 4"},
      {&active, "SPHERE 0 0 0 5,5", "ACTIVEATOMS  --  SPHERE 5,5 has a Decimal Comma at Keyword Line 1"},
      {&pisystem, "PISYSTEM +1,-2,4", "PISYSTEM 1 -2 4"},
      {&pisystem, "PISYSTEM 1 5", "PISETUP  --  PISYSTEM 5 out of Range at Keyword Line 1; Only Atom Numbers from -4 "
                                  "through 4 are Allowed"},
      {&pisystem, "PISYSTEM 1 2 3 4 1", "PISETUP  --  PISYSTEM 1 is an Extra Value at Keyword Line 1"},
      {&control, "RANDOMSEED", "CONTROLKEYS  --  RANDOMSEED Lacks a Required Value at Keyword Line 1"},
      {&control, "DIGITS 11", "CONTROLKEYS  --  DIGITS 11 out of Range at Keyword Line 1; Only Values from 0 through 10 "
                              "are Allowed"},
      {&ff_settings, "REACTIONFIELD 9,8D1,+2", "REACTIONFIELD 9 80 2"},
      {&ff_settings, "FORCEFIELD mm3", "FORCEFIELD MM3"},
      {&ff_settings, "FORCEFIELD MM3 2000", "FFKEYLINE  --  FORCEFIELD 2000 is an Extra Value at Keyword Line 1"},
      {&ff_settings, "VDWTYPE gaussian", "VDWTYPE GAUSSIAN"},
      {&cutoffs, "CUTOFF 9,5", "CUTOFFKEYS  --  CUTOFF 9,5 has a Decimal Comma at Keyword Line 1"},
      {&cutoffs, "LIST-BUFFER -1", "CUTOFFKEYS  --  LIST-BUFFER -1 out of Range at Keyword Line 1; Only Values from 0 "
                                   "are Allowed"},
      {&polymer_keyword, "POLYMER-CUTOFF 0", "POLYMER  --  POLYMER-CUTOFF 0 out of Range at Keyword Line 1; Only "
                                             "Values above 0 are Allowed"},
  };
  for (const Case& c : cases) {
    const Outcome o = read_line(*c.reader, c.line);
    if (c.result.find("  --  ") != std::string::npos) {
      EXPECT_EQ(o.message, c.result) << c.line;
      continue;
    }
    const Outcome clean = read_line(*c.reader, c.result);
    // Without this check two refused lines could pass as equal, because both would leave the same
    // start-up settings.
    EXPECT_EQ(clean.message, "") << c.result;
    EXPECT_EQ(o.message, "") << c.line;
    EXPECT_EQ(o.settings, clean.settings) << c.line;
  }
}

}  // namespace
}  // namespace varnos
