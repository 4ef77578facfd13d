// The polar energy of the Poisson-Boltzmann model around the solver hooks:
// the permanent multipoles handed to the solver, and the energy corrected for
// the induced dipoles.
#pragma once

namespace varnos {

// Hands the coordinates, solvation radii and global multipoles of every atom
// (quadrupoles times 3, 13 zeros for atoms without a site) to the solver's
// energy hook; fills pb_energy and the permanent reaction field, forces and
// torques of pb_solvation.
void pbenergy();

// The Poisson-Boltzmann polar energy of an energy evaluation added to
// energy_solv: with polarisation, the energy the induced-dipole solver left
// in pb_energy corrected in place by -electric/2 times the sum of each site's
// solvated d dipole with the reaction field at its atom; otherwise that of
// pbenergy().
void pb_polar_energy();

}  // namespace varnos
