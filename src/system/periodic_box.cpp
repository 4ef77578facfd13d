#include "system/periodic_box.h"
#include "frame/run_control.h"

namespace varnos {

PeriodicBox periodic_box;
ReplicaCells replica_cells;

namespace {

// Start-up condition of the tables at the start of every run.
[[maybe_unused]] const bool kResetRegistered = register_run_reset([] {
  periodic_box = PeriodicBox{};
  replica_cells = ReplicaCells{};
});

}  // namespace

}  // namespace varnos
