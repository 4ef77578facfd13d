// The vectorisable exponential against the C library's: within two units in
// the last place over the range it serves, exact at 0, and the clamp at the
// ends of its range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "system/vector_exp.h"

namespace varnos {
namespace {

TEST(VectorExp, WithinTwoUnitsInTheLastPlace) {
  const double ulp = std::numeric_limits<double>::epsilon();
  double worst = 0.0;
  // A dense sweep of [-708, 709] and a fine one near 0, where the pair
  // exponents of the smoothed forms mostly lie.
  for (int k = 0; k <= 200000; ++k) {
    for (double x : {-708.0 + 1417.0 * k / 200000.0, -50.0 * k / 200000.0, 1e-3 * (k - 100000) / 100000.0}) {
      const double want = std::exp(x);
      worst = std::max(worst, std::fabs(vector_exp(x) - want) / want);
    }
  }
  EXPECT_LE(worst, 2.0 * ulp);
  EXPECT_EQ(vector_exp(0.0), 1.0);
  EXPECT_NEAR(vector_exp(1.0), std::exp(1.0), 2.0 * ulp * std::exp(1.0));
}

TEST(VectorExp, ArgumentsBeyondTheRangeAreClamped) {
  EXPECT_EQ(vector_exp(-1.0e6), vector_exp(-708.0));
  EXPECT_EQ(vector_exp(1.0e6), vector_exp(709.0));
  EXPECT_TRUE(std::isfinite(vector_exp(1.0e6)));
}

}  // namespace
}  // namespace varnos
