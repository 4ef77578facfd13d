// The basin, a Gaussian well between every pair of atoms, in one pass over
// the pairs: its energy and, on request, its gradient and the diagonal of its
// Hessian rows.  The pair values of a block of partners are computed as a
// vector loop; they are then added in the order of the pairs (i < j, j
// ascending within i), so that every sum is formed as the pair-by-pair
// routines form it.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Adds the basin energy to energy (nothing when the basin is off or there
// are fewer than two atoms).  With grad set, adds the basin gradient to *grad
// (3 by n) and its virial to the gradient's virial; with diag set, adds the
// diagonal of the basin's Hessian rows of every active atom (3 values per
// atom) to *diag.  A pair counts for the energy and gradient when either atom
// is active; an active atom's diagonal takes every partner; group weights
// scale both.
void basin_pairs(double& energy, Array2<double>* grad, Array1<double>* diag);

}  // namespace varnos
