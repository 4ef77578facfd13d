#include "frame/special_functions.h"

namespace varnos {

double erf(double) { return 0.0; }
double erfc(double) { return 1.0; }

}  // namespace varnos
