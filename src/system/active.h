// The active-atom selection (ACTIVE, INACTIVE, SPHERE).
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct ActiveAtoms {
  int active_count = 0;
  Array1<int> active_list;   // 1..atom_count; the active atoms ascending in 1..active_count
  Array1<bool> atom_active;  // 0..atom_count; entry 0 always false
};
extern ActiveAtoms active_atoms;

void activeatoms();

}  // namespace varnos
