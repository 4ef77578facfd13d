// Molecules (connected components of the bond graph) and folding into the cell.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct Molecules {
  Array1<double> molecule_mass;
  double total_mass = 0.0;
  int molecule_count = 0;
  Array1<int> molecule_atoms;  // all atoms ordered by molecule
  Array2<int> molecule_range;  // (2, molecule): first and last position in molecule_atoms
  Array1<int> atom_molecule;
};
extern Molecules molecules;

// The MOLECULES routine (named apart from the table it fills).
void molecules_setup();
void foldmols();

}  // namespace varnos
