#include "system/periodic_box.h"

namespace varnos {

PeriodicBox periodic_box;
ReplicaCells replica_cells;

}  // namespace varnos
