// Single points on the particle-mesh grid outside the tables of pme_state,
// for sums that move a few sites at a time: a point's stencil, its sources
// added into a complex grid of the sizes of a state (two source sets, one in
// the real and one in the imaginary parts), and the potential and its first
// derivatives of both parts at a point.  Stencils and coefficients are those
// of pme_bsplines() (ewald/pme_bsplines.h).
#pragma once

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"

namespace varnos {

struct PmePoint {
  int grid[3][MAXORDER];           // zero-based grid positions of the stencil points along each axis
  double theta[3][4 * MAXORDER];  // rows 1..4 of stencil point j at theta[axis][4 (j - 1) + row - 1]
};

// The stencil of the point (x, y, z) on the grid of s for the cell of the
// given reciprocal vectors.
void pme_point(const PmeState& s, const Fixed2<double, 3, 3>& recip, double x, double y, double z, PmePoint& p);
// The stencil of point `atom` of the tables of s.
void pme_table_point(const PmeState& s, int atom, PmePoint& p);

// Adds a point's fractional multipoles (10 terms in the order of
// ewald/pme_transforms.h) re into the real and im into the imaginary parts
// of grid (2 per grid point, a fastest, the sizes of s).
void pme_spread_point(const PmeState& s, const PmePoint& p, const double re[10], const double im[10], double* grid);

// The potential and its derivatives along u_a, u_b and u_c (the first four
// terms of ewald/pme_potential.h) of the real (re) and imaginary (im) parts
// of grid at a point.
void pme_gather_point(const PmeState& s, const PmePoint& p, const double* grid, double re[4], double im[4]);

}  // namespace varnos
