#include "system/atom_properties.h"

#include "frame/run_control.h"

namespace varnos {

AtomProperties atom_properties;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  atom_properties = AtomProperties{};
});

}  // namespace

void AtomProperties::resize(int n) {
  atom_mass.resize(n);
  atom_class.resize(n);
  atomic_number.resize(n);
  atom_valence.resize(n);
  atom_description.resize(n);
}

}  // namespace varnos
