#include "anneal/optimizer_settings.h"

#include "anneal/bulirsch_stoer.h"
#include "anneal/preconditioners.h"

namespace varnos {

OptimizerControl optimizer_control;
LineSearchSettings line_search_settings;
OptimizerScaling optimizer_scaling;

void reset_optimizer_state() {
  optimizer_control = OptimizerControl{};
  line_search_settings = LineSearchSettings{};
  optimizer_scaling = OptimizerScaling{};
  bs_step_saved = BsStepSaved{};
  tncg_preconditioner = TncgPreconditioner{};
}

}  // namespace varnos
