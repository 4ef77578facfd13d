#include "forcefield/nonbonded_sites.h"

#include "forcefield/term_switches.h"

namespace varnos {

VdwSites vdw_sites;
VdwPairTables vdw_pair_tables;
MpoleSites mpole_sites;
PolarSites polar_sites;
InducedDipoles induced_dipoles;
SolvationSettings solvation_settings;
FreeEnergy free_energy;
Restraints restraints;

void Restraints::reset() { *this = Restraints(); }

// Bond dipoles, multipoles, polarizabilities and implicit solvation are not
// assigned by this program yet: each routine leaves its sites empty and
// switches off the terms that have no sites, as it does for a force field
// without such parameters.
void kdipole() {
  term_switches.dipoleterm = false;
  term_switches.chgdplterm = false;
}
void kmpole() {
  mpole_sites.mpole_count = 0;
  term_switches.mpoleterm = false;
}
void kpolar() {
  term_switches.mpoleterm = false;
  term_switches.polarizeterm = false;
}
void ksolv() {
  term_switches.solvateterm = false;
  term_switches.born_radii_term = false;
}
void kmetal() {}
void kextra() {}
void kmutate() { free_energy.mutate_count = 0; }

}  // namespace varnos
