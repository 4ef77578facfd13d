#include "anneal/optimizer_settings.h"

namespace varnos {

OptimizerControl optimizer_control;
LineSearchSettings line_search_settings;
OptimizerScaling optimizer_scaling;

}  // namespace varnos
