// Test support for the van der Waals terms: small systems with van der Waals
// sites and class-pair tables built directly in the shared tables, cut-off
// and cell keywords, and runs of single variant routines that return their
// energy, gradient, virial and inter-molecular energy.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "../energy/small_system.h"
#include "../support/finite_difference.h"
#include "energy/energy.h"
#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/lights.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/topology.h"
#include "vdw/vdw_loops.h"
#include "vdw/vdw_routines.h"

namespace varnos::testing {

using Positions = std::vector<std::array<double, 3>>;

// Class-pair tables from per-class radii (half the pair's minimum distance)
// and well depths, summed and multiplied by geometric means; the 1-4 tables
// have 0.9 of the radius and half the depth.
inline void set_pair_tables(const std::vector<double>& radius, const std::vector<double>& depth) {
  VdwPairTables& t = vdw_pair_tables;
  const int n = static_cast<int>(radius.size());
  t.vdw_class_count = n;
  t.zero(n);
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      const double r = radius[a - 1] + radius[b - 1], e = std::sqrt(depth[a - 1] * depth[b - 1]);
      t.vdw_pair_radius(a, b) = r;
      t.vdw_pair_epsilon(a, b) = e;
      t.vdw_pair_radius14(a, b) = 0.9 * r;
      t.vdw_pair_epsilon14(a, b) = 0.5 * e;
    }
  }
}

// Every atom a site of the given class (1 when none is given), not reduced.
inline void set_sites(const std::vector<int>& classes = {}) {
  VdwSites& v = vdw_sites;
  const int n = atom_table.atom_count;
  v.vdw_count = n;
  v.vdw_atom.assign(n, 0);
  v.vdw_class.assign(n, 1);
  v.vdw_reduction_atom.assign(n, 0);
  v.vdw_reduction_factor.assign(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    v.vdw_atom(i) = i;
    v.vdw_reduction_atom(i) = i;
    if (!classes.empty()) v.vdw_class(i) = classes[i - 1];
  }
}

// Moves the site of atom i toward its (single) bonded neighbour.
inline void reduce_site(int i, double factor) {
  vdw_sites.vdw_reduction_atom(i) = connectivity.list_12(1, i);
  vdw_sites.vdw_reduction_factor(i) = factor;
}

// A clean state with atoms at the given positions: every table reset, the van
// der Waals term alone switched on, no cell.
// While it lives, the pair loops run on the run's thread count whatever
// their work, so that small systems test the threaded loops.  The reset of
// the shared tables (vdw_atoms) restores the work sharing's start-up state,
// so vdw_atoms sets it again while one lives.
struct ThreadsOnAnyWork {
  static inline int alive = 0;
  static void apply() { vdw::vdw_thread_work = {1.0, 1.0}; }
  vdw::VdwThreadWork saved = vdw::vdw_thread_work;
  ThreadsOnAnyWork() {
    ++alive;
    apply();
  }
  ~ThreadsOnAnyWork() {
    --alive;
    vdw::vdw_thread_work = saved;
  }
  ThreadsOnAnyWork(const ThreadsOnAnyWork&) = delete;
  ThreadsOnAnyWork& operator=(const ThreadsOnAnyWork&) = delete;
};

inline void vdw_atoms(const Positions& xyz, const std::vector<int>& classes = {}) {
  clean_energy_state();
  if (ThreadsOnAnyWork::alive > 0) ThreadsOnAnyWork::apply();
  place_atoms(xyz);
  set_sites(classes);
  term_switches.vdwterm = true;
}

// Keyword lines, then the cell (when the lines give one) and the cut-offs.
inline void vdw_keys(std::initializer_list<std::string> lines) {
  key_file.key_lines.assign(static_cast<long>(lines.size()), "");
  int k = 0;
  for (const std::string& line : lines) key_file.key_lines(++k) = line;
  key_file.key_line_count = k;
  periodic_box = PeriodicBox{};
  replica_cells = ReplicaCells{};
  unitcell();
  cellsetup();
  cutoffkeys();
  if (cutoff_settings.use_vdw_list) {
    neighbor_lists.list_rebuild_needed(1) = true;
    vlist();
  }
}

// Bonds as atom pairs, then the 1-3 to 1-5 lists and the bond list; every
// bond gets the given ideal length.
inline void vdw_bonds(std::initializer_list<std::pair<int, int>> pairs, double length = 1.0) {
  bond_atoms(pairs);
  attach();
  bonds();
  bond_params.bond_length.assign(bond_list.bond_count, length);
  bond_params.bond_k.assign(bond_list.bond_count, 300.0);
}

// What a variant routine leaves.
struct VdwResult {
  double energy = 0.0, inter = 0.0;
  Array2<double> gradient;
  Fixed2<double, 3, 3> virial;
};

inline VdwResult run_variant(void (*routine)()) {
  energy_components.energy_intermolecular = 0.0;
  energy_gradient.virial.fill(0.0);
  routine();
  VdwResult r;
  r.energy = energy_components.energy_vdw;
  r.inter = energy_components.energy_intermolecular;
  r.gradient = energy_gradient.gradient_vdw;
  r.virial = energy_gradient.virial;
  return r;
}

inline double run_energy(void (*routine)()) {
  routine();
  return energy_components.energy_vdw;
}

// Largest absolute difference of two gradients.
inline double gradient_difference(const Array2<double>& a, const Array2<double>& b) {
  double d = 0.0;
  for (int i = 1; i <= a.size2(); ++i)
    for (int c = 1; c <= 3; ++c) d = std::max(d, std::fabs(a(c, i) - b(c, i)));
  return d;
}

// Central differences of an energy-only routine against the gradient of an
// energy-and-gradient routine, relative to the largest component (at least 1).
// The taper polynomial in powers of r carries rounding noise of about 1e-10 of
// a pair energy, so the step is not taken smaller.
inline double fd_deviation(void (*energy_routine)(), void (*gradient_routine)(), double step = 1.0e-4) {
  const VdwResult r = run_variant(gradient_routine);
  const Array2<double> numeric = numerical_gradient([&] { return run_energy(energy_routine); }, step);
  return gradient_deviation(r.gradient, numeric);
}

// Atoms on a jittered 3 by 3 by 3 grid of the given spacing, starting near the
// origin; reproducible.
inline Positions jittered_grid(double spacing, double jitter, unsigned seed, int per_axis = 3) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> j(-jitter, jitter);
  Positions p;
  for (int a = 0; a < per_axis; ++a)
    for (int b = 0; b < per_axis; ++b)
      for (int c = 0; c < per_axis; ++c) p.push_back({a * spacing + j(rng), b * spacing + j(rng), c * spacing + j(rng)});
  return p;
}

// The reduced site tables as the Hessian driver builds them.
struct Reduced {
  Array1<double> x, y, z;
  Reduced() {
    const int n = atom_table.atom_count;
    x.assign(n, 0.0), y.assign(n, 0.0), z.assign(n, 0.0);
    const VdwSites& v = vdw_sites;
    const AtomTable& a = atom_table;
    for (int k = 1; k <= n; ++k) {
      const int p = v.vdw_reduction_atom(k);
      const double f = v.vdw_reduction_factor(k);
      x(k) = a.x(p) + f * (a.x(k) - a.x(p));
      y(k) = a.y(p) + f * (a.y(k) - a.y(p));
      z(k) = a.z(p) + f * (a.z(k) - a.z(p));
    }
  }
};

}  // namespace varnos::testing
