// Free-energy set-up: the coupling values, the mutated atoms of MUTATE and
// LIGAND records, the electrostatic parameters of mutated atoms scaled by the
// electrostatic coupling value, and the report of both coupling values.  The
// metal and extra terms have no parameters to set up.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/type_or_atom.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// Numbers of LIGAND records read from one line.
constexpr int LIGAND_NUMBERS = 20;

void add_entry(int atom, int type0, int class0, int type1, int class1) {
  FreeEnergy& f = free_energy;
  const int k = ++f.mutate_count;
  for (Array1<int>* a : {&f.mutate_atom, &f.mutate_type0, &f.mutate_class0, &f.mutate_type1, &f.mutate_class1})
    ensure_terms(*a, k);
  f.mutate_atom(k) = atom;
  f.mutate_type0(k) = type0;
  f.mutate_class0(k) = class0;
  f.mutate_type1(k) = type1;
  f.mutate_class1(k) = class1;
  f.mutated(atom) = 1;
}

// A MUTATE line: the atom and its types at lambda 0 and at lambda 1.
void mutate_record(const KeyRecord& r) {
  LineValues values("KMUTATE", r.line, OnRefusal::stop_after_setup);
  const ValueRange types = atom_types_from_one();
  int atom = 0, type0 = 0, type1 = 0;
  if (values.integer(atom, atom_numbers(), Presence::required) && values.integer(type0, types, Presence::required))
    values.integer(type1, types, Presence::required);
  values.end();
  if (values.refused()) return;
  const Array1<int>& cls = prm_atom_types.type_class;
  add_entry(atom, type0, cls(type0), type1, cls(type1));
}

// A LIGAND line: atoms and ranges (a negative number and the number after
// it) up to the first zero; numbers after the zero are read but name no
// atom.  A range without its end is ignored with a warning; a number outside
// the atoms refuses the line.
void ligand_record(const KeyRecord& r) {
  LineValues values("KMUTATE", r.line, OnRefusal::stop_after_setup);
  const ValueRange atoms = signed_atom_numbers();
  int list[LIGAND_NUMBERS] = {};
  bool ended = false;
  for (int& v : list) {
    if (!values.integer(v, ended ? ValueRange{} : atoms)) break;
    if (v == 0) ended = true;
    if (ended) v = 0;
  }
  values.end();
  if (values.refused()) return;
  std::vector<std::pair<int, int>> spans;
  for (int k = 0; k < LIGAND_NUMBERS && list[k] != 0; ++k) {
    if (list[k] > 0) {
      spans.emplace_back(list[k], list[k]);
      continue;
    }
    if (k + 1 == LIGAND_NUMBERS || list[k + 1] == 0) {
      write_message(" KMUTATE  --  Warning, Unfinished Atom Range " + std::to_string(list[k]) +
                    " in LIGAND Record at Keyword Line " + std::to_string(r.line) + "; Range Ignored");
      break;
    }
    spans.emplace_back(std::abs(list[k]), std::abs(list[k + 1]));
    ++k;
  }
  const Array1<int>& type = atom_table.atom_type;
  const Array1<int>& cls = atom_properties.atom_class;
  for (const auto& [first, last] : spans)
    for (int i = first; i <= last; ++i) add_entry(i, 0, 0, type(i), cls(i));
}

// Multiplies the charges, multipoles and polarizabilities of mutated atoms by lambda.
void scale_electrostatics(double lambda) {
  const FreeEnergy& f = free_energy;
  if (term_switches.chargeterm) {
    ChargeSites& c = charge_sites;
    for (int k = 1; k <= c.charge_count; ++k)
      if (f.mutated(c.charge_atom(k)) & 1) c.charge_value(k) *= lambda;
  }
  if (term_switches.mpoleterm) {
    MpoleSites& m = mpole_sites;
    PolarSites& p = polar_sites;
    for (int k = 1; k <= m.mpole_count; ++k) {
      if (!(f.mutated(m.mpole_atom(k)) & 1)) continue;
      for (int v = 1; v <= MPOLE_VALUES; ++v) m.mpole_local(v, k) *= lambda;
      if (p.polar_alpha.allocated() && k <= p.polar_alpha.upper()) p.polar_alpha(k) *= lambda;
    }
  }
}

}  // namespace

void kmutate() {
  FreeEnergy& f = free_energy;
  f = FreeEnergy{};
  f.mutated.assign(atom_table.atom_count, 0);

  for (const KeyRecord& r : key_records({"LAMBDA", "VDW-LAMBDA", "ELE-LAMBDA", "MUTATE", "LIGAND"})) {
    if (r.keyword == "MUTATE") {
      mutate_record(r);
    } else if (r.keyword == "LIGAND") {
      ligand_record(r);
    } else {
      double* field = r.keyword == "LAMBDA" ? &f.lambda : r.keyword == "VDW-LAMBDA" ? &f.vdw_lambda : &f.ele_lambda;
      // The van der Waals coupling scales the depth by lambda^p and softens
      // the core by (1 - lambda)^2: outside 0..1 the depth changes sign or
      // the core hardens beyond the plain form.
      LineValues values("KMUTATE", r.line, OnRefusal::stop_after_setup);
      double value = *field;
      values.real(value, field == &f.vdw_lambda ? values_between(0, 1) : ValueRange{}, Presence::required);
      values.end();
      if (!values.refused()) *field = value;
    }
  }

  if (f.ele_lambda >= 0.0 && f.ele_lambda < 1.0) scale_electrostatics(f.ele_lambda);

  if (f.mutate_count > 0 && !output_control.suppress_listings) {
    write_message(" Free Energy Perturbation :" + fmt::F(f.vdw_lambda, 15, 3) + " Lambda for van der Waals");
    write_line(" Free Energy Perturbation :" + fmt::F(f.ele_lambda, 15, 3) + " Lambda for Electrostatics");
  }
}

void kmetal() {}
void kextra() {}

}  // namespace varnos
