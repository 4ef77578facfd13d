#include "forcefield/nonbonded_sites.h"

namespace varnos {

VdwSites vdw_sites;
ChargeSites charge_sites;
MpoleSites mpole_sites;
PolarSites polar_sites;
InducedDipoles induced_dipoles;
SolvationSettings solvation_settings;
FreeEnergy free_energy;

void kvdw() {}
void kcharge() {}
void kdipole() {}
void kmpole() {}
void kpolar() {}
void ksolv() {}
void kmetal() {}
void kgeom() {}
void kextra() {}
void kmutate() {}

}  // namespace varnos
