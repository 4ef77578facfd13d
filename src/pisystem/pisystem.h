// Pi-system set-up and pi-orbital parameters.
#pragma once

namespace varnos {

void pisetup();
void korbit();

}  // namespace varnos

namespace varnos {

// Interval of the pi-system SCF: it runs on every this-many pi-system
// updates, 0 meaning never; the minimiser sets it around its own update.
struct PiSystem {
  int pi_scf_interval = 0;
};
extern PiSystem pi_system;

}  // namespace varnos
