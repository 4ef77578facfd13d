// The term routines of the valence, metal, restraint and extra terms, which
// the term table calls: energy only (name), energy and gradient (name + 1),
// and Hessian rows of one atom (name + 2).  The terms above the dispatchers
// declare theirs in their own folders with the same macro.
#pragma once

#include "energy/energy_state.h"
#include "frame/arrays.h"

namespace varnos {

#define VARNOS_TERM(name) \
  void name();            \
  void name##1();         \
  void name##2(int i);

VARNOS_TERM(ebond)
VARNOS_TERM(eangle)
VARNOS_TERM(estrbnd)
VARNOS_TERM(eurey)
VARNOS_TERM(eangang)
VARNOS_TERM(eopbend)
VARNOS_TERM(eopdist)
VARNOS_TERM(eimprop)
VARNOS_TERM(eimptor)
VARNOS_TERM(etors)
VARNOS_TERM(epitors)
VARNOS_TERM(estrtor)
VARNOS_TERM(etortor)
VARNOS_TERM(emetal)
VARNOS_TERM(egeom)
VARNOS_TERM(extra)

// The restraint slot's Hessian diagonal, alone or with the energy and
// gradient: the basin in one pass over its pairs, the other kinds from
// their rows (egeom_rows_diagonal).
void egeom_diagonal(Array1<double>& diag);
void egeom_gradient_diagonal(Array1<double>& diag);
// Adds the diagonal of the Hessian rows of every active atom from every
// restraint kind but the basin.
void egeom_rows_diagonal(Array1<double>& diag);

}  // namespace varnos
