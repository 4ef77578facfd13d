// Settings of the truncated-Newton minimiser that start-up clears; a value of
// 0 makes the minimiser take its own default.
#pragma once

namespace varnos {

struct OptimizerControl {
  double fctmin = 0.0;  // FCTMIN
  int maxiter = 0;      // MAXITER
  int nextiter = 0;     // NEXTITER
};
extern OptimizerControl optimizer_control;

struct LineSearchSettings {
  double stepmax = 0.0;  // STEPMAX
};
extern LineSearchSettings line_search_settings;

struct OptimizerScaling {
  bool var_scale_set = false;  // the variable scale factors are filled
};
extern OptimizerScaling optimizer_scaling;

}  // namespace varnos
