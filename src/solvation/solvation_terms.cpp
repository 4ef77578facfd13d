// Implicit solvation energy terms (not evaluated by this version: they add nothing).
#include "energy/terms.h"

namespace varnos {

void esolv() {}
void esolv1() {}
void esolv2(int) {}

}  // namespace varnos
