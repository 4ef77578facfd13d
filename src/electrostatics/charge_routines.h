// The variants of the charge-charge term that the dispatchers echarge(),
// echarge1() and echarge2() choose from: cut-off (a: double loop with
// replicas, b: method of lights, c: neighbour list), smoothed (s) and Ewald
// (d: double loop, e: method of lights, f: neighbour list), each as energy
// (0), energy and gradient (1) and Hessian rows of one atom (2).
#pragma once

#include "frame/arrays.h"

namespace varnos {

void echarge0a();
void echarge0b();
void echarge0c();
void echarge1a();
void echarge1b();
void echarge1c();
void echarge2a(int i);

void echarge0s();
void echarge1s();
void echarge2s(int i);

void echarge0d();
void echarge0e();
void echarge0f();
void echarge1d();
void echarge1e();
void echarge1f();
void echarge2d(int i);

// The diagonal of the rows of atom i alone, added to diag (3 per atom).
void echarge2a_diagonal(int i, Array1<double>& diag);
void echarge2s_diagonal(int i, Array1<double>& diag);
void echarge2d_diagonal(int i, Array1<double>& diag);

// The smoothed charge pairs in one threaded pass over all site pairs:
// energy_charge, gradient_charge and the inter-molecular energy as
// echarge1s() sets them, and the Hessian diagonal of every active charged
// atom added to diag (3 per atom) as the rows of echarge2s() give it.  With
// gradient false only the diagonal is added.
void echarge_smoothed_pass(bool gradient, Array1<double>* diag);

}  // namespace varnos
