// The atoms of the molecular system: coordinates, types, names and labels,
// and the title.
#pragma once

#include <string>

#include "frame/arrays.h"
#include "frame/line_values.h"

namespace varnos {

struct AtomTable {
  int atom_count = 0;
  Array1<double> x, y, z;  // Cartesian coordinates, Angstrom, 1..atom_count
  Array1<int> atom_type;   // force-field atom type as read (0 when none)
  Array1<int> file_atom_label;    // atom number as written in the coordinate file
  Array1<std::string> atom_name;  // at most 3 characters
  // Sizes every per-atom array for n atoms.
  void resize(int n);
};
extern AtomTable atom_table;

struct StructureTitle {
  int title_length = 0;
  std::string title;  // leading blanks removed; empty when the file gives none
};
extern StructureTitle structure_title;

// The numbers of the structure's atoms that a keyword may give, named in a
// refusal ("Only Atom Numbers from 1 through 13 are Allowed"): an atom (1
// through the atom count), or a signed atom (-atom count through the atom
// count): an entry of an atom list, where a range is named by its first atom
// negated and its last, or a frame atom whose sign chooses the frame.
ValueRange atom_numbers();
ValueRange signed_atom_numbers();

}  // namespace varnos
