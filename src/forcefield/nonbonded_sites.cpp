#include "forcefield/nonbonded_sites.h"

namespace varnos {

VdwSites vdw_sites;
VdwPairTables vdw_pair_tables;
ChargeSites charge_sites;
MpoleSites mpole_sites;
SolvationSettings solvation_settings;
FreeEnergy free_energy;
Restraints restraints;

void Restraints::reset() { *this = Restraints(); }

void kcharge() {}
void kdipole() {}
void kmpole() {}
void kpolar() {}
void ksolv() {}
void kmetal() {}
void kextra() {}
void kmutate() {}

}  // namespace varnos
