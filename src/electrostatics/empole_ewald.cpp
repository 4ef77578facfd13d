// Ewald multipole and polarisation energy and gradient (not part of this
// program yet: they add nothing).
#include "electrostatics/empole.h"

namespace varnos {

void empole0c() {}
void empole0d() {}
void empole1c() {}
void empole1d() {}
void ereal0c() {}
void ereal0d() {}
void ereal1c(double& intra_energy) { intra_energy = 0.0; }
void ereal1d(double& intra_energy) { intra_energy = 0.0; }

}  // namespace varnos
