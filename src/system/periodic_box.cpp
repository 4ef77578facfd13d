#include "frame/run_control.h"
#include "system/periodic_box.h"

namespace varnos {

PeriodicBox periodic_box;
ReplicaCells replica_cells;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  periodic_box = PeriodicBox{};
  replica_cells = ReplicaCells{};
});

}  // namespace

}  // namespace varnos
