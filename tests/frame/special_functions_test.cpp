#include "frame/special_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // The bounds of the header, on a grid of step 1e-4 over every range.
  double worst_erf = 0.0, worst_erfc = 0.0;
  for (int i = 0; -7.0 + i * 1e-4 <= 26.5; ++i) {
    const double x = -7.0 + i * 1e-4;
    worst_erf = std::max(worst_erf, ulps(erf(x), static_cast<double>(std::erf(static_cast<long double>(x)))));
    // Against the extended-precision library value: the large exponent of
    // exp(-x^2) must not carry the rounding of x^2, which grows with x.
    const long double reference = std::erfc(static_cast<long double>(x));
    worst_erfc = std::max(worst_erfc, static_cast<double>(std::fabs((erfc(x) - reference) / reference)) /
                                          2.220446049250313e-16);
  }
  EXPECT_LE(worst_erf, 3.0);
  EXPECT_LE(worst_erfc, 5.0);
}

TEST(ErrorFunctionTest, LargeArgumentsKeepFullPrecision) {
  // erfc at the double nearest each argument, to 20 digits (40-digit
  // arithmetic).  A single exponential of the rounded square would miss by
  // 25 units of the last place at 10.03 and by 80 at 20.7; arguments such as
  // 5 and 10, whose squares round exactly, cannot show that.
  struct Case {
    double x, erfc;
  };
  const Case cases[] = {
      {10.03, 1.1417632731255694019e-45}, {20.7, 2.2085481102488884182e-188}, {15.25, 3.6865151492308134658e-103},
      {7.5, 2.7766493860305691007e-26},   {26.0, 5.6631924088561428465e-296},
  };
  for (const auto& c : cases) EXPECT_LE(ulps(erfc(c.x), c.erfc), 2.0) << c.x;
}

// exp(-y^2) in extended precision from the exact square y^2 = h + l.
long double exact_exp_minus_square(double y) {
  const double h = y * y, l = std::fma(y, y, -h);
  return std::exp(-static_cast<long double>(h)) * std::exp(-static_cast<long double>(l));
}

TEST(ErrorFunctionTest, ExpMinusSquareWithinItsBound) {
  // Relative error below (1.83 + y / 8) eps over the whole table: on a grid
  // of step 1e-4, and on both sides of every step of the table, where the
  // remainder y - u is at its largest and smallest.
  auto check = [](double y) {
    const long double reference = exact_exp_minus_square(y);
    const double relative = static_cast<double>(std::fabs((exp_minus_square(y) - reference) / reference));
    EXPECT_LE(relative, (1.83 + y / 8.0) * 2.220446049250313e-16) << y;
  };
  for (int i = 0; i * 1e-4 < kExpMinusSquareLimit; ++i) check(i * 1e-4);
  for (int k = 1; k < erfc_detail::kSquareTableSize; ++k) {
    const double u = k / static_cast<double>(erfc_detail::kSquareSteps);
    check(std::nextafter(u, 0.0));
    check(u);
  }
  check(std::nextafter(kExpMinusSquareLimit, 0.0));
}

// Each entry of the table is exp(-u^2) rounded to the nearest double: within
// half a unit of the last place of the extended-precision value.
TEST(ErrorFunctionTest, ExpMinusSquareTableIsRoundedOnce) {
  for (int k = 0; k < erfc_detail::kSquareTableSize; ++k) {
    const double u = k / static_cast<double>(erfc_detail::kSquareSteps);
    const double entry = erfc_detail::kExpMinusSquare[k];
    const long double half_unit = 0.5L * (std::nextafter(entry, 2.0) - entry);
    EXPECT_LE(std::fabs(entry - std::exp(-static_cast<long double>(u * u))), half_unit) << k;
  }
  EXPECT_GE(erfc_detail::kExpMinusSquare.back(), 0x1p-1022);
}

TEST(ErrorFunctionTest, ExpMinusSquareOfNegativeArguments) {
  // exp(-y^2) is even; the table is read at its first entry.
  for (const double y : {-0.3, -2.7, -11.2}) {
    const long double reference = std::exp(-static_cast<long double>(y) * static_cast<long double>(y));
    const double relative = static_cast<double>(std::fabs((exp_minus_square(y) - reference) / reference));
    EXPECT_LE(relative, 4.0 * 2.220446049250313e-16) << y;
    double erfc_value, exp_value;
    erfc_and_exp_minus_square(y, erfc_value, exp_value);
    EXPECT_EQ(erfc_value, erfc(y)) << y;
  }
}

TEST(ErrorFunctionTest, NonNumbersStayNonNumbers) {
  EXPECT_TRUE(std::isnan(erfc(std::nan(""))));
  EXPECT_TRUE(std::isnan(erf(std::nan(""))));
  EXPECT_EQ(erfc(INFINITY), 0.0);
  EXPECT_EQ(erfc(-INFINITY), 2.0);
}

}  // namespace
}  // namespace varnos
