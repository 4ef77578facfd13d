// Fields and induced dipoles under Poisson-Boltzmann solvation, around the
// solver hooks: with the null solver the solvated sets are the vacuum sets;
// with a fake solver of ours, what is handed over (dipoles moved to their
// atoms) and what comes back (per-atom fields added at each site's atom);
// the entry test that needs both the polarisation and the solvation term
// (the Kirkwood solver runs with either).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../polarization/polar_system.h"
#include "forcefield/pb_interface.h"
#include "forcefield/solvation_tables.h"
#include "solvation/gk_fields.h"
#include "solvation/pb_fields.h"
#include "system/nonbonded_sites.h"

namespace varnos {
namespace {

using testing::PolarSite;

// A linear solvent of our own: the reaction field at an atom is k times the
// dipole at that atom (permanent or handed over).  It records the calls and
// the dipoles it is given.
class FakeSolver : public NullPoissonSolver {
 public:
  explicit FakeSolver(double k) : k_(k) {}
  void energy(int n, Array2<double>&, Array1<double>&, Array2<double>& multipoles, double&, Array1<double>&,
              Array2<double>& perm_a, Array2<double>&, Array2<double>&) override {
    calls.push_back("energy");
    for (int a = 1; a <= n; ++a)
      for (int j = 1; j <= 3; ++j) perm_a(j, a) = k_ * multipoles(1 + j, a);
  }
  void field_d(Array2<double>& dipoles, Array2<double>& field) override {
    calls.push_back("field_d");
    given_d = dipoles;
    for (long q = 0; q < field.size(); ++q) field.data()[q] += k_ * dipoles.data()[q];
  }
  void field_p(Array2<double>& dipoles, Array2<double>& field) override {
    calls.push_back("field_p");
    given_p = dipoles;
    for (long q = 0; q < field.size(); ++q) field.data()[q] += k_ * dipoles.data()[q];
  }
  std::vector<std::string> calls;
  Array2<double> given_d, given_p;

 private:
  double k_;
};

class PbFields : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = solvation_settings; }
  void TearDown() override {
    install_poisson_solver(nullptr);
    solvation_settings = saved_;
    term_switches.solvateterm = false;
    pb_solvation = PbSolvation{};
  }

 private:
  SolvationSettings saved_;
};

// Atoms 1, 3 and 4 carry sites 1 to 3; atom 2 none.  Charged, with
// dipoles and quadrupoles, damped, atoms 1 and 3 bonded (the p set loses
// their direct field), model "PB", both terms on.
void pb_system() {
  std::vector<PolarSite> atoms(4);
  const double xyz[4][3] = {{0.0, 0.0, 0.0}, {0.9, 0.7, 0.1}, {2.1, -0.4, 0.6}, {-0.8, 1.5, -1.2}};
  for (int i = 0; i < 4; ++i) {
    atoms[i] = PolarSite{{xyz[i][0], xyz[i][1], xyz[i][2]}, 0.3 - 0.25 * i};
    atoms[i].dipole = {0.05 * i, -0.1, 0.07 - 0.02 * i};
    atoms[i].quad = {0.03, -0.01, 0.02 * i, -0.05, 0.01, 0.02};
    atoms[i].alpha = 0.9 + 0.3 * i;
    atoms[i].damp = 0.39;
  }
  atoms[1].site = false;
  testing::build_polar_system(atoms);
  testing::bond_atoms({{1, 3}});
  solvation_atoms = SolvationAtoms{};
  solvation_atoms.resize(4);
  pb_solvation = PbSolvation{};
  solvation_settings.solvation_type = "PB";
  term_switches.solvateterm = true;
  polar_solver_settings.polar_eps = 1.0e-10;
  cuttaper("MPOLE");  // as the solver does: the field routines read the current cut-off
}

struct Four {
  Array2<double> f[4];
  Four() {
    for (Array2<double>& a : f) a.assign(3, mpole_sites.mpole_count, 7.0);  // overwritten by the routines
  }
};

void expect_equal(const Array2<double>& a, const Array2<double>& b, double tol = 0.0) {
  ASSERT_EQ(a.size(), b.size());
  for (long q = 0; q < a.size(); ++q) EXPECT_NEAR(a.data()[q], b.data()[q], tol) << q;
}

TEST_F(PbFields, NullSolverLeavesTheSolvatedSetsEqualToTheVacuumSets) {
  pb_system();
  Four dir;
  dirfieldpb(dir.f[0], dir.f[1], dir.f[2], dir.f[3]);
  expect_equal(dir.f[2], dir.f[0]);
  expect_equal(dir.f[3], dir.f[1]);
  EXPECT_GT(std::fabs(dir.f[0](1, 1) - dir.f[1](1, 1)), 1e-3);
  // Mutual field of solvated sets equal to the vacuum sets.
  InducedDipoles& u = induced_dipoles;
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= 3; ++j) {
      u.induced_d(j, s) = u.induced_solv_d(j, s) = 0.1 * s - 0.05 * j;
      u.induced_p(j, s) = u.induced_solv_p(j, s) = 0.02 * s * j;
    }
  Four mut;
  mutfieldpb(mut.f[0], mut.f[1], mut.f[2], mut.f[3]);
  expect_equal(mut.f[2], mut.f[0]);
  expect_equal(mut.f[3], mut.f[1]);
  for (long q = 0; q < pb_solvation.pb_field_d.size(); ++q) {
    EXPECT_EQ(pb_solvation.pb_field_d.data()[q], 0.0);
    EXPECT_EQ(pb_solvation.pb_field_p.data()[q], 0.0);
  }
  // The solver: solvated sets equal to the vacuum sets, which are those of
  // the vacuum solver.
  for (const char* type : {"MUTUAL", "DIRECT"}) {
    SCOPED_TRACE(type);
    pb_system();
    polar_solver_settings.polarization_type = type;
    induce();
    expect_equal(u.induced_solv_d, u.induced_d);
    expect_equal(u.induced_solv_p, u.induced_p);
    const Array2<double> d = u.induced_d, p = u.induced_p;
    solvation_settings.solvation_type = "";
    induce();
    expect_equal(u.induced_d, d, 1e-9);
    expect_equal(u.induced_p, p, 1e-9);
  }
}

TEST_F(PbFields, HooksReceiveDipolesByAtomAndTheirFieldsReturnBySite) {
  pb_system();
  FakeSolver solver(0.25);
  install_poisson_solver(&solver);
  Four dir;
  dirfieldpb(dir.f[0], dir.f[1], dir.f[2], dir.f[3]);
  // The permanent dipole of site 2 sits on atom 3.
  const Array2<double>& g = global_multipoles.mpole_global;
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_DOUBLE_EQ(dir.f[2](j, s), dir.f[0](j, s) + 0.25 * g(1 + j, s));
      EXPECT_DOUBLE_EQ(dir.f[3](j, s), dir.f[1](j, s) + 0.25 * g(1 + j, s));
    }
  InducedDipoles& u = induced_dipoles;
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= 3; ++j) {
      u.induced_d(j, s) = u.induced_p(j, s) = 0.0;
      u.induced_solv_d(j, s) = 0.1 * s + 0.01 * j;
      u.induced_solv_p(j, s) = -0.2 * s + 0.03 * j;
    }
  pb_solvation.pb_field_d.fill(9.0);  // cleared before the hooks add to them
  pb_solvation.pb_field_p.fill(9.0);
  Four vac, mut;
  mutfieldpb(mut.f[0], mut.f[1], mut.f[2], mut.f[3]);
  EXPECT_EQ(solver.calls, (std::vector<std::string>{"energy", "field_d", "field_p"}));
  const int atom_of_site[4] = {0, 1, 3, 4};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(solver.given_d(j, 2), 0.0);  // atom 2 carries no site
    EXPECT_EQ(solver.given_p(j, 2), 0.0);
    for (int s = 1; s <= 3; ++s) {
      const int a = atom_of_site[s];
      EXPECT_EQ(solver.given_d(j, a), u.induced_solv_d(j, s));
      EXPECT_EQ(solver.given_p(j, a), u.induced_solv_p(j, s));
      EXPECT_DOUBLE_EQ(pb_solvation.pb_field_d(j, a), 0.25 * u.induced_solv_d(j, s));
      EXPECT_DOUBLE_EQ(pb_solvation.pb_field_p(j, a), 0.25 * u.induced_solv_p(j, s));
      EXPECT_EQ(mut.f[0](j, s), 0.0);  // vacuum sets are zero
      EXPECT_EQ(mut.f[1](j, s), 0.0);
    }
  }
  // The solvated arrays: the vacuum field of their own sets plus the hook's.
  u.induced_d = u.induced_solv_d;
  u.induced_p = u.induced_solv_p;
  mutfieldpb(vac.f[0], vac.f[1], vac.f[2], vac.f[3]);
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_DOUBLE_EQ(mut.f[2](j, s), vac.f[0](j, s) + 0.25 * u.induced_solv_d(j, s));
      EXPECT_DOUBLE_EQ(mut.f[3](j, s), vac.f[1](j, s) + 0.25 * u.induced_solv_p(j, s));
    }
}

TEST_F(PbFields, LoneSiteInItsOwnReactionFieldInClosedForm) {
  // A site's own Kirkwood reaction field is k d with k = -fd / B^3 (charge
  // and quadrupole add none); the fake solvent answers k times the dipole at
  // the atom.  A site alone has no vacuum field.  Directly the solvated
  // dipole is alpha k d, self-consistently alpha k d / (1 - alpha k).
  const double b = 1.8, alpha = 1.3, k = -GK_FD / (b * b * b);
  const double d[3] = {0.2, -0.1, 0.3};
  struct Case {
    const char* model;
    const char* type;
    double factor;
  };
  const double direct = alpha * k, mutual = alpha * k / (1.0 - alpha * k);
  const Case cases[] = {
      {"GK", "DIRECT", direct}, {"GK", "MUTUAL", mutual}, {"PB", "DIRECT", direct}, {"PB", "MUTUAL", mutual}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " " << c.type);
    PolarSite s{{0.4, -0.3, 1.1}, 0.5};
    s.dipole = {d[0], d[1], d[2]};
    s.quad = {0.3, -0.1, 0.05, 0.2, 0.07, -0.5};
    s.alpha = alpha;
    testing::build_polar_system({s});
    born_radii.born_radius.assign(1, b);
    solvation_atoms = SolvationAtoms{};
    solvation_atoms.resize(1);
    solvation_atoms.gk_mixing = 2.455;
    solvation_settings.solvation_type = c.model;
    term_switches.solvateterm = true;
    polar_solver_settings.polar_eps = 1.0e-10;
    polar_solver_settings.polarization_type = c.type;
    FakeSolver solver(k);
    install_poisson_solver(&solver);
    induce();
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(induced_dipoles.induced_d(j, 1), 0.0);
      EXPECT_EQ(induced_dipoles.induced_p(j, 1), 0.0);
      EXPECT_NEAR(induced_dipoles.induced_solv_d(j, 1), c.factor * d[j - 1], 1e-14);
      EXPECT_NEAR(induced_dipoles.induced_solv_p(j, 1), c.factor * d[j - 1], 1e-14);
    }
  }
}

TEST_F(PbFields, SolverRunsOnlyWithBothTermsOnTheKirkwoodOneWithEither) {
  struct Case {
    const char* model;
    bool polarize, solvate, runs;
  };
  const Case cases[] = {{"PB", true, false, false}, {"PB", false, true, false}, {"PB", false, false, false},
                        {"PB", true, true, true},   {"GK", true, false, true},  {"GK", false, true, true},
                        {"GK", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << c.polarize << c.solvate);
    pb_system();
    solvation_settings.solvation_type = c.model;
    born_radii.born_radius.assign(atom_table.atom_count, 1.5);
    solvation_atoms.gk_mixing = 2.455;
    FakeSolver solver(0.1);
    install_poisson_solver(&solver);
    term_switches.polarizeterm = c.polarize;
    term_switches.solvateterm = c.solvate;
    induced_dipoles.induced_solv_p.fill(5.0);  // cleared whether the solver runs or not
    induce();
    EXPECT_EQ(!solver.calls.empty(), c.runs && c.model[0] == 'P');
    double size = 0.0;
    for (long q = 0; q < induced_dipoles.induced_solv_p.size(); ++q)
      size += std::fabs(induced_dipoles.induced_solv_p.data()[q]);
    EXPECT_EQ(size > 0.0, c.runs);
    EXPECT_LT(size, 10.0);
  }
}

}  // namespace
}  // namespace varnos
