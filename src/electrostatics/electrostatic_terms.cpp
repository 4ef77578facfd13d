// Dipole, multipole and reaction-field terms (not part of this program yet: they add nothing).
#include "energy/terms.h"

namespace varnos {

void echgdpl() {}
void echgdpl1() {}
void echgdpl2(int) {}
void edipole() {}
void edipole1() {}
void edipole2(int) {}
void empole() {}
void empole1() {}
void empole2(int) {}
void erxnfld() {}
void erxnfld1() {}
void erxnfld2(int) {}

}  // namespace varnos
