// An exponential that the compiler can vectorise inside pair loops (the C
// library's exp is a call that blocks vectorisation without fast-math).
//
// exp(x) = 2^n exp(r), n = round(x / ln 2), r = x - n ln 2 with ln 2 split in
// a head and a tail so that r is exact to rounding, |r| <= ln 2 / 2; exp(r)
// by its Taylor polynomial of degree 13 (truncation below 5e-18 relative).
// Arguments are clamped to [-708, 709] (below it the result is 2^-1021 times
// a value in [0.7, 1.5] instead of underflowing, so callers keep a floor of
// their own).  Only IEEE additions, multiplications and integer bit
// operations are used, so the result is the same bits with or without vector
// instructions (compiled without fused multiply-adds).
//
// Two evaluations of the polynomial:
//   vector_exp          Horner's rule, a chain of 26 dependent operations;
//                       relative error below 0.83 of the machine epsilon
//                       (1.8e-16) on [-708, 709].
//   vector_exp_estrin   Estrin's scheme for the terms from r^3 on, a chain of
//                       12; relative error below 0.7 of the machine epsilon
//                       (1.5e-16).  It differs from vector_exp in the last
//                       bit for some arguments, so a loop moves to it only
//                       where such a change keeps its results.
#pragma once

#include <bit>
#include <cstdint>

namespace varnos {

namespace vector_exp_detail {

// The reduced argument r and the factor 2^n of exp(x) = 2^n exp(r).
struct Reduced {
  double r, scale;
};

[[gnu::always_inline]] inline Reduced reduce(double x) {
  constexpr double kLog2e = 1.4426950408889634;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2 with 21 trailing zero bits
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShifter = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  x = x < -708.0 ? -708.0 : x;  // two selections, which vectorise as such
  x = x > 709.0 ? 709.0 : x;
  const double shifted = x * kLog2e + kShifter;
  const double n = shifted - kShifter;
  const double r = (x - n * kLn2Hi) - n * kLn2Lo;
  // 2^n from the integer n held in the low bits of shifted.
  const std::int64_t ni = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(kShifter);
  return {r, std::bit_cast<double>((ni + 1023) << 52)};
}

}  // namespace vector_exp_detail

[[gnu::always_inline]] inline double vector_exp(double x) {
  const auto [r, scale] = vector_exp_detail::reduce(x);
  double p = 1.0 / 6227020800.0;  // 1 / 13!
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  return p * scale;
}

[[gnu::always_inline]] inline double vector_exp_estrin(double x) {
  const auto [r, scale] = vector_exp_detail::reduce(x);
  // The tail r^3 (1/3! + r/4! + ... + r^10/13!) in pairs, then pairs of
  // pairs in r^2, r^4 and r^8, so that its steps overlap instead of waiting
  // on each other; the leading terms 1 + r + r^2/2 are added last, smallest
  // first, where the rounding of the sum is decided.
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  const double q0 = 1.0 / 6.0 + r * (1.0 / 24.0);
  const double q1 = 1.0 / 120.0 + r * (1.0 / 720.0);
  const double q2 = 1.0 / 5040.0 + r * (1.0 / 40320.0);
  const double q3 = 1.0 / 362880.0 + r * (1.0 / 3628800.0);
  const double q4 = 1.0 / 39916800.0 + r * (1.0 / 479001600.0);
  const double s0 = q0 + r2 * q1;
  const double s1 = q2 + r2 * q3;
  const double s2 = q4 + r2 * (1.0 / 6227020800.0);
  const double tail = (s0 + r4 * s1) + r8 * s2;
  const double p = 1.0 + (r + r2 * (0.5 + r * tail));
  return p * scale;
}

}  // namespace varnos
