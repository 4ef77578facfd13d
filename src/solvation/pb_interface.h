// Interface of the external Poisson-Boltzmann solver, which is not available.
#pragma once

namespace varnos {

void apbsfinal();

}  // namespace varnos
