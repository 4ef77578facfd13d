// Multipole and reaction-field terms (not part of this program yet: they add nothing).
#include "energy/terms.h"

namespace varnos {

void empole() {}
void empole1() {}
void empole2(int) {}
void erxnfld() {}
void erxnfld1() {}
void erxnfld2(int) {}

}  // namespace varnos
