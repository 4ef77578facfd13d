// Hydrophobic potential of mean force: a three-Gaussian pair potential between
// carbons, each weighted by a smooth switch on the carbon's approximate
// accessible area, so that buried carbons take no part.
#pragma once

namespace varnos {

// Energy between the hydrophobic carbons (hpmf_atom) of atom_table.
void ehydropmf(double& ehp);
// The same, adding the gradient (through both areas as well) to gradient_solv.
void ehydropmf1(double& ehp);

}  // namespace varnos
