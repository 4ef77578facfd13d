// Polar parts of the generalized Kirkwood and Poisson-Boltzmann models as the
// solvation dispatch calls them.  The nonpolar parts of those models are the
// cavity and dispersion terms (nonpolar.cpp, water_dispersion.cpp) and the
// hydrophobic term (hydrophobic.cpp).  The Kirkwood models are refused at
// set-up and the Poisson-Boltzmann set-up ends the run without an external
// solver, so none of these is reached in a run of this version.
#include "solvation/solvation_models.h"

#include "solvation/kirkwood_energy.h"
#include "solvation/pb_terms.h"
#include "solvation/polarization_solvation.h"

namespace varnos {

// Kirkwood energy and gradient: not evaluated by this version.
void esolvgk() {}
void esolvgk1() {}

// The solver's polar energy, then the polarisation solvation energy, added
// to energy_solv.
void esolvpb() {
  pb_polar_energy();
  epolsolv();
}

// The solver's polar energy and forces, then the polarisation solvation
// energy and gradient.
void esolvpb1() {
  pbgrad();
  epolsolv1();
}

}  // namespace varnos
