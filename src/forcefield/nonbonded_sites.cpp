#include "forcefield/nonbonded_sites.h"

#include "forcefield/term_switches.h"

namespace varnos {

VdwSites vdw_sites;
VdwPairTables vdw_pair_tables;
ChargeSites charge_sites;
SolvationSettings solvation_settings;
FreeEnergy free_energy;
Restraints restraints;

void Restraints::reset() { *this = Restraints(); }

// Partial charges and implicit solvation are not assigned by this program yet:
// each routine leaves its sites empty and switches off the terms that have no
// sites, as it does for a force field without such parameters.
void kcharge() {
  charge_sites.charge_count = 0;
  term_switches.chargeterm = false;
  term_switches.chgdplterm = false;
}
void ksolv() {
  term_switches.solvateterm = false;
  term_switches.born_radii_term = false;
}

}  // namespace varnos
