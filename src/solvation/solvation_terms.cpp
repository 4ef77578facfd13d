// Implicit solvation terms (not part of this program yet: they add nothing).
#include "energy/terms.h"

namespace varnos {

void esolv() {}
void esolv1() {}
void esolv2(int) {}
void bornradii() {}

}  // namespace varnos
