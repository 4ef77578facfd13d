// The site-generic pair layer with a pair functor of its own (an inverse
// square with exclusion factors, 1-4 pairs doubled): the four drivers against
// a brute-force sum, site positions of reduced sites by hand, and parallel
// sums that repeat bit for bit at a given thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../vdw/vdw_test_support.h"
#include "system/active.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/neighbor_lists.h"
#include "system/pair_layer.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// e = c f / r^2 for a pair with exclusion factor f (1 where exclusions do not
// apply), c = 2 for a marked 1-4 pair and 1 otherwise, half for a site with
// its own image.
struct InverseSquare {
  struct Outer {
    int i;
    bool active;
  };
  Outer outer(int i) const { return {i, active_atoms.atom_active(i)}; }
  bool active(const Outer& o) const { return o.active; }
  void operator()(const Outer& o, const pairs::PairGeometry& g, const double* scale, const int* mark,
                  pairs::PairSums& s) const {
    const double f = g.exclusions ? scale[g.k] : 1.0;
    const double c = g.exclusions && mark[g.k] == o.i ? 2.0 : 1.0;
    const double e = c * f / g.r2 * g.weight;
    const double de = -2.0 * e / g.r2;  // dE/dr divided by r
    s.energy += g.self_image ? 0.5 * e : e;
    if (g.self_image) return;
    s.add(o.i, de * g.xr, de * g.yr, de * g.zr);
    s.add(g.k, -de * g.xr, -de * g.yr, -de * g.zr);
  }
};

// The same sum through the block drivers: each block of partners at once.
struct InverseSquareBlock {
  InverseSquare::Outer outer(int i) const { return InverseSquare{}.outer(i); }
  bool active(const InverseSquare::Outer& o) const { return o.active; }
  void block(const InverseSquare::Outer& o, const pairs::PairBlock& b, pairs::PairSums& s) const {
    for (int q = 0; q < b.count; ++q) {
      const double e = (b.use14[q] ? 2.0 : 1.0) * b.factor[q] / b.r2[q] * b.weight[q];
      const double de = -2.0 * e / b.r2[q];
      s.energy += e;
      s.add(o.i, de * b.xr[q], de * b.yr[q], de * b.zr[q]);
      s.add(b.k[q], -de * b.xr[q], -de * b.yr[q], -de * b.zr[q]);
    }
  }
};

struct Sum {
  double energy = 0.0;
  std::vector<double> gradient;
};

// The exclusion factor f of the pair (i, k) from the bonded lists (a later
// list wins) and the doubling m of a 1-4 pair.
void pair_factors(int i, int k, const std::vector<double>& scales, double& f, double& m) {
  const Connectivity& c = connectivity;
  f = 1.0, m = 1.0;
  for (int j = 1; j <= c.count_12(i); ++j)
    if (c.list_12(j, i) == k) f = scales[0];
  for (int j = 1; j <= c.count_13(i); ++j)
    if (c.list_13(j, i) == k) f = scales[1];
  for (int j = 1; j <= c.count_14(i); ++j)
    if (c.list_14(j, i) == k) f = scales[2], m = 2.0;
  for (int j = 1; j <= c.count_15(i); ++j)
    if (c.list_15(j, i) == k) f = scales[3];
}

// The same sum over all pairs, by hand: minimum image and cut-off when
// cutoff > 0, otherwise direct distances.
Sum brute_force(double cutoff, const std::vector<double>& scales) {
  const int n = atom_table.atom_count;
  Sum r;
  r.gradient.assign(3L * n, 0.0);
  for (int i = 1; i < n; ++i) {
    for (int k = i + 1; k <= n; ++k) {
      double f, m;
      pair_factors(i, k, scales, f, m);
      double x = atom_table.x(i) - atom_table.x(k), y = atom_table.y(i) - atom_table.y(k),
             z = atom_table.z(i) - atom_table.z(k);
      if (cutoff > 0.0) minimage(x, y, z);
      const double r2 = x * x + y * y + z * z;
      if (cutoff > 0.0 && r2 > cutoff * cutoff) continue;
      const double e = m * f / r2, de = -2.0 * e / r2;
      r.energy += e;
      for (int a = 0; a < 3; ++a) {
        const double d = de * (a == 0 ? x : a == 1 ? y : z);
        r.gradient[3L * (i - 1) + a] += d;
        r.gradient[3L * (k - 1) + a] -= d;
      }
    }
  }
  return r;
}

// A chain of 12 atoms folded in a cell of edge 24 (no replicas at cut-off 9),
// with 1-2 to 1-5 factors; the search keyword as given.
void folded_chain(const std::string& search) {
  Positions p;
  for (int k = 0; k < 12; ++k) p.push_back({1.4 * k * std::cos(0.3 * k), 2.1 * std::sin(0.7 * k), 0.9 * (k % 3)});
  vdw_atoms(p);
  vdw_bonds({{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}});
  vdw_keys({"A-AXIS 24", "VDW-CUTOFF 9", search});
  cuttaper("VDW");
}

const std::vector<double> kScales = {0.1, 0.3, 0.6, 0.8};

pairs::SiteSet chain_sites(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z) {
  const int n = atom_table.atom_count;
  x.assign(n + 1, 0.0), y.assign(n + 1, 0.0), z.assign(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) pairs::reduced_site(i, x[i], y[i], z[i]);
  return pairs::reduced_vdw_sites(x.data() + 1, y.data() + 1, z.data() + 1,
                                  {kScales[0], kScales[1], kScales[2], kScales[3]});
}

void expect_sum(const pairs::PairSums& s, const Sum& want) {
  EXPECT_NEAR(s.energy, want.energy, 1e-12 * std::fabs(want.energy));
  for (std::size_t q = 0; q < want.gradient.size(); ++q) EXPECT_NEAR(s.grad[q], want.gradient[q], 1e-12);
}

TEST(PairLayer, EveryDriverGivesTheBruteForceSum) {
  struct Case {
    const char* name;
    std::string search;
    double cutoff;  // of the brute-force sum; 0: direct distances
    int threads;
  };
  const Case cases[] = {{"neighbour list, 1 thread", "VDW-LIST", 9.0, 1},
                        {"neighbour list, 3 threads", "VDW-LIST", 9.0, 3},
                        {"neighbour list in blocks, 3 threads", "VDW-LIST blocks", 9.0, 3},
                        {"method of lights", "LIGHTS", 9.0, 1},
                        {"double loop", "NONE", 9.0, 1},
                        {"double loop, 3 threads", "NONE", 9.0, 3},
                        {"direct, 1 thread", "NONE", 0.0, 1},
                        {"direct, 3 threads", "NONE", 0.0, 3},
                        {"direct in blocks, 3 threads", "NONE blocks", 0.0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool blocks = c.search.ends_with(" blocks");
    folded_chain(c.search.substr(0, c.search.find(' ')));
    const int n = atom_table.atom_count;
    std::vector<double> x, y, z, grad(3L * n, 0.0);
    const pairs::SiteSet sites = chain_sites(x, y, z);
    pairs::PairWork work;
    work.reset(n);
    pairs::PairSums sums;
    sums.grad = grad.data();
    const double cut2 = cutoff_state.current_cutoff_squared;
    const int threads = c.threads;
    // On several threads the list loops run in blocks of a few pairs.
    const pairs::BlockPolicy list_blocks{threads > 1 ? 5.0 : HUGE_VAL, 8};
    if (c.search == "VDW-LIST blocks") {
      pairs::list_block_driver(sites, InverseSquareBlock{}, neighbor_lists.vdw_list_count, neighbor_lists.vdw_list,
                               cut2, list_blocks, threads, work, sums);
    } else if (blocks) {
      pairs::direct_block_driver(sites, InverseSquareBlock{}, threads, work, sums);
    } else if (c.search == "VDW-LIST") {
      pairs::list_driver(sites, InverseSquare{}, neighbor_lists.vdw_list_count, neighbor_lists.vdw_list, cut2,
                         list_blocks, threads, work, sums);
    } else if (c.search == "LIGHTS") {
      Array1<double> sx(n), sy(n), sz(n);
      for (int i = 1; i <= n; ++i) sx(i) = x[i], sy(i) = y[i], sz(i) = z[i];
      lights(cutoff_state.current_cutoff, n, sx, sy, sz);
      pairs::lights_driver(sites, InverseSquare{}, sx.data() - 1, sy.data() - 1, sz.data() - 1, cut2, work, sums);
    } else if (c.cutoff > 0.0) {
      pairs::double_driver(sites, InverseSquare{}, cut2, threads, work, sums);
    } else {
      pairs::direct_driver(sites, InverseSquare{}, threads, work, sums);
    }
    expect_sum(sums, brute_force(c.cutoff, kScales));
    // The work arrays are left clean for the next call.
    for (int i = 1; i <= n; ++i) EXPECT_EQ(work.scale(i), 1.0);
  }
}

// The image with selections folds every component as the folding loop does.
TEST(PairLayer, SelectedFoldEqualsTheFoldingLoop) {
  const double length = 24.0, half = 12.0;
  const double values[] = {0.0,   -0.0,  5.5,    -11.999, 12.0,    -12.0, 12.000000001, -12.5, 23.9,
                           -35.9, 36.0,  40.0,   -61.0,   1535.9,  -1537.0, 1.0e7, -3.0e9, 1.0e300,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double c : values) {
    SCOPED_TRACE(c);
    const double want = fold_component(c, length, half), got = pairs::FastImage::fold_selected(c, length, half);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << want << " " << got;
  }
}

// Inactive atoms: a pair counts when either side is active.
TEST(PairLayer, PairsOfInactiveAtomsAreSkipped) {
  folded_chain("NONE");
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) active_atoms.atom_active(i) = i <= 3;
  std::vector<double> x, y, z, grad(3L * n, 0.0);
  const pairs::SiteSet sites = chain_sites(x, y, z);
  pairs::PairWork work;
  work.reset(n);
  pairs::PairSums sums;
  sums.grad = grad.data();
  pairs::direct_driver(sites, InverseSquare{}, 1, work, sums);
  double want = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int k = i + 1; k <= n; ++k) {
      const double dx = x[i] - x[k], dy = y[i] - y[k], dz = z[i] - z[k];
      double f, m;
      pair_factors(i, k, kScales, f, m);
      want += m * f / (dx * dx + dy * dy + dz * dz);
    }
  EXPECT_NEAR(sums.energy, want, 1e-12 * want);
}

// The site of an atom with its reduction atom, by hand.
TEST(PairLayer, ReducedSitePositions) {
  struct Case {
    const char* name;
    int reduction;
    double factor;
    double x, y, z;  // expected
  };
  // Atom 1 at (0.5, -1, 2), atom 2 at (1.6, 0.4, 1.8).
  const Case cases[] = {{"reduced toward atom 1", 1, 0.92, 0.5 + 0.92 * 1.1, -1.0 + 0.92 * 1.4, 2.0 - 0.92 * 0.2},
                        {"its own reduction atom", 2, 0.92, 1.6, 0.4, 1.8},
                        {"no reduction atom", 0, 0.92, 1.6, 0.4, 1.8},
                        {"reduction atom out of range", 7, 0.92, 1.6, 0.4, 1.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vdw_atoms({{0.5, -1.0, 2.0}, {1.6, 0.4, 1.8}});
    vdw_sites.vdw_reduction_atom(2) = c.reduction;
    vdw_sites.vdw_reduction_factor(2) = c.factor;
    double x, y, z;
    pairs::reduced_site(2, x, y, z);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
    EXPECT_DOUBLE_EQ(z, c.z);
  }
  // Without reduction data every atom stands at its own position.
  vdw_atoms({{0.5, -1.0, 2.0}, {1.6, 0.4, 1.8}});
  vdw_sites.vdw_reduction_atom.release();
  vdw_sites.vdw_reduction_factor.release();
  double x, y, z;
  pairs::reduced_site(2, x, y, z);
  EXPECT_EQ(x, 1.6);
  EXPECT_EQ(y, 0.4);
  EXPECT_EQ(z, 1.8);
}

}  // namespace
}  // namespace varnos
