#include "frame/special_functions.h"

#include <cmath>

namespace varnos {

namespace {

// Rational Chebyshev approximations of the error function in three ranges of
// |x| (W. J. Cody, Math. Comp. 23 (1969) 631), double-precision coefficients;
// the middle range is erfc_middle (special_functions.h).
constexpr double kUnderflowArgument = 26.543;  // erfc underflows beyond it
constexpr double kTiny = 1.11e-16;             // below it x^2 adds nothing
constexpr double kOneOverSqrtPi = 0.5641895835477563;

// |x| <= 0.46875: erf(x) = x P(x^2) / Q(x^2)
constexpr double kA[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                          3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double kB[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                          2.84423683343917062e03};
// |x| > 4: erfc(x) = exp(-x^2) / x (1/sqrt(pi) + z P(z) / Q(z)), z = 1/x^2
constexpr double kP[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                          1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double kQ[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                          6.05183413124413191e-2, 2.33520497626869185e-3};

// erf(x) for |x| <= 0.46875.
inline double erf_small(double x, double y) {
  const double z = y > kTiny ? y * y : 0.0;
  double num = kA[4] * z;
  double den = z;
  for (int i = 0; i < 3; ++i) {
    num = (num + kA[i]) * z;
    den = (den + kB[i]) * z;
  }
  return x * (num + kA[3]) / (den + kB[3]);
}

// erfc(y) for y > 0.46875.
inline double erfc_large(double y) {
  if (!(y < kUnderflowArgument)) return std::isnan(y) ? y : 0.0;
  const double e = exp_minus_square(y);
  if (y <= kErfcMiddleHigh) return erfc_middle(y, e);
  const double z = 1.0 / (y * y);
  double num = kP[5] * z;
  double den = z;
  for (int i = 0; i < 4; ++i) {
    num = (num + kP[i]) * z;
    den = (den + kQ[i]) * z;
  }
  const double result = z * (num + kP[4]) / (den + kQ[4]);
  return e * ((kOneOverSqrtPi - result) / y);
}

}  // namespace

double erf(double x) {
  const double y = std::fabs(x);
  if (y <= kErfcMiddleLow) return erf_small(x, y);
  const double result = 1.0 - erfc_large(y);
  return x < 0.0 ? -result : result;
}

double erfc(double x) {
  const double y = std::fabs(x);
  if (y <= kErfcMiddleLow) return 1.0 - erf_small(x, y);
  const double result = erfc_large(y);
  return x < 0.0 ? 2.0 - result : result;
}

}  // namespace varnos
