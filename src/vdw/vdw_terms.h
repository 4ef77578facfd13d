// The van der Waals slot's routines, registered in the term table: those of
// the form in force (energy, energy and gradient, the Hessian rows and the
// one-pass diagonal on the reduced site positions that the Hessian driver
// holds), and the routines of each form, whose Hessian rows also take the
// reduced site coordinates of all atoms.
#pragma once

#include "energy/energy_state.h"
#include "frame/arrays.h"

namespace varnos {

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

void evdw();
void evdw1();
void evdw2(int i);
// The van der Waals rows of the atoms of one Hessian on several threads at
// once (TermRoutines::prepare_concurrent_rows and concurrent_rows).
int evdw2_prepare_concurrent(int rows);
void evdw2_concurrent(int i, HessianRows& h);
void evdw_diagonal(Array1<double>& diag);
// Energy, gradient and Hessian diagonal in one pass where the form has one.
void evdw_gradient_diagonal(Array1<double>& diag);

}  // namespace varnos
