#include "system/atom_properties.h"

namespace varnos {

AtomProperties atom_properties;

void AtomProperties::resize(int n) {
  atom_mass.resize(n);
  atom_class.resize(n);
  atomic_number.resize(n);
  atom_valence.resize(n);
  atom_description.resize(n);
}

}  // namespace varnos
