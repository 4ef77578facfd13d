// Particle-mesh grids with fewer points than the B-spline stencil: the
// stencil wraps around the grid, and so must the knots of the B-spline
// moduli; the energy then agrees with a plain Ewald sum.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "electrostatics/charge_test_support.h"

namespace varnos {
namespace {

constexpr double kElectric = 332.063714;

// Eight ions of a rock-salt cube of edge 2.82 in a periodic cube of edge 10.
const testing::Positions kIons = {{0, 0, 0},       {2.82, 0, 0},    {2.82, 2.82, 0},    {0, 2.82, 0},
                                  {0, 0, 2.82},    {2.82, 0, 2.82}, {2.82, 2.82, 2.82}, {0, 2.82, 2.82}};
const std::vector<double> kCharges = {1, -1, 1, -1, -1, 1, -1, 1};

// The Ewald sum written out: real-space pairs over every image within 40,
// reciprocal vectors up to 12 along each axis, and the self term.
double plain_ewald(double edge, double alpha) {
  const int n = static_cast<int>(kIons.size());
  constexpr double pi = std::numbers::pi;
  double real = 0.0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      for (int a = -4; a <= 4; ++a)
        for (int b = -4; b <= 4; ++b)
          for (int c = -4; c <= 4; ++c) {
            const double dx = kIons[i][0] - kIons[k][0] + a * edge, dy = kIons[i][1] - kIons[k][1] + b * edge,
                         dz = kIons[i][2] - kIons[k][2] + c * edge;
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (r > 0.0 && r <= 40.0) real += 0.5 * kCharges[i] * kCharges[k] * std::erfc(alpha * r) / r;
          }
  double reciprocal = 0.0;
  for (int a = -12; a <= 12; ++a)
    for (int b = -12; b <= 12; ++b)
      for (int c = -12; c <= 12; ++c) {
        const double m2 = (a * a + b * b + c * c) / (edge * edge);
        if (m2 == 0.0) continue;
        double sc = 0.0, ss = 0.0;
        for (int i = 0; i < n; ++i) {
          const double phase = 2.0 * pi * (a * kIons[i][0] + b * kIons[i][1] + c * kIons[i][2]) / edge;
          sc += kCharges[i] * std::cos(phase);
          ss += kCharges[i] * std::sin(phase);
        }
        reciprocal += std::exp(-pi * pi * m2 / (alpha * alpha)) / m2 * (sc * sc + ss * ss);
      }
  reciprocal /= 2.0 * pi * edge * edge * edge;
  const double self = -alpha / std::sqrt(pi) * n;
  return kElectric * (real + reciprocal + self);
}

TEST(PmeSmallGrid, WrappedKnotsGiveThePlainEwaldSum) {
  // A coefficient whose reciprocal sum four grid points resolve; the real
  // space then reaches into the replica cells.
  const double reference = plain_ewald(10.0, 0.2);
  EXPECT_NEAR(reference, -689.10992, 1e-5);
  for (const char* grid : {"PME-GRID 4", "PME-GRID 8"}) {
    SCOPED_TRACE(grid);
    testing::charge_atoms(kIons, kCharges);
    testing::charge_keys({"A-AXIS 10", "EWALD", "EWALD-ALPHA 0.2", "EWALD-CUTOFF 22", grid, "PME-ORDER 10"});
    ASSERT_LT(pme_state.pme_grid_size(1), pme_state.pme_order);
    // The zero frequency holds the squared sum of all the knots, 1.
    EXPECT_NEAR(pme_state.bspline_moduli(1, 1), 1.0, 1e-15);
    EXPECT_NEAR(testing::charge_energy(echarge), reference, 2e-4);
  }
}

}  // namespace
}  // namespace varnos
