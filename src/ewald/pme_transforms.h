// Multipoles and potentials between Cartesian and scaled fractional form.
//
// With A(p, s) = K_p times Cartesian component s of reciprocal vector p, a
// point has the scaled fractional coordinates u = A r.  Column orders (10 per
// site): Cartesian multipole q, dx, dy, dz, Qxx, Qyy, Qzz, 2Qxy, 2Qxz, 2Qyz;
// fractional multipole q, da, db, dc, Qaa, Qbb, Qcc, Qab, Qac, Qbc (pairs
// summed over both orders); potentials phi, first derivatives along
// x, y, z (or u_a, u_b, u_c), the second derivatives xx, yy, zz, xy, xz, yz
// (or the same in u).  The fractional multipole is M times the Cartesian one
// and the Cartesian potential N = M^T times the fractional one, so that
// multipole times potential is the same in both forms.
#pragma once

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"

namespace varnos {

using Matrix10 = Fixed2<double, 10, 10>;

// M from the grid sizes and the reciprocal vectors (column p: vector p).
void fracmatrix(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, Matrix10& m);
// N, the transpose of M.
void cartmatrix(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, Matrix10& n);
// frac_mpole (10, site) := M cart_mpole for sites 1..sites.
void mpoletofrac(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
                 const Array2<double>& cart_mpole, Array2<double>& frac_mpole);
// cart_phi (10, site) := N times terms 1..10 of frac_phi (20, site).
void phitocart(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
               const Array2<double>& frac_phi, Array2<double>& cart_phi);

// frac_dipole (3, site) := the dipole block of M times cart_dipole (3, site)
// (the scaled fractional components of induced dipoles) for sites 1..sites.
void dipoletofrac(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
                  const Array2<double>& cart_dipole, Array2<double>& frac_dipole);
// cart_field (3, site) -= the dipole block of N times terms 2..4 of frac_phi
// (the Cartesian field of a fractional potential) for sites 1..sites.
void subtract_cart_field(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
                         const Array2<double>& frac_phi, Array2<double>& cart_field);
// Cartesian multipoles (10, site) in the column order above from the global
// multipoles (13, site: charge, dipole, the 3 x 3 quadrupole by rows) of
// sites 1..sites; cart is sized (10, max(1, sites)).
void globaltocart(int sites, const Array2<double>& global, Array2<double>& cart);

// The same for the grid of pme_state, the current cell and the multipole sites.
void fracmatrix(Matrix10& m);
void cartmatrix(Matrix10& n);
void mpoletofrac(const Array2<double>& cart_mpole, Array2<double>& frac_mpole);
void phitocart(const Array2<double>& frac_phi, Array2<double>& cart_phi);
void dipoletofrac(const Array2<double>& cart_dipole, Array2<double>& frac_dipole);
void subtract_cart_field(const Array2<double>& frac_phi, Array2<double>& cart_field);
void globaltocart(Array2<double>& cart);

}  // namespace varnos
