/*
 * Reads one integer and accepts it when it lies in one of two ranges that cannot overlap, positive
 * for types and negative for atoms, so zero is refused.
 */
#include "forcefield/type_or_atom.h"

#include <string>

#include "frame/sizes.h"
#include "system/atoms.h"

namespace varnos {

ValueRange atom_types_from_one() { return values_between(1, MAXTYP).named("Atom Types"); }

ValueRange negative_atom_numbers() {
  return values_between(-atom_table.atom_count, -1).named("Negative Atom Numbers");
}

bool read_type_or_atom(LineValues& values, int& number) {
  long long v = 0;
  if (!values.integer(v, {}, Presence::required)) return false;
  const bool type = atom_types_from_one().contains(static_cast<double>(v));
  // With no atoms the negative range would run from 0 to -1, so it is neither tested here nor
  // named in the refusal.
  const bool atom = atom_table.atom_count > 0 && negative_atom_numbers().contains(static_cast<double>(v));
  if (!type && !atom) {
    std::string allowed = atom_types_from_one().statement();
    if (atom_table.atom_count > 0) {
      // "Only Atom Types from 1 through 5000 and Negative Atom Numbers from
      // -3 through -1 are Allowed"
      const std::string tail = " are Allowed";
      // Dropping this ending, and the five characters of "Only " below, joins the two statements
      // into one sentence.
      allowed.resize(allowed.size() - tail.size());
      allowed += " and " + negative_atom_numbers().statement().substr(5);
    }
    values.refuse(values.written(), "out of Range", allowed);
    return false;
  }
  number = static_cast<int>(v);
  return true;
}

}  // namespace varnos
