// Induced dipoles (not part of this program yet).
#include "energy/terms.h"

namespace varnos {

void induce() {}

}  // namespace varnos
