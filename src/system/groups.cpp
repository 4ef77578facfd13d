#include "system/groups.h"

namespace varnos {

AtomGroups atom_groups;

void cluster() {}
void groupweight(bool& proceed, double& weight, int, int, int, int, int, int) {
  proceed = true;
  weight = 1.0;
}

}  // namespace varnos
