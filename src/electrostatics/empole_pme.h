// Reciprocal-space part of the Ewald sum over atomic multipoles and induced
// dipoles by smooth particle-mesh Ewald: the global multipoles (charge,
// dipole, quadrupole) of every site spread on the grid, convolved with the
// influence factors of the current cell and read back as the potential and
// its derivatives at each site.
//
// The permanent energy is (f/2) sum over sites of multipole . potential; the
// polarisation energy pairs the first induced-dipole set with the field of
// the permanent multipoles.  f is electric / dielectric, as in the real-space
// and self terms, so that the total does not depend on the Ewald coefficient
// for any dielectric constant.
//
// The B-spline tables and chunk flags are recomputed from the current
// coordinates on every call, and the influence factors from the current cell.
#pragma once

#include "electrostatics/ereal.h"

namespace varnos {

// Energy: adds to energy_mpole and, with the polarisation term on, to
// energy_polar.  Nothing while ewald_alpha is below 1e-6.
void empolepme();
// Energy, gradient (with the forces that realise the torques on the sites)
// and virial: adds to energy_mpole, gradient_mpole, and with the
// polarisation term on to energy_polar and gradient_polar, and to virial.
void empolepme1();

// empolepme1() with the torque resolution of the caller's choice (the
// program's is torquepriv into gradient_mpole and gradient_polar).
void empolepme1_with(SiteTorqueResolver resolve);

}  // namespace varnos
