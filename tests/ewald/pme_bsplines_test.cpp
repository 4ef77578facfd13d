// B-spline coefficients of grid points and the chunk flags of their stencils.
#include <gtest/gtest.h>

#include <cmath>

#include <random>
#include <vector>

#include "ewald/pme_bsplines.h"
#include "ewald/pme_test_support.h"

namespace varnos {
namespace {

// Tests B-spline stencils from single points up to whole atoms: the grid start and offset u of a
// coordinate, the coefficients for that u, the tables filled for several atoms, and the chunk
// flags set from the starts. A coefficient table holds four rows per stencil point, the value and
// then three successive slopes, with the row index running fastest. The test on atoms recomputes
// its reference through the same single-point routines, so it checks indexing and projection and
// leaves the numbers themselves to the tests before it.
std::vector<double> row(const std::vector<double>& theta, int r, int order) {
  std::vector<double> v;
  for (int j = 1; j <= order; ++j) v.push_back(theta[(r - 1) + 4 * (j - 1)]);
  return v;
}

std::vector<double> theta_at(double u, int order, bool higher = true) {
  std::vector<double> t(4 * static_cast<std::size_t>(order), 0.0);
  bsplinetheta(u, order, higher, t.data());
  return t;
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], want[j], 1e-15) << what << " point " << j + 1;
}

// The coordinate is a fraction of the cell: 5/32 of 16 points is 2.5, which gives u 0.5. The
// fractions 0.5 and -0.5 name the same grid point but are placed differently, at start -5 with u 0
// and at start 10 with u 1. Both describe one stencil, because u 1 puts a zero weight on its first
// point, and 10 + 1 equals -5 modulo 16.
TEST(PmeBsplines, StencilPlacementOnSixteenPoints) {
  const struct {
    double w;
    int start;
    double u;
  } cases[] = {{0.0, 2, 1.0}, {0.125, 4, 1.0}, {5.0 / 32, 5, 0.5}, {0.5, -5, 0.0}, {-0.5, 10, 1.0}};
  for (const auto& c : cases) {
    int start = 0;
    double u = -1;
    pme_stencil_place(c.w, 16, 5, start, u);
    EXPECT_EQ(start, c.start) << c.w;
    EXPECT_NEAR(u, c.u, 1e-12) << c.w;
  }
  // A coordinate that is not finite (a position driven to infinity) stays on
  // the grid and carries the non-number on to the coefficients.
  for (const double w : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    // Both outputs begin at 0, so a start of -5 and a NaN in u can only come from the call.
    int start = 0;
    double u = 0.0;
    pme_stencil_place(w, 16, 5, start, u);
    EXPECT_EQ(start, -5) << w;
    EXPECT_TRUE(std::isnan(u)) << w;
    EXPECT_TRUE(std::isnan(theta_at(u, 5)[0])) << w;
  }
}

// The weights at u 0.5 add up as (1 + 76 + 230 + 76 + 1) / 384 = 1. At u 0 and u 1 the same four
// weights appear, shifted by one stencil point.
TEST(PmeBsplines, HandComputedValuesOfOrderFive) {
  const std::vector<double> half = theta_at(0.5, 5);
  expect_values(row(half, 1, 5), {1.0 / 384, 19.0 / 96, 115.0 / 192, 19.0 / 96, 1.0 / 384}, "u 0.5 value");
  expect_values(row(half, 2, 5), {-1.0 / 48, -11.0 / 24, 0.0, 11.0 / 24, 1.0 / 48}, "u 0.5 slope");
  expect_values(row(theta_at(0.0, 5), 1, 5), {1.0 / 24, 11.0 / 24, 11.0 / 24, 1.0 / 24, 0.0}, "u 0");
  expect_values(row(theta_at(1.0, 5), 1, 5), {0.0, 1.0 / 24, 11.0 / 24, 11.0 / 24, 1.0 / 24}, "u 1");
}

TEST(PmeBsplines, RowsSumToOneAndZeroAndEachRowIsTheSlopeOfThePrevious) {
  std::mt19937 gen(11);
  // The margin of 0.05 keeps u - h and u + h inside 0..1, so both ends of the difference use the
  // same polynomial piece.
  std::uniform_real_distribution<double> d(0.05, 0.95);
  const double h = 1e-5;
  for (int order = 3; order <= MAXORDER; ++order) {
    // Orders 3 and 4 ask for the value and first slope only, and the sum and slope checks then
    // stop at row 2.
    const bool higher = order >= 5;
    const int rows = higher ? 4 : 2;
    for (int trial = 0; trial < 5; ++trial) {
      const double u = d(gen);
      const std::vector<double> t = theta_at(u, order, higher), up = theta_at(u + h, order, higher),
                                dn = theta_at(u - h, order, higher);
      for (int r = 1; r <= rows; ++r) {
        double sum = 0.0;
        for (double v : row(t, r, order)) sum += v;
        EXPECT_NEAR(sum, r == 1 ? 1.0 : 0.0, 1e-13) << "order " << order << " row " << r;
      }
      for (int r = 1; r < rows; ++r) {
        const std::vector<double> a = row(up, r, order), b = row(dn, r, order), slope = row(t, r + 1, order);
        for (int j = 0; j < order; ++j)
          EXPECT_NEAR((a[j] - b[j]) / (2 * h), slope[j], 1e-7) << "order " << order << " row " << r + 1;
      }
    }
  }
}

TEST(PmeBsplines, LowerRowsOnlyLeaveRowsThreeAndFour) {
  // The fill value 7 is a marker: rows three and four must still hold it exactly afterwards.
  std::vector<double> t(20, 7.0);
  bsplinetheta(0.3, 5, false, t.data());
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(t[2 + 4 * (j - 1)], 7.0);
    EXPECT_EQ(t[3 + 4 * (j - 1)], 7.0);
  }
}

TEST(PmeBsplines, StartsAndCoefficientsOfPointsInATriclinicCell) {
  const PeriodicBox box = testing::make_cell(14.0, 15.0, 16.0, 80.0, 95.0, 100.0);
  PmeState s = testing::make_layout(16, 18, 20, 5, 1, 3);
  testing::RandomCharges p(3, 30.0, 5);
  pme_bsplines(s, box.reciprocal_vectors, 3, p.x, p.y, p.z, true);
  for (int i = 1; i <= 3; ++i) {
    for (int axis = 1; axis <= 3; ++axis) {
      const double w = p.x(i) * box.reciprocal_vectors(1, axis) + p.y(i) * box.reciprocal_vectors(2, axis) +
                       p.z(i) * box.reciprocal_vectors(3, axis);
      int start = 0;
      double u = 0;
      pme_stencil_place(w, s.pme_grid_size(axis), 5, start, u);
      EXPECT_EQ(s.pme_stencil_start(axis, i), start);
      const std::vector<double> t = theta_at(u, 5);
      const Array3<double>& table = axis == 1 ? s.bspline_theta_a : axis == 2 ? s.bspline_theta_b : s.bspline_theta_c;
      // Equality is exact because table and reference come from the same u through the same
      // routine.
      for (int j = 1; j <= 5; ++j)
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(table(r, j, i), t[(r - 1) + 4 * (j - 1)]);
    }
  }
}

TEST(PmeBsplines, ChunkFlagsOfStencilsNearChunkEdges) {
  // 24 points along a in two chunks of 12, one chunk along b and c.
  PmeState s = testing::make_layout(24, 4, 4, 5, 2, 3);
  ASSERT_EQ(s.pme_chunks_per_axis(1), 2);
  ASSERT_EQ(s.pme_chunk_count, 2);
  const int reference[] = {11, 3, 2};  // stencils 9..13, 1..5, 0..4
  for (int i = 1; i <= 3; ++i) {
    s.pme_stencil_start(1, i) = reference[i - 1] - s.pme_grid_offset;
    s.pme_stencil_start(2, i) = -1;
    s.pme_stencil_start(3, i) = 0;
  }
  pme_chunks(s, 3);
  EXPECT_EQ(s.pme_chunk_touch(1, 1), 1);
  EXPECT_EQ(s.pme_chunk_touch(1, 2), 1);
  // The first chunk holds points 0..11, so points 1..5 flag it alone, while 9..13 cross into the
  // second. The stencil on 0..4 starts at the chunk's edge and is expected to flag both, so a set
  // flag does not prove that the chunk holds a point of the stencil.
  EXPECT_EQ(s.pme_chunk_touch(2, 1), 1);
  EXPECT_EQ(s.pme_chunk_touch(2, 2), 0);
  EXPECT_EQ(s.pme_chunk_touch(3, 1), 1);
  EXPECT_EQ(s.pme_chunk_touch(3, 2), 1);

  PmeState one = testing::make_layout(24, 4, 4, 5, 1, 3);
  for (int i = 1; i <= 3; ++i)
    for (int axis = 1; axis <= 3; ++axis) one.pme_stencil_start(axis, i) = s.pme_stencil_start(axis, i);
  pme_chunks(one, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(one.pme_chunk_touch(i, 1), 1);
}

}  // namespace
}  // namespace varnos
