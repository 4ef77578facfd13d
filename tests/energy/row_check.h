// Test support for Hessian-row routines: the rows of one atom from a row
// routine alone (no driver), and their deviation from central differences of
// the matching energy-and-gradient routine.
#pragma once

#include <algorithm>
#include <cmath>

#include "../support/finite_difference.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian_index.h"
#include "system/active.h"
#include "system/atoms.h"

namespace varnos::testing {

// Rows x, y, z of atom i (1..3) over all 3n columns: the term index brought
// up to date and the row sets zeroed for every atom, then the row routine
// called once with i.
inline Array2<double> rows_of(void (*rows)(int), int i) {
  const int n = atom_table.atom_count;
  HessianRows& h = hessian_rows;
  h.hessian_x.assign(3, n, 0.0);
  h.hessian_y.assign(3, n, 0.0);
  h.hessian_z.assign(3, n, 0.0);
  refresh_hessian_term_index();
  rows(i);
  Array2<double> r(3, 3 * n, 0.0);
  for (int k = 1; k <= n; ++k)
    for (int c = 1; c <= 3; ++c) {
      r(1, 3 * (k - 1) + c) = h.hessian_x(c, k);
      r(2, 3 * (k - 1) + c) = h.hessian_y(c, k);
      r(3, 3 * (k - 1) + c) = h.hessian_z(c, k);
    }
  return r;
}

// The dense Hessian by central differences of the gradient that gradient()
// leaves in the per-term array grad of energy_gradient.
inline Array2<double> differenced_hessian(void (*gradient)(), Array2<double> EnergyGradient::*grad) {
  return numerical_hessian([&](Array2<double>& g) {
    gradient();
    const Array2<double>& src = energy_gradient.*grad;
    for (int k = 1; k <= g.size2(); ++k)
      for (int c = 1; c <= 3; ++c) g(c, k) = src(c, k);
  });
}

// Largest deviation, over the rows of every active atom (the only rows the
// driver asks for), between a row routine and a dense reference Hessian,
// relative to the larger of 1 and the largest reference element.
inline double row_deviation(void (*rows)(int), const Array2<double>& reference) {
  const int n = atom_table.atom_count;
  double dev = 0.0, scale = 1.0;
  for (int i = 1; i <= n; ++i) {
    if (!active_atoms.atom_active(i)) continue;
    const Array2<double> r = rows_of(rows, i);
    for (int a = 1; a <= 3; ++a)
      for (int col = 1; col <= 3 * n; ++col) {
        const double ref = reference(3 * (i - 1) + a, col);
        dev = std::max(dev, std::fabs(r(a, col) - ref));
        scale = std::max(scale, std::fabs(ref));
      }
  }
  return dev / scale;
}

// Deviation of the rows from central differences of the term's gradient.
inline double rows_against_gradient(void (*rows)(int), void (*gradient)(), Array2<double> EnergyGradient::*grad) {
  return row_deviation(rows, differenced_hessian(gradient, grad));
}

}  // namespace varnos::testing
