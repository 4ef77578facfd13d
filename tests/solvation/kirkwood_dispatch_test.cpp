// The polar part of the generalized Kirkwood models in the solvation term:
// the Kirkwood energy of the permanent multipoles and solvated dipoles plus
// the polarisation solvation energy, the same in the energy and the gradient
// evaluations, and no Hessian rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/solvation_tables.h"
#include "polarization/gk_system.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/solvation_terms.h"

namespace varnos {
namespace {

using testing::GkSite;

// Three polarisable sites with permanent moments, vacuum and solvated
// dipoles that differ, and no nonpolar part (no surface weights, no
// dispersion, no hydrophobic carbons).
void three_sites(const char* word) {
  testing::place_gk_sites({{{0, 0, 0}, 1.7, 0.35, {0.1, -0.2, 0.15}, {0.1, 0.05, 0.0, -0.2, 0.02, 0.1}},
                           {{2.1, 0.6, -0.4}, 1.4, -0.5, {0.0, 0.25, -0.1}},
                           {{-0.8, 2.4, 1.1}, 1.9, 0.15, {-0.2, 0.0, 0.05}, {-0.1, 0.0, 0.04, 0.05, 0.0, 0.05}}});
  const int n = 3;
  MpoleSites& m = mpole_sites;  // no local frames: torques move no atoms
  m.mpole_frame.assign(n, std::string("None"));
  m.mpole_zaxis.assign(n, 0);
  m.mpole_xaxis.assign(n, 0);
  m.mpole_yaxis.assign(n, 0);
  InducedDipoles& u = induced_dipoles;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= 3; ++j) {
      u.induced_d(j, i) = 0.02 * (i + j) - 0.05;
      u.induced_p(j, i) = 0.015 * (2 * i - j);
      u.induced_solv_d(j, i) = u.induced_d(j, i) + 0.01 * j - 0.02 * i;
      u.induced_solv_p(j, i) = u.induced_p(j, i) - 0.015 * j;
    }
  solvation_atoms.resize(n);
  solvation_atoms.gk_mixing = 2.455;
  solvation_settings.solvation_type = word;
  term_switches.mpoleterm = term_switches.polarizeterm = true;  // the multipoles are already global
  term_switches.solvateterm = term_switches.born_radii_term = true;
}

TEST(KirkwoodDispatch, KirkwoodThenPolarisationSolvationInBothEvaluations) {
  for (const char* word : {"GK", "GK-HPMF"}) {
    SCOPED_TRACE(word);
    three_sites(word);
    energy_components.energy_solv = 0.0;
    egk();
    const double kirkwood = energy_components.energy_solv;
    energy_components.energy_solv = 0.0;
    epolsolv();
    const double polarisation = energy_components.energy_solv;
    ASSERT_NE(kirkwood, 0.0);
    ASSERT_NE(polarisation, 0.0);
    esolv();
    EXPECT_NEAR(energy_components.energy_solv, kirkwood + polarisation, 1e-12);
    esolv1();
    EXPECT_NEAR(energy_components.energy_solv, kirkwood + polarisation, 1e-10);
    double moved = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) moved += std::abs(energy_gradient.gradient_solv(j, i));
    EXPECT_GT(moved, 0.0);
  }
}

}  // namespace
}  // namespace varnos
