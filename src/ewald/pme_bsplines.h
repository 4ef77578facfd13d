// B-spline coefficients of points on the particle-mesh grid and the flags of
// the grid chunks their stencils reach.
//
// Along an axis of K points a point of fractional coordinate w has the
// stencil start  start = trunc(fr - 1e-8) - n,  fr = K (w - anint(w) + 0.5),
// its n stencil points sit on grid indices start + 2 .. start + n + 1 (an
// index g outside 1..K stands for the index of 1..K congruent to it modulo K)
// and carry the B-spline of order n at the offset u = fr - trunc(fr - 1e-8).
#pragma once

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"

namespace varnos {

// One axis of one point: theta(r, j) (rows r = 1..4 of value and first to
// third derivative with respect to u, stencil points j = 1..order) stored
// row fastest, theta[(r - 1) + 4 (j - 1)].  Rows 3 and 4 are written only
// with `higher` (which needs an order of at least 5; rows 1 and 2 need 3).
void bsplinetheta(double u, int order, bool higher, double* theta);

// Stencil start and offset of a fractional coordinate w on an axis of K points;
// a w that is not finite gives the first start and an offset that is no number.
void pme_stencil_place(double w, int size, int order, int& start, double& u);

// Stencil starts and coefficients of points 1..count at (x, y, z) for the
// cell of the given reciprocal vectors (column k: reciprocal vector k).
void pme_bsplines(PmeState& s, const Fixed2<double, 3, 3>& recip, int count, const Array1<double>& x,
                  const Array1<double>& y, const Array1<double>& z, bool higher);
// Flags of the chunks reached by the stencils of points 1..count, from the
// stencil starts of pme_bsplines().
void pme_chunks(PmeState& s, int count);

// The same for every atom of the system into pme_state (rows 3 and 4 when
// the multipole or polarisation term is on).
void pmebsplines();
void pmechunks();

// Zero-based grid position of the 1-based grid index g on an axis of k
// points, for any g (a full modulo, so that grids smaller than the stencil
// still take every point).
inline int pme_wrap(int g, int k) {
  int r = (g - 1) % k;
  return r < 0 ? r + k : r;
}

// The stencil of one point as the gathers read it: the zero-based grid
// positions of its n points along each axis and its coefficient blocks.
struct PmeStencil {
  int grid[3][MAXORDER];
  const double* theta[3];  // rows 1..4 of stencil point j at theta[axis][4 (j - 1) + row - 1]
};
inline void pme_stencil(const PmeState& s, int atom, PmeStencil& st) {
  for (int axis = 1; axis <= 3; ++axis)
    for (int m = 1; m <= s.pme_order; ++m)
      st.grid[axis - 1][m - 1] = pme_wrap(s.pme_stencil_start(axis, atom) + m + 1, s.pme_grid_size(axis));
  st.theta[0] = &s.bspline_theta_a(1, 1, atom);
  st.theta[1] = &s.bspline_theta_b(1, 1, atom);
  st.theta[2] = &s.bspline_theta_c(1, 1, atom);
}

}  // namespace varnos
