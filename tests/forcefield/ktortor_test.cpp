// Torsion-torsion grids from the keyword file: spline derivatives on analytic
// surfaces, orientation of the terms, and grids that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "forcefield/mechanic.h"
#include "frame/format.h"
#include "frame/line_values.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

constexpr double kRad = M_PI / 180.0;

// A TORTORS record and its grid lines, the first angle running fastest.
void add_grid(std::vector<std::string>& lines, const std::string& classes, const std::vector<double>& xs,
              const std::vector<double>& ys, const std::function<double(double, double)>& f) {
  lines.push_back("tortors " + classes + " " + std::to_string(xs.size()) + " " + std::to_string(ys.size()));
  for (double y : ys)
    for (double x : xs) lines.push_back(fmt::F(x, 10, 3) + fmt::F(y, 10, 3) + fmt::ES(f(x, y), 24, 16));
}

std::vector<double> steps(double from, double to, double step) {
  std::vector<double> v;
  for (double a = from; a <= to + 1e-9; a += step) v.push_back(a);
  return v;
}

// Five atoms in a chain of classes 1 to 5: one adjacent-torsion pair.
const std::string kChain = testing::structure_xyz({1, 2, 3, 4, 5}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});

TEST(KtortorTest, PeriodicGridDerivativesMatchAnAnalyticSurface) {
  // f = sin(x + 30) cos(y - 20) on a full turn in 15-degree steps: the grid is
  // periodic, and the periodic spline gives the slopes per degree.
  std::vector<std::string> lines;
  const std::vector<double> a = steps(-180.0, 180.0, 15.0);
  auto f = [](double x, double y) { return std::sin((x + 30.0) * kRad) * std::cos((y - 20.0) * kRad); };
  add_grid(lines, "7 7 7 7 7", a, a, f);
  ConsoleCapture console;
  testing::set_up_force_field(console, kChain, testing::generic_atom_types(), lines);
  ktortor();
  EXPECT_EQ(console.text().find("Warning"), std::string::npos) << console.text();

  const PrmTortor& pt = prm_tortor;
  ASSERT_EQ(pt.prm_tortor_nx(1), 25);
  ASSERT_EQ(pt.prm_tortor_ny(1), 25);
  double worst_dx = 0, worst_dy = 0, worst_dxy = 0;
  for (int j = 1; j <= 25; ++j)
    for (int i = 1; i <= 25; ++i) {
      const double x = pt.prm_tortor_x(i, 1) + 30.0, y = pt.prm_tortor_y(j, 1) - 20.0;
      const int k = (j - 1) * 25 + i;
      worst_dx = std::max(worst_dx, std::fabs(pt.prm_tortor_dx(k, 1) - std::cos(x * kRad) * std::cos(y * kRad) * kRad));
      worst_dy = std::max(worst_dy, std::fabs(pt.prm_tortor_dy(k, 1) + std::sin(x * kRad) * std::sin(y * kRad) * kRad));
      worst_dxy = std::max(worst_dxy,
                           std::fabs(pt.prm_tortor_dxy(k, 1) + std::cos(x * kRad) * std::sin(y * kRad) * kRad * kRad));
    }
  // Relative to the largest slope: a periodic cubic spline on 24 intervals per
  // turn is good to a few parts in 1e5; natural ends would be far worse.
  EXPECT_LT(worst_dx / kRad, 1e-4);
  EXPECT_LT(worst_dy / kRad, 1e-4);
  EXPECT_LT(worst_dxy / (kRad * kRad), 2e-4);
}

TEST(KtortorTest, OpenGridOfABilinearSurfaceHasExactSlopes) {
  // f = 2x + 3y + 0.01xy is linear along each axis, which a natural spline
  // reproduces exactly.
  std::vector<std::string> lines;
  add_grid(lines, "5 4 3 2 1", steps(0, 90, 30), steps(0, 40, 20),
           [](double x, double y) { return 2 * x + 3 * y + 0.01 * x * y; });
  ConsoleCapture console;
  testing::set_up_force_field(console, kChain, testing::generic_atom_types(), lines);
  ktortor();
  const PrmTortor& pt = prm_tortor;
  ASSERT_EQ(pt.prm_tortor_nx(1), 4);
  ASSERT_EQ(pt.prm_tortor_ny(1), 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      const double x = pt.prm_tortor_x(i, 1), y = pt.prm_tortor_y(j, 1);
      const int k = (j - 1) * 4 + i;
      EXPECT_NEAR(pt.prm_tortor_energy(k, 1), 2 * x + 3 * y + 0.01 * x * y, 1e-12);
      EXPECT_NEAR(pt.prm_tortor_dx(k, 1), 2 + 0.01 * y, 1e-12);
      EXPECT_NEAR(pt.prm_tortor_dy(k, 1), 3 + 0.01 * x, 1e-12);
      EXPECT_NEAR(pt.prm_tortor_dxy(k, 1), 0.01, 1e-12);
    }
}

TEST(KtortorTest, GridsAreListedAndAssignedByOrientation) {
  std::vector<std::string> lines = {"tortors 1 2 3 4 5 1 1", "0 0 1.0"};  // a grid of one point
  auto flat = [](double, double) { return 1.0; };
  add_grid(lines, "5 4 3 2 1", steps(0, 30, 30), steps(0, 30, 30), flat);
  add_grid(lines, "1 2 3 4 5", steps(0, 30, 30), steps(0, 30, 30), flat);
  ConsoleCapture console;
  testing::set_up_force_field(console, kChain, testing::generic_atom_types(), lines);
  ktortor();
  const std::string expected =
      "\n"
      " Additional Torsion-Torsion Parameters :\n"
      "\n"
      "     Atom Classes            GridSize1     GridSize2\n"
      "\n"
      "    1   2   3   4   5             1             1\n"
      "    5   4   3   2   1             2             2\n"
      "    1   2   3   4   5             2             2\n";
  EXPECT_EQ(console.text(), expected);
  // The keyword record 1 2 3 4 5 replaced the grid of one point in slot 1, so
  // the pair finds slot 1 forward.
  ASSERT_EQ(tortor_terms.tortor_count, 1);
  EXPECT_EQ(tortor_terms.tortor_list(1, 1), 1);
  EXPECT_EQ(tortor_terms.tortor_list(2, 1), 1);
  EXPECT_EQ(tortor_terms.tortor_list(3, 1), 1);
  EXPECT_TRUE(term_switches.tortorterm);
}

TEST(KtortorTest, ReversedKeyGivesFlagMinusOneAndEmptyGridsServeNoPair) {
  std::vector<std::string> lines = {"tortors 1 2 3 4 5 1 1", "0 0 0"};  // one point per axis
  add_grid(lines, "5 4 3 2 1", steps(0, 30, 30), steps(0, 30, 30), [](double, double) { return 1.0; });
  ConsoleCapture console;
  testing::set_up_force_field(console, kChain, testing::generic_atom_types(), lines);
  ktortor();
  EXPECT_NE(console.text().find("\n KTORTOR  --  Warning, Torsion-Torsion Grid 1 has fewer than 2 Points along an "
                                "Angle; Grid not Used\n"),
            std::string::npos);
  ASSERT_EQ(tortor_terms.tortor_count, 1);
  EXPECT_EQ(tortor_terms.tortor_list(2, 1), 2);
  EXPECT_EQ(tortor_terms.tortor_list(3, 1), -1);
}

TEST(KtortorTest, UnusableGridsAreRejectedOrReported) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* message;
    bool abort;
  };
  std::vector<std::string> many = {"tortors 1 2 3 4 5 30 2"};
  for (int k = 0; k < 60; ++k) many.push_back(std::to_string(k) + " " + std::to_string(k % 2) + " 0.0");
  const Case cases[] = {
      {"grid size beyond the table", {"tortors 1 2 3 4 5 31 2"},
       " KTORTOR  --  TORTORS 31 out of Range at Keyword Line 1; Only Grid Sizes from 1 through 30 are Allowed", true},
      {"grid sizes left out", {"tortors 1 2 3 4 5", "0 0 1.0"},
       " KTORTOR  --  TORTORS 1 2 3 4 5 Lacks a Required Value at Keyword Line 1", true},
      {"non-finite energy", {"tortors 1 2 3 4 5 1 2", "0 0 1.0", "0 10 nan"},
       " KTORTOR  --  TORTORS nan is not a Finite Number at Keyword Line 3", true},
      {"grid out of order", many,
       " KTORTOR  --  TORTORS 1 1 0.0 is out of Place at Keyword Line 3; Expected Angles 1 and 0, Point 2, 1 of the "
       "30 by 2 Grid with the First Angle Running Fastest",
       true},
      {"unequal ends of a periodic grid", {"tortors 1 2 3 4 5 2 2", "-180 -180 1", "180 -180 1", "-180 180 1",
                                           "180 180 2"},
       " KTORTOR  --  Warning, Unequal Tor-Tor Values        1.00000     2.00000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    testing::set_up_force_field(console, kChain, testing::generic_atom_types(), c.lines);
    ktortor();
    EXPECT_NE(console.text().find(std::string("\n") + c.message + "\n"), std::string::npos) << console.text();
    // The lines of a refused record are taken with it, not left as lines of
    // numbers that no record took.
    for (std::size_t k = 1; k <= c.lines.size(); ++k)
      EXPECT_TRUE(line_taken(ValueLine{ValueLine::File::keyword, static_cast<int>(k)})) << k;
    EXPECT_EQ(output_control.input_refused, c.abort);
    output_control.input_refused = false;
  }
}

// The keyword-file grids are read and checked whatever the term switches;
// with the term off nothing is stored or listed.
TEST(KtortorTest, GridsAreCheckedWhenTheTermIsOff) {
  std::vector<std::string> lines;
  add_grid(lines, "1 2 3 4 5", steps(0, 30, 30), steps(0, 30, 30), [](double, double) { return 1.0; });
  lines.push_back("tortors 1 2 3 4 5 2 2,5");
  ConsoleCapture console;
  testing::set_up_force_field(console, kChain, testing::generic_atom_types(), lines);
  term_switches.tortorterm = false;
  ktortor();
  EXPECT_EQ(console.text(), "\n KTORTOR  --  TORTORS 2,5 has a Decimal Comma at Keyword Line 6\n");
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_EQ(prm_tortor.prm_tortor_key.count(), 0);
  EXPECT_EQ(tortor_terms.tortor_count, 0);
}

}  // namespace
}  // namespace varnos
