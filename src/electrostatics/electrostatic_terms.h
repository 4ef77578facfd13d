// The routines of the charge, charge-dipole, dipole, multipole and
// reaction-field slots, registered in the term table: energy only (name),
// energy and gradient (name + 1), Hessian rows of one atom (name + 2).
#pragma once

#include "energy/terms.h"
#include "frame/arrays.h"

namespace varnos {

VARNOS_TERM(echarge)
VARNOS_TERM(echgdpl)
VARNOS_TERM(edipole)
VARNOS_TERM(empole)
VARNOS_TERM(erxnfld)

// The charge slot's diagonal of the Hessian of every active atom, and its
// energy, gradient and diagonal in one call.
void echarge_diagonal(Array1<double>& diag);
void echarge_gradient_diagonal(Array1<double>& diag);

}  // namespace varnos
