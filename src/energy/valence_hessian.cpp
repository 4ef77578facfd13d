// Hessian rows of the valence terms.
#include "energy/terms.h"

namespace varnos {

void ebond2(int) {}
void eangle2(int) {}
void estrbnd2(int) {}
void eurey2(int) {}
void eangang2(int) {}
void eopbend2(int) {}
void eopdist2(int) {}
void eimprop2(int) {}
void eimptor2(int) {}
void etors2(int) {}
void epitors2(int) {}
void estrtor2(int) {}
void etortor2(int) {}

}  // namespace varnos
