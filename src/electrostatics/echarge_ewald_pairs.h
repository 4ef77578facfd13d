// The real-space pair of the Ewald charge sum, f qi qk (erfc(alpha r) + s - 1)
// / (r + b), and its gradient factor, as the pair functor forms it for one
// pair and as a vector loop forms it for a block of full pairs (s = 1) with
// the same bits: erfc and the exponential of the derivative from one
// exponential (special_functions.h) where alpha r lies in the range of
// erfc_middle, through erfc elsewhere.
#pragma once

#include <cmath>

#include "electrostatics/charge_pairs.h"
#include "frame/special_functions.h"

namespace varnos::chg {

// 2 alpha / sqrt(pi), the factor of exp(-alpha^2 r^2) in the derivative.
inline double ewald_slope(double alpha) { return 2.0 * alpha * kInvSqrtPi; }

// The energy e = fik (erfc + s - 1) / rb of a pair at distance r, with
// rb = r + b (inv_r = 1 / r, inv_rb = 1 / rb), and its gradient factor
// g = dE/dr / r = -(fik / rb) ((erfc + s - 1) / rb + slope exp) / r, given
// erfc(alpha r), exp(-alpha^2 r^2), slope = 2 alpha / sqrt(pi) and s - 1 (0
// for a full pair); bare is fik / rb.
[[gnu::always_inline]] inline void ewald_pair_value(double inv_r, double inv_rb, double fik, double erfc_value,
                                                    double exp_value, double slope, double scale_less_one, double& e,
                                                    double& g, double& bare) {
  const double factor = erfc_value + scale_less_one;
  bare = fik * inv_rb;
  e = bare * factor;
  g = -bare * (factor * inv_rb + slope * exp_value) * inv_r;
}

// 1 / (r + b), the same bits as 1 / r without a buffer.
[[gnu::always_inline]] inline double buffered_inverse(double r, double inv_r, double buffer) {
  return buffer == 0.0 ? inv_r : 1.0 / (r + buffer);
}

// Most full pairs of one call of ewald_full_pairs.
constexpr int kMaxFullPairs = 128;

// The values of the n full pairs at squared distances r2 of the charge fi
// (conversion factor included) with the charges q: energies e, with Grad
// gradient factors g, and the bare energies fi q / (r + b).  One vector loop
// with erfc_middle; pairs outside its range are formed again through
// erfc_and_exp_minus_square, so that each pair has the bits of
// ewald_pair_value with erfc_and_exp_minus_square.  Buffered: b is not zero.
// At most kMaxFullPairs pairs.
template <bool Grad, bool Buffered>
[[gnu::always_inline]] inline void ewald_full_pairs(int n, const double* r2, const double* q, double fi,
                                                    double alpha, double buffer, double* e, double* g,
                                                    double* bare) {
  const double slope = ewald_slope(alpha);
  double low = kErfcMiddleHigh, high = 0.0;
  double outside[kMaxFullPairs];  // 1 where alpha r lies outside the range of erfc_middle
#pragma omp simd reduction(min : low) reduction(max : high)
  for (int j = 0; j < n; ++j) {
    const double r = std::sqrt(r2[j]), inv_r = 1.0 / r, y = alpha * r;
    const double exp_value = exp_minus_square(y);
    double de;
    ewald_pair_value(inv_r, Buffered ? 1.0 / (r + buffer) : inv_r, fi * q[j], erfc_middle(y, exp_value), exp_value,
                     slope, 0.0, e[j], de, bare[j]);
    if constexpr (Grad) g[j] = de;
    low = y < low ? y : low;
    high = y > high ? y : high;
    outside[j] = y > kErfcMiddleLow && y <= kErfcMiddleHigh ? 0.0 : 1.0;
  }
  if (low > kErfcMiddleLow && high <= kErfcMiddleHigh) return;
  for (int j = 0; j < n; ++j) {
    if (outside[j] == 0.0) continue;
    const double r = std::sqrt(r2[j]), inv_r = 1.0 / r, y = alpha * r;
    double erfc_value, exp_value, de;
    erfc_and_exp_minus_square(y, erfc_value, exp_value);
    ewald_pair_value(inv_r, buffered_inverse(r, inv_r, buffer), fi * q[j], erfc_value, exp_value, slope, 0.0, e[j],
                     de, bare[j]);
    if constexpr (Grad) g[j] = de;
  }
}

}  // namespace varnos::chg
