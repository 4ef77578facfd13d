// Settings of the truncated-Newton minimiser that start-up clears (a value of
// 0 makes the minimiser take its own default), the scale factors of the
// optimisation variables, and the status words that the minimiser's routines
// return and its progress rows show.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct OptimizerControl {
  double fctmin = 0.0;  // FCTMIN: stop at or below this function value
  int maxiter = 0;      // MAXITER; turned into the number of the last allowed iteration
  int nextiter = 0;     // NEXTITER: number of the first iteration
};
extern OptimizerControl optimizer_control;

struct LineSearchSettings {
  double stepmin = 0.0;   // STEPMIN: smallest step
  double stepmax = 0.0;   // STEPMAX: largest step
  double cappa = 0.0;     // CAPPA: accepted directional-derivative fraction
  double slopemax = 0.0;  // SLOPEMAX: largest slope ratio on a first step
  double angmax = 0.0;    // ANGMAX: largest angle to the negative gradient, degrees
  int intmax = 0;         // INTMAX: interpolations per pass
};
extern LineSearchSettings line_search_settings;

// Scale factors of the optimisation variables: the coordinate of a variable is
// the variable divided by its factor.
struct OptimizerScaling {
  Array1<double> var_scale;
  bool var_scale_set = false;  // the factors are filled
};
extern OptimizerScaling optimizer_scaling;

// Status words, stored without their trailing blanks and written in 9
// columns (leading blanks are part of the word).
namespace status_word {
inline const std::string neg_curve = " NegCurve";
inline const std::string trunc_newt = "TruncNewt";
inline const std::string over_limit = "OverLimit";
inline const std::string success = " Success";
inline const std::string scale_step = "ScaleStep";
inline const std::string re_search = " ReSearch";
inline const std::string intpln_err = "IntplnErr";
inline const std::string bad_intpln = "BadIntpln";
inline const std::string wide_angle = "WideAngle";
inline const std::string iter_limit = "IterLimit";
inline const std::string no_motion = "NoMotion";
inline const std::string small_grad = "SmallGrad";
inline const std::string small_fct = "SmallFct";
}  // namespace status_word

// Puts the minimiser settings, the variable scaling, the Bulirsch-Stoer state
// and the preconditioner factor into their start-up condition.
void reset_optimizer_state();

}  // namespace varnos
