// Test support: central finite differences of an energy over the coordinates
// in atom_table (or over coordinate tables of the caller's), for checking
// analytic gradients, and of a gradient, for checking Hessian rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "frame/arrays.h"
#include "system/atoms.h"

namespace varnos::testing {

inline double& coordinate(int axis, int atom) {
  return axis == 1 ? atom_table.x(atom) : axis == 2 ? atom_table.y(atom) : atom_table.z(atom);
}

// Central differences (axis, atom) of energy() over n atoms whose coordinates
// coord(axis, atom) refers to.
inline Array2<double> central_differences(int n, const std::function<double&(int, int)>& coord,
                                          const std::function<double()>& energy, double step) {
  Array2<double> g(3, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    for (int a = 1; a <= 3; ++a) {
      double& c = coord(a, i);
      const double saved = c;
      c = saved + step;
      const double ep = energy();
      c = saved - step;
      const double em = energy();
      c = saved;
      g(a, i) = (ep - em) / (2.0 * step);
    }
  }
  return g;
}

// Central differences of energy() with respect to every coordinate of atom_table, (axis, atom).
inline Array2<double> numerical_gradient(const std::function<double()>& energy, double step = 1.0e-5) {
  return central_differences(atom_table.atom_count, coordinate, energy, step);
}

// Largest deviation between two (axis, atom) gradients, relative to the larger
// of 1 and the largest gradient component.
inline double gradient_deviation(const Array2<double>& a, const Array2<double>& b) {
  double dev = 0.0, scale = 1.0;
  for (int i = 1; i <= a.size2(); ++i) {
    for (int k = 1; k <= 3; ++k) {
      dev = std::max(dev, std::fabs(a(k, i) - b(k, i)));
      scale = std::max(scale, std::fabs(b(k, i)));
    }
  }
  return dev / scale;
}

// Central differences of a gradient routine: column (3(j-1)+b) of the result
// holds d gradient / d coordinate b of atom j, as a dense 3n by 3n matrix.
inline Array2<double> numerical_hessian(const std::function<void(Array2<double>&)>& gradient, double step = 1.0e-5) {
  const int n = atom_table.atom_count;
  Array2<double> h(3 * n, 3 * n, 0.0);
  Array2<double> gp(3, n, 0.0), gm(3, n, 0.0);
  for (int j = 1; j <= n; ++j) {
    for (int b = 1; b <= 3; ++b) {
      double& c = coordinate(b, j);
      const double saved = c;
      c = saved + step;
      gradient(gp);
      c = saved - step;
      gradient(gm);
      c = saved;
      const int col = 3 * (j - 1) + b;
      for (int i = 1; i <= n; ++i)
        for (int a = 1; a <= 3; ++a) h(3 * (i - 1) + a, col) = (gp(a, i) - gm(a, i)) / (2.0 * step);
    }
  }
  return h;
}

}  // namespace varnos::testing
