// The first value of a keyword-file CHARGE, DIPOLE or POLARIZE record: an
// atom type, whose parameter the record gives, or minus the number of one
// atom of the structure, which then gets a value of its own.
#pragma once

#include "frame/line_values.h"

namespace varnos {

// Reads the required first value of the record into number; false (after the
// refusal) when it is absent, unreadable, or neither a type from 1 through
// MAXTYP nor minus an atom number.
bool read_type_or_atom(LineValues& values, int& number);

// The second atom type of a record of two types (1 through MAXTYP), or the
// second atom of a record of two atoms given as minus their numbers.
ValueRange atom_types_from_one();
ValueRange negative_atom_numbers();

}  // namespace varnos
