// Per-atom force-field properties derived from the atom types.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct AtomProperties {
  Array1<double> atom_mass;
  Array1<int> atom_class;
  Array1<int> atomic_number;
  Array1<int> atom_valence;
  Array1<std::string> atom_description;  // at most 24 characters
  void resize(int n);
};
extern AtomProperties atom_properties;

}  // namespace varnos
