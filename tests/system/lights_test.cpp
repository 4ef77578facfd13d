// Windows of the method of lights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "system/cell_test_support.h"
#include "system/images.h"
#include "system/lights.h"

namespace varnos {
namespace {

using testing::fresh_state;
using testing::make_cell;
using testing::stopped_output;

struct Sites {
  Array1<double> x, y, z;
  explicit Sites(int n) : x(n), y(n), z(n) {}
};

class LightsTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_state(); }
};

void expect_window(int site, int row_first, int row_last, int first, int last) {
  EXPECT_EQ(lights_state.light_window(row_first, site), first) << "site " << site;
  EXPECT_EQ(lights_state.light_window(row_last, site), last) << "site " << site;
}

TEST_F(LightsTest, WindowsOfSmallCases) {
  Sites s(3);
  const double xs[3] = {0, 1, 5};
  for (int i = 1; i <= 3; ++i) s.x(i) = xs[i - 1], s.y(i) = 0, s.z(i) = 0;
  lights(2.0, 3, s.x, s.y, s.z);
  expect_window(1, 1, 4, 1, 2);
  expect_window(2, 1, 4, 2, 2);
  expect_window(3, 1, 4, 3, 3);
  for (int i = 1; i <= 3; ++i) {
    expect_window(i, 2, 5, 1, 3);
    expect_window(i, 3, 6, 1, 3);
  }

  // The point exactly the extent below a site is inside its window, the one
  // exactly the extent above is outside.
  Sites t(4);
  for (int i = 1; i <= 4; ++i) t.x(i) = 0, t.y(i) = 2.0 * (i - 1), t.z(i) = 0;
  lights(2.0, 4, t.x, t.y, t.z);
  expect_window(1, 2, 5, 1, 1);
  expect_window(2, 2, 5, 1, 2);
  expect_window(3, 2, 5, 2, 3);
  expect_window(4, 2, 5, 3, 4);

  // Through the boundary of a 10 Angstrom cube.
  make_cell(10, 10, 10);
  Sites u(2);
  u.x(1) = -4.5, u.x(2) = 4.5;
  u.y(1) = u.y(2) = u.z(1) = u.z(2) = 0;
  lights(2.0, 2, u.x, u.y, u.z);
  expect_window(1, 1, 4, 1, 1);
  expect_window(2, 1, 4, 2, 1);
}

TEST_F(LightsTest, RefusedCells) {
  Sites s(2);
  make_cell(10, 10, 10, 90, 90, 90, {"OCTAHEDRON"});
  EXPECT_NE(stopped_output([&] { lights(2.0, 2, s.x, s.y, s.z); })
                .find("\n LIGHTS  --  Truncated Octahedron not Supported by Method of Lights\n"),
            std::string::npos);
  make_cell(10, 10, 10);
  replica(12.0);  // three cells along each axis
  EXPECT_NE(stopped_output([&] { lights(12.0, 2, s.x, s.y, s.z); })
                .find("\n LIGHTS  --  Number of Replicas is Too Large for Method of Lights\n"),
            std::string::npos);
}

// Every pair within the cut-off under the minimum image lies in the windows of
// one of its sites, for open space, a cube with and without replicas, and
// monoclinic and triclinic cells; no pair of points is met twice.
TEST_F(LightsTest, WindowsHoldEveryNearPair) {
  struct Cell {
    double a, b, c, alpha, beta, gamma;
    double cutoff;
    bool periodic;
  };
  const Cell cells[] = {{0, 0, 0, 0, 0, 0, 4.0, false},     {18, 18, 18, 90, 90, 90, 6.0, true},
                        {18, 18, 18, 90, 90, 90, 12.0, true}, {17, 19, 21, 90, 110, 90, 6.0, true},
                        {17, 19, 21, 80, 100, 115, 5.0, true}};
  std::mt19937 rng(3);
  for (const Cell& cell : cells) {
    fresh_state();
    if (cell.periodic) make_cell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    replica(cell.cutoff);
    const int n = 150;
    Sites s(n), original(n);
    std::uniform_real_distribution<double> pos(-12.0, 12.0);
    for (int i = 1; i <= n; ++i) {
      s.x(i) = original.x(i) = pos(rng);
      s.y(i) = original.y(i) = pos(rng);
      s.z(i) = original.z(i) = pos(rng);
    }
    lights(cell.cutoff, n, s.x, s.y, s.z);
    const LightsState& ls = lights_state;
    const int points = ls.light_count;
    const int nrep = periodic_box.use_replicas ? replica_cells.replica_count : 0;
    ASSERT_EQ(points, n * (nrep + 1));

    std::multiset<std::pair<int, int>> met;  // (site, point)
    for (int i = 1; i <= n; ++i) {
      auto visit = [&](int p) {
        const int k = ls.light_order(p, 1);
        if (!in_light_window(ls.light_rank(k, 2), ls.light_window(2, i), ls.light_window(5, i))) return;
        if (!in_light_window(ls.light_rank(k, 3), ls.light_window(3, i), ls.light_window(6, i))) return;
        met.insert({i, k});
      };
      const int first = ls.light_window(1, i), last = ls.light_window(4, i);
      if (last < first) {
        for (int p = 1; p <= last; ++p) visit(p);
        for (int p = first + 1; p <= points; ++p) visit(p);
      } else {
        for (int p = first + 1; p <= last; ++p) visit(p);
      }
    }
    for (const auto& entry : met) EXPECT_EQ(met.count(entry), 1u);

    // Brute force over sites and replica images.
    int pairs = 0;
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= n; ++k) {
        for (int r = 0; r <= nrep; ++r) {
          if (r == 0 && k <= i) continue;
          double dx = original.x(k) - original.x(i), dy = original.y(k) - original.y(i),
                 dz = original.z(k) - original.z(i);
          if (cell.periodic) replimage(dx, dy, dz, r == 0 ? 0 : r);
          if (dx * dx + dy * dy + dz * dz > cell.cutoff * cell.cutoff) continue;
          ++pairs;
          // A pair is met from site i's side, or from site k's side with the
          // image of i in the mirror replica (the opposite lattice offsets).
          int mirror = 0;
          if (r > 0) {
            int want[3];
            for (int a = 1; a <= 3; ++a) {
              const int cells_along = static_cast<int>(std::lround(replica_cells.replica_length(a) / periodic_box.box_length(a)));
              want[a - 1] = (cells_along - replica_cells.replica_offset(a, r)) % cells_along;
            }
            for (int q = 1; q <= nrep; ++q)
              if (replica_cells.replica_offset(1, q) == want[0] && replica_cells.replica_offset(2, q) == want[1] &&
                  replica_cells.replica_offset(3, q) == want[2])
                mirror = q;
          }
          const bool found = met.count({i, r * n + k}) > 0 || met.count({k, mirror * n + i}) > 0;
          EXPECT_TRUE(found) << "sites " << i << " " << k << " replica " << r;
        }
      }
    }
    EXPECT_GT(pairs, n / 2);
  }
}

}  // namespace
}  // namespace varnos
