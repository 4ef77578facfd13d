/*
 * Defines the minimiser's global settings and scale factors and returns them to their defaults, at
 * run start or on request.
 */
#include "anneal/optimizer_settings.h"

#include "anneal/bulirsch_stoer.h"
#include "anneal/preconditioners.h"
#include "frame/run_control.h"

namespace varnos {

OptimizerControl optimizer_control;
LineSearchSettings line_search_settings;
OptimizerScaling optimizer_scaling;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  // A fresh table also clears var_scale_set, so the next optsave that uses the factors fills them
  // with 1 again.
  optimizer_scaling = OptimizerScaling{};
  optimizer_control = OptimizerControl{};
  line_search_settings = LineSearchSettings{};
});

}  // namespace

void reset_optimizer_state() {
  optimizer_control = OptimizerControl{};
  line_search_settings = LineSearchSettings{};
  optimizer_scaling = OptimizerScaling{};
  bs_step_saved = BsStepSaved{};
  tncg_preconditioner = TncgPreconditioner{};
}

}  // namespace varnos
