// The term routines called by the dispatchers: energy only (name), energy and
// gradient (name + 1), and Hessian rows of one atom (name + 2).  The van der
// Waals Hessian rows also take the reduced site coordinates of all atoms.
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
VARNOS_TERM(echarge)
VARNOS_TERM(echgdpl)
VARNOS_TERM(edipole)
VARNOS_TERM(empole)
VARNOS_TERM(erxnfld)
VARNOS_TERM(esolv)
VARNOS_TERM(emetal)
VARNOS_TERM(egeom)
VARNOS_TERM(extra)
#undef VARNOS_TERM

#define VARNOS_VDW_TERM(name) \
  void name();                \
  void name##1();             \
  void name##2(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred);

VARNOS_VDW_TERM(elj)
VARNOS_VDW_TERM(ebuck)
VARNOS_VDW_TERM(emm3hb)
VARNOS_VDW_TERM(ehal)
VARNOS_VDW_TERM(egauss)
#undef VARNOS_VDW_TERM

// The van der Waals slot: the routines of the form in force (the Hessian rows
// and the one-pass diagonal on the reduced site positions that the Hessian
// driver holds).
void evdw();
void evdw1();
void evdw2(int i);
// The van der Waals rows of the atoms of one Hessian on several threads at
// once (TermRow::prepare_concurrent_rows and concurrent_rows).
int evdw2_prepare_concurrent(int rows);
void evdw2_concurrent(int i, HessianRows& h);
void evdw_diagonal(Array1<double>& diag);
// Energy, gradient and Hessian diagonal in one pass where the form has one.
void evdw_gradient_diagonal(Array1<double>& diag);
// The solvation slot's Hessian diagonal (generalized Born pairs at fixed Born
// radii), alone or with the energy and gradient, in one pass over the pairs.
void esolv_diagonal(Array1<double>& diag);
void esolv_gradient_diagonal(Array1<double>& diag);
// The charge slot's diagonal of the Hessian of every active atom, and its
// energy, gradient and diagonal in one call.
void echarge_diagonal(Array1<double>& diag);
void echarge_gradient_diagonal(Array1<double>& diag);

// The multipole slot's Hessian diagonal in one pass, and whether it serves:
// central differences (up to 100 atoms) with "MUTUAL" vacuum dipoles solved
// at every displaced structure, no "Z-Only" frame.  Its rows and diagonal
// take the dipoles of the displaced structures from the response of the
// solved ones (polarization/mpole_hessian.cpp) between empole2_begin(), which
// the Hessian driver calls once it has solved the dipoles of the structure,
// and empole2_end(); empole2_response_rows(i) adds the rows of atom i that
// way and is false, adding nothing, outside such a pass.
void empole2_diagonal(Array1<double>& diag);
bool empole2_diagonal_applies();
void empole2_begin();
void empole2_end();
bool empole2_response_rows(int i);

// The restraint slot's Hessian diagonal, alone or with the energy and
// gradient: the basin in one pass over its pairs, the other kinds from
// their rows (egeom_rows_diagonal).
void egeom_diagonal(Array1<double>& diag);
void egeom_gradient_diagonal(Array1<double>& diag);
// Adds the diagonal of the Hessian rows of every active atom from every
// restraint kind but the basin.
void egeom_rows_diagonal(Array1<double>& diag);

// Prologue services of other subsystems.
void bornradii();
void piupdate();
void mpolechiral();
void mpolerotate();
void induce();

}  // namespace varnos
