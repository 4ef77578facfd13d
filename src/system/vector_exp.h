// An exponential that the compiler can vectorise inside pair loops (the C
// library's exp is a call that blocks vectorisation without fast-math).
//
// exp(x) = 2^n exp(r), n = round(x / ln 2), r = x - n ln 2 with ln 2 split in
// a head and a tail so that r is exact to rounding, |r| <= ln 2 / 2; exp(r)
// by its Taylor polynomial of degree 13 (truncation below 5e-18 relative),
// evaluated by Horner's rule.  Relative error at most 2.2e-16 (two units in
// the last place) for x in [-708, 709]; arguments are clamped to that range
// (below it the result is 2^-1021 times a value in [0.7, 1.5] instead of
// underflowing, so callers keep a floor of their own).  Only IEEE additions,
// multiplications and integer bit operations are used, so the result is the
// same bits with or without vector instructions.
#pragma once

#include <bit>
#include <cstdint>

namespace varnos {

[[gnu::always_inline]] inline double vector_exp(double x) {
  constexpr double kLog2e = 1.4426950408889634;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2 with 21 trailing zero bits
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShifter = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  x = x < -708.0 ? -708.0 : x;  // two selections, which vectorise as such
  x = x > 709.0 ? 709.0 : x;
  const double shifted = x * kLog2e + kShifter;
  const double n = shifted - kShifter;
  const double r = (x - n * kLn2Hi) - n * kLn2Lo;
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
  // 2^n from the integer n held in the low bits of shifted.
  const std::int64_t ni = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(kShifter);
  const double scale = std::bit_cast<double>((ni + 1023) << 52);
  return p * scale;
}

}  // namespace varnos
