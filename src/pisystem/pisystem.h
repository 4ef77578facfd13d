// Pi-system set-up and pi-orbital parameters.
#pragma once

namespace varnos {

void pisetup();
void korbit();

}  // namespace varnos
