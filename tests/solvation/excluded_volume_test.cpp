// Excluded-volume derivatives by slices: the two-sphere values, agreement with
// differences of the analytic volume, the second derivatives against
// differences of the first, and the capacity stops.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "frame/fatal.h"
#include "solvation/excluded_volume.h"
#include "sphere_fixture.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using namespace varnos::testing;
constexpr double kPi = std::numbers::pi;
const std::string kStopTail = "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n";

// Moving one of two overlapping spheres along the line of centres changes the
// union by the area pi a^2 of their circle of intersection.
TEST(Volume1, TwoSpheresAlongTheAxis) {
  struct Case {
    double r1, r2, d, probe, circle_area;
  };
  const std::vector<Case> cases = {
      {3.1, 3.1, 3.0, 0.0, 23.1221219304},
      {1.7, 1.2, 1.0, 0.0, kPi * (1.7 * 1.7 - std::pow((1.0 + 1.7 * 1.7 - 1.2 * 1.2) / 2.0, 2))},
      {1.5, 1.5, 3.0, 1.0, kPi * (2.5 * 2.5 - 1.5 * 1.5)},
  };
  for (const Case& c : cases) {
    for (int axis = 1; axis <= 3; ++axis) {
      std::vector<std::array<double, 4>> xyzr = {{0.3, -0.2, 0.1, c.r1}, {0.3, -0.2, 0.1, c.r2}};
      xyzr[1][axis - 1] += c.d;
      Spheres s(xyzr);
      Array2<double> dex;
      volume1(s.positions(), s.radius, c.probe, dex);
      // Across the slices a circle of intersection is resolved to 2e-3 of
      // pi a^2; along them (z) only to the 0.0601 A band it falls in.
      const double tolerance = (axis == 3 ? 1.5e-2 : 2e-3) * c.circle_area;
      EXPECT_NEAR(dex(axis, 1), -c.circle_area, tolerance) << "axis " << axis;
      EXPECT_NEAR(dex(axis, 2), c.circle_area, tolerance) << "axis " << axis;
      for (int a = 1; a <= 3; ++a) {
        if (a == axis) continue;
        EXPECT_NEAR(dex(a, 1), 0.0, 1e-9);
        EXPECT_NEAR(dex(a, 2), 0.0, 1e-9);
      }
    }
  }
}

TEST(Volume1, IsolatedInsideAndExcludedSpheresHaveNoDerivative) {
  Spheres s({{0, 0, 0, 2.0}, {0.4, 0.2, 0.1, 1.0}, {10, 0, 0, 1.0}, {0.5, 0, 0, 0.0}, {10, 0, 0, 1.0}});
  Array2<double> dex;
  volume1(s.positions(), s.radius, 0.0, dex);
  for (int i : {2, 3, 4, 5})
    for (int a = 1; a <= 3; ++a) EXPECT_NEAR(dex(a, i), 0.0, 1e-12) << "atom " << i;
  // Coincident atoms 3 and 5 are not neighbours of each other.
  Spheres none({{0, 0, 0, 0.0}, {3, 0, 0, 0.0}});
  volume1(none.positions(), none.radius, 1.4, dex);
  for (int i = 1; i <= 2; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(dex(a, i), 0.0);
}

// The slice derivatives against central differences of the analytic volume.
TEST(Volume1, ClustersAgainstDifferencesOfTheVolume) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Spheres s = random_cluster(5 + static_cast<int>(seed), 4.0, 1.0, 1.6, 40 + seed);
    Array2<double> dex;
    volume1(s.positions(), s.radius, 0.4, dex);
    const Array2<double> num = s.numerical_gradient([&] {
      double v = 0.0;
      volume(s.positions(), v, s.radius, 0.4);
      return v;
    });
    double scale = 0.0;
    for (int i = 1; i <= s.n; ++i)
      for (int a = 1; a <= 3; ++a) scale = std::max(scale, std::fabs(num(a, i)));
    EXPECT_LT(max_abs_difference(dex, num), 2e-2 * scale) << "seed " << seed;
  }
}

// Rows of the second derivatives against differences of the slice gradient.
TEST(Volume2, RowsAgainstDifferencesOfVolume1) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    Spheres s = random_cluster(5, 3.5, 1.0, 1.6, 70 + seed);
    const double probe = 0.3;
    for (int atom = 1; atom <= s.n; ++atom) {
      Array2<double> h[3];
      volume2(s.positions(), atom, s.radius, probe, h[0], h[1], h[2]);
      for (int c = 1; c <= 3; ++c) {
        const Array2<double> num = s.numerical_gradient(
            [&] {
              Array2<double> dex;
              volume1(s.positions(), s.radius, probe, dex);
              return dex(c, atom);
            },
            1e-7);
        double scale = 1.0;
        for (int i = 1; i <= s.n; ++i)
          for (int a = 1; a <= 3; ++a) scale = std::max(scale, std::fabs(num(a, i)));
        EXPECT_LT(max_abs_difference(h[c - 1], num), 1e-5 * scale) << "seed " << seed << " atom " << atom;
      }
    }
  }
}

TEST(Volume2, ZeroRadiusAndNoNeighbour) {
  Spheres s({{0, 0, 0, 0.0}, {1, 0, 0, 1.0}, {9, 0, 0, 1.0}});
  Array2<double> hx, hy, hz;
  for (int atom : {1, 3}) {
    volume2(s.positions(), atom, s.radius, 0.5, hx, hy, hz);
    for (int i = 1; i <= 3; ++i)
      for (int a = 1; a <= 3; ++a) EXPECT_EQ(hx(a, i) + hy(a, i) + hz(a, i), 0.0);
  }
}

// 997 small spheres on the equator of a large one bury one arc each of its
// equatorial slices; two more near angle 0 bury arcs that wrap through 0 and
// are stored as two pieces each: 997 + 2 = 999 arcs, then the second wrapped
// arc would make 1001 and stops the run before it is stored.
TEST(Volume2, WrappedArcBeyondTheCapacityStops) {
  std::vector<std::array<double, 4>> ring = {{0, 0, 0, 20.0}};
  for (int k = 0; k < 997; ++k) {
    const double beta = 0.2 + (2 * kPi - 0.4) * k / 996.0;
    ring.push_back({20 * std::cos(beta), 20 * std::sin(beta), 0.0, 0.5});
  }
  for (double beta : {0.001, 0.002}) ring.push_back({20 * std::cos(beta), 20 * std::sin(beta), 0.0, 0.5});
  Spheres s(ring);
  Array2<double> hx, hy, hz;
  {
    ConsoleCapture console;
    EXPECT_THROW(volume2(s.positions(), 1, s.radius, 0.0, hx, hy, hz), FatalStop);
    EXPECT_EQ(console.text(), "\n VOLUME2  --  Increase the Value of MAXARC\n" + kStopTail);
  }
  ring.pop_back();
  Spheres fewer(ring);
  EXPECT_NO_THROW(volume2(fewer.positions(), 1, fewer.radius, 0.0, hx, hy, hz));
}

TEST(ExcludedVolume, CapacityStops) {
  std::vector<std::array<double, 4>> crowd = {{0, 0, 0, 20.0}};
  for (int k = 0; k < 1001; ++k) {
    const double zk = 1.0 - 2.0 * (k + 0.5) / 1001, rk = std::sqrt(1.0 - zk * zk);
    const double phi = k * kPi * (3.0 - std::sqrt(5.0));
    crowd.push_back({20 * rk * std::cos(phi), 20 * rk * std::sin(phi), 20 * zk, 0.8});
  }
  Spheres crowded(crowd);
  Spheres wide({{0, 0, 0, 1.0}, {30.0, 0, 0, 1.0}});
  Spheres fits({{0, 0, 0, 1.0}, {29.9, 0, 0, 1.0}});
  Array2<double> dex, hx, hy, hz;
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {" VOLUME1  --  Increase the Value of MAXCUBE", [&] { volume1(wide.positions(), wide.radius, 0.0, dex); }},
      {" VOLUME1  --  Increase  the Value of MAXARC",
       [&] { volume1(crowded.positions(), crowded.radius, 0.0, dex); }},
      {" VOLUME2  --  Increase the Value of MAXARC",
       [&] { volume2(crowded.positions(), 1, crowded.radius, 0.0, hx, hy, hz); }},
  };
  for (const auto& [message, call] : calls) {
    ConsoleCapture console;
    EXPECT_THROW(call(), FatalStop) << message;
    EXPECT_EQ(console.text(), "\n" + message + "\n" + kStopTail);
  }
  EXPECT_NO_THROW(volume1(fits.positions(), fits.radius, 0.0, dex));
}

}  // namespace
}  // namespace varnos
