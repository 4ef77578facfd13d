// The atoms of the molecular system: coordinates, types and the title.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct AtomTable {
  int atom_count = 0;
  Array1<double> x, y, z;  // Cartesian coordinates, Angstrom, 1..atom_count
  Array1<int> atom_type;   // force-field atom type as read (0 when none)
  // Sizes every per-atom array for n atoms.
  void resize(int n);
};
extern AtomTable atom_table;

struct StructureTitle {
  int title_length = 0;
  std::string title;  // leading blanks removed; empty when the file gives none
};
extern StructureTitle structure_title;

}  // namespace varnos
