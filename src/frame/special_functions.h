// Error function and complementary error function to full double precision,
// and the pieces of erfc that vector pair loops evaluate inline: exp(-y^2)
// and the rational factor of erfc on 0.46875 < y <= 4 (the range of the
// screened Coulomb pairs of the Ewald real space).  erfc itself is built from
// the same pieces, so a loop that uses them gets erfc's bits.
#pragma once

#include <array>
#include <cmath>

#include "frame/vector_exp.h"

namespace varnos {

double erf(double x);
double erfc(double x);

namespace erfc_detail {

// exp(-u^2) at u = k / 16 for k = 0 .. 425 (u^2 is exact), rounded once at
// compile time; the last entry is the last one above the smallest normal
// number.
constexpr int kSquareSteps = 16;
constexpr int kSquareTableSize = 426;
constexpr std::array<double, kSquareTableSize> exp_minus_square_table() {
  std::array<double, kSquareTableSize> t{};
  for (int k = 0; k < kSquareTableSize; ++k) {
    const double u = k / static_cast<double>(kSquareSteps);
    t[k] = std::exp(-(u * u));
  }
  return t;
}
inline constexpr std::array<double, kSquareTableSize> kExpMinusSquare = exp_minus_square_table();

// 0.46875 < y <= 4: erfc(y) = exp(-y^2) P(y) / Q(y) (W. J. Cody, Math. Comp.
// 23 (1969) 631, double-precision coefficients).
inline constexpr double kC[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                                 2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                                 2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
inline constexpr double kD[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                                 1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                                 3.43936767414372164e03, 1.23033935480374942e03};

}  // namespace erfc_detail

// The arguments of exp_minus_square: 0 <= y < kExpMinusSquareLimit.
constexpr double kExpMinusSquareLimit = erfc_detail::kSquareTableSize / static_cast<double>(erfc_detail::kSquareSteps);
// The range of erfc_middle.
constexpr double kErfcMiddleLow = 0.46875, kErfcMiddleHigh = 4.0;

// exp(-y^2) as exp(-u^2) exp(-(y - u)(y + u)), u = y rounded down to a
// sixteenth: the first factor from the table, the second of an argument
// below 3.4 that carries the rounding of the remainder only, so that no
// rounding of y^2 enters the large exponent (within one unit in the last
// place of a correctly rounded value, about 2).  Only IEEE operations:
// vectorises, with the same bits at any vector width.  The table is read
// at its nearest end for an argument outside [0, kExpMinusSquareLimit) or a
// non-number, so that every lane of a vector loop stays within it: a
// negative argument still gets exp(-y^2) (from the second factor alone), a
// larger one a value that must not be used.
[[gnu::always_inline]] inline double exp_minus_square(double y) {
  constexpr double kLast = kExpMinusSquareLimit - 1.0 / erfc_detail::kSquareSteps;
  double within = y < kExpMinusSquareLimit ? y : kLast;
  within = within > 0.0 ? within : 0.0;
  const int k = static_cast<int>(within * erfc_detail::kSquareSteps);
  const double u = k * (1.0 / erfc_detail::kSquareSteps);
  return erfc_detail::kExpMinusSquare[k] * vector_exp(-((y - u) * (y + u)));
}

// erfc(y) for kErfcMiddleLow < y <= kErfcMiddleHigh, given e = exp_minus_square(y).
[[gnu::always_inline]] inline double erfc_middle(double y, double e) {
  using erfc_detail::kC;
  using erfc_detail::kD;
  double num = kC[8] * y;
  double den = y;
#pragma GCC unroll 7
  for (int i = 0; i < 7; ++i) {
    num = (num + kC[i]) * y;
    den = (den + kD[i]) * y;
  }
  return e * ((num + kC[7]) / (den + kD[7]));
}

// erfc(y) and exp(-y^2), one exponential serving both in the middle range:
// the bits of erfc(y) and of exp_minus_square(y) (exp(-y^2) is 0 from
// kExpMinusSquareLimit on).
[[gnu::always_inline]] inline void erfc_and_exp_minus_square(double y, double& erfc_value, double& exp_value) {
  exp_value = y < kExpMinusSquareLimit ? exp_minus_square(y) : 0.0;
  erfc_value = y > kErfcMiddleLow && y <= kErfcMiddleHigh ? erfc_middle(y, exp_value) : erfc(y);
}

}  // namespace varnos
