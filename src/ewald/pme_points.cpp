/*
 * Moves single sites to and from a complex grid through a PmePoint, which holds the wrapped grid
 * positions and B-spline rows of one stencil. The stencil is either computed from coordinates or
 * copied from the state's tables, and spreading and gathering treat both alike. Spreading adds to
 * the grid without clearing it, while gathering overwrites its two results.
 */
#include "ewald/pme_points.h"

#include <algorithm>

#include "ewald/pme_bsplines.h"

namespace varnos {

void pme_point(const PmeState& s, const Fixed2<double, 3, 3>& recip, double x, double y, double z, PmePoint& p) {
  const int n = s.pme_order;
  for (int axis = 1; axis <= 3; ++axis) {
    const double w = x * recip(1, axis) + y * recip(2, axis) + z * recip(3, axis);
    int start = 0;
    double u = 0.0;
    pme_stencil_place(w, s.pme_grid_size(axis), n, start, u);
    bsplinetheta(u, n, true, p.theta[axis - 1]);
    // The offset start + m + 1 is the one clip_axis() in pme_spread.cpp uses; a different one here
    // would shift these points against sources spread from the tables.
    for (int m = 1; m <= n; ++m) p.grid[axis - 1][m - 1] = pme_wrap(start + m + 1, s.pme_grid_size(axis));
  }
}

void pme_table_point(const PmeState& s, int atom, PmePoint& p) {
  PmeStencil st;
  pme_stencil(s, atom, st);
  const int n = s.pme_order;
  for (int axis = 0; axis < 3; ++axis) {
    std::copy(st.grid[axis], st.grid[axis] + n, p.grid[axis]);
    std::copy(st.theta[axis], st.theta[axis] + 4 * n, p.theta[axis]);
  }
}

// Stencils of different points can overlap on the grid and the additions are unsynchronized, so
// calls on one grid must not run at the same time.
void pme_spread_point(const PmeState& s, const PmePoint& p, const double re[10], const double im[10], double* grid) {
  const int n = s.pme_order;
  const long ka = s.pme_grid_size(1), kab = ka * s.pme_grid_size(2);
  for (int mc = 0; mc < n; ++mc) {
    const double* tc = p.theta[2] + 4 * mc;
    for (int mb = 0; mb < n; ++mb) {
      const double* tb = p.theta[1] + 4 * mb;
      const double b1 = tb[0], b2 = tb[1], b3 = tb[2];
      const double c1 = tc[0], c2 = tc[1], c3 = tc[2];
      // The three a-derivative orders of each part, as grid_mpole forms them.
      auto rows = [&](const double* f, double t[3]) {
        // The ten terms are grouped by their a-derivative order, since b and c are fixed along a
        // grid line: t[0] takes those without one, t[1] the a dipole and the ab and ac terms, t[2]
        // the aa term. The inner loop then needs three products per part.
        t[0] = (f[0] * b1 + f[2] * b2 + f[5] * b3) * c1 + ((f[3] * b1 + f[9] * b2) * c2 + c3 * b1 * f[6]);
        t[1] = (f[1] * b1 + f[7] * b2) * c1 + c2 * b1 * f[8];
        t[2] = b1 * c1 * f[4];
      };
      double tr[3], ti[3];
      rows(re, tr);
      rows(im, ti);
      // Two doubles per point, a fastest: with ka = kb = 10, the point a = 3, b = 2, c = 1 is
      // number 123 and its parts are doubles 246 and 247.
      double* line = grid + 2 * (p.grid[2][mc] * kab + p.grid[1][mb] * ka);
      for (int ma = 0; ma < n; ++ma) {
        const double* ta = p.theta[0] + 4 * ma;
        double* point = line + 2 * p.grid[0][ma];
        point[0] += ta[0] * tr[0] + ta[1] * tr[1] + ta[2] * tr[2];
        point[1] += ta[0] * ti[0] + ta[1] * ti[1] + ta[2] * ti[2];
      }
    }
  }
}

void pme_gather_point(const PmeState& s, const PmePoint& p, const double* grid, double re[4], double im[4]) {
  const int n = s.pme_order;
  const long ka = s.pme_grid_size(1), kab = ka * s.pme_grid_size(2);
  // Sums over a, then b, then c: value (0) and first derivative (1) per axis.
  double sum[2][4] = {};
  for (int mc = 0; mc < n; ++mc) {
    double plane[2][3] = {};  // (0, 0), (1, 0), (0, 1) in (a, b)
    for (int mb = 0; mb < n; ++mb) {
      const double* line = grid + 2 * (p.grid[2][mc] * kab + p.grid[1][mb] * ka);
      double t[2][2] = {};
      for (int ma = 0; ma < n; ++ma) {
        const double* g = line + 2 * p.grid[0][ma];
        const double* a = p.theta[0] + 4 * ma;
        for (int v = 0; v < 2; ++v) {
          t[v][0] += g[v] * a[0];
          t[v][1] += g[v] * a[1];
        }
      }
      const double* b = p.theta[1] + 4 * mb;
      for (int v = 0; v < 2; ++v) {
        plane[v][0] += t[v][0] * b[0];
        plane[v][1] += t[v][1] * b[0];
        // The b derivative pairs the plain a sum with the b derivative row; just one axis is
        // differentiated in each result.
        plane[v][2] += t[v][0] * b[1];
      }
    }
    const double* c = p.theta[2] + 4 * mc;
    for (int v = 0; v < 2; ++v) {
      sum[v][0] += plane[v][0] * c[0];
      sum[v][1] += plane[v][1] * c[0];
      sum[v][2] += plane[v][2] * c[0];
      sum[v][3] += plane[v][0] * c[1];
    }
  }
  std::copy(sum[0], sum[0] + 4, re);
  std::copy(sum[1], sum[1] + 4, im);
}

}  // namespace varnos
