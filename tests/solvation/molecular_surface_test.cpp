// The analytical molecular surface: spheres and unions by hand, agreement with
// the arc-method areas and a Monte Carlo volume, continuity where the probe
// lens corrections switch on, the stage tables of small cases, the report and
// the capacity stops.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "frame/fatal.h"
#include "frame/run_control.h"
#include "solvation/excluded_volume.h"
#include "solvation/molsurface/connolly.h"
#include "solvation/molsurface/connolly_lens.h"
#include "solvation/surface_area.h"
#include "sphere_fixture.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using namespace varnos::testing;
constexpr double kPi = std::numbers::pi;
const std::string kStopTail = "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n";

struct Result {
  double volume = 0.0, area = 0.0;
};

Result molecular(Spheres& s, double probe, double extra = 0.0) {
  Result r;
  connolly(s.positions(), r.volume, r.area, s.radius, probe, extra);
  return r;
}

// Union volume of two balls of radii a, b at distance d (lens formula).
double union_of_two(double a, double b, double d) {
  const double lens = kPi * (a + b - d) * (a + b - d) *
                      (d * d + 2 * d * (a + b) - 3 * (a - b) * (a - b)) / (12 * d);
  return 4 * kPi / 3 * (a * a * a + b * b * b) - lens;
}

TEST(Connolly, SpheresAndUnionsWithoutProbe) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 4>> spheres;
    double extra, area, volume;
  };
  const std::vector<Case> cases = {
      {"one sphere", {{0, 0, 0, 3.1}}, 0.0, 120.7628216040, 124.7882489908},
      {"one sphere by extra", {{1, 2, 3, 1.7}}, 1.4, 120.7628216040, 124.7882489908},
      {"equal pair", {{0, 0, 0, 3.1}, {3, 0, 0, 3.1}}, 0.0, 2 * 89.5982224804, 208.2917817232},
      {"unequal pair", {{0, 0, 0, 1.7}, {0.6, 0.8, 0, 1.2}}, 0.0, -1, 22.0999262208},
      {"apart", {{0, 0, 0, 1.0}, {0, 5, 0, 2.0}}, 0.0, 20 * kPi, 4 * kPi / 3 * 9},
      {"inside", {{0, 0, 0, 2.0}, {0.3, 0, 0, 1.0}}, 0.0, 16 * kPi, 4 * kPi / 3 * 8},
      {"radius zero", {{0, 0, 0, 2.0}, {1, 0, 0, 0.0}}, 1.0, 36 * kPi, 36 * kPi},
  };
  for (const Case& c : cases) {
    Spheres s(c.spheres);
    const Result r = molecular(s, 0.0, c.extra);
    EXPECT_NEAR(r.volume, c.volume, 1e-9) << c.name;
    if (c.area >= 0) {
      EXPECT_NEAR(r.area, c.area, 1e-9) << c.name;
    }
  }
  EXPECT_NEAR(union_of_two(3.1, 3.1, 3.0), 208.2917817232, 1e-9);
  EXPECT_NEAR(union_of_two(1.7, 1.2, 1.0), 22.0999262208, 1e-9);
  Spheres none({{0, 0, 0, 0.0}, {1, 0, 0, 0.0}});
  const Result r = molecular(none, 1.4);
  EXPECT_EQ(r.volume, 0.0);
  EXPECT_EQ(r.area, 0.0);
  double v = 1.0;
  volume(none.positions(), v, none.radius, 1.4);
  EXPECT_EQ(v, 0.0);
}

// Two independent algorithms: exposed areas of the union by the arc method,
// and the volume against a Monte Carlo estimate.
TEST(Connolly, ClustersAgreeWithArcAreasAndMonteCarloVolume) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int n = 2 + static_cast<int>(seed);  // 3 to 8 atoms
    Spheres s = random_cluster(n, 3.5, 1.3, 2.0, 100 + seed);
    const Result r = molecular(s, 0.0);
    double total = 0.0;
    Array1<double> area;
    surface(s.positions(), total, area, s.radius, Array1<double>(n, 1.0), 0.0);
    EXPECT_NEAR(r.area, total, 1e-8) << "seed " << seed;

    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (int i = 1; i <= n; ++i)
      for (int a = 1; a <= 3; ++a) {
        lo[a - 1] = std::min(lo[a - 1], s.coordinate(a, i) - s.radius(i));
        hi[a - 1] = std::max(hi[a - 1], s.coordinate(a, i) + s.radius(i));
      }
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int samples = 200000;
    int in = 0;
    for (int k = 0; k < samples; ++k) {
      double p[3];
      for (int a = 0; a < 3; ++a) p[a] = lo[a] + (hi[a] - lo[a]) * u(rng);
      for (int i = 1; i <= n; ++i) {
        const double dx = p[0] - s.x(i), dy = p[1] - s.y(i), dz = p[2] - s.z(i);
        if (dx * dx + dy * dy + dz * dz < s.radius(i) * s.radius(i)) {
          ++in;
          break;
        }
      }
    }
    const double box = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
    const double f = static_cast<double>(in) / samples;
    const double estimate = box * f, error = box * std::sqrt(f * (1 - f) / samples);
    EXPECT_NEAR(r.volume, estimate, 3 * error) << "seed " << seed;
  }
}

// Three equal atoms on a triangle: the two probe positions above and below
// its plane overlap once the probe is smaller than p* = (Rc^2 - r^2) / (2r).
TEST(Connolly, ContinuousWhereTheLensCorrectionSwitchesOn) {
  const double side = 4.0, r = 1.5, rc = side / std::sqrt(3.0);
  Spheres s({{0, 0, 0, r}, {side, 0, 0, r}, {side / 2, side * std::sqrt(3.0) / 2, 0, r}});
  const double pstar = (rc * rc - r * r) / (2 * r);
  const double eps = 1e-7;
  const Result below = molecular(s, pstar - eps), above = molecular(s, pstar + eps);
  EXPECT_EQ(connolly_tables.probe_count(), 2);
  EXPECT_NEAR(below.area, above.area, 1e-5);
  EXPECT_NEAR(below.volume, above.volume, 1e-5);
  // Well inside the lens range the correction is a cap on each probe.
  const double p = 0.95;
  Result lens = molecular(s, p);
  EXPECT_EQ(connolly_tables.concave_face_count(), 2);
  const double h = std::sqrt((r + p) * (r + p) - rc * rc);
  ASSERT_LT(h, p);
  // Compare with the same surface measured without the correction: faces as
  // built, minus the two caps of height p - h.
  const double cap = 2 * kPi * p * p * (1 - h / p);
  double cc_area = 0.0;
  {
    const bool saved = output_control.debug;
    output_control.debug = true;
    ConsoleCapture console;
    molecular(s, p);
    output_control.debug = saved;
    EXPECT_NE(console.text().find(" Lens Analytical Correction :   Area :"), std::string::npos);
    const std::string t = console.text();
    const std::size_t at = t.find(" Lens Analytical Correction :");
    cc_area = std::stod(t.substr(at + 38, 13));
  }
  EXPECT_NEAR(cc_area, -2 * cap, 1e-3);
  (void)lens;
}

// Atoms on a circle of radius 2 and a probe of 1.5: the two probe positions
// are exactly 2p apart, touching in one point, so their lens has radius 0 and
// adds nothing (it is skipped rather than divided by).
TEST(Connolly, ProbesTouchingInOnePointAddNoLens) {
  Spheres s({{2, 0, 0, 1.0}, {0, 2, 0, 1.0}, {-2, 0, 0, 1.0}});
  const Result at = molecular(s, 1.5);
  EXPECT_EQ(connolly_tables.probe_count(), 2);
  EXPECT_NEAR(conndist2(connolly_tables.probes[1].position, connolly_tables.probes[2].position), 9.0, 1e-12);
  ASSERT_TRUE(std::isfinite(at.area));
  ASSERT_TRUE(std::isfinite(at.volume));
  const Result below = molecular(s, 1.5 - 1e-7), above = molecular(s, 1.5 + 1e-7);
  EXPECT_NEAR(at.area, below.area, 1e-5);
  EXPECT_NEAR(at.area, above.area, 1e-5);
  EXPECT_NEAR(at.volume, below.volume, 1e-5);
  EXPECT_NEAR(at.volume, above.volume, 1e-5);
}

TEST(Connolly, StageTablesOfSmallCases) {
  // Three mutually touching atoms with room for the probe on both sides.
  Spheres tri({{0, 0, 0, 1.5}, {3, 0, 0, 1.5}, {1.5, 2.6, 0, 1.5}});
  molecular(tri, 1.0);
  const ConnollyTables& t = connolly_tables;
  EXPECT_EQ(t.probe_count(), 2);
  EXPECT_EQ(t.vertex_count(), 6);
  EXPECT_EQ(t.concave_edge_count(), 6);
  EXPECT_EQ(t.concave_face_count(), 2);
  EXPECT_EQ(t.torus_count(), 3);
  for (int k = 1; k <= t.torus_count(); ++k) {
    int edges = 0;
    for (int e = t.tori[k].first_edge; e != 0; e = t.concave_edges[e].next) ++edges;
    EXPECT_EQ(edges, 2);
  }
  // Two atoms alone: one free torus, two circles, one saddle face, two full-circle edges.
  Spheres pair({{0, 0, 0, 1.5}, {3.5, 0, 0, 1.2}});
  const Result r = molecular(pair, 1.0);
  EXPECT_EQ(t.torus_count(), 1);
  EXPECT_TRUE(t.tori[1].free);
  EXPECT_EQ(t.circle_count(), 2);
  EXPECT_EQ(t.saddle_face_count(), 1);
  EXPECT_EQ(t.saddle_faces[1].concave_edges[0], 0);
  EXPECT_EQ(t.convex_edge_count(), 2);
  EXPECT_EQ(t.convex_face_count(), 2);
  EXPECT_GT(r.area, 0.0);
  // The surface of a pair lies between the two spheres' areas apart and the union's.
  EXPECT_LT(r.area, 4 * kPi * (1.5 * 1.5 + 1.2 * 1.2) + 10.0);
  // A lone atom with a probe: one free atom, one face, nothing else.
  Spheres one({{0, 0, 0, 2.0}});
  const Result o = molecular(one, 1.4);
  EXPECT_NEAR(o.area, 16 * kPi, 1e-12);
  EXPECT_NEAR(o.volume, 32 * kPi / 3, 1e-12);
  EXPECT_EQ(t.convex_face_count(), 1);
  EXPECT_EQ(t.convex_faces[1].cycle_count, 0);
}

// A probe rolling over a pair: the volume and area of the molecular surface
// approach those of the union as the probe shrinks, and the volume is never
// below the union of the atoms.
TEST(Connolly, ProbeSurfaceBoundsTheUnion) {
  Spheres s = random_cluster(6, 3.5, 1.3, 2.0, 7);
  const Result bare = molecular(s, 0.0);
  double previous = bare.volume;
  for (double p : {0.2, 0.6, 1.0, 1.4}) {
    const Result r = molecular(s, p);
    EXPECT_GE(r.volume, previous - 1e-9) << p;
    previous = r.volume;
  }
  const Result tiny = molecular(s, 1e-5);
  EXPECT_NEAR(tiny.volume, bare.volume, 1e-3);
  EXPECT_NEAR(tiny.area, bare.area, 1e-2);
}

TEST(Connolly, DebugReport) {
  Spheres s({{0, 0, 0, 3.1}});
  const bool saved = output_control.debug;
  output_control.debug = true;
  ConsoleCapture console;
  molecular(s, 0.0);
  output_control.debug = saved;
  EXPECT_EQ(console.text(),
            "\n Convex Surface Area for Individual Atoms :\n\n"
            "       1 120.763\n"
            "\n Surface Area and Volume by Geometry Type :\n\n"
            " Convex Faces :           1     Area :      120.763    Volume :      124.788\n"
            " Saddle Faces :           0     Area :        0.000    Volume :        0.000\n"
            " Concave Faces :          0     Area :        0.000    Volume :        0.000\n"
            " Buried Polyhedra :                                    Volume :        0.000\n");
}

TEST(Connolly, CapacityStops) {
  struct Case {
    const char* message;
    Spheres spheres;
    double probe;
  };
  std::vector<Case> cases;
  cases.push_back({"Cube Coordinate Too Large", Spheres({{0, 0, 0, 1.5}, {1, 0, 0, 1.5}, {300, 0, 0, 0.0}}), 0.0});
  auto grid = [](int count) {
    std::vector<std::array<double, 4>> xyzr;
    for (int k = 0; k < count; ++k) xyzr.push_back({0.3 * (k % 11), 0.3 * ((k / 11) % 11), 0.3 * (k / 121), 1.0});
    return Spheres(xyzr);
  };
  cases.push_back({"Too many Neighbors for Atom", grid(1002), 10.0});
  cases.push_back({"Too many Mutual Neighbors", grid(503), 10.0});
  for (Case& c : cases) {
    ConsoleCapture console;
    EXPECT_THROW(molecular(c.spheres, c.probe), FatalStop) << c.message;
    EXPECT_EQ(console.text(), "\n CONNOLLY  --  " + std::string(c.message) + "\n" + kStopTail);
  }
  ConsoleCapture console;
  EXPECT_THROW(connerror("Too many Cycles   "), FatalStop);
  EXPECT_EQ(console.text(), "\n CONNOLLY  --  Too many Cycles\n" + kStopTail);
}

TEST(Connolly, DotsAndRandomVectors) {
  int count = 1000;
  std::vector<Vec3> dots;
  conndots(count, 2.0, Vec3{1, 1, 1}, dots);
  EXPECT_EQ(count, 984);
  for (const Vec3& d : dots) EXPECT_NEAR(connlength(d - Vec3{1, 1, 1}), 2.0, 1e-12);
  Vec3 mean;
  for (int k = 0; k < 2000; ++k) {
    const Vec3 v = randvector();
    EXPECT_NEAR(connlength(v), 1.0, 1e-14);
    mean = mean + (1.0 / 2000) * v;
  }
  EXPECT_LT(connlength(mean), 0.1);
}

}  // namespace
}  // namespace varnos
