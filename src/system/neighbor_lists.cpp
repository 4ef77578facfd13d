#include "system/neighbor_lists.h"

namespace varnos {

NeighborLists neighbor_lists;

void listupdate() {}

}  // namespace varnos
