// The Poisson-Boltzmann polar energy and gradient around the solver hooks,
// with fake solvers of ours: the multipole layout handed over, the
// induced-dipole correction of the energy, the order of the hook calls and the
// gradient implied by the forces and torques the solver returns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "energy/small_system.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/pb_interface.h"
#include "forcefield/solvation_tables.h"
#include "polarization/gk_system.h"
#include "solvation/pb_terms.h"
#include "solvation/solvation_models.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"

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
    testing::place_atoms({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.2, 0.9, 0.3}});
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
    install_poisson_solver(solver());
  }
  void TearDown() override {
    install_poisson_solver(nullptr);
    mpole_sites = MpoleSites{};
    induced_dipoles = InducedDipoles{};
  }
  virtual PoissonSolver* solver() { return &fake; }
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

namespace varnos {
namespace {

// Values j + 3 (k - 1) + offset for component j of atom k: distinct numbers
// that tell every entry apart.
Array2<double> numbered(double offset) {
  Array2<double> a(3, 3);
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 3; ++j) a(j, k) = j + 3.0 * (k - 1) + offset;
  return a;
}

bool all_zero(const Array2<double>& a) {
  for (int k = 1; k <= a.size2(); ++k)
    for (int j = 1; j <= 3; ++j)
      if (a(j, k) != 0.0) return false;
  return true;
}

// Records the hooks in the order called, whether their outputs were clear on
// entry and the dipoles they receive; answers with fixed forces and torques
// (the permanent ones from the energy hook, the induced ones from the force
// hooks), a torque on every atom, site or not.
class GradientFake : public EnergyFake {
 public:
  void energy(int n, Array2<double>& positions, Array1<double>& radii, Array2<double>& multipoles, double& e,
              Array1<double>& atom_energy, Array2<double>& perm_a, Array2<double>& perm_b,
              Array2<double>& perm_c) override {
    calls_made.push_back("energy");
    EnergyFake::energy(n, positions, radii, multipoles, e, atom_energy, perm_a, perm_b, perm_c);
    perm_b = numbered(0.5);
    perm_c = numbered(-4.0);
  }
  void field_d(Array2<double>& d, Array2<double>& field) override {
    calls_made.push_back("field_d");
    cleared = cleared && all_zero(field);
    got_d = d;
  }
  void field_p(Array2<double>& p, Array2<double>& field) override {
    calls_made.push_back("field_p");
    cleared = cleared && all_zero(field);
    got_p = p;
  }
  void induced_force(Array2<double>& d, Array2<double>& p, Array2<double>& forces, Array2<double>& torques) override {
    calls_made.push_back("induced_force");
    cleared = cleared && all_zero(forces) && all_zero(torques);
    got_d = d, got_p = p;
    forces = numbered(0.25);
    torques = numbered(-2.0);
  }
  void mutual_force(Array2<double>&, Array2<double>&, Array2<double>& forces) override {
    calls_made.push_back("mutual_force");
    cleared = cleared && all_zero(forces);
    forces = numbered(10.0);
  }
  std::vector<std::string> calls_made;
  bool cleared = true;
  Array2<double> got_d, got_p;
};

class PbGradient : public PbTerms {
 protected:
  PoissonSolver* solver() override { return &gradient_fake; }
  void SetUp() override {
    PbTerms::SetUp();
    gradient_fake.calls_made.clear();
    gradient_fake.cleared = true;
    MpoleSites& m = mpole_sites;
    m.mpole_frame.assign(2, std::string("None"));
    m.mpole_zaxis.assign(2, 0), m.mpole_xaxis.assign(2, 0), m.mpole_yaxis.assign(2, 0);
    // Solvated dipoles: site 2 (atom 3) holds d = (1, 0, -2) and p = (0, 3, 0).
    induced_dipoles.induced_solv_d(1, 2) = 1.0, induced_dipoles.induced_solv_d(3, 2) = -2.0;
    induced_dipoles.induced_solv_p.assign(3, 2, 0.0);
    induced_dipoles.induced_solv_p(2, 2) = 3.0;
    energy_gradient.gradient_solv.assign(3, 3, 1.0);
    // What the induced-dipole solver left: the permanent multipoles' energy,
    // reaction field, forces and torques, and stale fields of the dipoles.
    size_pb_results(3);
    PbSolvation& p = pb_solvation;
    p.pb_energy = 2.5;
    for (int k = 1; k <= 3; ++k) p.pb_perm_a(1, k) = k, p.pb_perm_a(2, k) = 2.0 * k, p.pb_perm_a(3, k) = 3.0 * k;
    p.pb_perm_b = numbered(0.5);
    p.pb_perm_c = numbered(-4.0);
    p.pb_field_d.fill(9.0), p.pb_field_p.fill(9.0);
  }
  void polarize(const std::string& kind) {
    term_switches.polarizeterm = true;
    polar_solver_settings.polarization_type = kind;
  }
  GradientFake gradient_fake;
};

TEST_F(PbGradient, HooksInOrderWithClearedOutputs) {
  struct Case {
    bool polarize;
    const char* kind;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {false, "MUTUAL", {"energy"}},
      {true, "DIRECT", {"field_d", "field_p", "induced_force"}},
      {true, "MUTUAL", {"induced_force", "mutual_force"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + std::string(c.polarize ? " polarized" : ""));
    SetUp();
    if (c.polarize) polarize(c.kind);
    pbgrad();
    EXPECT_EQ(gradient_fake.calls_made, c.calls);
    EXPECT_TRUE(gradient_fake.cleared);
    if (!c.polarize) continue;
    // The dipoles of site 2 sit at its atom 3; atoms 1 and 2 hold none.
    const double d[3] = {1.0, 0.0, -2.0}, p[3] = {0.0, 3.0, 0.0};
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(gradient_fake.got_d(j, 3), d[j - 1]);
      EXPECT_EQ(gradient_fake.got_p(j, 3), p[j - 1]);
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(gradient_fake.got_d(j, k), 0.0);
        EXPECT_EQ(gradient_fake.got_p(j, k), 0.0);
      }
    }
    // Under "DIRECT" the fields are asked anew (the fake leaves them clear);
    // otherwise those of the induced-dipole solver stand.
    const double field = std::string(c.kind) == "DIRECT" ? 0.0 : 9.0;
    EXPECT_EQ(pb_solvation.pb_field_d(2, 3), field);
    EXPECT_EQ(pb_solvation.pb_field_p(1, 1), field);
  }
}

// With "None" frames the torques add nothing: the gradient is minus the
// forces, the induced ones and the permanent ones, and the energy the
// corrected one.
TEST_F(PbGradient, ForcesWithoutFramesAreMinusTheGradient) {
  polarize("MUTUAL");
  energy_components.energy_solv = 1.0;
  pbgrad();
  const double corrected = 2.5 - 0.5 * charge_settings.electric * (3.0 - 18.0);
  EXPECT_DOUBLE_EQ(pb_solvation.pb_energy, corrected);
  EXPECT_DOUBLE_EQ(energy_components.energy_solv, 1.0 + corrected);
  const Array2<double> f1 = numbered(0.25), f2 = numbered(10.0), b = numbered(0.5);
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 3; ++j)
      EXPECT_DOUBLE_EQ(energy_gradient.gradient_solv(j, k), 1.0 - f1(j, k) - f2(j, k) - b(j, k));
}

// Site 2 (atom 3) in a "Z-then-X" frame along atoms 1 and 2, site 1 (atom 1)
// without one: each site takes the torque of its own atom, atom 2's torque
// belongs to no site, and the torques resolve as torqueall resolves them.
TEST_F(PbGradient, TorquesResolvedAtTheirSites) {
  MpoleSites& m = mpole_sites;
  m.mpole_frame(2) = "Z-then-X", m.mpole_zaxis(2) = 1, m.mpole_xaxis(2) = 2;
  const Array2<double> t1 = numbered(-2.0), c = numbered(-4.0), f1 = numbered(0.25), b = numbered(0.5);
  for (const bool polarized : {false, true}) {
    SCOPED_TRACE(polarized ? "DIRECT" : "not polarized");
    if (polarized) polarize("DIRECT");
    energy_gradient.gradient_solv.fill(0.0);
    pbgrad();
    Array2<double> site_torques(3, 2, 0.0), expected(3, 3, 0.0);
    for (int j = 1; j <= 3; ++j) site_torques(j, 1) = c(j, 1), site_torques(j, 2) = c(j, 3);
    torqueall(site_torques, expected);
    if (polarized) {
      for (int j = 1; j <= 3; ++j) site_torques(j, 1) = t1(j, 1), site_torques(j, 2) = t1(j, 3);
      torqueall(site_torques, expected);
    }
    double torque_part = 0.0;
    for (int k = 1; k <= 3; ++k)
      for (int j = 1; j <= 3; ++j) {
        torque_part += std::abs(expected(j, k));
        expected(j, k) -= b(j, k) + (polarized ? f1(j, k) : 0.0);
        EXPECT_NEAR(energy_gradient.gradient_solv(j, k), expected(j, k), 1e-12);
      }
    EXPECT_GT(torque_part, 1.0);
  }
}

// The energy of the Poisson-Boltzmann polar part: the solver's energy, then
// the polarisation solvation energy, here a charge q and a change of dipole D
// at R from it, -f q D.R / (2 r^3).
TEST(PbPolarPart, SolverEnergyThenPolarisationSolvation) {
  const double q = 0.6, d[3] = {0.05, -0.02, 0.03}, r[3] = {2.1, 1.0, -0.8};
  testing::place_gk_sites({{{0, 0, 0}, 2.0, q}, {{r[0], r[1], r[2]}, 2.0}});
  mpole_sites.mpole_zaxis.assign(2, 0), mpole_sites.mpole_xaxis.assign(2, 0), mpole_sites.mpole_yaxis.assign(2, 0);
  for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_d(j, 2) = d[j - 1];
  solvation_atoms = SolvationAtoms{};
  solvation_atoms.resize(2);
  pb_solvation = PbSolvation{};
  EnergyFake fake;
  install_poisson_solver(&fake);
  energy_components.energy_solv = 0.0;
  esolvpb();
  install_poisson_solver(nullptr);
  const double r3 = std::pow(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1.5);
  const double dr = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
  EXPECT_EQ(fake.calls, 1);
  EXPECT_NEAR(energy_components.energy_solv, 2.5 - 0.5 * charge_settings.electric * q * dr / r3, 1e-12);
  mpole_sites = MpoleSites{};
  induced_dipoles = InducedDipoles{};
}

}  // namespace
}  // namespace varnos
