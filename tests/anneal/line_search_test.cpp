// The minimiser's line search along one direction, on one-dimensional
// functions whose minima and slopes are known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "anneal/minimizer.h"
#include "anneal/optimizer_settings.h"

namespace varnos {
namespace {

struct Search {
  double f = 0.0;
  double x = 0.0;
  double angle = 0.0;
  int calls = 0;
  std::string status;
  std::vector<double> points;  // where the function was evaluated
};

// Searches from t = 0 along p for a function of one variable given with its
// derivative.
Search search(const std::function<double(double, double&)>& fun, double p, double f_move) {
  Search r;
  Array1<double> x(1, 0.0), g(1), dir(1, p);
  r.f = fun(0.0, g(1));
  linesearch(1, r.f, g, x, dir, f_move, r.angle, r.calls,
             [&](const Array1<double>& xx, Array1<double>& gg) {
               r.points.push_back(xx(1));
               return fun(xx(1), gg(1));
             },
             r.status);
  r.x = x(1);
  return r;
}

// (t - 1)^2: slope -2 at the start, minimum at t = 1.
double parabola(double t, double& g) {
  g = 2.0 * (t - 1.0);
  return (t - 1.0) * (t - 1.0);
}

class LineSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_optimizer_state();
    line_search_settings.stepmax = 5.0;
    line_search_settings.intmax = 8;
  }
};

TEST_F(LineSearchTest, FirstStepFromTheExpectedDecrease) {
  struct Case {
    double p, f_move, first;
  };
  // slope -2 at the start: the first step is 2 |f_move / slope|, at most |p| and STEPMAX.
  const Case cases[] = {{3.0, 0.5, 0.5}, {3.0, 100.0, 3.0}, {30.0, 100.0, 5.0}};
  for (const Case& c : cases) {
    const Search r = search([](double t, double& g) {
      g = -2.0 + 1.0e-3 * t;
      return -2.0 * t + 0.5e-3 * t * t;
    }, c.p, c.f_move);
    ASSERT_FALSE(r.points.empty());
    EXPECT_DOUBLE_EQ(r.points[0], c.first) << c.p << " " << c.f_move;
  }
}

TEST_F(LineSearchTest, OvershootOnAParabolaIsInterpolatedOntoTheMinimum) {
  const Search r = search(parabola, 3.0, 100.0);
  EXPECT_EQ(r.status, " Success");
  EXPECT_EQ(r.calls, 2);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.points[0], 3.0);
  EXPECT_NEAR(r.x, 1.0, 1.0e-15);
  EXPECT_NEAR(r.f, 0.0, 1.0e-28);
  EXPECT_DOUBLE_EQ(r.angle, 0.0);
}

TEST_F(LineSearchTest, DirectionAtRightAnglesExceedsTheAngleLimit) {
  line_search_settings.angmax = 80.0;
  Array1<double> x(2, 0.0), g(2), p(2);
  g(1) = 1.0;
  g(2) = 0.0;
  p(1) = 0.0;
  p(2) = 1.0;
  double f = 7.0, angle = 0.0;
  int calls = 0;
  std::string status;
  linesearch(2, f, g, x, p, 1.0, angle, calls, [](const Array1<double>&, Array1<double>&) { return 0.0; }, status);
  EXPECT_EQ(status, "WideAngle");
  EXPECT_DOUBLE_EQ(angle, 90.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(f, 7.0);
  EXPECT_EQ(x(2), 0.0);
}

TEST_F(LineSearchTest, SteepFirstSlopeScalesTheStepBack) {
  // 10 (t - 0.1)^2: slope -2 at the start, 58 at t = 3.  With SLOPEMAX 20 the
  // first step is taken back and tried ten times shorter.
  line_search_settings.slopemax = 20.0;
  const Search r = search([](double t, double& g) {
    g = 20.0 * (t - 0.1);
    return 10.0 * (t - 0.1) * (t - 0.1);
  }, 3.0, 100.0);
  EXPECT_EQ(r.status, "ScaleStep");
  ASSERT_GE(r.points.size(), 2u);
  EXPECT_EQ(r.points[0], 3.0);
  EXPECT_NEAR(r.points[1], 0.3, 1.0e-15);
  EXPECT_NEAR(r.x, 0.1, 1.0e-12);
}

TEST_F(LineSearchTest, StepsDoubleUntilTheLargestStepOnAStraightDescent) {
  line_search_settings.stepmax = 8.0;
  // A straight descent that turns up beyond t = 20.
  const Search r = search([](double t, double& g) {
    g = t > 20.0 ? -1.0 + 2.0 * (t - 20.0) : -1.0;
    return t > 20.0 ? -t + (t - 20.0) * (t - 20.0) : -t;
  }, 1.0, 0.5);
  // Steps of 1, then 2, 4, 8 and 8 again: the fifth point brackets the minimum.
  ASSERT_GE(r.points.size(), 5u);
  const double expected[] = {1.0, 3.0, 7.0, 15.0, 23.0};
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(r.points[k], expected[k]) << k;
}

TEST_F(LineSearchTest, EndlessDescentStopsAtTheExtrapolationLimit) {
  // f = -t falls without end: the search takes its allowed steps, doubling up
  // to STEPMAX (1, 2, 4, then 5 each), and fails at the last, lowest point.
  const Search r = search([](double t, double& g) {
    g = -1.0;
    return -t;
  }, 1.0, 0.5);
  EXPECT_EQ(r.status, "IntplnErr");
  EXPECT_EQ(r.calls, LINE_SEARCH_EXTRAPOLATIONS);
  EXPECT_EQ(r.points.size(), static_cast<std::size_t>(LINE_SEARCH_EXTRAPOLATIONS));
  const double reach = 1.0 + 2.0 + 4.0 + 5.0 * (LINE_SEARCH_EXTRAPOLATIONS - 3);
  EXPECT_DOUBLE_EQ(r.x, reach);
  EXPECT_DOUBLE_EQ(r.f, -reach);
}

TEST_F(LineSearchTest, InconsistentSlopesEndWithBadInterpolationAtTheBestPoint) {
  // The function rises along the line while its reported slope stays
  // negative: interpolation fails twice and the search returns to the start.
  const Search r = search([](double t, double& g) {
    g = -1.0;
    return t * t;
  }, 1.0, 0.5);
  EXPECT_EQ(r.status, "BadIntpln");
  EXPECT_DOUBLE_EQ(r.x, 0.0);
  EXPECT_EQ(r.f, 0.0);
  EXPECT_EQ(r.calls, static_cast<int>(r.points.size()));
  EXPECT_EQ(r.points.back(), 0.0);  // the extra evaluation at the best point
}

TEST_F(LineSearchTest, InterpolationThatIsNotANumberEndsTheSearchAtTheFarPoint) {
  // A wall of 1e308 beyond t = 0.5: the cubic's terms overflow and its step
  // is inf / inf.  The search ends there, at the far point, never at a point
  // that is not a number.
  const Search r = search([](double t, double& g) {
    g = t > 0.5 ? 1.0 : -1.0;
    return t > 0.5 ? 1.0e308 : -t;
  }, 1.0, 0.5);
  EXPECT_EQ(r.status, "IntplnErr");
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.x, 1.0);
  EXPECT_EQ(r.f, 1.0e308);
}

TEST_F(LineSearchTest, ZeroSettingsTakeTheSearchDefaults) {
  line_search_settings = LineSearchSettings{};
  search(parabola, 3.0, 100.0);
  EXPECT_EQ(line_search_settings.stepmin, 1.0e-16);
  EXPECT_EQ(line_search_settings.stepmax, 2.0);
  EXPECT_EQ(line_search_settings.cappa, 0.1);
  EXPECT_EQ(line_search_settings.slopemax, 10000.0);
  EXPECT_EQ(line_search_settings.angmax, 180.0);
  EXPECT_EQ(line_search_settings.intmax, 5);
}

}  // namespace
}  // namespace varnos
