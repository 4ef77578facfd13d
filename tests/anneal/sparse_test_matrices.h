// Test support: packs a small dense symmetric matrix into the sparse Hessian
// layout (diagonal plus the stored elements of the strict upper triangle, row
// by row), and the product of the packed matrix with a vector.
#pragma once

#include <cmath>
#include <vector>

#include "energy/hessian.h"

namespace varnos::testing {

// a is n x n, row-major, 0-based; every nonzero element of the strict upper
// triangle is stored.
inline void pack_hessian(int n, const std::vector<double>& a, SparseHessian& h) {
  h.hessian_diag.assign(n, 0.0);
  h.hessian_row_start.assign(n, 1);
  h.hessian_row_stop.assign(n, 0);
  std::int64_t count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (a[i * n + j] != 0.0) ++count;
  h.hessian_values.assign(count, 0.0);
  h.hessian_col_index.assign(count, 0);
  std::int64_t k = 0;
  for (int i = 1; i <= n; ++i) {
    h.hessian_diag(i) = a[(i - 1) * n + (i - 1)];
    h.hessian_row_start(i) = k + 1;
    for (int j = i + 1; j <= n; ++j) {
      const double v = a[(i - 1) * n + (j - 1)];
      if (v == 0.0) continue;
      ++k;
      h.hessian_values(k) = v;
      h.hessian_col_index(k) = j;
    }
    h.hessian_row_stop(i) = k;
  }
  h.stored = k;
}

// y = H x for the packed matrix.
inline std::vector<double> packed_product(const SparseHessian& h, const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> y(x.size(), 0.0);
  for (int i = 1; i <= n; ++i) {
    y[i - 1] += h.hessian_diag(i) * x[i - 1];
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k) {
      const int c = h.hessian_col_index(k);
      y[i - 1] += h.hessian_values(k) * x[c - 1];
      y[c - 1] += h.hessian_values(k) * x[i - 1];
    }
  }
  return y;
}

}  // namespace varnos::testing
