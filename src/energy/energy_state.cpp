#include "energy/energy_state.h"

namespace varnos {

HessianRows hessian_rows;
FoldControl fold_control;

}  // namespace varnos
