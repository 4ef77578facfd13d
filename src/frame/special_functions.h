// Error function and complementary error function within a few units of
// the last place (relative error below 3 eps for erf and 5 eps for erfc,
// eps = 2^-52, on a grid of step 1e-4 over their ranges; the largest found
// on a grid of step 1.3e-6 are 2.6 and 4.4 eps), and the pieces of erfc that
// vector pair loops evaluate inline: exp(-y^2) and the rational factor of
// erfc on 0.46875 < y <= 4 (the range of the screened Coulomb pairs of the
// Ewald real space).  erfc itself is built from the same pieces, so a loop
// that uses them gets erfc's bits.
#pragma once

#include <array>
#include <cmath>

#include "frame/vector_exp.h"

namespace varnos {

double erf(double x);
double erfc(double x);

namespace erfc_detail {

// Double-double arithmetic (a value as the unevaluated sum hi + lo of two
// doubles, about 106 bits), in which the table below is formed as a constant
// expression on any compiler (a library exponential is no constant
// expression) and then rounded once.
struct DoubleDouble {
  double hi, lo;
};

// a + b exactly, hi the sum rounded to nearest.
constexpr DoubleDouble two_sum(double a, double b) {
  const double s = a + b, v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// a b exactly, by Dekker's split of each factor into halves of 26 bits.
constexpr DoubleDouble two_product(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ta = kSplit * a, ah = ta - (ta - a), al = a - ah;
  const double tb = kSplit * b, bh = tb - (tb - b), bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);
  return two_sum(s.hi, s.lo + (a.lo + b.lo));
}

constexpr DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_product(a.hi, b.hi);
  return two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / d for a small positive integer d.
constexpr DoubleDouble divide(DoubleDouble a, double d) {
  const double q = a.hi / d;
  const DoubleDouble p = two_product(q, d);
  return two_sum(q, ((a.hi - p.hi) - p.lo + a.lo) / d);
}

// exp(x) for -708 <= x <= 0 rounded to the nearest double: x = n ln 2 + r
// with ln 2 in three parts, the first two of 42 bits so that n times each is
// exact, and exp(r) (|r| <= 0.35) by its Taylor series to the 24th power
// (truncation below 1e-34), in double-double; 2^n then scales exactly.
constexpr double exp_rounded(double x) {
  constexpr double kLn2[3] = {0x1.62e42fefa3800p-1, 0x1.ef35793c76800p-45, -0x1.9ff0342542fc3p-90};
  const long m = static_cast<long>(-x / kLn2[0] + 0.5);  // -n
  const double n = static_cast<double>(-m);
  const DoubleDouble r = add(two_sum(x - n * kLn2[0], -(n * kLn2[1])), {-(n * kLn2[2]), 0.0});
  DoubleDouble p{1.0, 0.0};
  for (int j = 24; j >= 1; --j) p = add({1.0, 0.0}, divide(multiply(r, p), j));
  double scale = 1.0, half_power = 0.5;
  for (long k = m; k > 0; k >>= 1, half_power *= half_power)
    if (k & 1) scale *= half_power;
  return p.hi * scale;
}

// exp(-u^2) at u = k / 16 for k = 0 .. 425 (u^2 is exact), rounded once at
// compile time; the last entry is the last one above the smallest normal
// number.
constexpr int kSquareSteps = 16;
constexpr int kSquareTableSize = 426;
constexpr std::array<double, kSquareTableSize> exp_minus_square_table() {
  std::array<double, kSquareTableSize> t{};
  for (int k = 0; k < kSquareTableSize; ++k) {
    const double u = k / static_cast<double>(kSquareSteps);
    t[k] = exp_rounded(-(u * u));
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
// below y / 8 (at most 3.33) that carries the rounding of the remainder
// only, so that no rounding of y^2 enters the large exponent.  Relative
// error below (1.83 + y / 8) eps: half an eps each from the table and the
// last product, 0.83 from vector_exp, and the two roundings in
// (y - u)(y + u), which move the exponent by up to y / 8 eps; the largest
// found, on a grid of step 1e-6, is 3.4 eps, near the end of the table.
// Only IEEE operations: vectorises, with the same bits at any vector width.
// The table is read at its nearest end for an argument outside
// [0, kExpMinusSquareLimit) or a non-number, so that every lane of a vector
// loop stays within it: a negative argument still gets exp(-y^2) (from the
// second factor alone), a larger one a value that must not be used.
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
