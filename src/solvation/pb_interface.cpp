#include "solvation/pb_interface.h"

#include "forcefield/nonbonded_sites.h"
#include "frame/run_control.h"

namespace varnos {

// The solver is absent, so there is nothing to shut down.
void apbsfinal() {}

namespace {

// What the end of a run closes and frees.
[[maybe_unused]] const bool kEndRegistered = register_run_end([] {
  if (solvation_settings.solvation_type == "PB") apbsfinal();
});

}  // namespace

}  // namespace varnos
