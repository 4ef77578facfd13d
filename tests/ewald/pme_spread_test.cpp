// Spreading onto the grid and reading potentials back: independence of the
// chunk decomposition, conservation of charge, and the adjoint identity
// between each spreading routine and its extraction routine.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ewald/pme_bsplines.h"
#include "ewald/pme_potential.h"
#include "ewald/pme_spread.h"
#include "ewald/pme_test_support.h"
#include "frame/run_control.h"

namespace varnos {
namespace {

// Spreads random charges, multipoles and dipole pairs onto the mesh and compares the grid with a
// one-chunk run, with an exact total, or with sums read back at the sites. Each test gets its
// state from placed(), which makes the layout, then the spline tables, then the chunk flags. All
// spreading calls write the same pme_grid, so a result must be copied or summed before the next
// call or fill replaces it. Grid point t, counted from 0, keeps its real part at element 2t+1 and
// its imaginary part at 2t+2.
constexpr int kPoints = 40;

// Restores the thread count of the run after a test that changes it.
struct ThreadCount {
  // Read when the object is constructed, so a test must declare it before its first change of the
  // thread count.
  int saved = openmp_settings.thread_count;
  ~ThreadCount() { openmp_settings.thread_count = saved; }
};

Array2<double> random_columns(int rows, int columns, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  Array2<double> a(rows, columns);
  for (int j = 1; j <= columns; ++j)
    for (int i = 1; i <= rows; ++i) a(i, j) = d(gen);
  return a;
}

// A layout of the grid for `threads` threads with the tables of the points.
PmeState placed(const PeriodicBox& box, const testing::RandomCharges& p, int k, int threads) {
  // The thread argument reaches only the layout; the caller sets openmp_settings.thread_count
  // separately, and before this call.
  PmeState s = testing::make_layout(k, k, k, 5, threads, p.n);
  pme_bsplines(s, box.reciprocal_vectors, p.n, p.x, p.y, p.z, true);
  pme_chunks(s, p.n);
  return s;
}

// Copies real and imaginary parts alike, so a comparison also covers the half a routine may leave
// at zero.
std::vector<double> grid_of(const PmeState& s) { return {s.pme_grid.begin(), s.pme_grid.end()}; }

TEST(PmeSpread, EveryThreadCountGivesTheOneChunkGridBitForBit) {
  ThreadCount restore;
  const PeriodicBox box = testing::make_cell(12.0, 13.0, 14.0, 85.0, 95.0, 92.0);
  // A block of edge 20 reaches past the cell edges of 12 to 14, so some points lie outside the
  // central cell and have to be wrapped.
  const testing::RandomCharges p(kPoints, 20.0, 3);
  const Array2<double> mpole = random_columns(10, kPoints, 4), d = random_columns(3, kPoints, 5),
                       e = random_columns(3, kPoints, 6);
  for (int k : {12, 24}) {
    openmp_settings.thread_count = 1;
    PmeState one = placed(box, p, k, 1);
    // The reference must really be a single chunk, or the comparisons below would set one
    // decomposition against another.
    ASSERT_EQ(one.pme_chunk_count, 1);
    grid_pchg(one, p.n, p.atom, p.q);
    const std::vector<double> charges = grid_of(one);
    grid_mpole(one, p.n, p.atom, mpole);
    const std::vector<double> multipoles = grid_of(one);
    grid_uind(one, p.n, p.atom, d, e);
    const std::vector<double> dipoles = grid_of(one);
    for (int threads : {2, 4, 8, 16}) {
      openmp_settings.thread_count = threads;
      PmeState s = placed(box, p, k, threads);
      // Without a real split the equalities below would hold trivially.
      EXPECT_GT(s.pme_chunk_count, 1) << k << " " << threads;
      grid_pchg(s, p.n, p.atom, p.q);
      // Exact equality is meant: floating-point sums depend on their order, so a tolerance would
      // hide contributions added in another order near chunk borders.
      EXPECT_EQ(grid_of(s), charges) << k << " " << threads;
      grid_mpole(s, p.n, p.atom, mpole);
      EXPECT_EQ(grid_of(s), multipoles) << k << " " << threads;
      grid_uind(s, p.n, p.atom, d, e);
      EXPECT_EQ(grid_of(s), dipoles) << k << " " << threads;
    }
  }
}

// The spline weights of a point sum to one along each axis, so their triple products sum to one
// over the grid wherever the point lies.
TEST(PmeSpread, AUnitChargeSpreadsATotalOfOneOnEveryGrid) {
  const PeriodicBox box = testing::make_cell(10.0, 10.0, 10.0);
  const testing::RandomCharges p(1, 10.0, 8);
  // The charge in p cannot serve here: a neutral set of one point has its own charge subtracted
  // and ends at zero.
  const Array1<double> unit(1, 1.0);
  for (int k : {2, 4, 16}) {  // 2 and 4 are smaller than the stencil: indices wrap more than once
    // With order 5 and k = 2, the five stencil nodes of an axis fall on two indices, three on one
    // and two on the other, so the weights must add up there and not replace each other.
    PmeState s = placed(box, p, k, 1);
    grid_pchg(s, 1, p.atom, unit);
    double real = 0.0, imag = 0.0;
    for (long t = 0; t < s.grid_points(); ++t) {
      real += s.pme_grid(2 * t + 1);
      // Absolute values keep imaginary parts of opposite sign from cancelling.
      imag += std::abs(s.pme_grid(2 * t + 2));
    }
    EXPECT_NEAR(real, 1.0, 1e-14) << k;
    EXPECT_EQ(imag, 0.0) << k;
  }
}

// sum over the grid of G times spread(F) = sum over the sites of F times the
// potential terms read from G.
TEST(PmeSpread, SpreadingIsTheAdjointOfExtraction) {
  const PeriodicBox box = testing::make_cell(11.0, 12.0, 13.0, 70.0, 100.0, 95.0);
  const testing::RandomCharges p(kPoints, 25.0, 9);
  for (int k : {2, 12, 24}) {
    PmeState s = placed(box, p, k, 1);
    const long points = s.grid_points();
    // Row 1 supplies the real parts of G and row 2 the imaginary parts.
    const Array2<double> g = random_columns(2, static_cast<int>(points), 10);

    const Array2<double> f = random_columns(10, kPoints, 11);
    grid_mpole(s, p.n, p.atom, f);
    double grid_side = 0.0;
    // Taken before the grid is overwritten with G; only real parts enter because multipoles are
    // spread into the real half.
    for (long t = 0; t < points; ++t) grid_side += g(1, t + 1) * s.pme_grid(2 * t + 1);
    for (long t = 0; t < points; ++t) {
      s.pme_grid(2 * t + 1) = g(1, t + 1);
      // Random imaginary values show that fphi_mpole reads the real half alone; any leak would
      // break the identity.
      s.pme_grid(2 * t + 2) = g(2, t + 1);
    }
    Array2<double> phi(20, kPoints);
    fphi_mpole(s, p.n, p.atom, phi);
    double site_side = 0.0;
    for (int i = 1; i <= kPoints; ++i)
      for (int c = 1; c <= 10; ++c) site_side += f(c, i) * phi(c, i);
    EXPECT_NEAR(grid_side, site_side, 1e-12 * std::abs(site_side) + 1e-12) << "multipoles, grid " << k;

    const Array2<double> d = random_columns(3, kPoints, 12), e = random_columns(3, kPoints, 13);
    // The grid still holds G at this point, so the identity also requires grid_uind to discard old
    // contents.
    grid_uind(s, p.n, p.atom, d, e);
    grid_side = 0.0;
    for (long t = 0; t < points; ++t)
      grid_side += g(1, t + 1) * s.pme_grid(2 * t + 1) + g(2, t + 1) * s.pme_grid(2 * t + 2);
    for (long t = 0; t < points; ++t) {
      s.pme_grid(2 * t + 1) = g(1, t + 1);
      s.pme_grid(2 * t + 2) = g(2, t + 1);
    }
    // The fills 5 and 6 mark row 1, which fphi_uind must leave untouched for both separate sets.
    Array2<double> phi_d(10, kPoints, 5.0), phi_p(10, kPoints, 6.0), phi_sum(20, kPoints);
    fphi_uind(s, p.n, p.atom, phi_d, phi_p, phi_sum);
    site_side = 0.0;
    for (int i = 1; i <= kPoints; ++i) {
      // Dipole component c pairs with term c + 1, as term 1 is the potential itself; d is matched
      // with the real half and e with the imaginary half.
      for (int c = 1; c <= 3; ++c) site_side += d(c, i) * phi_d(c + 1, i) + e(c, i) * phi_p(c + 1, i);
      EXPECT_EQ(phi_d(1, i), 5.0);
      EXPECT_EQ(phi_p(1, i), 6.0);
      for (int c = 2; c <= 10; ++c) EXPECT_NEAR(phi_sum(c, i), phi_d(c, i) + phi_p(c, i), 1e-12);
    }
    EXPECT_NEAR(grid_side, site_side, 1e-12 * std::abs(site_side) + 1e-12) << "induced dipoles, grid " << k;
  }
}

TEST(PmeSpread, ConstantGridGivesProductsOfRowSums) {
  const PeriodicBox box = testing::make_cell(10.0, 10.0, 10.0);
  const testing::RandomCharges p(3, 10.0, 14);
  PmeState s = placed(box, p, 16, 1);
  for (long t = 0; t < s.grid_points(); ++t) s.pme_grid(2 * t + 1) = 2.5;
  Array2<double> phi(20, 3);
  fphi_mpole(s, 3, p.atom, phi);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(phi(1, i), 2.5, 1e-14);
    // Each of these terms has a derivative along at least one axis, and derivative weights sum to
    // zero over a constant grid.
    for (int c = 2; c <= 20; ++c) EXPECT_NEAR(phi(c, i), 0.0, 1e-13);
  }
}

}  // namespace
}  // namespace varnos
