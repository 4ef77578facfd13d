// Induced dipoles under generalized-Kirkwood solvation: the four sets
// against dense solves of their operators, solvation without a polarisable
// site, and the vacuum and solvated debug tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../polarization/polar_system.h"
#include "forcefield/solvation_tables.h"
#include "solvation/gk_fields.h"
#include "support/console_capture.h"
#include "system/nonbonded_sites.h"

namespace varnos {
namespace {

using testing::PolarSite;

class InduceGk : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = solvation_settings; }
  void TearDown() override {
    solvation_settings = saved_;
    term_switches.solvateterm = false;
    output_control.debug = false;
  }
 private:
  SolvationSettings saved_;
};

// The sites with Born radii, the solvation term on and the model "GK".
void build(const std::vector<PolarSite>& sites, const std::vector<double>& born) {
  testing::build_polar_system(sites);
  born_radii.born_radius.assign(static_cast<int>(born.size()), 0.0);
  for (std::size_t i = 0; i < born.size(); ++i) born_radii.born_radius(static_cast<int>(i) + 1) = born[i];
  solvation_atoms.gk_mixing = 2.455;
  solvation_settings.solvation_type = "GK";
  term_switches.solvateterm = true;
  polar_solver_settings.polar_eps = 1.0e-10;
  cuttaper("MPOLE");  // as the solver does: the field routines read the current cut-off
}

Array2<double>& set_of(int s) {
  InducedDipoles& u = induced_dipoles;
  Array2<double>* sets[4] = {&u.induced_d, &u.induced_p, &u.induced_solv_d, &u.induced_solv_p};
  return *sets[s];
}

// Five damped sites, one without polarizability, sites 1 and 3 bonded (the
// p set loses their direct field), 1 and 2 in one polarisation group (the d
// set loses theirs), Born radii of their own.
void cluster() {
  const double xyz[5][3] = {{0.0, 0.0, 0.0}, {1.3, 0.4, -0.2}, {-0.5, 1.6, 0.7}, {2.4, 1.9, 0.9}, {0.8, -1.5, 1.8}};
  std::vector<PolarSite> sites;
  for (int i = 0; i < 5; ++i) {
    PolarSite s{{xyz[i][0], xyz[i][1], xyz[i][2]}, 0.4 * std::cos(1.3 * i)};
    s.dipole = {0.1 * std::sin(i + 1.0), -0.04 * i + 0.08, 0.06 * std::cos(2.0 * i)};
    s.quad = {0.04, 0.01 * i, -0.02, -0.03, 0.012, -0.01};
    s.alpha = i == 3 ? 0.0 : 0.7 + 0.2 * i;
    s.damp = 0.39;
    sites.push_back(s);
  }
  build(sites, {1.6, 1.9, 2.2, 1.7, 2.0});
  testing::bond_atoms({{1, 3}});
  testing::set_polar_groups({{1, 2}, {3}, {4}, {5}});
  polar_scales.mutual_11_scale = 0.6;
}

TEST_F(InduceGk, FourSetsMatchDenseSolvesOfTheirOperators) {
  cluster();
  const int n = mpole_sites.mpole_count, size = 3 * n;
  Array2<double> f[4];
  for (Array2<double>& a : f) a.assign(3, n, 0.0);
  // Operator of each set, A = 1/a - T with a the floored polarizability,
  // column by column from the mutual field of unit dipoles in that set.
  std::vector<std::vector<std::vector<double>>> op(4, std::vector<std::vector<double>>(size, std::vector<double>(size)));
  for (int s = 0; s < 4; ++s)
    for (int col = 0; col < size; ++col) {
      for (int t = 0; t < 4; ++t) set_of(t).fill(0.0);
      set_of(s).data()[col] = 1.0;
      mutfieldgk(f[0], f[1], f[2], f[3]);
      for (int row = 0; row < size; ++row) {
        const double a = std::max(polar_sites.polar_alpha(row / 3 + 1), 1.0e-8);
        op[s][row][col] = (row == col ? 1.0 / a : 0.0) - f[s].data()[row];
      }
    }
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      EXPECT_NEAR(op[2][r][c], op[2][c][r], 1e-13);
      EXPECT_EQ(op[0][r][c], op[1][r][c]);  // both vacuum sets answer the mutual factors alike
    }
  EXPECT_GT(std::fabs(op[2][0][0] - op[0][0][0]), 0.1);  // the reaction field is in the solvated operator
  dirfieldgk(f[0], f[1], f[2], f[3]);
  std::vector<double> direct[4], solved[4];
  for (int s = 0; s < 4; ++s) {
    direct[s].resize(size);
    for (int q = 0; q < size; ++q) direct[s][q] = polar_sites.polar_alpha(q / 3 + 1) * f[s].data()[q];
    // Right-hand side: direct dipole over floored polarizability.
    std::vector<double> rhs(size);
    for (int q = 0; q < size; ++q) rhs[q] = direct[s][q] / std::max(polar_sites.polar_alpha(q / 3 + 1), 1.0e-8);
    solved[s] = testing::dense_solve(op[s], rhs);
  }
  EXPECT_GT(std::fabs(direct[0][0] - direct[1][0]), 1e-3);  // the d and p direct fields differ
  struct Case {
    const char* type;
    std::vector<double>* want;
  };
  for (const Case& c : {Case{"MUTUAL", solved}, Case{"DIRECT", direct}}) {
    SCOPED_TRACE(c.type);
    cluster();
    polar_solver_settings.polarization_type = c.type;
    testing::ConsoleCapture console;
    induce();
    EXPECT_EQ(console.text(), "");
    for (int s = 0; s < 4; ++s)
      for (int q = 0; q < size; ++q) EXPECT_NEAR(DEBYE * set_of(s).data()[q], DEBYE * c.want[s][q], 1e-7) << s;
  }
}

TEST_F(InduceGk, NoPolarisableSiteConvergesInOnePassWithZeroDipoles) {
  // Every residual is zero and there is no polarisable site to count: the
  // measure is 0, not 0/0, and the first pass converges.
  struct Case {
    const char* model;
    bool polarize, solvate;
  };
  const Case cases[] = {{"GK", false, true}, {"", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    PolarSite a{{0.0, 0.0, 0.0}, 1.0}, b{{2.5, 0.0, 0.0}, -1.0};
    build({a, b}, {1.5, 1.5});
    ASSERT_EQ(polar_sites.polar_count, 0);
    solvation_settings.solvation_type = c.model;
    term_switches.polarizeterm = c.polarize;
    term_switches.solvateterm = c.solvate;
    output_control.debug = true;
    testing::ConsoleCapture console;
    induce();
    EXPECT_EQ(console.text(),
              "\n Determination of Induced Dipole Moments :\n\n    Iter        RMS Change (Debyes)\n\n"
              "       1           0.0000000000\n"
              "\n Induced Dipoles :      Iterations    1      RMS Change   0.0000000000\n");
    for (int s = 0; s < 2; ++s)
      for (int q = 0; q < 6; ++q) EXPECT_EQ(set_of(s).data()[q], 0.0);
  }
}

TEST_F(InduceGk, DebugPrintsTheVacuumAndTheSolvatedTables) {
  // One site, unit z dipole, alpha 1, Born radius 1: vacuum dipole 0,
  // solvated dipole -fd = 0.98096... e A = 4.7118 D along z.
  const std::string header = "    Atom              X           Y           Z         Total\n";
  const std::string vacuum = "       1" "     " "      0.0000      0.0000      0.0000      0.0000\n";
  const std::string solvated = "       1" "     " "      0.0000      0.0000      4.7118      4.7118\n";
  struct Case {
    const char* model;
    std::string text;
  };
  const Case cases[] = {
      {"GK", "\n Vacuum Induced Dipole Moments (Debyes) :\n\n" + header + "\n" + vacuum +
                 "\n SCRF Induced Dipole Moments (Debyes) :\n\n" + header + "\n" + solvated},
      {"GK-HPMF", "\n Induced Dipole Moments (Debyes) :\n\n" + header + "\n" + vacuum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    PolarSite s{{0.0, 0.0, 0.0}};
    s.dipole = {0.0, 0.0, 1.0};
    s.alpha = 1.0;
    build({s}, {1.0});
    solvation_settings.solvation_type = c.model;
    polar_solver_settings.polarization_type = "DIRECT";
    output_control.debug = true;
    testing::ConsoleCapture console;
    induce();
    EXPECT_EQ(console.text(), c.text);
  }
}

}  // namespace
}  // namespace varnos
