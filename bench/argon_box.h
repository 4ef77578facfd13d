// A periodic cubic box of argon atoms with the Lennard-Jones van der Waals
// term alone and its neighbour list: what bench/vdw_bench.cpp and
// bench/lj_compare.cpp share.  Sigma 3.405 Angstrom, epsilon 0.2381 kcal/mol.
#pragma once

#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

#include "bench_system.h"

namespace varnos::bench {

// n argon atoms in a cubic cell of the given edge, every atom a molecule of
// its own, with the keywords of the cut-off (extra key lines, e.g. the taper
// start, may follow); the positions are left to the caller.
inline void argon_box(int n, double edge, double cutoff, const std::vector<std::string>& extra_keys = {}) {
  reset_run_state();
  std::vector<std::string> keys = {"A-AXIS " + full_digits(edge), "VDW-LIST", "VDW-CUTOFF " + full_digits(cutoff)};
  keys.insert(keys.end(), extra_keys.begin(), extra_keys.end());
  keyword_cell(keys);
  unbonded_atoms(n, 0);
  for (int k = 1; k <= n; ++k) molecules.atom_molecule(k) = k;
  molecules.molecule_count = n;
  fold_control.fold_suppressed = true;

  VdwSites& v = vdw_sites;
  v.vdw_count = n;
  v.vdw_atom.assign(n, 0);
  v.vdw_class.assign(n, 1);
  v.vdw_reduction_atom.assign(n, 0);
  v.vdw_reduction_factor.assign(n, 0.0);
  for (int k = 1; k <= n; ++k) v.vdw_atom(k) = v.vdw_reduction_atom(k) = k;
  VdwPairTables& t = vdw_pair_tables;
  t.vdw_class_count = 1;
  for (Array2<double>* a : {&t.vdw_pair_radius, &t.vdw_pair_epsilon, &t.vdw_pair_radius14, &t.vdw_pair_epsilon14})
    a->assign(1, 1, 0.0);
  t.vdw_pair_radius(1, 1) = t.vdw_pair_radius14(1, 1) = 3.405 * 1.122462048309373;
  t.vdw_pair_epsilon(1, 1) = t.vdw_pair_epsilon14(1, 1) = 0.2381;

  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  term_switches.vdwterm = true;
  cutoffkeys();
  energy_gradient.resize(n);
}

}  // namespace varnos::bench
