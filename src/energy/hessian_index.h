// Per-atom index of the valence and restraint terms, for the Hessian rows.
//
// A Hessian-row routine adds the second derivatives of the terms that contain
// the current atom; scanning every term list for every atom would make a
// Hessian cost terms x atoms.  The index lists, for each atom, the numbers of
// the terms of each kind that contain it (ascending, each term once), so that
// a row routine visits exactly the terms a full scan would visit, in the same
// order and with the same arithmetic.  The same lists give the atoms whose
// row entries a term can touch.
//
// The index is built from the term lists and cached; refresh_hessian_term_index()
// compares the term lists with the ones it was built from and rebuilds only
// when they (or the atom count) changed.  hessian() and hessian_diagonal()
// refresh it on entry; code that calls a row routine on its own refreshes it
// first.
#pragma once

#include <span>

namespace varnos {

enum class HessianTermKind : int {
  bond,      // the two atoms of a bond
  angle,     // a, b, c and the fourth atom of an angle (when there is one)
  strbnd,    // the three atoms of the stretch-bend term's angle
  urey,      // the two end atoms of a Urey-Bradley term (the middle atom takes no part)
  angang,    // a, b, c of the first angle and the two end atoms of the second
  opbend,    // the four atoms of the out-of-plane bend's angle
  opdist,    // the centre and its three neighbours
  improp,    // the four atoms of an improper dihedral
  imptor,    // the four atoms of an improper torsion
  tors,      // the four atoms of a torsion
  pitors,    // the six atoms of a pi-orbital torsion
  strtor,    // the four atoms of the stretch-torsion's torsion
  tortor,    // the five atoms of the torsion-torsion's pair of torsions
  respos,    // the atom of a position restraint
  resdist,   // the two atoms of a distance restraint
  resangle,  // the three atoms of an angle restraint
  restors,   // the four atoms of a torsion restraint
  chiral,    // the four atoms of a chirality restraint
  count
};

// Brings the index up to date with the term lists and the atom count.
void refresh_hessian_term_index();

// Terms of one kind that contain the atom, ascending.
std::span<const int> hessian_terms_of(HessianTermKind kind, int atom);

// The atoms of one term (0 marks an unused place), as the index sees them.
std::span<const int> hessian_term_atoms(HessianTermKind kind, int term);

}  // namespace varnos
