#include "frame/splines.h"

namespace varnos {

void cspline(int, const double*, double*, double*, double*, double*, double*, double*, double*, double*,
             double*) {}
void openspline(int, const double*, const double*, double*, double*, double*, double*, double*, double*,
                double*) {}

}  // namespace varnos
