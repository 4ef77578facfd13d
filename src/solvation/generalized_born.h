// Generalized Born polar solvation energy: a screened Coulomb sum over every
// pair of charged sites (each site with itself included) with the effective
// distance f = sqrt(r^2 + R_a R_b exp(-r^2 / (4 R_a R_b))) of the Born radii.
// Smoothed: every pair, damped by erf(f H) under a smoothing deformation.
// Cut-off: pairs within the charge cut-off, shifted to zero at the middle of
// the taper range, then tapered.  Plain Cartesian distances, no images.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Energy only: add to energy_solv.
void egbsmooth();
void egbcut();
// Energy and gradient: add to energy_solv, gradient_solv, the virial, the
// inter-molecular energy and born_deriv (dE/dR of each atom).
void egbsmooth1();
void egbcut1();
// Hessian rows of atom i at fixed Born radii (no groups, no activity test).
void egbsmooth2(int i);
void egbcut2(int i);

// The variant that potential smoothing selects.
void egb_energy();
void egb_gradient();
void egb_rows(int i);
// Adds the Hessian diagonal of every active atom (3 per atom) at fixed Born
// radii in one pass over the pairs, as the rows of each atom would give it.
void egb_diagonal(Array1<double>& diag);
// egb_gradient() and egb_diagonal() in one pass over the pairs.
void egb_gradient_diagonal(Array1<double>& diag);

}  // namespace varnos
