// Torque resolution: for every frame kind the contributions on the site and
// frame atoms are the derivative of a frame-dependent energy (central
// differences), sum to zero, give back -t as the moment about the site atom
// where the frame is rotation-covariant, and stay finite on degenerate frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "electrostatics/mpole_sites_support.h"
#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "energy/small_system.h"
#include "forcefield/mpole_frames.h"
#include "support/finite_difference.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

using Vec = std::array<double, 3>;

// One site on atom 1 with z-, x- and y-axis atoms 2, 3 and 4.
void set_up(const std::vector<Vec>& r, const std::string& kind) {
  testing::clean_energy_state();
  testing::place_atoms(r);
  testing::blank_mpole_sites(1);
  MpoleSites& m = mpole_sites;
  m.mpole_atom(1) = 1;
  m.mpole_zaxis(1) = 2;
  m.mpole_xaxis(1) = 3;
  m.mpole_yaxis(1) = 4;
  m.mpole_frame(1) = kind;
  energy_gradient.resize(static_cast<int>(r.size()));
}

// E = sum_n w_n . a_n over the columns a_n of the site's frame; a rotation
// dtheta of the frame changes it by dtheta . sum_n a_n x w_n, so the torque is
// t = -sum_n a_n x w_n.
struct FrameEnergy {
  double w[3][3];  // w[n] pairs with column n
  double energy() const {
    FrameMatrix a;
    rotframe(1, a);
    double e = 0.0;
    for (int n = 0; n < 3; ++n)
      for (int m = 0; m < 3; ++m) e += w[n][m] * a[m][n];
    return e;
  }
  Vec torque() const {
    FrameMatrix a;
    rotframe(1, a);
    Vec t{0.0, 0.0, 0.0};
    for (int n = 0; n < 3; ++n) {
      const double c[3] = {a[0][n], a[1][n], a[2][n]};
      t[0] -= c[1] * w[n][2] - c[2] * w[n][1];
      t[1] -= c[2] * w[n][0] - c[0] * w[n][2];
      t[2] -= c[0] * w[n][1] - c[1] * w[n][0];
    }
    return t;
  }
};

const std::vector<Vec> kTetrahedral = {
    {0.3, -0.2, 0.1}, {0.5, 0.4, 1.2}, {1.3, -0.1, -0.3}, {-0.6, -0.9, -0.2}};

// The "Z-Bisect" frame is tried both on the tetrahedral geometry and with the
// x- and y-axis atoms mirror images through the plane of the z axis and
// their bisector, the arrangement the frame describes.
const std::vector<Vec> kMirrored = {{0.1, 0.2, 0.0}, {0.1, 0.2, 1.0}, {1.0, 0.7, -0.3}, {1.0, -0.3, -0.3}};

struct Case {
  const char* kind;
  bool random_x;  // "Z-Only": only the z column may enter the energy
  bool moment_is_minus_t;
  bool mirrored;
};

class TorqueKinds : public ::testing::TestWithParam<Case> {};

TEST_P(TorqueKinds, ContributionsAreTheDerivativeOfAFrameEnergy) {
  const Case& c = GetParam();
  set_up(c.mirrored ? kMirrored : kTetrahedral, c.kind);
  FrameEnergy fe{{{0.7, -0.4, 0.25}, {-0.3, 0.9, 0.5}, {0.6, 0.2, -0.8}}};
  if (c.random_x)
    for (int n = 0; n < 2; ++n) fe.w[n][0] = fe.w[n][1] = fe.w[n][2] = 0.0;
  const Vec t = fe.torque();
  const double t1[3] = {t[0], t[1], t[2]}, t2[3] = {2.0 * t[0], 2.0 * t[1], 2.0 * t[2]};
  FrameAtomGradients frame;
  torquesite(1, t1, t2, frame);
  const Array2<double>& g = energy_gradient.gradient_mpole;
  const Array2<double> fd = testing::numerical_gradient([&] { return fe.energy(); }, 1e-6);
  EXPECT_LT(testing::gradient_deviation(g, fd), 1e-8) << c.kind;

  Vec sum{0.0, 0.0, 0.0}, moment{0.0, 0.0, 0.0};
  for (int a = 1; a <= 4; ++a) {
    const double d[3] = {atom_table.x(a) - atom_table.x(1), atom_table.y(a) - atom_table.y(1),
                         atom_table.z(a) - atom_table.z(1)};
    for (int k = 0; k < 3; ++k) {
      sum[k] += g(k + 1, a);
      EXPECT_DOUBLE_EQ(energy_gradient.gradient_polar(k + 1, a), 2.0 * g(k + 1, a));
    }
    moment[0] += d[1] * g(3, a) - d[2] * g(2, a);
    moment[1] += d[2] * g(1, a) - d[0] * g(3, a);
    moment[2] += d[0] * g(2, a) - d[1] * g(1, a);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(sum[k], 0.0, 1e-12);
    if (c.moment_is_minus_t) {
      EXPECT_NEAR(moment[k], -t[k], 1e-12);
    }
    // Frame outputs hold both torques' contributions on the frame atoms.
    EXPECT_NEAR(frame.z[k], 3.0 * g(k + 1, 2), 1e-12);
    EXPECT_NEAR(frame.x[k], 3.0 * g(k + 1, 3), 1e-12);
    EXPECT_NEAR(frame.y[k], 3.0 * g(k + 1, 4), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, TorqueKinds,
                         ::testing::Values(Case{"Z-then-X", false, true, false}, Case{"Bisector", false, true, false},
                                           Case{"Z-Bisect", false, true, true}, Case{"Z-Bisect", false, true, false},
                                           Case{"3-Fold", false, true, false},
                                           Case{"Z-Only", true, false, false}));

TEST(Torques, NoneSiteAndZeroTorqueAddNothing) {
  for (const char* kind : {"None", "Unknown", "3-Fold"}) {
    set_up(kTetrahedral, kind);
    const double t[3] = {0.4, -0.2, 0.9}, zero[3] = {0.0, 0.0, 0.0};
    FrameAtomGradients frame;
    torquesite(1, std::string(kind) == "3-Fold" ? zero : t, zero, frame);
    for (int a = 1; a <= 4; ++a)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(energy_gradient.gradient_mpole(k, a), 0.0) << kind;
  }
}

TEST(Torques, DegenerateFramesStayFinite) {
  // A z-axis atom on the site atom, an x-axis atom on the z line, opposite bisector bonds.
  const std::vector<std::vector<Vec>> geometries = {
      {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
      {{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 2.0}, {0.0, 0.0, -1.0}},
      {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}};
  for (const auto& r : geometries) {
    for (const char* kind : {"Z-Only", "Z-then-X", "Bisector", "Z-Bisect", "3-Fold"}) {
      set_up(r, kind);
      const double t[3] = {0.4, -0.2, 0.9};
      FrameAtomGradients frame;
      torquesite(1, t, t, frame);
      for (int a = 1; a <= 4; ++a)
        for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(energy_gradient.gradient_mpole(k, a))) << kind;
    }
  }
}

TEST(Torques, TorqueAllMatchesSiteBySite) {
  set_up(kTetrahedral, "3-Fold");
  Array2<double> torques(3, 1, 0.0), g(3, 4, 0.0);
  torques(1, 1) = 0.3;
  torques(2, 1) = -0.7;
  torques(3, 1) = 0.2;
  torqueall(torques, g);
  const double t[3] = {0.3, -0.7, 0.2}, zero[3] = {0.0, 0.0, 0.0};
  FrameAtomGradients frame;
  torquesite(1, t, zero, frame);
  for (int a = 1; a <= 4; ++a)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(g(k, a), energy_gradient.gradient_mpole(k, a));
}

}  // namespace
}  // namespace varnos
