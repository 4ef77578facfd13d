// The equations of Gaussian density annealing on the real force field.
#include "anneal/gda_equations.h"

#include <gtest/gtest.h>

#include <string>

#include "anneal/optimizer_settings.h"
#include "forcefield/smoothing.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/atoms.h"

namespace varnos {
namespace {

class GdaEquationsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void TearDown() override { reset_run_state(); }
};

TEST_F(GdaEquationsTest, NegativeWidthIsReportedAndUsedByItsMagnitude) {
  const int n = 8;
  atom_table.resize(n);
  atom_table.atom_count = n;
  potential_smoothing.m2.assign(n, 0.0);
  Array1<double> y(4 * n, 1.0), dydb(4 * n, 0.0);
  for (int i = 1; i <= n; ++i) y(3 * n + i) = 10.0 + i;
  y(3 * n + 7) = -4.0;
  testing::ConsoleCapture console;
  gda1(0.5, y, dydb);
  EXPECT_EQ(console.text(), " GDA1  --  Warning, Negative M2 at Atom     7 with Value -0.4000D+01\n");
  EXPECT_EQ(potential_smoothing.m2(7), 4.0);
  EXPECT_EQ(potential_smoothing.m2(8), 18.0);
  EXPECT_EQ(y(3 * n + 7), -4.0);
  console.clear();
  y(3 * n + 7) = 4.0;
  gda1(0.5, y, dydb);
  EXPECT_EQ(console.text(), "");
  for (int i = 1; i <= n; ++i) EXPECT_EQ(potential_smoothing.m2(i), y(3 * n + i));
}

}  // namespace
}  // namespace varnos
