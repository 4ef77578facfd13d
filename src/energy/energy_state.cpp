#include "energy/energy_state.h"
#include "frame/run_control.h"

namespace varnos {

HessianRows hessian_rows;
FoldControl fold_control;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  hessian_rows = HessianRows{};
  fold_control = FoldControl{};
});

}  // namespace

}  // namespace varnos
