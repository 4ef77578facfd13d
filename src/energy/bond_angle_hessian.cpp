// Hessian rows of the bond, angle and out-of-plane families.
#include "energy/terms.h"

namespace varnos {

void ebond2(int) {}
void eangle2(int) {}
void estrbnd2(int) {}
void eurey2(int) {}
void eangang2(int) {}
void eopbend2(int) {}
void eopdist2(int) {}

}  // namespace varnos
