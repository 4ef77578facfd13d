// State that the energy dispatchers share with the set-up: the Hessian storage
// threshold and the switch that suppresses folding molecules into the cell.
#pragma once

namespace varnos {

struct HessianRows {
  double hessian_cutoff = 0.0;  // HESS-CUTOFF: off-diagonal blocks below it are not stored
};
extern HessianRows hessian_rows;

struct FoldControl {
  bool fold_suppressed = false;
};
extern FoldControl fold_control;

}  // namespace varnos
