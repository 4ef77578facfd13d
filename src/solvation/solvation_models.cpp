// Polar parts of the generalized Kirkwood and Poisson-Boltzmann models as the
// solvation dispatch calls them.  The nonpolar parts of those models are the
// cavity and dispersion terms (nonpolar.cpp, water_dispersion.cpp) and the
// hydrophobic term (hydrophobic.cpp).  The Kirkwood and Poisson-Boltzmann
// models are refused at set-up in this version, so these are never reached
// and add nothing.
#include "solvation/solvation_models.h"

namespace varnos {

void esolvgk() {}
void esolvgk1() {}
void esolvpb() {}
void esolvpb1() {}

}  // namespace varnos
