// Energy and gradient routines of the valence terms.
#include "energy/terms.h"

namespace varnos {

// Each routine takes no arguments, returns nothing and has an empty body, so calling them in any
// order or number leaves energies, gradients and other shared state unchanged.
void ebond() {}
void ebond1() {}
void eangle() {}
void eangle1() {}
void estrbnd() {}
void estrbnd1() {}
void eurey() {}
void eurey1() {}
void eangang() {}
void eangang1() {}
void eopbend() {}
void eopbend1() {}
void eopdist() {}
void eopdist1() {}
void eimprop() {}
void eimprop1() {}
void eimptor() {}
void eimptor1() {}
void etors() {}
void etors1() {}
void epitors() {}
void epitors1() {}
void estrtor() {}
void estrtor1() {}
void etortor() {}
void etortor1() {}

}  // namespace varnos
