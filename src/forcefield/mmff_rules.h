// The MMFF94 assignment rules of the bond, angle, stretch-bend, out-of-plane
// bending and torsion parameters.  The valence routines hand their whole
// assignment to these when the force field is MMFF94, after they have read
// and stored their keyword-file records.
#pragma once

namespace varnos {

void kbondmmff();
void kanglemmff();
void kstrbndmmff();
void kopbendmmff();
void ktorsmmff();

// Cosine and sine of the phase of every fold of every torsion (the last step
// of the torsion assignment under either rules).
void torsion_phase_cosines();

}  // namespace varnos
