// Test support for the charge-charge term: charged atoms built directly in
// the shared tables, keyword lines for the cell, cut-offs and Ewald set-up,
// crystal lattices, and runs of single routines that return what they leave.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "../energy/small_system.h"
#include "../support/finite_difference.h"
#include "electrostatics/charge_routines.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "ewald/ewald_setup.h"
#include "forcefield/mechanic.h"
#include "frame/run_control.h"
#include "system/cell.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/lights.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/topology.h"

namespace varnos::testing {

using Positions = std::vector<std::array<double, 3>>;

// Atoms at the given positions, each carrying its charge (a site per charged
// atom, its own neighbour and neutral atom); the charge term alone switched on.
inline void charge_atoms(const Positions& xyz, const std::vector<double>& q) {
  clean_energy_state();
  cutoff_settings = CutoffSettings{};
  cutoff_state = CutoffState{};
  lights_state = LightsState{};
  potential_smoothing = PotentialSmoothing{};
  ewald_settings = EwaldSettings{};
  pme_state = PmeState{};
  place_atoms(xyz);
  Array1<double> charge(static_cast<long>(q.size()), 0.0);
  for (int i = 1; i <= charge.size(); ++i) charge(i) = q[i - 1];
  make_charge_sites(charge);
  term_switches.chargeterm = true;
}

// Keyword lines, then the cell, the cut-offs, the Ewald set-up and the charge
// list as the lines ask.
inline void charge_keys(const std::vector<std::string>& lines, int threads = 1) {
  key_file.key_lines.assign(static_cast<long>(lines.size()), "");
  int k = 0;
  for (const std::string& line : lines) key_file.key_lines(++k) = line;
  key_file.key_line_count = k;
  openmp_settings.thread_count = threads;
  periodic_box = PeriodicBox{};
  replica_cells = ReplicaCells{};
  unitcell();
  cellsetup();
  cutoffkeys();
  if (cutoff_settings.use_ewald) kewald();
  if (cutoff_settings.use_charge_list) {
    neighbor_lists.list_rebuild_needed(2) = true;
    clist();
  }
}

// Bonds between the given atom pairs, with the 1-3 to 1-5 lists.
inline void charge_bonds(std::initializer_list<std::pair<int, int>> pairs) {
  bond_atoms(pairs);
  attach();
}

struct ChargeResult {
  double energy = 0.0, inter = 0.0;
  Array2<double> gradient;
  Fixed2<double, 3, 3> virial;
};

inline ChargeResult run_charge(void (*routine)()) {
  energy_components.energy_intermolecular = 0.0;
  energy_gradient.virial.fill(0.0);
  routine();
  ChargeResult r;
  r.energy = energy_components.energy_charge;
  r.inter = energy_components.energy_intermolecular;
  r.gradient = energy_gradient.gradient_charge;
  r.virial = energy_gradient.virial;
  return r;
}

inline double charge_energy(void (*routine)()) {
  routine();
  return energy_components.energy_charge;
}

// Central differences of an energy routine against the gradient of an
// energy-and-gradient routine, relative to the largest component (at least 1).
inline double charge_fd_deviation(void (*energy_routine)(), void (*gradient_routine)(), double step = 1.0e-5) {
  const ChargeResult r = run_charge(gradient_routine);
  const Array2<double> numeric = numerical_gradient([&] { return charge_energy(energy_routine); }, step);
  return gradient_deviation(r.gradient, numeric);
}

// The rows of every atom from a Hessian-row routine, as a dense 3n by 3n matrix.
inline Array2<double> charge_rows(void (*rows)(int)) {
  const int n = atom_table.atom_count;
  Array2<double> h(3 * n, 3 * n, 0.0);
  HessianRows& hr = hessian_rows;
  for (int i = 1; i <= n; ++i) {
    hr.hessian_x.assign(3, n, 0.0);
    hr.hessian_y.assign(3, n, 0.0);
    hr.hessian_z.assign(3, n, 0.0);
    rows(i);
    const Array2<double>* set[3] = {&hr.hessian_x, &hr.hessian_y, &hr.hessian_z};
    for (int a = 1; a <= 3; ++a)
      for (int k = 1; k <= n; ++k)
        for (int b = 1; b <= 3; ++b) h(3 * (i - 1) + a, 3 * (k - 1) + b) = (*set[a - 1])(b, k);
  }
  return h;
}

// Largest deviation of two matrices relative to the larger of 1 and the
// largest element.
inline double matrix_deviation(const Array2<double>& a, const Array2<double>& b) {
  double dev = 0.0, scale = 1.0;
  for (long i = 1; i <= a.size1(); ++i) {
    for (long j = 1; j <= a.size2(); ++j) {
      dev = std::max(dev, std::fabs(a(i, j) - b(i, j)));
      scale = std::max(scale, std::fabs(b(i, j)));
    }
  }
  return dev / scale;
}

// Ions of alternating charge +1 and -1 on a jittered cubic grid.
inline void jittered_ions(int per_axis, double spacing, double jitter, unsigned seed, Positions& xyz,
                          std::vector<double>& q) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> j(-jitter, jitter);
  xyz.clear();
  q.clear();
  for (int a = 0; a < per_axis; ++a)
    for (int b = 0; b < per_axis; ++b)
      for (int c = 0; c < per_axis; ++c) {
        xyz.push_back({a * spacing + j(rng), b * spacing + j(rng), c * spacing + j(rng)});
        q.push_back((a + b + c) % 2 == 0 ? 1.0 : -1.0);
      }
}

}  // namespace varnos::testing
