#include "energy/energy.h"

namespace varnos {

EnergyComponents energy_components;
EnergyGradient energy_gradient;

double& EnergyComponents::slot(int k) {
  double* const slots[ENERGY_SLOTS] = {
      &energy_bond,   &energy_angle,  &energy_strbnd, &energy_urey,   &energy_angang, &energy_opbend,
      &energy_opdist, &energy_improp, &energy_imptor, &energy_tors,   &energy_pitors, &energy_strtor,
      &energy_tortor, &energy_vdw,    &energy_charge, &energy_chgdpl, &energy_dipole, &energy_mpole,
      &energy_polar,  &energy_rxnfld, &energy_solv,   &energy_metal,  &energy_geom,   &energy_extra};
  return *slots[k - 1];
}

Array2<double>& EnergyGradient::slot(int k) {
  Array2<double>* const slots[ENERGY_SLOTS] = {
      &gradient_bond,   &gradient_angle,  &gradient_strbnd, &gradient_urey,   &gradient_angang, &gradient_opbend,
      &gradient_opdist, &gradient_improp, &gradient_imptor, &gradient_tors,   &gradient_pitors, &gradient_strtor,
      &gradient_tortor, &gradient_vdw,    &gradient_charge, &gradient_chgdpl, &gradient_dipole, &gradient_mpole,
      &gradient_polar,  &gradient_rxnfld, &gradient_solv,   &gradient_metal,  &gradient_geom,   &gradient_extra};
  return *slots[k - 1];
}

void EnergyGradient::resize(int n) {
  gradient_total.assign(3, n, 0.0);
  for (int k = 1; k <= ENERGY_SLOTS; ++k) slot(k).assign(3, n, 0.0);
}

// The dispatchers themselves are built with the energy engine.
double energy() { return 0.0; }
void gradient(double& e, Array2<double>&) { e = 0.0; }

}  // namespace varnos
