/*
 * Checks the damping factors s3, s5 and s7 and their derivatives for one pair of sites. Inputs
 * that switch damping off must give factors of exactly one, while a damped pair is compared with
 * closed forms and with central differences.
 */
#include "electrostatics/thole_damping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnos {
namespace {

TEST(TholeDamping, UndampedCases) {
  struct Case { double root_i, root_k, damp_i, damp_k, r; };
  // In the last row the cubed ratio is (10 / 0.25)^3 = 64000, so t = -24960.
  const Case cases[] = {
      {0.0, 1.1, 0.39, 0.39, 1.0},   // site without polarizability
      {1.1, 1.2, 0.39, -1.0, 1.0},   // damping value missing from the record
      {1.1, 1.2, 0.0, 0.39, 1.0},    // zero damping
      {0.5, 0.5, 0.39, 0.39, 10.0},  // t far below -50
  };
  for (const Case& c : cases) {
    const TholeFactors f = thole_damping(c.r, c.root_i, c.root_k, c.damp_i, c.damp_k);
    EXPECT_FALSE(f.damped);
    EXPECT_EQ(f.s3, 1.0);
    EXPECT_EQ(f.s5, 1.0);
    EXPECT_EQ(f.s7, 1.0);
    EXPECT_EQ(f.ds7_over_r(c.r * c.r), 0.0);
  }
}

TEST(TholeDamping, HandValuesAndDerivativesAgainstDifferences) {
  const double ri = 1.07, rk = 0.93, gi = 0.39, gk = 0.45, r = 1.8;
  const TholeFactors f = thole_damping(r, ri, rk, gi, gk);
  // The smaller damping value, 0.39 rather than 0.45, sets the exponent; t is about -2.31.
  const double t = -0.39 * std::pow(r / (ri * rk), 3), e = std::exp(t);
  EXPECT_NEAR(f.s3, 1 - e, 1e-15);
  EXPECT_NEAR(f.s5, 1 - (1 - t) * e, 1e-15);
  EXPECT_NEAR(f.s7, 1 - (1 - t + 0.6 * t * t) * e, 1e-15);
  const double h = 1e-6;
  const TholeFactors up = thole_damping(r + h, ri, rk, gi, gk), dn = thole_damping(r - h, ri, rk, gi, gk);
  // The derivative methods take r squared and return the slope divided by r, hence the extra
  // factor r.
  EXPECT_NEAR(f.ds3_over_r(r * r) * r, (up.s3 - dn.s3) / (2 * h), 1e-8);
  EXPECT_NEAR(f.ds5_over_r(r * r) * r, (up.s5 - dn.s5) / (2 * h), 1e-8);
  EXPECT_NEAR(f.ds7_over_r(r * r) * r, (up.s7 - dn.s7) / (2 * h), 1e-8);
}

}  // namespace
}  // namespace varnos
