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
[[maybe_unused]] const bool kResetRegistered = register_run_reset([] {
  free_energy = FreeEnergy{};
});

}  // namespace

void Restraints::reset() { *this = Restraints(); }


}  // namespace varnos
