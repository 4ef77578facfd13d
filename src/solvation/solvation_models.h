// The nonpolar, hydrophobic, Kirkwood and Poisson-Boltzmann branches of the
// solvation term, as the solvation dispatch (esolv, esolv1) calls them.
#pragma once

namespace varnos {

// Cavity and dispersion energies of the Kirkwood and Poisson-Boltzmann
// models; the gradient variant adds its forces to gradient_solv itself.
void enonpolar(double& cavity_energy, double& dispersion_energy);
void enonpolar1(double& cavity_energy, double& dispersion_energy);

// Hydrophobic potential of mean force of the "-HPMF" models; the gradient
// variant adds its forces to gradient_solv itself.
void ehydropmf(double& energy);
void ehydropmf1(double& energy);

// Polar part of the generalized Kirkwood models: the Kirkwood energy and the
// polarisation solvation energy, added to energy_solv; the gradient variant
// also turns the Born-radius derivatives into forces between the two.
void esolvgk();
void esolvgk1();

// Polar part of the Poisson-Boltzmann models: the solver's energy and the
// polarisation solvation energy, added to energy_solv; the gradient variant
// adds the reaction-field forces to gradient_solv.
void esolvpb();
void esolvpb1();

}  // namespace varnos
