// State that the energy dispatchers share with the set-up: the Hessian rows of
// the current atom with the storage threshold, and the switch that suppresses
// folding molecules into the cell.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Row sets of the current atom i, (axis, atom) over all atoms: hessian_x(c, k) is
// the second derivative with respect to x of atom i and coordinate c of atom k.
struct HessianRows {
  Array2<double> hessian_x, hessian_y, hessian_z;
  double hessian_cutoff = 0.0;  // HESS-CUTOFF: off-diagonal blocks below it are not stored
};
extern HessianRows hessian_rows;

struct FoldControl {
  bool fold_suppressed = false;
};
extern FoldControl fold_control;

}  // namespace varnos
