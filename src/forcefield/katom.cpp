// Atom typing: per-atom class, atomic number, mass, valence, name and
// description from the force-field atom types, with keyword-file ATOM lines
// that add or replace types (positive numbers) or describe single atoms
// (negative numbers).
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/type_or_atom.h"
#include "frame/format.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

// The fields of a keyword-file ATOM line.
struct AtomRecord {
  int number = 0;  // type number, or minus the atom number
  int atom_class = 0;
  std::string symbol;
  std::string description;
  int atomic_number = 0;
  double mass = 0.0;
  int valence = 0;
  bool complete = false;  // the three numbers after the description were read
  bool refused = false;
};

// Reads the line; a refused line has had its message.  The type is 1
// through MAXTYP, or minus an atom number (read_type_or_atom); a class
// of 0 (or none) takes the type or atom number, which must then be a class
// itself.  The symbol and the description (in double quotes, when given)
// are kept to their widths; the atomic number, the mass and the valence
// follow them.
AtomRecord read_atom_record(const KeyRecord& r) {
  AtomRecord a;
  LineValues values("KATOM", r.line, OnRefusal::stop_after_setup);
  std::string number;
  if (read_type_or_atom(values, a.number)) number = values.written();
  values.integer(a.atom_class, values_between(0, MAXCLASS).named("Atom Classes"));
  if (a.atom_class == 0) {
    a.atom_class = a.number < 0 ? -a.number : a.number;
    if (a.atom_class > MAXCLASS)
      values.refuse(number, "out of Range",
                    "A Class of 0 Takes This Number; " + values_between(1, MAXCLASS).named("Atom Classes").statement());
  }
  if (values.text(a.symbol)) a.symbol = a.symbol.substr(0, 3);
  if (values.next_value().starts_with('"') && values.text(a.description))
    a.description = a.description.substr(0, 24);
  const bool atomic_number = values.integer(a.atomic_number);
  const bool mass = values.real(a.mass, atom_masses());
  a.complete = atomic_number && mass && values.integer(a.valence);
  values.end();
  a.refused = values.refused();
  return a;
}

std::string record_columns(const char* first) {
  return fmt::X(5) + first + "  Class  Symbol  Description" + fmt::X(15) + "Atomic" + fmt::X(4) + "Mass" + fmt::X(3) +
         "Valence";
}

std::string atom_record_line(int number, const AtomRecord& a) {
  return "  " + fmt::I(number, 6) + " " + fmt::I(a.atom_class, 6) + fmt::X(5) + fmt::pad(a.symbol, 3) + fmt::X(3) +
         fmt::pad(a.description, 24) + fmt::I(a.atomic_number, 6) + fmt::F(a.mass, 11, 3) + fmt::I(a.valence, 6);
}

}  // namespace

void katom() {
  AtomTable& at = atom_table;
  AtomProperties& ap = atom_properties;
  PrmAtomTypes& pt = prm_atom_types;
  const int n = at.atom_count;
  if (ap.atom_class.size() < n) ap.resize(n);
  std::vector<AtomRecord> read;
  for (const KeyRecord& r : key_records({"ATOM"})) read.push_back(read_atom_record(r));

  // Type records: keyword-file ATOM lines with a positive type number.
  AdditionalListing types(" Additional Atom Type Parameters :", record_columns("Type"));
  for (const AtomRecord& a : read) {
    if (a.refused || a.number <= 0) continue;
    const int t = a.number;
    pt.type_class(t) = a.atom_class;
    if (!a.complete) continue;
    pt.type_symbol(t) = a.symbol;
    pt.type_description(t) = a.description;
    pt.type_atomic_number(t) = a.atomic_number;
    pt.type_mass(t) = a.mass;
    pt.type_valence(t) = a.valence;
    types.line(atom_record_line(t, a));
  }

  // Per-atom values from the types; a type outside the table counts as none.
  for (int i = 1; i <= n; ++i) {
    const int t = at.atom_type(i);
    if (t < 1 || t > MAXTYP) {
      ap.atom_class(i) = 0;
      ap.atomic_number(i) = 0;
      ap.atom_valence(i) = 0;
      ap.atom_mass(i) = 0.0;
      ap.atom_description(i) = "Undefined Atom Type";
      continue;
    }
    if (!pt.type_symbol(t).empty()) atom_table.atom_name(i) = pt.type_symbol(t);
    ap.atom_class(i) = pt.type_class(t);
    ap.atomic_number(i) = pt.type_atomic_number(t);
    ap.atom_mass(i) = pt.type_mass(t);
    ap.atom_valence(i) = pt.type_valence(t);
    ap.atom_description(i) = pt.type_description(t);
  }

  // Specific-atom records: keyword-file ATOM lines with minus an atom number.
  AdditionalListing specific(" Additional Atom Types for Specific Atoms :", record_columns("Atom"));
  for (const AtomRecord& a : read) {
    if (a.refused || a.number >= 0 || !a.complete) continue;
    const int i = -a.number;
    ap.atom_class(i) = a.atom_class;
    atom_table.atom_name(i) = a.symbol;
    ap.atom_description(i) = a.description;
    ap.atomic_number(i) = a.atomic_number;
    ap.atom_mass(i) = a.mass;
    ap.atom_valence(i) = a.valence;
    specific.line(atom_record_line(i, a));
  }

  // Atoms of undefined type or class.
  HeadingBlock undefined(" Undefined Atom Types or Classes :",
                         " Type" + fmt::X(10) + "Atom Number" + fmt::X(5) + "Atom Type" + fmt::X(5) + "Atom Class");
  for (int i = 1; i <= n; ++i) {
    const int t = at.atom_type(i);
    const int c = ap.atom_class(i);
    if (t >= 1 && t <= MAXTYP && c >= 1 && c <= MAXCLASS) continue;
    output_control.abort_flag = true;
    undefined.line(" Atom" + fmt::X(12) + fmt::I(i, 5) + fmt::X(10) + fmt::I(t, 5) + fmt::X(10) + fmt::I(c, 5));
  }

  // Atoms whose number of bonded neighbours differs from their valence.
  HeadingBlock valence(" Atoms with an Unusual Number of Attached Atoms :",
                       " Type" + fmt::X(11) + "Atom Name" + fmt::X(6) + "Atom Type" + fmt::X(7) + "Expected" + fmt::X(4) + "Found");
  for (int i = 1; i <= n; ++i) {
    const int found = connectivity.count_12(i);
    if (found == ap.atom_valence(i)) continue;
    valence.line(" Valence" + fmt::X(7) + fmt::I(i, 5) + "-" + fmt::pad(atom_table.atom_name(i), 3) + fmt::X(8) +
                 fmt::I(at.atom_type(i), 5) + fmt::X(10) + fmt::I(ap.atom_valence(i), 5) + fmt::X(5) +
                 fmt::I(found, 5));
  }
}

}  // namespace varnos
