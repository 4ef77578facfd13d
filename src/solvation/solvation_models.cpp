// Polar parts of the generalized Kirkwood and Poisson-Boltzmann models as the
// solvation dispatch calls them.  The nonpolar parts of those models are the
// cavity and dispersion terms (nonpolar.cpp, water_dispersion.cpp) and the
// hydrophobic term (hydrophobic.cpp).  The Poisson-Boltzmann set-up ends the
// run without an external solver, so its branches are reached only from
// tests that install a solver of their own.
//
// Both models read the induced dipoles as the multipole term of the same
// evaluation left them: its solver fills the solvated sets beside the
// vacuum ones.
#include "solvation/solvation_models.h"
#include "solvation/solvation_terms.h"

#include "forcefield/mpole_frames.h"
#include "forcefield/solvation_tables.h"
#include "polarization/induce.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/pb_terms.h"
#include "solvation/polarization_solvation.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// With the multipole and the polarisation terms both off no term has run the
// solver in this evaluation, yet the Kirkwood solver answers the solvent
// alone: the solvated dipoles of the current coordinates are solved here,
// so that the solvation energy does not depend on the vacuum multipole
// switch.
void kirkwood_dipoles() {
  if (term_switches.mpoleterm || term_switches.polarizeterm) return;
  mpolechiral();
  mpolerotate();
  induce();
}

}  // namespace

// The Kirkwood energy of the permanent multipoles and solvated d dipoles,
// then the polarisation solvation energy, added to energy_solv.
void esolvgk() {
  kirkwood_dipoles();
  egk();
  epolsolv();
}

// The Kirkwood energy and gradient, the Born-radius chain rule of the radius
// derivatives it accumulated (and those of the nonpolar part before it), then
// the polarisation solvation energy and gradient.
void esolvgk1() {
  kirkwood_dipoles();
  egk1();
  bornchain();
  epolsolv1();
}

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
