// Ewald and particle-mesh Ewald set-up.
#pragma once

namespace varnos {

void kewald();

}  // namespace varnos
