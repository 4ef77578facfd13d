// A natural logarithm that the compiler can vectorise inside pair loops (the
// C library's log is a call that blocks vectorisation without fast-math).
//
// x = 2^k m with m in [sqrt(2)/2, sqrt(2)) taken from the bits of x, f = m - 1,
// s = f / (2 + f), so that log m = log((1 + s) / (1 - s)) = 2 atanh(s), with
// |s| <= 0.1716; the series 2 s + s R, R = sum over j = 1..10 of 2 s^(2j) / (2j + 1)
// (truncation below 1e-18 relative), is written as f - (f^2/2 - s (f^2/2 + R))
// so that the leading term is exact, and k ln 2 is added with ln 2 split in a
// head and a tail.  Error below one unit in the last place.
//
// For positive, finite, normal x only (the callers' arguments are ratios of
// distances).  Only IEEE additions, multiplications, divisions and integer bit
// operations are used, so the result is the same bits with or without vector
// instructions (compiled without fused multiply-adds).
#pragma once

#include <bit>
#include <cstdint>

namespace varnos {

[[gnu::always_inline]] inline double vector_log(double x) {
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2 with 21 trailing zero bits
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShifter = 6755399441055744.0;  // 1.5 * 2^52
  // Moving the bits of sqrt(2)/2 to those of 1 puts every m of the range in
  // one binade: its exponent field is then k + 1023.
  constexpr std::uint64_t kShift = 0x3ff0000000000000ULL - 0x3fe6a09e00000000ULL;
  const std::uint64_t u = std::bit_cast<std::uint64_t>(x) + kShift;
  const std::int64_t k = static_cast<std::int64_t>(u >> 52) - 1023;
  const double m = std::bit_cast<double>((u & 0x000fffffffffffffULL) + 0x3fe6a09e00000000ULL);
  // k as a double by the bits of 1.5 * 2^52 + k (exact for |k| < 2^51).
  const double dk = std::bit_cast<double>(std::bit_cast<std::int64_t>(kShifter) + k) - kShifter;
  const double f = m - 1.0;
  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  double r = 2.0 / 21.0;
  r = r * z + 2.0 / 19.0;
  r = r * z + 2.0 / 17.0;
  r = r * z + 2.0 / 15.0;
  r = r * z + 2.0 / 13.0;
  r = r * z + 2.0 / 11.0;
  r = r * z + 2.0 / 9.0;
  r = r * z + 2.0 / 7.0;
  r = r * z + 2.0 / 5.0;
  r = r * z + 2.0 / 3.0;
  r *= z;
  return dk * kLn2Hi + (f - (hfsq - (s * (hfsq + r) + dk * kLn2Lo)));
}

}  // namespace varnos
