// Geometric restraints, the copper ligand-field term and the extra term.
#include "energy/terms.h"

namespace varnos {

void egeom() {}
void egeom1() {}
void egeom2(int) {}
void emetal() {}
void emetal1() {}
void emetal2(int) {}
void extra() {}
void extra1() {}
void extra2(int) {}

}  // namespace varnos
