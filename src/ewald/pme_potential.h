// Potential extraction: the reciprocal-space potential on the grid and its
// derivatives with respect to the scaled fractional coordinates, interpolated
// at every site with the B-spline stencil that spread the sources.
//
// The 20 terms, (i, j, k) being the orders of the derivative along u_a, u_b,
// u_c: 1 (000), 2 (100), 3 (010), 4 (001), 5 (200), 6 (020), 7 (002),
// 8 (110), 9 (101), 10 (011), 11 (300), 12 (030), 13 (003), 14 (210),
// 15 (201), 16 (120), 17 (021), 18 (102), 19 (012), 20 (111).
#pragma once

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"

namespace varnos {

// All 20 terms of the real part of the grid, frac_phi (20, site).
void fphi_mpole(const PmeState& s, int sites, const Array1<int>& site_atom, Array2<double>& frac_phi);
// Terms 2..10 of the real part (frac_phi_d) and of the imaginary part
// (frac_phi_p), term 1 of both left as it was, and all 20 terms of their sum
// (frac_phi_sum).
void fphi_uind(const PmeState& s, int sites, const Array1<int>& site_atom, Array2<double>& frac_phi_d,
               Array2<double>& frac_phi_p, Array2<double>& frac_phi_sum);

// The multipole sites of the system from pme_state.
void fphi_mpole(Array2<double>& frac_phi);
void fphi_uind(Array2<double>& frac_phi_d, Array2<double>& frac_phi_p, Array2<double>& frac_phi_sum);

}  // namespace varnos
