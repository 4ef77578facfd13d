// Nonpolar solvation of the continuum models: the cavity term, which follows
// the solute's excluded volume for small solutes and its accessible area for
// large ones with a smooth blend between them, and the dispersion attraction
// between each atom and the surrounding water, reduced by the water that the
// other atoms displace.
//
// enonpolar() and enonpolar1(), the cavity and dispersion energies (the
// gradient variant adding to gradient_solv), are declared with the other
// model branches the solvation dispatch calls; both rewrite dispersion_radius.
#pragma once

#include "solvation/solvation_models.h"

namespace varnos {

// Dispersion energy alone (the second half of enonpolar).
void ewaterdisp(double& edisp);
// Dispersion energy, adding its gradient to gradient_solv.
void ewaterdisp1(double& edisp);
// Dispersion energy integrated numerically over spherical shells around each
// atom, each shell weighted by its exposed fraction.  No solvation model
// selects it.  Rewrites dispersion_radius (van der Waals radius plus 0.27).
void edispshell(double& edisp);

// An atom's van der Waals well depth and radius mixed with the water oxygen
// and with a water hydrogen; hydrogen_depth already counts both hydrogens.
struct WaterSiteMix {
  double oxygen_depth = 0.0, oxygen_radius = 0.0;
  double hydrogen_depth = 0.0, hydrogen_radius = 0.0;
};
WaterSiteMix water_site_mix(double epsilon, double radius);

// Water-site integral S of atom i over the sphere of atom k (radius s, its
// centre at distance r), outside atom i's exclusion radius rho, for one site
// of depth e and minimum-energy radius R:  S = integral over the part of the
// sphere beyond rho of the site potential (-e inside R, e((R/t)^14 - 2(R/t)^7)
// beyond), with t the distance from atom i.  derivative is dS/dr.
struct DisplacedWater {
  double inner = 0.0, outer = 0.0;  // the parts below and beyond R
  double derivative = 0.0;
};
template <bool Grad>
DisplacedWater displaced_water(double e, double R, double r, double s, double rho);

}  // namespace varnos
