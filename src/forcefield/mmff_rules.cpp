// Placeholders until the MMFF94 rules and their tables are built: the
// per-item tables get their size with zero values, so that nothing reads
// outside them, and the term lists stay empty.
#include "forcefield/mmff_rules.h"

#include "forcefield/term_switches.h"
#include "forcefield/valence_params.h"
#include "system/topology.h"

namespace varnos {

void kbondmmff() {
  bond_params.resize(bond_list.bond_count);
  if (bond_list.bond_count == 0) term_switches.bondterm = false;
}

void kanglemmff() {
  angle_params.resize(angle_list.angle_count);
  if (angle_list.angle_count == 0) term_switches.angleterm = false;
}

void kstrbndmmff() {
  strbnd_terms.strbnd_count = 0;
  term_switches.strbndterm = false;
}

void kopbendmmff() {
  opbend_terms.opbend_count = 0;
  term_switches.opbendterm = false;
}

void ktorsmmff() {
  torsion_params.resize(torsion_list.torsion_count);
  torsion_phase_cosines();
  if (torsion_list.torsion_count == 0) term_switches.torsionterm = false;
}

}  // namespace varnos
