// The solvation slot's routines, registered in the term table, and the Born
// radii that the dispatchers update before the terms.
#pragma once

#include "energy/terms.h"
#include "frame/arrays.h"

namespace varnos {

VARNOS_TERM(esolv)

// The solvation slot's Hessian diagonal (generalized Born pairs at fixed Born
// radii), alone or with the energy and gradient, in one pass over the pairs.
void esolv_diagonal(Array1<double>& diag);
void esolv_gradient_diagonal(Array1<double>& diag);

// Born radii of every atom for the generalized Born models in force.
void bornradii();
// Turns born_deriv (and born_deriv_polar) into Cartesian forces on
// gradient_solv and the virial through the distance derivatives of the radii.
void bornchain();

}  // namespace varnos
