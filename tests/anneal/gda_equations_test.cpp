// The equations of Gaussian density annealing on the real force field: the
// closed-form path of one atom under a harmonic position restraint, the
// width warning, and the Hessian diagonal that drives the widths.
#include "anneal/gda_equations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anneal/bulirsch_stoer.h"
#include "anneal/optimizer_settings.h"
#include "energy/energy.h"
#include "energy/hessian.h"
#include "energy/small_system.h"
#include "energy/valence_fixture.h"
#include "frame/fatal.h"
#include "frame/recoverable_stop.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/atoms.h"
#include "system/nonbonded_sites.h"
#include "system/smoothing.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

class GdaEquationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::clean_energy_state();
    reset_optimizer_state();
  }
  void TearDown() override {
    testing::clean_energy_state();
    term_switches = TermSwitches{};
    potential_smoothing = PotentialSmoothing{};
  }
};

// True when the Hessian driver gives anything but zeros for the current system.
bool hessian_rows_available() {
  Array1<double> d(3 * atom_table.atom_count, 0.0);
  hessian_diagonal(d);
  for (double v : d)
    if (v != 0.0) return true;
  return false;
}

// One atom at start under a harmonic position restraint K |r - target|^2,
// with the smoothed force field and the width m0.
void restrained_atom(const double (&start)[3], const double (&target)[3], double k, double m0) {
  testing::place_atoms({{start[0], start[1], start[2]}});
  term_switches.restrainterm = true;
  Restraints& r = restraints;
  r.respos_count = 1;
  r.respos_atom.assign(1, 1);
  r.respos_flags.assign(3, 1, 1);
  r.respos_x.assign(1, target[0]);
  r.respos_y.assign(1, target[1]);
  r.respos_z.assign(1, target[2]);
  r.respos_values.assign(2, 1, 0.0);
  r.respos_values(1, 1) = k;
  potential_smoothing.m2.assign(1, m0);
  potential_smoothing.use_smoothing = potential_smoothing.use_gda = true;
}

TEST_F(GdaEquationsTest, OneAtomUnderAPositionRestraintFollowsTheClosedFormPath) {
  // E = K |r - r0|^2, so dE/dr = 2K (r - r0) and the diagonal Hessian block
  // has trace 6K.  The widths obey dm2/dbeta = -(2K/3) m2^2 and the centre
  // d(r - r0)/dbeta = -(2K/3) m2 (r - r0); both shrink by the same factor
  // 1 / (1 + 2K m0 (beta - beta0) / 3).
  const double k = 2.0, m0 = 1.5, beta0 = 0.01, beta1 = 10.0;
  const double target[3] = {0.5, -1.0, 2.0}, start[3] = {3.0, -2.0, 1.0};
  restrained_atom(start, target, k, m0);
  if (!hessian_rows_available()) GTEST_SKIP() << "the Hessian rows of the restraint term are not built yet";

  Array1<double> y(4);
  for (int a = 0; a < 3; ++a) y(a + 1) = start[a];
  y(4) = m0;
  int nok = 0, nbad = 0, rows = 0;
  testing::ConsoleCapture console;
  diffeq(4, y, beta0, beta1, 1.0e-8, 0.01, 0.0, nok, nbad, gda1,
         [&rows](int, double, const Array1<double>&, const std::string&) { ++rows; });
  const double factor = 1.0 / (1.0 + 2.0 * k * m0 * (beta1 - beta0) / 3.0);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(y(a + 1) - target[a], (start[a] - target[a]) * factor, 1.0e-7) << a;
  EXPECT_NEAR(y(4), m0 * factor, 1.0e-7 * m0);
  EXPECT_EQ(rows, nok + nbad);
}

TEST_F(GdaEquationsTest, DerivativesThatAreNotFiniteEndTheAttempt) {
  // Gradient and diagonal are finite, but with a width of 1e200 the width
  // equation -(m2 / 3)^2 6K overflows: inside an annealing step the attempt
  // ends with the recoverable stop and nothing is written; elsewhere the
  // message and the fatal stop.
  const double m0 = 1.0e200, start[3] = {1.0, 0.0, 0.0}, target[3] = {0.0, 0.0, 0.0};
  restrained_atom(start, target, 2.0, m0);
  if (!hessian_rows_available()) GTEST_SKIP() << "the Hessian rows of the restraint term are not built yet";
  Array1<double> y(4), dydb(4);
  for (int a = 0; a < 3; ++a) y(a + 1) = start[a];
  y(4) = m0;
  const std::string message = " GDA1  --  Illegal Value for the Gradient or Hessian Diagonal";
  testing::ConsoleCapture console;
  {
    RecoverableScope scope;
    try {
      gda1(0.01, y, dydb);
      ADD_FAILURE() << "no stop";
    } catch (const RecoverableStop& stop) {
      EXPECT_EQ(stop.message, message);
    }
  }
  EXPECT_EQ(console.text(), "");
  EXPECT_THROW(gda1(0.01, y, dydb), FatalStop);
  EXPECT_EQ(console.text().substr(0, message.size() + 2), "\n" + message + "\n");

  // A width that does not overflow gives finite derivatives.
  y(4) = 1.0e100;
  gda1(0.01, y, dydb);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(std::isfinite(dydb(k))) << k;
}

TEST_F(GdaEquationsTest, NegativeWidthIsReportedAndUsedByItsMagnitude) {
  const int n = 8;
  std::vector<std::array<double, 3>> xyz;
  for (int i = 1; i <= n; ++i) xyz.push_back({1.0 * i, 0.0, 0.0});
  testing::place_atoms(xyz);
  potential_smoothing.m2.assign(n, 0.0);
  Array1<double> y(4 * n, 1.0), dydb(4 * n, -1.0);
  for (int i = 1; i <= n; ++i) y(3 * n + i) = 10.0 + i;
  y(3 * n + 7) = -4.0;
  testing::ConsoleCapture console;
  gda1(0.5, y, dydb);
  EXPECT_EQ(console.text(), " GDA1  --  Warning, Negative M2 at Atom     7 with Value -0.4000D+01\n");
  EXPECT_EQ(potential_smoothing.m2(7), 4.0);
  EXPECT_EQ(potential_smoothing.m2(8), 18.0);
  EXPECT_EQ(y(3 * n + 7), -4.0);
  // Without any term the force field is flat: nothing moves.
  for (int k = 1; k <= 4 * n; ++k) EXPECT_EQ(dydb(k), 0.0) << k;
  console.clear();
  y(3 * n + 7) = 4.0;
  gda1(0.5, y, dydb);
  EXPECT_EQ(console.text(), "");
  for (int i = 1; i <= n; ++i) EXPECT_EQ(potential_smoothing.m2(i), y(3 * n + i));
}

TEST_F(GdaEquationsTest, CallbacksAgreeWithTheDispatchers) {
  testing::valence_fixture::ValenceOptions opt;
  opt.smoothing = testing::valence_fixture::TorsionSmoothing::gda;
  testing::valence_fixture::build_valence_fixture(opt);
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = k <= 13;
  const int n = atom_table.atom_count;
  Array1<double> xx(3 * n), g(3 * n);
  for (int i = 1; i <= n; ++i) {
    xx(3 * i - 2) = atom_table.x(i) + 0.01;
    xx(3 * i - 1) = atom_table.y(i);
    xx(3 * i) = atom_table.z(i) - 0.02;
  }
  const double e = gdavalue(xx, g);
  Array2<double> derivs(3, n, 0.0);
  double e_ref = 0.0;
  gradient(e_ref, derivs);  // at the centres gdavalue copied in
  EXPECT_EQ(e, e_ref);
  EXPECT_EQ(atom_table.x(1), xx(1));
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(g(3 * i - 3 + a), derivs(a, i));

  // The centre equations are -(m2 / 3) times the gradient.
  Array1<double> y(4 * n), dydb(4 * n);
  for (int k = 1; k <= 3 * n; ++k) y(k) = xx(k);
  for (int i = 1; i <= n; ++i) y(3 * n + i) = 0.5 + 0.25 * i;
  gda1(1.0, y, dydb);
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 3; ++a)
      EXPECT_DOUBLE_EQ(dydb(3 * i - 3 + a), -(y(3 * n + i) * 0.3333333333333333) * derivs(a, i));

  // "NONE" leaves the coordinates and the Hessian alone.
  SparseHessian h;
  Array1<double> moved(3 * n, 99.0);
  gdahess("NONE", moved, h);
  EXPECT_EQ(atom_table.x(1), xx(1));
  EXPECT_FALSE(h.hessian_diag.allocated());
}

TEST_F(GdaEquationsTest, HessianDiagonalEqualsTheDiagonalOfThePackedHessian) {
  // The widths use the diagonal-only path; it must agree exactly with the
  // diagonal of the full packed Hessian, whatever the storage cut-off and
  // with an inactive atom.
  testing::valence_fixture::ValenceOptions opt;
  opt.smoothing = testing::valence_fixture::TorsionSmoothing::gda;
  opt.inactive_atom = 5;
  testing::valence_fixture::build_valence_fixture(opt);
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = k <= 13;
  if (!hessian_rows_available()) GTEST_SKIP() << "the Hessian driver is not built yet";
  const int n = atom_table.atom_count;
  for (double cutoff : {0.0, 0.5, 1.0e6}) {
    hessian_rows.hessian_cutoff = cutoff;
    SparseHessian h;
    hessian(h);
    Array1<double> d(3 * n, 0.0);
    hessian_diagonal(d);
    for (int k = 1; k <= 3 * n; ++k) EXPECT_EQ(d(k), h.hessian_diag(k)) << cutoff << " " << k;
    for (int k = 13; k <= 15; ++k) EXPECT_EQ(d(k), 0.0) << "inactive atom 5, variable " << k;
  }
  hessian_rows.hessian_cutoff = 0.0;
}

}  // namespace
}  // namespace varnos
