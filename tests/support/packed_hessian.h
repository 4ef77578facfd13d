// Test support: the dense symmetric matrix of a packed sparse Hessian, and
// the deviation between two matrices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "energy/hessian.h"
#include "frame/arrays.h"
#include "system/atoms.h"

namespace varnos::testing {

// Dense 3n by 3n matrix of a packed Hessian (n = atom_count).
inline Array2<double> unpack(const SparseHessian& h) {
  const int m = 3 * atom_table.atom_count;
  Array2<double> dense(m, m, 0.0);
  for (int r = 1; r <= m; ++r) {
    dense(r, r) = h.hessian_diag(r);
    for (std::int64_t p = h.hessian_row_start(r); p <= h.hessian_row_stop(r); ++p) {
      const int c = h.hessian_col_index(p);
      dense(r, c) = dense(c, r) = h.hessian_values(p);
    }
  }
  return dense;
}

inline double largest(const Array2<double>& a) {
  double m = 0.0;
  for (long j = 1; j <= a.size2(); ++j)
    for (long i = 1; i <= a.size1(); ++i) m = std::max(m, std::fabs(a(i, j)));
  return m;
}

// Largest elementwise deviation of a from b, relative to the larger of 1 and
// the largest element of b.
inline double deviation(const Array2<double>& a, const Array2<double>& b) {
  double dev = 0.0;
  for (long j = 1; j <= a.size2(); ++j)
    for (long i = 1; i <= a.size1(); ++i) dev = std::max(dev, std::fabs(a(i, j) - b(i, j)));
  return dev / std::max(1.0, largest(b));
}

}  // namespace varnos::testing
