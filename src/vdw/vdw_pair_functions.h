// Radial pair functions of the van der Waals forms, shared by the energy,
// energy-and-gradient and Hessian routines.
//
// Every function takes the squared site distance r2, the pair's combined
// radius rv and its well depth eps (after the 1-4 choice and the exclusion
// factor) and gives, depending on the order asked for:
//   e  the pair energy;
//   g  (1/r) dE/dr, the factor that turns the separation vector into the pair
//      force vector (dE/dx = g x);
//   u, v  the Hessian factors u = (1/r) dE/dr and v = (d2E/dr2 - u) / r2, so
//      that the 3 by 3 pair block is T(m, n) = v d_m d_n + u delta(m, n).
// The Gaussian family forms g, u and v without dividing by r, so two sites at
// the same position get finite values there.  A pair radius of zero gives a
// pair of zero energy and zero derivatives in every form.
//
// Smoothed variants: the Gaussian expansion under potential smoothing is the
// "smoothed Gaussian" pair (DEM and GDA convolution, TOPHAT ball average); the
// Lennard-Jones form under the STOPHAT method is the "stophat Lennard-Jones"
// pair.  Their widths come from smoothing_width_rule() below.
#pragma once

#include <algorithm>
#include <cmath>

#include "frame/special_functions.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/smoothing.h"
#include "system/smoothing_width.h"

namespace varnos::vdw {

// Exponent arguments at or below this value drop a Gaussian term (and under
// TOPHAT each of its two exponentials separately).
constexpr double kGaussExponentFloor = -50.0;

// --------------------------------------------------------------------------
// Taper of the cut-off: the fifth-order switch of cutoff_state.

struct Taper {
  double c0, c1, c2, c3, c4, c5;
  double start_squared;
  explicit Taper(const CutoffState& s)
      : c0(s.taper_coefficients(1)),
        c1(s.taper_coefficients(2)),
        c2(s.taper_coefficients(3)),
        c3(s.taper_coefficients(4)),
        c4(s.taper_coefficients(5)),
        c5(s.taper_coefficients(6)),
        start_squared(s.current_taper_start_squared) {}
  // Always inline: the vector pair loops that taper (vdw_lennard_jones_block,
  // vdw_hessian_packed) vectorise only with the polynomials in place.
  [[gnu::always_inline]] double value(double r) const {
    return ((((c5 * r + c4) * r + c3) * r + c2) * r + c1) * r + c0;
  }
  [[gnu::always_inline]] double slope(double r) const {
    return (((5.0 * c5 * r + 4.0 * c4) * r + 3.0 * c3) * r + 2.0 * c2) * r + c1;
  }
  [[gnu::always_inline]] double curvature(double r) const {
    return ((20.0 * c5 * r + 12.0 * c4) * r + 6.0 * c3) * r + 2.0 * c2;
  }
  // Tapers the energy and the gradient factor of a pair at distance r (> 0).
  void apply(double r, double& e, double& g) const {
    const double t = value(r);
    g = e * slope(r) / r + g * t;
    e *= t;
  }
  // Tapers the energy and the Hessian factors of a pair at distance r (> 0):
  // with de = u r and d2e = v r2 + u, d2e := e T'' + 2 de T' + d2e T and
  // de := e T' + de T.
  void apply_hessian(double r, double& e, double& u, double& v) const {
    const double t = value(r), t1 = slope(r), t2 = curvature(r);
    const double r2 = r * r;
    const double de = u * r, d2e = v * r2 + u;
    const double d2t = e * t2 + 2.0 * de * t1 + d2e * t;
    const double det = e * t1 + de * t;
    e *= t;
    u = det / r;
    v = (d2t - u) / r2;
  }
};

// --------------------------------------------------------------------------
// Lennard-Jones: eps ((rv/r)^12 - 2 (rv/r)^6).

struct LennardJonesPair {
  static double energy(double r2, double rv, double eps) {
    if (rv == 0.0) return 0.0;
    const double rv2 = rv * rv;
    const double p6 = rv2 / (r2 * r2 * r2) * rv2 * rv2;
    return eps * (p6 * p6 - 2.0 * p6);
  }
  static void gradient(double r2, double rv, double eps, double& e, double& g) {
    if (rv == 0.0) {
      e = g = 0.0;
      return;
    }
    const double rv2 = rv * rv;
    const double p6 = rv2 * rv2 * rv2 / (r2 * r2 * r2);
    const double p12 = p6 * p6;
    e = eps * (p12 - 2.0 * p6);
    g = -12.0 * eps * (p12 - p6) / r2;
  }
  static void hessian(double r2, double rv, double eps, double& e, double& u, double& v) {
    if (rv == 0.0) {
      e = u = v = 0.0;
      return;
    }
    const double rv2 = rv * rv;
    const double p6 = rv2 * rv2 * rv2 / (r2 * r2 * r2);
    const double p12 = p6 * p6;
    e = eps * (p12 - 2.0 * p6);
    u = -12.0 * eps * (p12 - p6) / r2;
    v = eps * (168.0 * p12 - 96.0 * p6) / (r2 * r2);
  }
};

// --------------------------------------------------------------------------
// Exp-6 pair of the Buckingham and MM3 hydrogen-bond forms: eps (A exp(-B r/rv)
// - m C (rv/r)^6) from rv/2 on, and below rv/2 the power law eps K (rv/r)^12,
// K = (A exp(-B/2) - 64 C) / 4096, which meets the exp-6 value there.  The
// factor m (the hydrogen-bond directional factor, 1 otherwise) scales the
// attraction only and is held constant in the derivatives.  The MM3 form is
// zero from ten radii on; the Buckingham form has no such range.

struct Exp6Pair {
  double a, b, c, guard;  // A, B, C and K
  bool zero_beyond_ten_radii;

  Exp6Pair(double a_expterm, double b_expterm, double c_expterm, bool mm3)
      : a(a_expterm),
        b(b_expterm),
        c(c_expterm),
        guard((a_expterm * std::exp(-(0.5 * b_expterm)) - 64.0 * c_expterm) * 0.000244140625),
        zero_beyond_ten_radii(mm3) {}

  // Which branch a pair takes: 0 nothing, 1 exp-6, 2 the power law.
  int branch(double p2) const {
    if (zero_beyond_ten_radii && p2 <= 0.01) return 0;
    return p2 <= 4.0 ? 1 : 2;
  }

  double energy(double r2, double rv, double eps, double m = 1.0) const {
    if (rv == 0.0) return 0.0;
    const double p2 = rv / r2 * rv, p6 = p2 * p2 * p2;
    switch (branch(p2)) {
      case 0:
        return 0.0;
      case 1:
        return eps * (a * std::exp(-b / std::sqrt(p2)) - m * c * p6);
      default:
        return eps * guard * p6 * p6;
    }
  }
  // On the exp-6 branch also gives c6 = eps C (rv/r)^6, the attraction before
  // the directional factor, which the hydrogen-bond gradient needs.
  void gradient(double r2, double rv, double eps, double m, double& e, double& g, double& c6) const {
    c6 = 0.0;
    if (rv == 0.0) {
      e = g = 0.0;
      return;
    }
    const double p2 = rv * rv / r2, p6 = p2 * p2 * p2;
    switch (branch(p2)) {
      case 0:
        e = g = 0.0;
        return;
      case 1: {
        const double d = std::sqrt(r2);
        const double t = a * std::exp(-b / std::sqrt(p2));
        c6 = eps * c * p6;
        e = eps * t - m * c6;
        g = (eps * (-(b / rv) * t) / d) + 6.0 * m * c6 / r2;
        return;
      }
      default:
        e = eps * guard * p6 * p6;
        g = -12.0 * e / r2;
    }
  }
  void hessian(double r2, double rv, double eps, double m, double& e, double& u, double& v) const {
    if (rv == 0.0) {
      e = u = v = 0.0;
      return;
    }
    const double p2 = rv * rv / r2, p6 = p2 * p2 * p2;
    switch (branch(p2)) {
      case 0:
        e = u = v = 0.0;
        return;
      case 1: {
        const double d = std::sqrt(r2);
        const double x = a * std::exp(-b / std::sqrt(p2));
        const double y = m * c * p6;
        e = eps * (x - y);
        const double de = eps * ((-b / rv) * x + 6.0 * y / d);
        const double d2e = eps * ((b / rv) * (b / rv) * x - 42.0 * y / r2);
        u = de / d;
        v = (d2e - u) / r2;
        return;
      }
      default:
        e = eps * guard * p6 * p6;
        u = -12.0 * e / r2;
        v = 168.0 * e / (r2 * r2);
    }
  }
};

// --------------------------------------------------------------------------
// Gaussian expansion: eps sum_j a_j exp(-b_j r2 / rv^2), a term being dropped
// when its exponent argument is -50 or below (or not a number).

struct GaussTerms {
  int count = 0;
  double coefficient[10] = {};
  double exponent[10] = {};
  // The expansion in force (gauss_terms, gauss_term_count), at most ten terms.
  static GaussTerms current() {
    GaussTerms t;
    const VdwSettings& s = vdw_settings;
    t.count = s.gauss_term_count < 0 ? 0 : (s.gauss_term_count > 10 ? 10 : s.gauss_term_count);
    for (int j = 1; j <= t.count; ++j) {
      t.coefficient[j - 1] = s.gauss_terms(1, j);
      t.exponent[j - 1] = s.gauss_terms(2, j);
    }
    return t;
  }
};

struct GaussianPair {
  GaussTerms terms;

  double energy(double r2, double rv, double eps) const {
    double e, g, v;
    sums<false, false>(r2, rv, eps, e, g, v);
    return e;
  }
  void gradient(double r2, double rv, double eps, double& e, double& g) const {
    double v;
    sums<true, false>(r2, rv, eps, e, g, v);
  }
  // The Hessian factor u is the gradient factor itself.
  void hessian(double r2, double rv, double eps, double& e, double& u, double& v) const {
    sums<true, true>(r2, rv, eps, e, u, v);
  }

  // The sums over the terms: the energy e, with Grad the gradient factor g,
  // with Hess also the Hessian factor v.
  template <bool Grad, bool Hess>
  void sums(double r2, double rv, double eps, double& e, double& g, double& v) const {
    e = g = v = 0.0;
    if (rv == 0.0) return;
    const double inv_r2 = 1.0 / (rv * rv);
    for (int j = 0; j < terms.count; ++j) {
      const double bj = terms.exponent[j] * inv_r2;
      const double t = -(bj * r2);
      if (t > kGaussExponentFloor) {
        const double x = eps * terms.coefficient[j] * std::exp(t);
        e += x;
        if (Grad) g -= 2.0 * bj * x;
        if (Hess) v += 4.0 * bj * bj * x;
      }
    }
  }
};

// --------------------------------------------------------------------------
// Smoothing widths of the smoothed Gaussian pair (system/smoothing_width.h),
// fixed once per call from the first method flag that is set, in the order
// DEM, GDA, TOPHAT.
inline SmoothingWidthRule smoothing_width_rule() { return vdw_smoothing_width_rule(); }

namespace detail {

// (x cosh x - sinh x) / x^3 and its derivative divided by x, by their power
// series for |x| < 1 (each term at most x^2 / 10 of the one before).
inline double cosh_sinh_ratio(double x) {
  const double x2 = x * x;
  double term = 1.0 / 3.0, sum = term;
  for (int n = 1; n <= 9; ++n) {
    // h = sum_{n>=1} 2n x^(2n-2) / (2n+1)!
    term *= x2 * (n + 1) / (static_cast<double>(n) * (2 * n + 2) * (2 * n + 3));
    sum += term;
  }
  return sum;
}
inline double cosh_sinh_ratio_slope(double x) {
  // h'(x) / x = sum_{n>=2} 2n (2n-2) x^(2n-4) / (2n+1)!
  const double x2 = x * x;
  double term = 1.0 / 15.0, sum = term;
  for (int n = 2; n <= 10; ++n) {
    term *= x2 * (n + 1) * n / (static_cast<double>(n) * (n - 1) * (2 * n + 2) * (2 * n + 3));
    sum += term;
  }
  return sum;
}
// sinh(x) / x.
inline double sinhc(double x) { return x == 0.0 ? 1.0 : std::sinh(x) / x; }

constexpr double kSqrtPi = 1.772453850905516;

}  // namespace detail

// The Gaussian expansion smoothed with width w: under DEM and GDA each term
// convolved with a normalised Gaussian proportional to exp(-s^2 / w), under
// TOPHAT each term averaged over a ball of radius w.
struct SmoothedGaussianPair {
  GaussTerms terms;
  bool tophat = false;

  double energy(double r2, double rv, double eps, double w) const {
    double e, g;
    evaluate<false>(r2, rv, eps, w, e, g);
    return e;
  }
  // One convolved term's share of the Hessian factors, from its exponential.
  static void add_hessian_term(double aj, double bj, double q, double ex, double& u, double& v) {
    const double iq = 1.0 / q;
    const double gj = aj * bj * ex * (iq * iq * std::sqrt(iq));  // q^(-5/2)
    u -= 2.0 * gj;
    v += 4.0 * bj * gj * iq;
  }
  void gradient(double r2, double rv, double eps, double w, double& e, double& g) const {
    evaluate<true>(r2, rv, eps, w, e, g);
  }

  template <bool Grad>
  void evaluate(double r2, double rv, double eps, double w, double& e, double& g) const {
    e = g = 0.0;
    if (rv == 0.0) return;
    if (!tophat) {
      double u, v;
      convolved<true, Grad, false>(r2, rv, eps, w, e, g, u, v);
      return;
    }
    const double inv_r2 = 1.0 / (rv * rv);
    // Ball average.  Per term, with s = sqrt(B), E0 = exp(-B (w^2 + r^2)) and
    // x = 2 B w r, the exponentials exp(-B (w +- r)^2) are E0 exp(-+x); where
    // both are kept and x < 1 they are combined analytically so that nothing
    // is divided by r; otherwise each is dropped or kept by the -50 rule.
    const double r = std::sqrt(r2);
    double energy_sum = 0.0;  // sum over the terms of the bracket divided by r
    for (int j = 0; j < terms.count; ++j) {
      const double aj = terms.coefficient[j] * eps, bj = terms.exponent[j] * inv_r2;
      const double sj = std::sqrt(bj);
      const double up = -bj * (w + r) * (w + r), um = -bj * (w - r) * (w - r);
      const double x = 2.0 * bj * w * r;
      const double erfs = bj * detail::kSqrtPi * (varnos::erf(sj * (w + r)) + varnos::erf(sj * (w - r)));
      const double scale = aj / (bj * bj * sj);
      if (up > kGaussExponentFloor && x < 1.0) {
        const double e0 = std::exp(-bj * (w * w + r2));
        energy_sum += scale * (sj * (-4.0 * bj * w * e0 * detail::sinhc(x)) + erfs);
        if (Grad) g += -6.0 * aj * bj * e0 * detail::cosh_sinh_ratio(x);
      } else {
        const double ep = up > kGaussExponentFloor ? std::exp(up) : 0.0;
        const double em = um > kGaussExponentFloor ? std::exp(um) : 0.0;
        const double diff_over_r = ep == em ? 0.0 : (ep - em) / r;
        energy_sum += scale * (sj * diff_over_r + erfs);
        if (Grad && (ep != 0.0 || em != 0.0)) {
          const double s1 = aj / (bj * bj) * ((1.0 + x) * ep + (x - 1.0) * em);
          g += -3.0 * s1 / (8.0 * w * w * w * r2 * r);
        }
      }
    }
    e = 3.0 * energy_sum / (8.0 * w * w * w);
  }

  // The sums over the convolved terms (DEM and GDA widths), each term's
  // exponential shared by what is asked for: the energy with Energy, the
  // gradient factor with Grad as well, the Hessian factors with Hess.  The
  // sums start from the values passed in; rv must not be zero.
  template <bool Energy, bool Grad, bool Hess>
  void convolved(double r2, double rv, double eps, double w, double& e, double& g, double& u, double& v) const {
    const double inv_r2 = 1.0 / (rv * rv);
    for (int j = 0; j < terms.count; ++j) {
      const double aj = terms.coefficient[j] * eps, bj = terms.exponent[j] * inv_r2;
      const double q = 1.0 + w * bj;
      const double t = -(bj * (r2 / q));
      if (t > kGaussExponentFloor) {
        const double ex = std::exp(t);
        if (Energy) {
          const double x = aj * ex / std::sqrt(q * q * q);
          e += x;
          if (Grad) g -= 2.0 * bj * x / q;
        }
        if (Hess) add_hessian_term(aj, bj, q, ex, u, v);
      }
    }
  }

  // Energy, gradient factor and Hessian factors together, sharing each term's
  // exponential (convolution widths only): the values equal those of
  // gradient() and hessian_factors() bit for bit.
  void gradient_and_hessian(double r2, double rv, double eps, double w, double& e, double& g, double& u,
                            double& v) const {
    e = g = u = v = 0.0;
    if (rv == 0.0) return;
    convolved<true, true, true>(r2, rv, eps, w, e, g, u, v);
  }

  void hessian(double r2, double rv, double eps, double w, double& e, double& u, double& v) const {
    double g;
    evaluate<false>(r2, rv, eps, w, e, g);
    hessian_factors(r2, rv, eps, w, u, v);
  }
  // The Hessian factors alone (the smoothed forms have no taper, so their
  // Hessian rows need no pair energy).
  void hessian_factors(double r2, double rv, double eps, double w, double& u, double& v) const {
    u = v = 0.0;
    if (rv == 0.0) return;
    if (!tophat) {
      double e, g;
      convolved<false, false, true>(r2, rv, eps, w, e, g, u, v);
      return;
    }
    const double inv_r2 = 1.0 / (rv * rv);
    const double r = std::sqrt(r2);
    for (int j = 0; j < terms.count; ++j) {
      const double aj = terms.coefficient[j] * eps, bj = terms.exponent[j] * inv_r2;
      const double up = -bj * (w + r) * (w + r), um = -bj * (w - r) * (w - r);
      const double x = 2.0 * bj * w * r;
      if (up > kGaussExponentFloor && x < 1.0) {
        const double e0 = std::exp(-bj * (w * w + r2));
        u += -6.0 * aj * bj * e0 * detail::cosh_sinh_ratio(x);
        v += 12.0 * aj * bj * bj * e0 * (detail::cosh_sinh_ratio(x) - 2.0 * bj * w * w * detail::cosh_sinh_ratio_slope(x));
      } else {
        const double ep = up > kGaussExponentFloor ? std::exp(up) : 0.0;
        const double em = um > kGaussExponentFloor ? std::exp(um) : 0.0;
        if (ep == 0.0 && em == 0.0) continue;
        const double k = aj / (bj * bj), w3 = w * w * w;
        const double s1 = k * ((1.0 + x) * ep + (x - 1.0) * em);
        const double s2 = k * ((2.0 * r2 * w * w * bj * bj + r2 * bj + 1.0) * (ep - em) + x * (r2 * bj + 1.0) * (ep + em));
        const double uj = -3.0 * s1 / (8.0 * w3 * r2 * r);
        const double d2e = 3.0 * s2 / (4.0 * w3 * r2 * r);
        u += uj;
        v += (d2e - uj) / r2;
      }
    }
  }
};

// --------------------------------------------------------------------------
// Lennard-Jones under the STOPHAT method: the 12-6 energy averaged over a ball
// of radius w whose nearest point lies at distance r from the partner site.

struct StophatLennardJonesPair {
  double w = 0.0;
  // Multiples of the powers of w, formed once per call.
  double a1, a2, a3, a4, a5, a6;         // energy, repulsive polynomial
  double b1, b2, b3, b4, b5, b6;         // energy, attractive polynomial
  double f1, f2, f3, f4, f5, f6, f7;     // first derivative
  double h1, h2, h3, h4, h5, h6, h7;
  double g1[9], g2[9];                   // second derivative

  explicit StophatLennardJonesPair(double width) : w(width) {
    const double t = w, t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t, t7 = t6 * t,
                 t8 = t7 * t;
    a1 = 90.0 * t, a2 = 288.0 * t2, a3 = 552.0 * t3, a4 = 648.0 * t4, a5 = 432.0 * t5, a6 = 128.0 * t6;
    b1 = 360.0 * t, b2 = 1800.0 * t2, b3 = 4800.0 * t3, b4 = 7200.0 * t4, b5 = 5760.0 * t5, b6 = 1920.0 * t6;
    f1 = 65.0 * t, f2 = 360.0 * t2, f3 = 1100.0 * t3, f4 = 2000.0 * t4, f5 = 2160.0 * t5, f6 = 1280.0 * t6,
    f7 = 320.0 * t7;
    h1 = 35.0 * t, h2 = 132.0 * t2, h3 = 310.0 * t3, h4 = 472.0 * t4, h5 = 456.0 * t5, h6 = 256.0 * t6,
    h7 = 64.0 * t7;
    const double pw[9] = {1.0, t, t2, t3, t4, t5, t6, t7, t8};
    const double c1[9] = {65, 520, 2260, 6280, 11744, 14816, 12160, 5888, 1280};
    const double c2[9] = {35, 490, 2980, 10280, 22000, 29920, 25280, 12160, 2560};
    for (int n = 0; n < 9; ++n) {
      g1[n] = c1[n] * pw[n];
      g2[n] = c2[n] * pw[n];
    }
  }

  double energy(double r2, double rv, double eps) const {
    if (rv == 0.0) return 0.0;
    const double r = std::sqrt(r2);
    const double r3 = r2 * r, r4 = r2 * r2, r5 = r4 * r, r6 = r4 * r2;
    const double p = r * (r + 2.0 * w), p3 = p * p * p, p9 = p3 * p3 * p3;
    const double rv2 = rv * rv, rv6 = rv2 * rv2 * rv2;
    const double ra = 15.0 * r6 + a1 * r5 + a2 * r4 + a3 * r3 + a4 * r2 + a5 * r + a6;
    const double at = 30.0 * r6 + b1 * r5 + b2 * r4 + b3 * r3 + b4 * r2 + b5 * r + b6;
    return eps * rv6 * (rv6 * ra - r6 * at) / (15.0 * p9);
  }
  void gradient(double r2, double rv, double eps, double& e, double& g) const {
    if (rv == 0.0) {
      e = g = 0.0;
      return;
    }
    e = energy(r2, rv, eps);
    const double r = std::sqrt(r2);
    g = first_derivative(r, r2, rv, eps) / r;
  }
  double first_derivative(double r, double r2, double rv, double eps) const {
    const double r3 = r2 * r, r4 = r2 * r2, r5 = r4 * r, r6 = r4 * r2, r7 = r6 * r, r8 = r4 * r4;
    const double p = r * (r + 2.0 * w), p2 = p * p, p10 = p2 * p2 * p2 * p2 * p2;
    const double rv2 = rv * rv, rv6 = rv2 * rv2 * rv2;
    const double w6 = eps * rv6;
    const double fa = 5.0 * r8 + f1 * r7 + f2 * r6 + f3 * r5 + f4 * r4 + f5 * r3 + f6 * r2 + f7 * r;
    const double fb = 5.0 * r7 + h1 * r6 + h2 * r5 + h3 * r4 + h4 * r3 + h5 * r2 + h6 * r + h7;
    return 12.0 * w6 * (r5 * fa - rv6 * fb) / (5.0 * p10);
  }
  void hessian(double r2, double rv, double eps, double& e, double& u, double& v) const {
    if (rv == 0.0) {
      e = u = v = 0.0;
      return;
    }
    e = energy(r2, rv, eps);
    const double r = std::sqrt(r2);
    const double de = first_derivative(r, r2, rv, eps);
    double rp[9];
    rp[0] = 1.0;
    for (int n = 1; n < 9; ++n) rp[n] = rp[n - 1] * r;
    double s1 = 0.0, s2 = 0.0;
    for (int n = 0; n < 9; ++n) {
      s1 += g1[n] * rp[8 - n];
      s2 += g2[n] * rp[8 - n];
    }
    const double p = r * (r + 2.0 * w), p2 = p * p, p11 = p2 * p2 * p2 * p2 * p2 * p;
    const double rv2 = rv * rv, rv6 = rv2 * rv2 * rv2;
    const double d2e = 12.0 * eps * rv6 * (rv6 * s1 - rp[6] * s2) / (5.0 * p11);
    u = de / r;
    v = (d2e - u) / r2;
  }
};

// --------------------------------------------------------------------------
// Buffered 14-7: eps ((1 + delta) / (rho + delta))^7 ((1 + gamma) / (rho^7 +
// gamma) - 2) with rho = r / rv; the soft core adds alpha (1 - lambda)^2 to
// both denominators and scales the depth by lambda^p for a pair in which
// exactly one atom is mutated.

struct BufferedPair {
  double gamma, delta;
  double lambda_power = 1.0;  // lambda^p
  double core = 0.0;          // alpha (1 - lambda)^2
  double delta7_1 = 0.0;      // (1 + delta)^7

  BufferedPair(double gamma_halgren, double delta_halgren, double lambda, double power, double alpha)
      : gamma(gamma_halgren), delta(delta_halgren) {
    lambda_power = std::pow(lambda, power);
    core = alpha * (1.0 - lambda) * (1.0 - lambda);
    const double d1 = 1.0 + delta, d2 = d1 * d1, d4 = d2 * d2;
    delta7_1 = d4 * d2 * d1;
  }

  static double pow7(double x) {
    const double x2 = x * x, x4 = x2 * x2;
    return x4 * x2 * x;
  }

  double energy(double r2, double rv, double eps) const {
    if (rv == 0.0) return 0.0;
    const double d = std::sqrt(r2);
    const double rv7 = pow7(rv);
    const double tau = (1.0 + delta) / (d + delta * rv);
    const double d7 = r2 * r2 * r2 * d;
    return eps * pow7(tau) * rv7 * ((1.0 + gamma) * rv7 / (d7 + gamma * rv7) - 2.0);
  }
  void gradient(double r2, double rv, double eps, double& e, double& g) const {
    if (rv == 0.0) {
      e = g = 0.0;
      return;
    }
    const double d = std::sqrt(r2);
    const double rv7 = pow7(rv);
    const double d6 = r2 * r2 * r2, d7 = d6 * d;
    const double big = d7 + gamma * rv7;
    const double tau = (delta + 1.0) / (d + delta * rv);
    const double tau7 = pow7(tau);
    const double dtau = tau / (delta + 1.0);
    const double ratio = rv7 / big;
    const double gterm = eps * tau7 * d6 * (gamma + 1.0) * ratio * ratio;
    e = eps * tau7 * rv7 * ((gamma + 1.0) * rv7 / big - 2.0);
    // Two atoms at one position: the buffered energy is finite there, and the
    // pair pulls in no direction (the mean of the gradients on either side).
    g = d > 0.0 ? -7.0 * (dtau * e + gterm) / d : 0.0;
  }
  double soft_energy(double r2, double rv, double eps) const {
    double e, g;
    soft<false>(r2, rv, eps, e, g);
    return e;
  }
  void soft_gradient(double r2, double rv, double eps, double& e, double& g) const { soft<true>(r2, rv, eps, e, g); }

  template <bool Grad>
  void soft(double r2, double rv, double eps, double& e, double& g) const {
    e = g = 0.0;
    if (rv == 0.0) return;
    const double d = std::sqrt(r2);
    const double inv_rv = 1.0 / rv;
    const double rho = d * inv_rv;
    const double rho2 = rho * rho, rho6 = rho2 * rho2 * rho2, rho7 = rho6 * rho;
    const double epsl = eps * lambda_power;
    const double rd = rho + delta, rd2 = rd * rd, rd6 = rd2 * rd2 * rd2, rd7 = rd6 * rd;
    const double s1 = 1.0 / (core + rd7);
    const double s2 = 1.0 / (core + rho7 + gamma);
    const double t1 = delta7_1 * s1;
    const double t2 = (1.0 + gamma) * s2;
    e = epsl * t1 * (t2 - 2.0);
    if (Grad) {
      const double dt1 = -7.0 * rd6 * t1 * s1;
      const double dt2 = -7.0 * rho6 * t2 * s2;
      g = d > 0.0 ? epsl * inv_rv * (dt1 * (t2 - 2.0) + t1 * dt2) / d : 0.0;  // no direction at d = 0
    }
  }

  void hessian(double r2, double rv, double eps, double& e, double& u, double& v) const {
    if (rv == 0.0) {
      e = u = v = 0.0;
      return;
    }
    const double r = std::sqrt(r2);
    const double rv7 = pow7(rv);
    const double r6 = r2 * r2 * r2;
    const double q = r6 * r + gamma * rv7;
    const double tau = (1.0 + delta) / (r + delta * rv);
    const double dtau = tau / (1.0 + delta);
    const double tau7 = pow7(tau);
    e = eps * rv7 * tau7 * ((1.0 + gamma) * rv7 / q - 2.0);
    const double ratio = rv7 / q;
    const double eta = eps * (1.0 + gamma) * tau7 * r6 * ratio * ratio;
    const double de = -7.0 * (dtau * e + eta);
    if (r == 0.0) {
      // At one position the curvature across the pair axis has no limit; the
      // block is left empty, as the gradient there is.
      u = v = 0.0;
      return;
    }
    const double d2e = (98.0 * (r6 / q + dtau) - 42.0 / r) * eta + 56.0 * dtau * dtau * e;
    u = de / r;
    v = (d2e - u) / r2;
  }
};

}  // namespace varnos::vdw
