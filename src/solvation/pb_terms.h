// The polar energy and gradient of the Poisson-Boltzmann model around the
// solver hooks: the permanent multipoles handed to the solver, the energy
// corrected for the induced dipoles, and the forces and torques the solver
// returns turned into gradient.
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

// The Poisson-Boltzmann polar energy and forces of a gradient evaluation,
// added to energy_solv and gradient_solv.  With polarisation: the energy
// corrected as in pb_polar_energy(); the induced dipoles moved to their atoms;
// under "DIRECT" the reaction fields of the d and p dipoles asked anew (the
// fields cleared first); the forces and torques on the induced dipoles, and
// under "MUTUAL" the mutual-polarisation forces, taken from the solver into
// cleared arrays.  Without polarisation the energy of pbenergy().  Then the
// forces and torques of the permanent multipoles.  Torques become gradient
// contributions on each site's atom and frame atoms through torqueall.
void pbgrad();

}  // namespace varnos
