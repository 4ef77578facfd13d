// The energy dispatchers and the tables they fill: the total energy and its 24
// components, the total and per-term gradients, the virial.
#pragma once

#include "frame/arrays.h"

namespace varnos {

constexpr int ENERGY_SLOTS = 24;

struct EnergyComponents {
  double energy_total = 0.0;
  double energy_bond = 0.0, energy_angle = 0.0, energy_strbnd = 0.0, energy_urey = 0.0, energy_angang = 0.0,
         energy_opbend = 0.0, energy_opdist = 0.0, energy_improp = 0.0, energy_imptor = 0.0, energy_tors = 0.0,
         energy_pitors = 0.0, energy_strtor = 0.0, energy_tortor = 0.0, energy_vdw = 0.0, energy_charge = 0.0,
         energy_chgdpl = 0.0, energy_dipole = 0.0, energy_mpole = 0.0, energy_polar = 0.0, energy_rxnfld = 0.0,
         energy_solv = 0.0, energy_metal = 0.0, energy_geom = 0.0, energy_extra = 0.0;
  double energy_intermolecular = 0.0;
  // Component of slot k (1..24) in the fixed term order.
  double& slot(int k);
};
extern EnergyComponents energy_components;

// Gradients are (axis, atom) arrays of 3 by atom_count.
struct EnergyGradient {
  Array2<double> gradient_total;
  Array2<double> gradient_bond, gradient_angle, gradient_strbnd, gradient_urey, gradient_angang, gradient_opbend,
      gradient_opdist, gradient_improp, gradient_imptor, gradient_tors, gradient_pitors, gradient_strtor,
      gradient_tortor, gradient_vdw, gradient_charge, gradient_chgdpl, gradient_dipole, gradient_mpole,
      gradient_polar, gradient_rxnfld, gradient_solv, gradient_metal, gradient_geom, gradient_extra;
  Fixed2<double, 3, 3> virial;
  // Gradient array of slot k (1..24) in the fixed term order.
  Array2<double>& slot(int k);
  // Sizes every array for n atoms (values zero).
  void resize(int n);
};
extern EnergyGradient energy_gradient;

// Total potential energy of the structure in atom_table.  A total that is not
// a finite number is the recoverable stop with the dispatcher's message
// ("ENERGY" or "GRADIENT  --  Illegal Value for the Total Potential Energy").
double energy();
// Energy and its gradient; derivs is sized (3, atom_count) and receives the total gradient.
void gradient(double& energy, Array2<double>& derivs);
// GRADIENT in which every slot with a one-pass gradient-and-diagonal routine
// runs that routine, adding its Hessian diagonal into diag (3n values, not
// cleared here); diag nullptr is GRADIENT itself.
void gradient_with_diagonal(double& energy, Array2<double>& derivs, Array1<double>* diag);

}  // namespace varnos
