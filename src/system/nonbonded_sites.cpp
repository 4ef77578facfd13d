#include "system/nonbonded_sites.h"

#include "frame/run_control.h"
#include "system/term_switches.h"

namespace varnos {

VdwSites vdw_sites;
VdwPairTables vdw_pair_tables;
SolvationSettings solvation_settings;
FreeEnergy free_energy;
Restraints restraints;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  vdw_sites = VdwSites{};
  vdw_pair_tables = VdwPairTables{};
  solvation_settings = SolvationSettings{};
  free_energy = FreeEnergy{};
  restraints.reset();
});

}  // namespace

void Restraints::reset() { *this = Restraints(); }


}  // namespace varnos
