#include "pisystem/pisystem.h"

#include "energy/terms.h"
#include "forcefield/term_switches.h"

namespace varnos {

PiSystem pi_system;

// Conjugated pi-systems are not part of this program yet: no pi atoms are
// ever defined.
void pisetup() { term_switches.pisystem_term = false; }
void korbit() {}
void piupdate() {}

}  // namespace varnos
