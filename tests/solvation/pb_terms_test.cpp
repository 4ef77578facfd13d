// The Poisson-Boltzmann polar energy around the solver's energy hook, with a
// fake solver of ours: the multipole layout handed over and the induced-dipole
// correction of the energy.
#include <gtest/gtest.h>

#include "electrostatics/mpole_frames.h"
#include "energy/energy.h"
#include "energy/small_system.h"
#include "forcefield/multipole_sites.h"
#include "solvation/pb_interface.h"
#include "solvation/pb_terms.h"
#include "solvation/solvation_tables.h"

namespace varnos {
namespace {

// Records the multipoles it receives; returns a fixed energy and a reaction
// field (k, 2k, 3k) at atom k.
class EnergyFake : public NullPoissonSolver {
 public:
  void energy(int n, Array2<double>&, Array1<double>& radii, Array2<double>& multipoles, double& energy,
              Array1<double>&, Array2<double>& perm_a, Array2<double>&, Array2<double>&) override {
    ++calls;
    got = multipoles;
    got_radius = radii(2);
    energy = 2.5;
    for (int k = 1; k <= n; ++k) perm_a(1, k) = k, perm_a(2, k) = 2.0 * k, perm_a(3, k) = 3.0 * k;
  }
  int calls = 0;
  double got_radius = 0.0;
  Array2<double> got;
};

class PbTerms : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::clean_energy_state();
    testing::place_atoms({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}});
    solvation_atoms = SolvationAtoms{};
    solvation_atoms.resize(3);
    solvation_atoms.solvation_radius(2) = 1.8;
    // Two sites, on atoms 1 and 3 (site 2 is atom 3).
    mpole_sites.mpole_count = 2;
    mpole_sites.mpole_atom.assign(2, 0);
    mpole_sites.mpole_atom(1) = 1, mpole_sites.mpole_atom(2) = 3;
    global_multipoles.mpole_global.assign(13, 2, 0.0);
    for (int j = 1; j <= 13; ++j) global_multipoles.mpole_global(j, 2) = 0.1 * j;
    induced_dipoles.induced_solv_d.assign(3, 2, 0.0);
    pb_solvation = PbSolvation{};
    install_poisson_solver(&fake);
  }
  void TearDown() override { install_poisson_solver(nullptr); }
  EnergyFake fake;
};

TEST_F(PbTerms, MultipolesAtTheirAtomsWithQuadrupolesTripled) {
  pbenergy();
  ASSERT_EQ(fake.calls, 1);
  EXPECT_EQ(fake.got_radius, 1.8);
  for (int j = 1; j <= 13; ++j) {
    EXPECT_DOUBLE_EQ(fake.got(j, 3), (j <= 4 ? 1.0 : 3.0) * 0.1 * j);
    EXPECT_EQ(fake.got(j, 2), 0.0);
    EXPECT_EQ(fake.got(j, 1), 0.0);
  }
  EXPECT_EQ(pb_solvation.pb_energy, 2.5);
}

TEST_F(PbTerms, PolarEnergyWithAndWithoutInducedDipoles) {
  energy_components.energy_solv = 1.0;
  pb_polar_energy();
  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(energy_components.energy_solv, 3.5);

  // With polarisation the solver's energy of this evaluation is corrected:
  // site 2 (atom 3, field (3, 6, 9)) holds the dipole (1, 0, -2).
  term_switches.polarizeterm = true;
  induced_dipoles.induced_solv_d(1, 2) = 1.0, induced_dipoles.induced_solv_d(3, 2) = -2.0;
  energy_components.energy_solv = 0.0;
  pb_polar_energy();
  EXPECT_EQ(fake.calls, 1);
  const double corrected = 2.5 - 0.5 * charge_settings.electric * (3.0 - 18.0);
  EXPECT_DOUBLE_EQ(pb_solvation.pb_energy, corrected);
  EXPECT_DOUBLE_EQ(energy_components.energy_solv, corrected);
}

}  // namespace
}  // namespace varnos
