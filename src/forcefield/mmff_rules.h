// The MMFF94 assignment rules of the bond, angle, stretch-bend, out-of-plane
// bending and torsion parameters.  The valence routines hand their whole
// assignment to these when the force field is MMFF94, after they have read
// and stored their keyword-file records.
#pragma once

#include <initializer_list>
#include <vector>

namespace varnos {

// Reads the MMFF-PIBOND lines of the keyword file into the pair table: up to
// ten pairs of atoms on a line, the lower atom of each pair first (the order
// in which a bond's atoms are matched).  The set-up reads them whatever the
// force field, so that a value is checked even where no MMFF94 rule uses it.
void read_mmff_pibond_records();
void kbondmmff();
void kanglemmff();
void kstrbndmmff();
void kopbendmmff();
void ktorsmmff();

// Cosine and sine of the phase of every fold of every torsion (the last step
// of the torsion assignment under either rules).
void torsion_phase_cosines();

// Reports every atom whose class (1..100), atomic number (0..100) or atom
// type (1..500) lies outside the MMFF94 tables, once, and sets the abort flag;
// called by the set-up before any MMFF94 rule runs.
void mmff_check_atoms();
// True when the atom's class, atomic number and type lie within the MMFF94
// tables; the rules skip items with any other atom.
bool mmff_atom_in_tables(int atom);

// Membership of atoms in the 3-, 4- and 5-membered rings of ring_list, indexed
// per atom so that a test costs only the rings of one atom.
class SmallRings {
 public:
  SmallRings();
  // True when one ring of the size (3, 4 or 5) holds every atom given.
  bool in_one(int size, std::initializer_list<int> atoms) const;

 private:
  std::vector<int> start_[3], rings_[3];
};

}  // namespace varnos
