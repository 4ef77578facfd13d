// Charge and dipole terms (not part of this program yet: they add nothing).
#include "energy/terms.h"

namespace varnos {

void echarge() {}
void echarge1() {}
void echarge2(int) {}
void echgdpl() {}
void echgdpl1() {}
void echgdpl2(int) {}
void edipole() {}
void edipole1() {}
void edipole2(int) {}

}  // namespace varnos
