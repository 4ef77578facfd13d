// Electrostatic solvation energies of the generalized Kirkwood model: the
// energy of the permanent multipoles and the solvated induced dipoles in the
// solvent's reaction field, and the polarisation solvation energy.
#pragma once

namespace varnos {

// Adds the Kirkwood energy of every site pair (each site with itself
// included) to energy_solv, from mpole_global, induced_solv_d and the Born
// radii of the current coordinates.
void egk();

// As egk, and adds its derivatives: pair forces and, through the multipole
// frames, torques to gradient_solv, dE/dR of the permanent moments to
// born_deriv and of the induced dipoles (d and p sets together) to
// born_deriv_polar, the permanent pair forces to the virial, and the energy
// of pairs in different molecules to energy_intermolecular.
void egk1();

// Adds the polarisation solvation energy to energy_solv: the permanent
// multipoles in the field of the solvated minus the vacuum induced dipoles.
void epolsolv();

}  // namespace varnos
