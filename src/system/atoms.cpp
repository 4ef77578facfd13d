#include "system/atoms.h"

namespace varnos {

AtomTable atom_table;
StructureTitle structure_title;

void AtomTable::resize(int n) {
  x.resize(n);
  y.resize(n);
  z.resize(n);
  atom_type.resize(n);
}

}  // namespace varnos
