// Hessian rows of the improper and torsion families.
#include "energy/terms.h"

namespace varnos {

void eimprop2(int) {}
void eimptor2(int) {}
void etors2(int) {}
void epitors2(int) {}
void estrtor2(int) {}
void etortor2(int) {}

}  // namespace varnos
