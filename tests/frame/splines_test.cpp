/*
 * Checks two cubic spline routines, cspline for periodic data and openspline for data with natural
 * ends. Small helpers size the outputs and scratch arrays from the number of points and make the
 * raw-pointer calls, so the tests only compare coefficients or derivatives with known answers. The
 * periodic tests cover smoothness at the joins, the convergence rate, mismatched end values and
 * too few points. The natural ones use straight lines and a sine.
 */
#include "frame/splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/console_capture.h"

namespace varnos {
namespace {

struct Work {
  // Here n counts intervals, so each array holds n + 1 entries, one per point.
  explicit Work(int n) : h(n + 1), w1(n + 1), w2(n + 1), w3(n + 1), w4(n + 1) {}
  std::vector<double> h, w1, w2, w3, w4;
};

// On the piece starting at x[i], with t measured from x[i], the spline is f[i] + b[i] t + c[i] t^2
// + d[i] t^3.
struct Periodic {
  std::vector<double> b, c, d;
};

// The values are taken by non-const reference because cspline overwrites the two end values when
// they differ.
Periodic periodic_spline(const std::vector<double>& x, std::vector<double>& f) {
  const int n = static_cast<int>(x.size()) - 1;
  Periodic s{std::vector<double>(n + 1), std::vector<double>(n + 1), std::vector<double>(n + 1)};
  Work w(n);
  cspline(n, x.data(), f.data(), s.b.data(), s.c.data(), s.d.data(), w.h.data(), w.w1.data(), w.w2.data(),
          w.w3.data(), w.w4.data());
  return s;
}

TEST(CubicSplineTest, PeriodicSplineOfATorsionProfile) {
  // An uneven torsion-like profile over one period, sampled at 12 steps of 30 degrees.
  const double pi = std::numbers::pi;
  auto f_of = [](double t) { return 1.5 * std::cos(t) - 0.7 * std::sin(2.0 * t) + 0.2 * std::cos(3.0 * t); };
  auto df_of = [](double t) { return -1.5 * std::sin(t) - 1.4 * std::cos(2.0 * t) - 0.6 * std::sin(3.0 * t); };
  const int n = 12;
  std::vector<double> x(n + 1), f(n + 1);
  for (int i = 0; i <= n; ++i) {
    x[i] = -pi + 2.0 * pi * i / n;
    f[i] = f_of(x[i]);
  }
  // Evaluating at -pi and pi can differ by rounding, so the first value is copied to keep the ends
  // identical.
  f[n] = f[0];  // exactly periodic
  testing::ConsoleCapture console;
  const Periodic s = periodic_spline(x, f);
  EXPECT_EQ(console.text(), "");
  EXPECT_DOUBLE_EQ(s.b[n], s.b[0]);
  // This tolerance allows for interpolation error, while the joins below are algebraic identities
  // and must hold to rounding.
  for (int i = 0; i <= n; ++i) EXPECT_NEAR(s.b[i], df_of(x[i]), 0.05) << i;
  // The pieces join with continuous value, slope and curvature, the last one
  // wrapping onto the first.
  for (int i = 0; i < n; ++i) {
    const double h = x[i + 1] - x[i];
    // For the last piece, i = 11, the neighbour is piece 0, which tests the periodic closure.
    const int k = i + 1 < n ? i + 1 : 0;
    EXPECT_NEAR(f[i] + s.b[i] * h + s.c[i] * h * h + s.d[i] * h * h * h, f[i + 1], 1e-12) << i;
    EXPECT_NEAR(s.b[i] + 2.0 * s.c[i] * h + 3.0 * s.d[i] * h * h, s.b[k], 1e-12) << i;
    EXPECT_NEAR(2.0 * s.c[i] + 6.0 * s.d[i] * h, 2.0 * s.c[k], 1e-12) << i;
  }
}

TEST(CubicSplineTest, PeriodicSplineConvergesAtFourthOrder) {
  // Derivative errors at the points of sin(x) fall about 16-fold when the step halves.
  double previous = 0.0;
  for (int n : {12, 24, 48}) {
    std::vector<double> x(n + 1), f(n + 1);
    for (int i = 0; i <= n; ++i) {
      x[i] = 2.0 * std::numbers::pi * i / n;
      f[i] = std::sin(x[i]);
    }
    f[n] = f[0];
    const Periodic s = periodic_spline(x, f);
    double error = 0.0;
    for (int i = 0; i <= n; ++i) error = std::max(error, std::fabs(s.b[i] - std::cos(x[i])));
    // The first pass, n = 12, has no coarser error to compare with and only records its own.
    if (previous > 0.0) {
      // Fourth order means halving the step divides the error by 2^4 = 16.
      EXPECT_NEAR(previous / error, 16.0, 1.0) << n;
    }
    previous = error;
  }
}

TEST(CubicSplineTest, NonPeriodicEndValuesAreReportedAndAveraged) {
  std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0};
  std::vector<double> f = {1.0, 2.0, 0.5, -1.0, 1.5};
  testing::ConsoleCapture console;
  periodic_spline(x, f);
  EXPECT_EQ(console.text(), " CSPLINE  --  Warning, Non-Periodic Input Values     1.00000     1.50000\n");
  // Both ends become the mean of 1.0 and 1.5, written back into the caller's array.
  EXPECT_EQ(f[0], 1.25);
  EXPECT_EQ(f[4], 1.25);
}

TEST(CubicSplineTest, TooFewPointsLeaveThePeriodicCoefficientsAlone) {
  std::vector<double> x = {0.0, 1.0, 2.0};
  std::vector<double> f = {0.0, 1.0, 0.0};
  const int n = 2;
  // The 9.0 is a marker: finding it unchanged afterwards shows that nothing was written to the
  // coefficients.
  std::vector<double> b(n + 1, 9.0), c(n + 1, 9.0), d(n + 1, 9.0);
  Work w(n);
  cspline(n, x.data(), f.data(), b.data(), c.data(), d.data(), w.h.data(), w.w1.data(), w.w2.data(), w.w3.data(),
          w.w4.data());
  EXPECT_EQ(b, std::vector<double>(3, 9.0));
  EXPECT_EQ(c, std::vector<double>(3, 9.0));
  EXPECT_EQ(d, std::vector<double>(3, 9.0));
}

// Returns the first and second derivatives at the points. Both outputs are resized here, so
// callers may pass empty vectors or reuse ones of another length.
void natural_spline(const std::vector<double>& x, const std::vector<double>& f, std::vector<double>& d1,
                    std::vector<double>& d2) {
  const int n = static_cast<int>(x.size()) - 1;
  d1.assign(n + 1, 0.0);
  d2.assign(n + 1, 0.0);
  Work w(n);
  openspline(n, x.data(), f.data(), d1.data(), d2.data(), w.h.data(), w.w1.data(), w.w2.data(), w.w3.data(),
             w.w4.data());
}

TEST(CubicSplineTest, NaturalSplineOfStraightLines) {
  std::vector<double> d1, d2;
  // The points lie on 1 - 2x, so the slope is -2 and the curvature zero despite the uneven
  // spacing.
  natural_spline({0.0, 0.5, 2.0, 2.5, 4.0}, {1.0, 0.0, -3.0, -4.0, -7.0}, d1, d2);
  for (int i = 0; i <= 4; ++i) {
    EXPECT_NEAR(d1[i], -2.0, 1e-14) << i;
    EXPECT_NEAR(d2[i], 0.0, 1e-13) << i;
  }
  natural_spline({1.0, 3.0}, {2.0, 5.0}, d1, d2);  // one interval
  // A single interval reduces to the chord, with slope (5 - 2) / (3 - 1) = 1.5.
  EXPECT_DOUBLE_EQ(d1[0], 1.5);
  EXPECT_DOUBLE_EQ(d1[1], 1.5);
  EXPECT_EQ(d2[0], 0.0);
  EXPECT_EQ(d2[1], 0.0);
}

TEST(CubicSplineTest, NaturalSplineDerivativesOfSine) {
  // sin has zero curvature at 0 and pi, so the natural ends fit it; uneven steps.
  const int n = 40;
  std::vector<double> x(n + 1), f(n + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    // The sine term vanishes at t = 0 and t = 1, so the ends stay at 0 and pi. The spacing varies
    // by about 10 percent either way around pi / 40, and x keeps increasing.
    x[i] = std::numbers::pi * (t + 0.1 * std::sin(2.0 * std::numbers::pi * t) / (2.0 * std::numbers::pi));
    f[i] = std::sin(x[i]);
  }
  std::vector<double> d1, d2;
  natural_spline(x, f, d1, d2);
  for (int i = 0; i <= n; ++i) {
    EXPECT_NEAR(d1[i], std::cos(x[i]), 2e-5) << i;
    // The bound is looser than for the slope because a cubic spline's second derivative converges
    // at a lower order than its first.
    EXPECT_NEAR(d2[i], -std::sin(x[i]), 5e-3) << i;
  }
}

}  // namespace
}  // namespace varnos
