// Smoothed charge-charge term: worked pair energies of every method,
// gradients and Hessian rows against differences, the one-pass diagonal
// against the rows, coinciding sites and thread counts.
#include <gtest/gtest.h>

#include <cmath>

#include "electrostatics/charge_test_support.h"

namespace varnos {
namespace {

using testing::Positions;

struct Method {
  const char* name;
  bool dem, gda, tophat, stophat;
  double deform;
};
const Method kMethods[] = {
    {"none", false, false, false, false, 0.0}, {"DEM", true, false, false, false, 1.0},
    {"GDA", false, true, false, false, 0.0},   {"TOPHAT", false, false, true, false, 4.0},
    {"STOPHAT", false, false, false, true, 1.0},
};

void set_method(const Method& m) {
  PotentialSmoothing& s = potential_smoothing;
  s.use_smoothing = true;
  s.use_dem = m.dem;
  s.use_gda = m.gda;
  s.use_tophat = m.tophat;
  s.use_stophat = m.stophat;
  s.deform = m.deform;
  s.diffuse_charge = 1.0;
  const int n = atom_table.atom_count;
  s.m2.assign(n, 1.0);
}

TEST(SmoothedCharge, WorkedPairEnergies) {
  const double f = 332.063714;
  const struct {
    const Method& method;
    double expected;
  } cases[] = {
      {kMethods[1], -f * std::erf(1.5) / 3.0},
      {kMethods[2], -f * std::erf(3.0 * std::sqrt(0.75)) / 3.0},
      {kMethods[3], -f * 39.0 / 128.0},
      {kMethods[4], -f / 4.0},
      {kMethods[0], -f / 3.0},
  };
  for (const auto& c : cases) {
    testing::charge_atoms({{0, 0, 0}, {3, 0, 0}}, {1.0, -1.0});
    set_method(c.method);
    EXPECT_NEAR(testing::charge_energy(echarge0s), c.expected, 1e-11 * f) << c.method.name;
    EXPECT_NEAR(testing::charge_energy(echarge), c.expected, 1e-11 * f) << c.method.name;
  }
}

// TOPHAT is the Coulomb potential averaged over a ball of radius w: by the
// shell theorem a shell of radius u contributes 1 / max(R, u), integrated
// here numerically over the ball's radial density 3 u^2 / w^3.
TEST(SmoothedCharge, TophatIsTheBallAverage) {
  const double w = 4.0, f = 332.063714;
  for (double R : {0.5, 2.0, 3.9}) {
    const int steps = 20000;
    const double h = w / steps;
    double average = 0.0;
    for (int j = 0; j <= steps; ++j) {
      const double u = j * h, weight = (j == 0 || j == steps) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
      average += weight * 3.0 * u * u / (w * w * w) / std::max(R, u);
    }
    average *= h / 3.0;
    testing::charge_atoms({{0, 0, 0}, {0, R, 0}}, {1.0, 1.0});
    set_method(kMethods[3]);
    EXPECT_NEAR(testing::charge_energy(echarge0s), f * average, 1e-9 * f) << R;
  }
}

// A small bonded cluster with one inactive atom, a 1-4 factor, uneven GDA
// widths and a buffer: gradient and rows of every method.
void cluster(const Method& m, double buffer) {
  Positions xyz;
  std::vector<double> q;
  testing::jittered_ions(2, 2.2, 0.5, 5, xyz, q);
  xyz.push_back({1.1, 1.0, 0.9});
  q.push_back(0.4);
  testing::charge_atoms(xyz, q);
  testing::charge_bonds({{1, 2}, {2, 4}, {4, 3}, {5, 6}});
  charge_settings.chg_14_scale = 0.4;
  charge_settings.chg_buffer = buffer;
  active_atoms.atom_active(8) = false;
  set_method(m);
  for (int i = 1; i <= atom_table.atom_count; ++i) potential_smoothing.m2(i) = 0.3 + 0.1 * i;
}

TEST(SmoothedCharge, GradientAndRowsMatchDifferences) {
  for (const Method& m : kMethods) {
    for (double buffer : {0.0, 0.3}) {
      cluster(m, buffer);
      EXPECT_LT(testing::charge_fd_deviation(echarge0s, echarge1s), 1e-8) << m.name << " " << buffer;
      const Array2<double> rows = testing::charge_rows(echarge2s);
      const Array2<double> numeric = testing::numerical_hessian([](Array2<double>& g) {
        echarge1s();
        g = energy_gradient.gradient_charge;
      });
      EXPECT_LT(testing::matrix_deviation(rows, numeric), 1e-6) << m.name << " " << buffer;
    }
  }
}

// The one-pass diagonal is that of the rows of every active atom, on any
// number of threads, and the pass leaves the energy and gradient of
// echarge1s().
TEST(SmoothedCharge, OnePassDiagonalMatchesRows) {
  for (const Method& m : kMethods) {
    cluster(m, 0.0);
    const testing::ChargeResult plain = testing::run_charge(echarge1s);
    const int n = atom_table.atom_count;
    Array1<double> rows_diag(3 * n);
    rows_diag.fill(0.0);
    for (int i = 1; i <= n; ++i)
      if (active_atoms.atom_active(i)) echarge2s_diagonal(i, rows_diag);
    for (int threads : {1, 4}) {
      openmp_settings.thread_count = threads;
      Array1<double> diag(3 * n);
      diag.fill(0.0);
      energy_components.energy_intermolecular = 0.0;
      echarge_gradient_diagonal(diag);
      EXPECT_NEAR(energy_components.energy_charge, plain.energy, 1e-12 * std::fabs(plain.energy)) << m.name;
      EXPECT_NEAR(energy_components.energy_intermolecular, plain.inter, 1e-9) << m.name;
      EXPECT_LT(testing::gradient_deviation(energy_gradient.gradient_charge, plain.gradient), 1e-12) << m.name;
      for (int k = 1; k <= 3 * n; ++k) EXPECT_NEAR(diag(k), rows_diag(k), 1e-9 * (1.0 + std::fabs(rows_diag(k))));
      EXPECT_EQ(diag(3 * 8), 0.0) << "inactive atom";
    }
    openmp_settings.thread_count = 1;
  }
}

// Two sites at one point: the forms smooth there take their limits; with a
// buffer (or the cusp of STOPHAT) the pair adds its energy alone.
TEST(SmoothedCharge, CoincidingSitesAreFinite) {
  const double f = 332.063714, sqrt_pi = std::sqrt(M_PI);
  const struct {
    const Method& method;
    double buffer, energy, row;  // row: the xx element of the row block
  } cases[] = {
      {kMethods[1], 0.0, 2.0 * f * 0.5 / sqrt_pi, -4.0 * f * 0.125 / (3.0 * sqrt_pi)},
      {kMethods[2], 0.0, 2.0 * f * std::sqrt(0.75) / sqrt_pi,
       -4.0 * f * std::pow(0.75, 1.5) / (3.0 * sqrt_pi)},
      {kMethods[3], 0.0, 3.0 * f / 8.0, -f / 64.0},
      {kMethods[4], 0.0, f / 1.0, 0.0},
      {kMethods[1], 0.5, f * std::erf(0.25) / 0.5, 0.0},
      {kMethods[3], 0.5, f * (48.0 - 0.25) / 128.0, 0.0},
      {kMethods[0], 0.5, f / 0.5, 0.0},
  };
  for (const auto& c : cases) {
    testing::charge_atoms({{1, 2, 3}, {1, 2, 3}}, {1.0, 1.0});
    set_method(c.method);
    charge_settings.chg_buffer = c.buffer;
    const testing::ChargeResult r = testing::run_charge(echarge1s);
    EXPECT_NEAR(r.energy, c.energy, 1e-12 * f) << c.method.name << " " << c.buffer;
    for (int i = 1; i <= 2; ++i)
      for (int a = 1; a <= 3; ++a) EXPECT_EQ(r.gradient(a, i), 0.0) << c.method.name;
    const Array2<double> rows = testing::charge_rows(echarge2s);
    EXPECT_NEAR(rows(1, 1), c.row, 1e-12 * f) << c.method.name << " " << c.buffer;
    EXPECT_NEAR(rows(1, 4), -c.row, 1e-12 * f) << c.method.name << " " << c.buffer;
  }
}

// Smoothing comes before Ewald summation and the cut-offs in the dispatcher.
TEST(SmoothedCharge, SmoothingOverridesEwaldAndCutoffs) {
  testing::charge_atoms({{0, 0, 0}, {30, 0, 0}}, {1.0, -1.0});
  testing::charge_keys({"A-AXIS 20", "EWALD"});
  set_method(kMethods[0]);
  EXPECT_NEAR(testing::charge_energy(echarge), -332.063714 / 30.0, 1e-12);
}

}  // namespace
}  // namespace varnos
