// The nonpolar, hydrophobic, Kirkwood and Poisson-Boltzmann branches of the
// solvation term.  Their models are refused at set-up in this version, so
// the branches are never reached and add nothing.
#include "solvation/solvation_models.h"

namespace varnos {

void enonpolar(double& cavity_energy, double& dispersion_energy) {
  cavity_energy = 0.0;
  dispersion_energy = 0.0;
}
void enonpolar1(double& cavity_energy, double& dispersion_energy) {
  cavity_energy = 0.0;
  dispersion_energy = 0.0;
}
void ehydropmf(double& energy) { energy = 0.0; }
void ehydropmf1(double& energy) { energy = 0.0; }
void esolvgk() {}
void esolvgk1() {}
void esolvpb() {}
void esolvpb1() {}

}  // namespace varnos
