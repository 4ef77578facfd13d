#include "solvation/pb_interface.h"

namespace varnos {

// The solver is absent, so there is nothing to shut down.
void apbsfinal() {}

}  // namespace varnos
