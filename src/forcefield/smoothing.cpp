/*
 * Holds the shared potential-smoothing settings; its key routine does nothing.
 */
#include "forcefield/smoothing.h"

namespace varnos {

PotentialSmoothing potential_smoothing;

void smoothkeys() {}

}  // namespace varnos
