#include "ewald/pme_bsplines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "system/atoms.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

void bsplinetheta(double u, int order, bool higher, double* theta) {
  const int n = order;
  // b[r][j]: row r is the B-spline of order r (recursion), later overwritten
  // by the difference passes that turn rows n-1, n-2, n-3 into derivatives.
  double b[MAXORDER + 1][MAXORDER + 1] = {};
  b[2][1] = 1.0 - u;
  b[2][2] = u;
  b[3][3] = 0.5 * u * b[2][2];
  b[3][2] = 0.5 * ((1.0 + u) * b[2][1] + (2.0 - u) * b[2][2]);
  b[3][1] = 0.5 * (1.0 - u) * b[2][1];
  for (int r = 4; r <= n; ++r) {
    const double d = 1.0 / (r - 1);
    b[r][r] = d * u * b[r - 1][r - 1];
    for (int m = 1; m <= r - 2; ++m)
      b[r][r - m] = d * ((u + m) * b[r - 1][r - m - 1] + (r - m - u) * b[r - 1][r - m]);
    b[r][1] = d * (1.0 - u) * b[r - 1][1];
  }
  auto pass = [&b](int r, int m) {
    b[r][m] = b[r][m - 1];
    for (int j = m - 1; j >= 2; --j) b[r][j] = b[r][j - 1] - b[r][j];
    b[r][1] = -b[r][1];
  };
  pass(n - 1, n);
  if (higher) {
    pass(n - 2, n - 1);
    pass(n - 2, n);
    pass(n - 3, n - 2);
    pass(n - 3, n - 1);
    pass(n - 3, n);
  }
  for (int j = 1; j <= n; ++j) {
    double* t = theta + 4 * (j - 1);
    t[0] = b[n][j];
    t[1] = b[n - 1][j];
    if (higher) {
      t[2] = b[n - 2][j];
      t[3] = b[n - 3][j];
    }
  }
}

void pme_stencil_place(double w, int size, int order, int& start, double& u) {
  // A coordinate that is not finite has no place on the grid: the stencil
  // stays on the grid and its coefficients carry the non-number on to the
  // energy, where it is caught, instead of an integer conversion of it.
  if (!std::isfinite(w)) {
    start = -order;
    u = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const double fr = size * (w - std::round(w) + 0.5);
  const int ifr = static_cast<int>(fr - 1.0e-8);
  start = ifr - order;
  u = fr - ifr;
}

// Points at least per thread in the threaded B-spline and chunk loops: each
// point costs about a tenth of a microsecond, a wake-up of the threads tens.
constexpr long kPointsPerThread = 512;

void pme_bsplines(PmeState& s, const Fixed2<double, 3, 3>& recip, int count, const Array1<double>& x,
                  const Array1<double>& y, const Array1<double>& z, bool higher) {
  const int n = s.pme_order;
  Array3<double>* theta[3] = {&s.bspline_theta_a, &s.bspline_theta_b, &s.bspline_theta_c};
  // Every point writes only its own table entries: any thread count gives
  // the same tables.
#pragma omp parallel for schedule(dynamic, 128) num_threads(pme_stage_threads(count, kPointsPerThread))
  for (int i = 1; i <= count; ++i) {
    for (int axis = 1; axis <= 3; ++axis) {
      const double w = x(i) * recip(1, axis) + y(i) * recip(2, axis) + z(i) * recip(3, axis);
      double u = 0.0;
      pme_stencil_place(w, s.pme_grid_size(axis), n, s.pme_stencil_start(axis, i), u);
      bsplinetheta(u, n, higher, &(*theta[axis - 1])(1, 1, i));
    }
  }
}

void pme_chunks(PmeState& s, int count) {
  const int na = s.pme_chunks_per_axis(1), nb = s.pme_chunks_per_axis(2);
  const int chunks = s.pme_chunk_count;
  if (chunks == 1) {
    // One chunk holds the whole grid: every stencil reaches it.
    std::fill(s.pme_chunk_touch.column(1), s.pme_chunk_touch.column(1) + count, 1);
    return;
  }
  // Each point clears and sets its own flags only.
#pragma omp parallel for schedule(dynamic, 128) num_threads(pme_stage_threads(count, kPointsPerThread))
  for (int i = 1; i <= count; ++i) {
    for (int k = 1; k <= chunks; ++k) s.pme_chunk_touch(i, k) = 0;
    int home[3];
    bool below[3], above[3];
    for (int axis = 1; axis <= 3; ++axis) {
      const int k = s.pme_grid_size(axis), p = s.pme_chunk_points(axis);
      const int v = pme_wrap(s.pme_stencil_start(axis, i) + s.pme_grid_offset, k) + 1;
      const int c = (v - 1) / p;
      home[axis - 1] = c;
      below[axis - 1] = v - s.pme_stencil_low < c * p + 1;
      above[axis - 1] = v + s.pme_stencil_high > (c + 1) * p;
    }
    for (int dc = -1; dc <= 1; ++dc) {
      for (int db = -1; db <= 1; ++db) {
        for (int da = -1; da <= 1; ++da) {
          const int d[3] = {da, db, dc};
          bool reach = true;
          int coord[3];
          for (int a = 0; a < 3 && reach; ++a) {
            if (d[a] == -1)
              reach = below[a];
            else if (d[a] == 1)
              reach = above[a];
            else
              reach = !(below[a] && above[a]) || (da == 0 && db == 0 && dc == 0);
            const int nc = s.pme_chunks_per_axis(a + 1);
            coord[a] = (home[a] + d[a] + nc) % nc;
          }
          if (reach) s.pme_chunk_touch(i, 1 + coord[0] + na * coord[1] + na * nb * coord[2]) = 1;
        }
      }
    }
  }
}

void pmebsplines() {
  pme_bsplines(pme_state, periodic_box.reciprocal_vectors, atom_table.atom_count, atom_table.x, atom_table.y,
               atom_table.z, term_switches.mpoleterm || term_switches.polarizeterm);
}

void pmechunks() { pme_chunks(pme_state, atom_table.atom_count); }

}  // namespace varnos
