// Atom groups and the weights of interactions between them.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct AtomGroups {
  Array1<double> group_mass;    // 0..MAXGRP
  Array2<double> group_weight;  // (0..MAXGRP, 0..MAXGRP)
  int group_count = 0;
  Array1<int> group_atoms;
  Array2<int> group_range;  // (2, 0..MAXGRP)
  Array1<int> atom_group;
  bool use_groups = false;
  bool use_intra_groups = false;
  bool use_inter_groups = false;
};
extern AtomGroups atom_groups;

void cluster();
// Whether the atoms of one interaction (1 to 6 atoms, 0 after the last) interact, and with which weight.
void groupweight(bool& proceed, double& weight, int i1, int i2 = 0, int i3 = 0, int i4 = 0, int i5 = 0,
                 int i6 = 0);

}  // namespace varnos
