#include "frame/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace varnos {
namespace {

// Relative difference in units of the double epsilon.
double ulps(double a, double b) { return std::fabs(a - b) / (std::fabs(b) * 2.220446049250313e-16); }

TEST(ErrorFunctionTest, KnownValues) {
  struct Case {
    double x, erf, erfc;
  };
  // Reference values to 16 significant digits.
  const Case cases[] = {
      {0.5, 0.5204998778130465, 0.4795001221869535},
      {1.0, 0.8427007929497149, 0.1572992070502851},
      {2.0, 0.9953222650189527, 4.677734981047266e-3},
      {3.0, 0.9999779095030014, 2.209049699858544e-5},
      {5.0, 0.9999999999984626, 1.537459794428035e-12},
      {10.0, 1.0, 2.088487583762545e-45},
      {0.1, 0.1124629160182849, 0.8875370839817151},
  };
  for (const auto& c : cases) {
    EXPECT_LE(ulps(erf(c.x), c.erf), 4.0) << c.x;
    EXPECT_LE(ulps(erfc(c.x), c.erfc), 8.0) << c.x;
    EXPECT_LE(ulps(erf(-c.x), -c.erf), 4.0) << c.x;
    EXPECT_LE(ulps(erfc(-c.x), 2.0 - c.erfc), 4.0) << c.x;
  }
}

TEST(ErrorFunctionTest, EdgeArguments) {
  EXPECT_EQ(erf(0.0), 0.0);
  EXPECT_EQ(erfc(0.0), 1.0);
  EXPECT_DOUBLE_EQ(erf(1e-20), 1e-20 * 2.0 / std::sqrt(std::numbers::pi));
  EXPECT_EQ(erfc(27.0), 0.0);
  EXPECT_EQ(erfc(-27.0), 2.0);
  EXPECT_EQ(erf(27.0), 1.0);
  EXPECT_EQ(erf(-27.0), -1.0);
  EXPECT_GT(erfc(26.5), 0.0);  // just inside the range where erfc is represented
}

TEST(ErrorFunctionTest, ContinuousAcrossTheRangeBoundaries) {
  // The values on the two sides of a boundary, one double apart, differ by
  // the slope 2/sqrt(pi) exp(-x^2) times that step, and by rounding only.
  for (double edge : {0.46875, 4.0}) {
    const double below = std::nextafter(edge, 0.0);
    const double above = std::nextafter(edge, 10.0);
    const double slope = 2.0 / std::sqrt(std::numbers::pi) * std::exp(-edge * edge);
    const double step = above - below;
    EXPECT_LE(ulps(erf(above), erf(below) + slope * step), 4.0) << edge;
    EXPECT_LE(ulps(erfc(above), erfc(below) - slope * step), 4.0) << edge;
    EXPECT_LE(ulps(erf(-above), erf(-below) - slope * step), 4.0) << edge;
    EXPECT_LE(ulps(erfc(-above), erfc(-below) + slope * step), 4.0) << edge;
  }
}

TEST(ErrorFunctionTest, AgreesWithTheLibraryAcrossAllRanges) {
  double worst_erf = 0.0;
  for (double x = -7.0; x <= 26.5; x += 0.00137) {
    worst_erf = std::max(worst_erf, ulps(erf(x), std::erf(x)));
    // exp(-x^2) is taken as one exponential of the split square, whose
    // rounding grows with the exponent: about x^2 / 2 units of the last place.
    const double limit = 8.0 + x * x;
    ASSERT_LE(ulps(erfc(x), std::erfc(x)), limit) << x;
  }
  EXPECT_LE(worst_erf, 4.0);
}

}  // namespace
}  // namespace varnos
