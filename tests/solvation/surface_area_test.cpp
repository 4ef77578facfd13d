// Accessible areas by the arc method: hand-computed spheres and caps, burial,
// the derivatives against central differences, and the capacity stop.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "frame/fatal.h"
#include "solvation/surface_area.h"
#include "sphere_fixture.h"
#include "support/console_capture.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atoms.h"

namespace varnos {
namespace {

using namespace varnos::testing;
constexpr double kPi = std::numbers::pi;

// Unit weights turn the weighted areas into plain ones.
Array1<double> ones(int n) { return Array1<double>(n, 1.0); }

double total_area(Spheres& s, double probe) {
  double total = 0.0;
  Array1<double> area;
  surface(s.positions(), total, area, s.radius, ones(s.n), probe);
  return total;
}

// One row of the table: spheres as x, y, z and radius, the probe added to each nonzero radius, and
// one expected area per sphere. A negative area means that the value is not compared.
struct AreaCase {
  const char* name;
  std::vector<std::array<double, 4>> spheres;
  double probe;
  std::vector<double> areas;
};

// Cap formula: two cutting spheres expose 2 pi R^2 (1 + g) each, with
// g = (d^2 + R^2 - r^2) / (2 R d).
TEST(Surface, HandComputedAreas) {
  // For the equal pair g = 9 / 18.6 = 0.4839, giving 2 pi * 9.61 * 1.4839 = 89.598. In the unequal
  // pair g is 9.1 / 15.5 for the first sphere and 3.4 / 13 for the second. In the last case g = (1
  // + 1 - 2.25) / 2 = -0.125, so each neighbour covers more than half of the unit sphere and the
  // two opposite caps leave nothing exposed.
  const std::vector<AreaCase> cases = {
      {"lone sphere", {{0, 0, 0, 3.1}}, 0.0, {120.7628216040}},
      {"lone sphere with probe", {{0, 0, 0, 1.7}}, 1.4, {4 * kPi * 3.1 * 3.1}},
      {"equal pair", {{0, 0, 0, 3.1}, {3, 0, 0, 3.1}}, 0.0, {89.5982224804, 89.5982224804}},
      {"unequal pair", {{0, 0, 0, 3.1}, {0, 0, 2.5, 2.6}}, 0.0, {95.8311423051, 53.5830042996}},
      {"out of reach", {{0, 0, 0, 1.0}, {5, 0, 0, 2.0}}, 0.0, {4 * kPi, 16 * kPi}},
      {"small sphere inside", {{0, 0, 0, 3.0}, {0.5, 0, 0, 1.0}}, 0.0, {36 * kPi, 0.0}},
      {"coincident", {{1, 1, 1, 2.0}, {1, 1, 1, 2.0}}, 0.0, {0.0, 0.0}},
      {"radius zero", {{0, 0, 0, 2.0}, {1, 0, 0, 0.0}}, 1.0, {36 * kPi, 0.0}},
      {"two caps covering", {{0, 0, 0, 1.0}, {0, 0, 1.0, 1.5}, {0, 0, -1.0, 1.5}, {0, 0, 3, 0.0}}, 0.0, {0.0, -1, -1, 0.0}},
  };
  for (const AreaCase& c : cases) {
    Spheres s(c.spheres);
    double total = 0.0;
    Array1<double> area;
    surface(s.positions(), total, area, s.radius, ones(s.n), c.probe);
    double sum = 0.0;
    for (int i = 1; i <= s.n; ++i) {
      if (c.areas[i - 1] >= 0) {
        EXPECT_NEAR(area(i), c.areas[i - 1], 1e-9) << c.name << " atom " << i;
      }
      sum += area(i);
    }
    // With unit weights the total must equal the sum of the areas, including those that the table
    // leaves unchecked.
    EXPECT_NEAR(total, sum, 1e-9) << c.name;
    for (int i = 1; i <= s.n; ++i) {
      double a = 0.0;
      Array1<double> r = s.radius;
      // surfatom has no probe argument, so the probe is added to the radii here to match surface.
      // A radius of zero stays zero because it marks a sphere that takes no part.
      for (int k = 1; k <= s.n; ++k)
        if (r(k) != 0.0) r(k) += c.probe;
      surfatom(s.positions(), i, a, r);
      EXPECT_NEAR(a, area(i), 1e-9) << c.name << " single atom " << i;
    }
  }
}

// Only atom 2 is active at first. Each atom has a different weight, so a wrongly included atom or
// a swapped weight shows in the areas and the total.
TEST(Surface, WeightsAndActiveSelection) {
  Spheres s({{0, 0, 0, 1.0}, {1.5, 0, 0, 1.0}, {20, 0, 0, 1.0}});
  Array1<double> weight(3, 0.0);
  weight(1) = 2.0;
  weight(2) = 0.5;
  weight(3) = 3.0;
  s.active(1) = false;
  s.active(3) = false;
  double total = 0.0;
  Array1<double> area, plain;
  surface(s.positions(), total, area, s.radius, weight, 0.0);
  const double cap = 2 * kPi * (1 + 0.75);  // g = 1.5 / 2
  EXPECT_NEAR(area(1), 2.0 * cap, 1e-12);    // inactive but within reach
  EXPECT_NEAR(area(2), 0.5 * cap, 1e-12);
  EXPECT_EQ(area(3), 0.0);                   // out of reach of every active atom
  EXPECT_NEAR(total, 2.5 * cap, 1e-12);
  // With no active atom left, even atoms 1 and 2, which still overlap, must add nothing to the
  // total.
  s.active(2) = false;
  surface(s.positions(), total, plain, s.radius, weight, 0.0);
  EXPECT_EQ(total, 0.0);
}

// d(total)/d(distance) of the unequal pair: each atom's row lies on the line of
// centres, and the two rows are equal and opposite.
TEST(Surface1, PairDerivativeAlongTheAxis) {
  // Differentiating the cap formula gives pi R (1 - (R^2 - r^2) / d^2) for each sphere. That is
  // 3.1 pi * 0.544 = 5.298 for the first and 2.6 pi * 1.456 = 11.893 for the second, together
  // 17.191. Moving atom 2 up the z axis widens the gap, hence its positive sign.
  Spheres s({{0, 0, 0, 3.1}, {0, 0, 2.5, 2.6}});
  double total = 0.0;
  Array1<double> area;
  Array2<double> d;
  surface1(s.positions(), total, area, d, s.radius, ones(2), 0.0);
  EXPECT_NEAR(total, 95.8311423051 + 53.5830042996, 1e-9);
  EXPECT_NEAR(d(3, 2), 17.1907950004, 1e-9);
  EXPECT_NEAR(d(3, 1), -17.1907950004, 1e-9);
  for (int a = 1; a <= 2; ++a) {
    EXPECT_NEAR(d(a, 1), 0.0, 1e-7);  // the on-axis neighbour is offset by 1e-8 in x
    EXPECT_NEAR(d(a, 2), 0.0, 1e-7);
  }
}

// Clusters with many crossing circles: the analytic derivatives of the
// weighted total against central differences, rows summing to zero.
TEST(Surface1, ClustersAgainstCentralDifferences) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    // The seed gives 3 to 8 spheres. With the probe their radii are at least 2.6 in a cube of edge
    // 4.5, so they overlap heavily.
    Spheres s = random_cluster(3 + static_cast<int>(seed % 6), 4.5, 1.2, 2.0, seed);
    Array1<double> weight(s.n, 0.0);
    // Unequal weights make the derivative depend on which atom's area each term belongs to.
    for (int i = 1; i <= s.n; ++i) weight(i) = 0.5 + 0.1 * i;
    const double probe = 1.4;
    double total = 0.0;
    Array1<double> area;
    Array2<double> d;
    surface1(s.positions(), total, area, d, s.radius, weight, probe);
    // The centres are read again through s on every call, so the displacements made by
    // numerical_gradient reach the area.
    auto f = [&] {
      double t = 0.0;
      Array1<double> a;
      surface(s.positions(), t, a, s.radius, weight, probe);
      return t;
    };
    EXPECT_NEAR(total, f(), 1e-10);
    const Array2<double> num = s.numerical_gradient(f);
    EXPECT_LT(max_abs_difference(d, num), 2e-5) << "seed " << seed;
    // Moving all spheres together changes no area, so the rows must cancel along each axis. This
    // needs no finite differences and allows a much tighter tolerance.
    for (int a = 1; a <= 3; ++a) {
      double sum = 0.0;
      for (int i = 1; i <= s.n; ++i) sum += d(a, i);
      EXPECT_NEAR(sum, 0.0, 1e-9) << "seed " << seed;
    }
  }
}

// Here the derivative is of one atom's own area with respect to every centre, not of the total.
// The radii are used as given, with no probe.
TEST(Surfatom1, OneAtomAgainstCentralDifferences) {
  Spheres s = random_cluster(7, 4.0, 2.6, 3.4, 99);
  for (int atom = 1; atom <= s.n; ++atom) {
    double area = 0.0;
    Array2<double> d;
    surfatom1(s.positions(), atom, area, d, s.radius);
    auto f = [&] {
      double a = 0.0;
      surfatom(s.positions(), atom, a, s.radius);
      return a;
    };
    EXPECT_NEAR(area, f(), 1e-10);
    EXPECT_LT(max_abs_difference(d, s.numerical_gradient(f)), 2e-5) << "atom " << atom;
  }
  s.radius(2) = 0.0;
  // Starting from 1.0 shows that surfatom1 writes a zero area for a zero radius instead of leaving
  // the argument untouched.
  double area = 1.0;
  Array2<double> d;
  surfatom1(s.positions(), 2, area, d, s.radius);
  EXPECT_EQ(area, 0.0);
  for (int i = 1; i <= s.n; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(d(a, i), 0.0);
}

TEST(Surface1, InactiveRowsClearedButTheyStillAct) {
  Spheres s({{0, 0, 0, 1.5}, {2.0, 0, 0, 1.5}, {1.0, 1.6, 0, 1.5}});
  // Atom 3 still cuts its neighbours, and its own area counts because it lies within their reach.
  s.active(3) = false;
  double total = 0.0;
  Array1<double> area;
  Array2<double> d;
  surface1(s.positions(), total, area, d, s.radius, ones(3), 0.5);
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(d(a, 3), 0.0);
  const Array2<double> num = s.numerical_gradient([&] {
    double t = 0.0;
    Array1<double> ar;
    surface(s.positions(), t, ar, s.radius, ones(3), 0.5);
    return t;
  });
  // Only the active rows are compared: the numerical row of atom 3 is left out because surface1
  // clears its own.
  for (int i = 1; i <= 2; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_NEAR(d(a, i), num(a, i), 2e-5);
}

// The entry points without positions read atom_table and active_atoms.
TEST(Surface, EntryPointsReadTheAtomTable) {
  // The geometry is the unequal pair again, so the expected areas and derivatives are those found
  // with explicit positions.
  testing::reset_shared_tables();
  atom_table.resize(2);
  atom_table.atom_count = 2;
  atom_table.x(1) = atom_table.y(1) = atom_table.z(1) = 0.0;
  atom_table.x(2) = 0.0;
  atom_table.y(2) = 0.0;
  atom_table.z(2) = 2.5;
  // The flags run from 0 to the atom count, and element 0 is kept false after the fill.
  active_atoms.atom_active.allocate(0, 2);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  Array1<double> radius(2, 0.0);
  radius(1) = 3.1;
  radius(2) = 2.6;
  double total = 0.0, one = 0.0;
  Array1<double> area;
  Array2<double> d, d1;
  surface1(total, area, d, radius, ones(2), 0.0);
  EXPECT_NEAR(total, 95.8311423051 + 53.5830042996, 1e-9);
  EXPECT_NEAR(d(3, 2), 17.1907950004, 1e-9);
  surfatom1(2, one, d1, radius);
  EXPECT_NEAR(one, 53.5830042996, 1e-9);
  active_atoms.atom_active(2) = false;
  surface(total, area, radius, ones(2), 0.0);
  EXPECT_NEAR(total, 95.8311423051 + 53.5830042996, 1e-9);  // atom 2 lies within reach of atom 1
  surfatom(1, one, radius);
  EXPECT_NEAR(one, 95.8311423051, 1e-9);
}

// 1001 small spheres cut a large one: the 1001st circle stops the run.
TEST(Surface, MaxarcStopForEveryRoutine) {
  std::vector<std::array<double, 4>> xyzr = {{0, 0, 0, 20.0}};
  const int m = 1001;
  for (int k = 0; k < m; ++k) {
    // The points follow a spiral over the large sphere: equal steps in height and a constant turn
    // in angle spread them evenly. Each small sphere is centred on the large surface, so it cuts a
    // circle there instead of lying inside or out of reach.
    const double zk = 1.0 - 2.0 * (k + 0.5) / m, rk = std::sqrt(1.0 - zk * zk);
    const double phi = k * kPi * (3.0 - std::sqrt(5.0));
    xyzr.push_back({20 * rk * std::cos(phi), 20 * rk * std::sin(phi), 20 * zk, 0.8});
  }
  Spheres s(xyzr);
  const std::string tail = "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n";
  // surfatom1 is expected to report under the same SURFATOM name as surfatom.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"SURFACE", [&] { total_area(s, 0.0); }},
      {"SURFACE1",
       [&] {
         double t;
         Array1<double> a;
         Array2<double> d;
         surface1(s.positions(), t, a, d, s.radius, ones(s.n), 0.0);
       }},
      {"SURFATOM", [&] {
         double a;
         surfatom(s.positions(), 1, a, s.radius);
       }},
      {"SURFATOM", [&] {
         double a;
         Array2<double> d;
         surfatom1(s.positions(), 1, a, d, s.radius);
       }}};
  for (const auto& [prefix, call] : calls) {
    // A fresh capture for each call keeps the text of one stop out of the next comparison.
    ConsoleCapture console;
    EXPECT_THROW(call(), FatalStop);
    EXPECT_EQ(console.text(), "\n " + prefix + "  --  Increase the Value of MAXARC\n" + tail);
  }
  // With 1000 neighbours the large atom is computed.
  Spheres fewer(std::vector<std::array<double, 4>>(xyzr.begin(), xyzr.end() - 1));
  double a = 0.0;
  surfatom(fewer.positions(), 1, a, fewer.radius);
  // Each small sphere covers about pi * 0.8^2 = 2.01 of the 5027 available, so 1000 of them leave
  // at least about 3016 exposed. The result must therefore lie strictly between zero and the full
  // sphere.
  EXPECT_GT(a, 0.0);
  EXPECT_LT(a, 4 * kPi * 400);
}

}  // namespace
}  // namespace varnos
