#include "frame/run_control.h"
#include "system/atoms.h"

namespace varnos {

AtomTable atom_table;
StructureTitle structure_title;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  atom_table = AtomTable{};
  structure_title = StructureTitle{};
});

}  // namespace

ValueRange atom_numbers() { return values_between(1, atom_table.atom_count).named("Atom Numbers"); }
ValueRange signed_atom_numbers() {
  return values_between(-atom_table.atom_count, atom_table.atom_count).named("Atom Numbers");
}

void AtomTable::resize(int n) {
  x.resize(n);
  y.resize(n);
  z.resize(n);
  atom_type.resize(n);
  file_atom_label.resize(n);
  atom_name.resize(n);
}

}  // namespace varnos
