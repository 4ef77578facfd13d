#include "system/cell.h"

namespace varnos {

void unitcell() {}
void cellsetup() {}
void polymer() {}
void replica(double) {}

}  // namespace varnos
