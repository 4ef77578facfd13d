#include "system/active.h"

namespace varnos {

ActiveAtoms active_atoms;

void activeatoms() {}

}  // namespace varnos
