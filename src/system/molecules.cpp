#include "system/molecules.h"

namespace varnos {

Molecules molecules;

void molecules_setup() {}
void foldmols() {}

}  // namespace varnos
