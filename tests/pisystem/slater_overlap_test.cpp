/*
 * These tests check the overlap of Slater orbitals at three levels: pioverlap() for a pair of
 * elements, stooverlap() for given quantum numbers and exponents, and the integrals and polynomial
 * helpers bintegrals(), expandcoef() and polyproduct(). The references are closed formulas, a
 * numerical quadrature and small cases worked by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pisystem/pisystem.h"

namespace varnos {
namespace {

// Bohr per Angstrom: pioverlap() takes its distance in Angstrom, stooverlap() in bohr.
constexpr double bohr = 1.8897261245650618;

// B_k(beta) = int_-1^1 eta^k exp(-beta eta) by Simpson's rule.
double b_quadrature(double beta, int k) {
  // Simpson's rule needs an even number of steps, with weights 1, 4, 2, ..., 4, 1.
  const int steps = 20000;
  const double h = 2.0 / steps;
  double sum = 0.0;
  for (int i = 0; i <= steps; ++i) {
    const double eta = -1.0 + i * h;
    const double w = i == 0 || i == steps ? 1.0 : i % 2 == 1 ? 4.0 : 2.0;
    sum += w * std::pow(eta, k) * std::exp(-beta * eta);
  }
  return sum * h / 3.0;
}

// The angular normalisations are held to 7 digits (0.8660254 for sqrt(3)/2,
// 1.224745 for sqrt(3/2)), which puts the pi and sigma overlaps 0.9e-8 and
// 2.1e-7 (relative) below and above the closed forms.
TEST(SlaterOverlap, CarbonPairMatchesTheClosedForm) {
  double s = 0.0;
  pioverlap(6, 6, 1.397, s);
  // Exponent times distance, about 4.29, the only variable of the closed forms when both exponents
  // are equal.
  const double p = 1.625 * 1.397 * bohr;
  const double closed_pi = std::exp(-p) * (1.0 + p + 2.0 * p * p / 5.0 + p * p * p / 15.0);
  // Pins the reference formula itself, so a slip in typing it is not taken for an error of
  // pioverlap().
  EXPECT_NEAR(closed_pi, 0.2455381343, 1e-10);
  EXPECT_NEAR(s / closed_pi, 1.0 - 8.7e-9, 1e-10);
  double all[3];
  stooverlap(2, 1, 1.625, 2, 1, 1.625, 1.397 * bohr, all);
  EXPECT_EQ(all[1], s);
  const double closed_sigma = std::exp(-p) * (-1.0 - p - p * p / 5.0 + 2.0 * p * p * p / 15.0 + p * p * p * p / 15.0);
  EXPECT_NEAR(closed_sigma, 0.3307946584, 1e-10);
  // Only the size is compared, since the sign of a sigma overlap depends on how the axes of the
  // two atoms point.
  EXPECT_NEAR(std::fabs(all[0]) / closed_sigma, 1.0 + 2.1e-7, 1e-9);
  // Two p orbitals have no delta overlap.
  EXPECT_EQ(all[2], 0.0);
}

TEST(SlaterOverlap, HeteroatomPairsAndExchangeOfTheAtoms) {
  struct Case {
    int za, zb;
    double r, expected, tolerance;
  };
  // An expected value of -1 means there is no reference number, and only the symmetry under
  // exchange of the atoms is checked.
  const Case cases[] = {
      {6, 7, 1.34, 0.21414, 5e-6},  // nitrogen, unequal exponents
      {6, 16, 1.70, 0.18641, 5e-6},  // sulphur: principal quantum number 3
      {6, 8, 1.23, -1.0, 0.0},
      {7, 8, 1.30, -1.0, 0.0},
      {1, 6, 1.10, -1.0, 0.0},
      {15, 17, 2.00, -1.0, 0.0},
  };
  for (const Case& c : cases) {
    double ab = 0.0, ba = 0.0;
    pioverlap(c.za, c.zb, c.r, ab);
    pioverlap(c.zb, c.za, c.r, ba);
    EXPECT_NEAR(ab, ba, 1e-10 * std::fabs(ab)) << c.za << "-" << c.zb;
    if (c.expected > 0.0) {
      EXPECT_NEAR(ab, c.expected, c.tolerance) << c.za << "-" << c.zb;
    }
  }
}

TEST(SlaterOverlap, OneCentreAndUnknownElementsGiveNoPiOverlap) {
  // Starts at 1 so that the zero has to be written by the call.
  double s = 1.0;
  pioverlap(6, 6, 0.0, s);
  EXPECT_EQ(s, 0.0);
  double all[3];
  stooverlap(2, 1, 1.625, 2, 1, 1.625, 0.0, all);
  EXPECT_NEAR(all[0], 1.0, 1e-12);  // a normalized orbital with itself
  s = 1.0;
  pioverlap(6, 19, 1.5, s);
  EXPECT_EQ(s, 0.0);
}

TEST(SlaterOverlap, BIntegralsAgreeWithQuadratureOnBothSidesOfTheBranchSwitch) {
  const int n = 5;
  // The points a relative 1e-9 to either side reach both branches only as long as this factor
  // matches the switch in bintegrals().
  const double edge = n * 0.4347826086956522;
  for (double beta : {0.0, 0.3, -1.1, edge * (1.0 - 1e-9), edge * (1.0 + 1e-9), -edge * (1.0 + 1e-9), 4.0}) {
    double b[n + 1];
    bintegrals(beta, n, b);
    for (int k = 0; k <= n; ++k)
      EXPECT_NEAR(b[k], b_quadrature(beta, k), 1e-7 * std::max(1.0, std::fabs(b[k]))) << beta << " " << k;
  }
  double b[4];
  bintegrals(0.0, 3, b);
  // At beta = 0 the integral of eta^k is 2 / (k + 1) for even k and zero for odd k.
  EXPECT_EQ(b[0], 2.0);
  EXPECT_EQ(b[1], 0.0);
  EXPECT_EQ(b[2], 2.0 / 3.0);
}

TEST(SlaterOverlap, ExpansionCoefficientsAndPolynomialProduct) {
  // (xi + eta)^2 (xi - eta) = xi^3 + xi^2 eta - xi eta^2 - eta^3.
  EXPECT_EQ(expandcoef(3, 2, 1), 1.0);
  EXPECT_EQ(expandcoef(2, 2, 1), 1.0);
  EXPECT_EQ(expandcoef(1, 2, 1), -1.0);
  EXPECT_EQ(expandcoef(0, 2, 1), -1.0);
  XiEtaPolynomial a;
  a.count = 2;
  a.coefficient[0] = 1.0, a.xi_power[0] = 1, a.eta_power[0] = 0;
  a.coefficient[1] = 2.0, a.xi_power[1] = 0, a.eta_power[1] = 1;
  // A copy, because the product overwrites a. The square of xi + 2 eta keeps its four terms apart:
  // xi^2, 2 xi eta, 2 xi eta and 4 eta^2, with the two like terms not merged.
  XiEtaPolynomial b = a;
  polyproduct(a, b);
  ASSERT_EQ(a.count, 4);
  EXPECT_EQ(a.coefficient[3], 4.0);
  EXPECT_EQ(a.eta_power[3], 2);
  EXPECT_EQ(a.xi_power[1], 1);
  EXPECT_EQ(a.eta_power[1], 1);
}

}  // namespace
}  // namespace varnos
