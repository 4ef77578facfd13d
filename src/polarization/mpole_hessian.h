// The multipole slot's Hessian diagonal in one pass, and whether it serves:
// central differences (up to 100 atoms) with "MUTUAL" vacuum dipoles solved
// at every displaced structure, no "Z-Only" frame.  Its rows and diagonal
// take the dipoles of the displaced structures from the response of the
// solved ones between empole2_begin(), which the Hessian driver calls once it
// has solved the dipoles of the structure, and empole2_end();
// empole2_response_rows(i) adds the rows of atom i that way and is false,
// adding nothing, outside such a pass.  All are registered with the
// multipole term and the Hessian driver below.
#pragma once

#include "frame/arrays.h"

namespace varnos {

void empole2_diagonal(Array1<double>& diag);
bool empole2_diagonal_applies();
void empole2_begin();
void empole2_end();
bool empole2_response_rows(int i);

}  // namespace varnos
