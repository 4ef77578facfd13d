// What the pair loops of the pairwise Born-radius methods (STILL, HCT, OBC,
// GRYCUK, ACE) and of their chain rule share: the atoms as sites of the pair
// layer, the per-atom values a pair reads, the thread count, and the pair
// terms of each method as functions of the distance that vectorise.
//
// Every pair of atoms is visited once (the pair layer's direct driver, in
// blocks of partners, the rows in fixed blocks whose sums are merged in
// block order), and each visit gives both of its directions: atom i
// descreened by atom k and k by i.  The sums are the same bits on any number
// of threads.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/arrays.h"
#include "system/pair_layer.h"
#include "frame/vector_exp.h"
#include "frame/vector_log.h"

namespace varnos::born {

enum class Method { still, hct, obc, grycuk, ace, other };
Method pairwise_method(const std::string& word);

// Per-atom values of the method in force, index from 1 (0 unused).
struct BornAtoms {
  // STILL, GRYCUK: the solvation radius; HCT, OBC: the offset radius.
  std::vector<double> radius;
  // HCT, OBC, GRYCUK: the radius of the atom as a descreening sphere.
  std::vector<double> descreen;
  // HCT, OBC: 1 / offset radius; GRYCUK: 1 / radius^3 (0 for radius <= 0).
  std::vector<double> inverse;
  // STILL, ACE: the atom volume.
  std::vector<double> volume;
  // ACE: the class of the atom (0-based) and the class-pair tables, row
  // major over the classes in use: amplitude A, width W, c^4 of the volume
  // term, and A / W.
  std::vector<int> cls;
  int classes = 0;
  std::vector<double> amplitude, width, c4, slope;
  double still_p4 = 0.0, still_p5 = 0.0, electric = 0.0;
};

// Gathers the values of method m for n atoms (offset: the dielectric offset).
void gather_atoms(Method m, int n, double offset, BornAtoms& a);

// The atoms as sites of the pair layer: every atom at its own position, no
// groups, every atom active; with exclude_13 the 1-2 and 1-3 partners of an
// atom carry the factor 0 (the partners STILL leaves out), otherwise no pair
// is excluded.
pairs::SiteSet atom_sites(bool exclude_13);

// Exclusion arrays of the pair loops, kept between calls (every factor 1).
pairs::PairWork& pair_work(int n);

// Threads of the pair loops over n atoms.
int pair_threads(int n);

// ---------------------------------------------------------------------------
// Pair terms at distance d (inv_d = 1 / d) in one direction: the effect of
// the partner on the receiving atom.  No branches, so that a loop over the
// partners of a block vectorises.

// HCT (and OBC before its rescaling): half the descreening integral of the
// receiving sphere of radius a (inv_a = 1 / a) by a sphere of radius s, zero
// when the sphere does not reach the receiving one.
[[gnu::always_inline]] inline double hct_integral(double a, double inv_a, double s, double d, double inv_d) {
  const double m = std::max(a, std::abs(d - s));
  const double L = 1.0 / m, U = 1.0 / (d + s);
  double T = L - U + 0.25 * d * (U * U - L * L) + 0.5 * vector_log(U * m) * inv_d +
             0.25 * s * s * (L * L - U * U) * inv_d;
  T = a < s - d ? T + 2.0 * (inv_a - L) : T;
  return a < d + s ? 0.5 * T : 0.0;
}

// Minus one half of the distance derivative of the HCT integral (twice
// hct_integral) over d: R^2 o / d times the pair vector is the gradient of
// the receiving atom's HCT radius R.
[[gnu::always_inline]] inline double hct_derivative(double a, double s, double d, double inv_d) {
  const double m = std::max(a, std::abs(d - s));
  const double L = 1.0 / m, U = 1.0 / (d + s);
  const double U2 = U * U, U3 = U2 * U, L2 = L * L, L3 = L2 * L, s2 = s * s, inv_d2 = inv_d * inv_d;
  double o = 0.25 * ((U - s2 * U3) * inv_d + U3 * d + vector_log(U * m) * inv_d2) - 0.5 * U2 +
             0.125 * (1.0 + s2 * inv_d2) * (L2 - U2);
  o = a < d - s ? o + 0.25 * ((s2 * L3 - L) * inv_d - d * L3) + 0.5 * L2 : o;
  return a < d + s ? o : 0.0;
}

// GRYCUK: the partner's share of the receiving atom's integral S of r^-6
// over the solute outside it (receiving radius ri, inv_ri3 = 1 / ri^3,
// partner sphere of radius s); zero unless both radii are positive
// (r_partner > 0).
[[gnu::always_inline]] inline double grycuk_integral(double ri, double inv_ri3, double r_partner, double s,
                                                      double d) {
  constexpr double four_thirds_pi = 4.1887902047863905, pi12 = 0.2617993877991494;
  const double u = d + s;
  const bool engulfed = s > ri + d;
  const double l = engulfed ? s - d : (d < ri + s ? ri : d - s);
  const double inside = engulfed ? four_thirds_pi * (1.0 / (l * l * l) - inv_ri3) : 0.0;
  const double dd = d * d - s * s, u2 = u * u, l2 = l * l;
  const double t = inside - pi12 * ((3.0 * dd - 8.0 * u * d + 6.0 * u2) / (d * (u2 * u2)) -
                                    (3.0 * dd + 6.0 * l2 - 8.0 * l * d) / (d * (l2 * l2)));
  return ri > 0.0 && r_partner > 0.0 ? t : 0.0;
}

// Minus the distance derivative of grycuk_integral.
[[gnu::always_inline]] inline double grycuk_derivative(double ri, double r_partner, double s, double d) {
  constexpr double pi4 = 0.7853981633974483, four_pi = 12.566370614359172;
  const double d2 = d * d, dm = d - s, dm2 = dm * dm, dm4 = dm2 * dm2, ri2 = ri * ri, dp = d + s, dp2 = dp * dp;
  const double engulfed = -four_pi / dm4 + (17.0 * d2 - 4.0 * d * s + s * s) * pi4 / (d2 * dm4);
  const double overlap = (2.0 * ri2 - d2 - s * s) * pi4 / (d2 * (ri2 * ri2));
  const double apart = (d2 - 4.0 * d * s + s * s) * pi4 / (d2 * dm4);
  const double Lt = s > ri + d ? engulfed : (d < ri + s ? overlap : apart);
  const double t = Lt - (4.0 * d * s + d2 + s * s) * pi4 / (d2 * (dp2 * dp2));
  return ri > 0.0 && r_partner > 0.0 ? t : 0.0;
}

// ACE: the partner's share of the receiving atom's sum, for the class-pair
// values A, W and c^4 and the partner's volume v.
[[gnu::always_inline]] inline double ace_term(double A, double W, double c4, double v, double d) {
  const double d2 = d * d;
  const double g = d2 * d / (d2 * d2 + c4);
  return A * vector_exp(-d2 / W) + v * 0.039788735772973836 * (g * g) * (g * g);
}

// Minus the distance derivative of ace_term times d (A / W = slope).
[[gnu::always_inline]] inline double ace_derivative(double slope, double W, double c4, double v, double d) {
  const double d2 = d * d, d4 = d2 * d2;
  const double e = d4 + c4;
  const double q = d2 * d / e;
  return (v * 0.3183098861837907) * (3.0 / e - 4.0 * d4 / (e * e)) * d2 * q * q * q -
         4.0 * slope * vector_exp(-d2 / W) * d;
}

// STILL: the close-contact factor C and its derivative term C' at the ratio
// q = d^2 / (r_i + r_k)^2 (C = 1, C' = 0 from q = 1 / p5 on).
inline void still_contact(double p5, double q, double& C, double& Cp) {
  C = 1.0, Cp = 0.0;
  if (q <= 1.0 / p5) {
    const double theta = 3.141592653589793 * p5 * q;
    const double c = 0.5 * (1.0 - std::cos(theta));
    C = c * c;
    Cp = 2.0 * c * theta * std::sin(theta);
  }
}

// The terms of every pair of a block of outer atom i in both directions:
// to_i[j] that of partner b.k[j] in the sum of atom i, to_k[j] that of atom
// i in the sum of the partner; with Deriv, instead, minus their distance
// derivatives over the distance, scaled so that a receiving atom's chain
// weight w (born_chain.cpp) times to_i[j] is its share of the pair's
// gradient factor.  A vector loop over the pairs, then the close STILL
// pairs one at a time (C < 1) and the excluded ones (factor 0).
template <bool Deriv>
[[gnu::always_inline]] inline void directional_terms(Method m, const BornAtoms& a, int i, const pairs::PairBlock& b,
                                                     double* to_i, double* to_k) {
  const int n = b.count;
  const int* k = b.k;
  const double* r2 = b.r2;
  const double ai = a.radius[i], si = a.descreen[i], ii = a.inverse[i], vi = a.volume[i];
  switch (m) {
    case Method::hct:
    case Method::obc:
#pragma omp simd
      for (int j = 0; j < n; ++j) {
        const double d = std::sqrt(r2[j]), inv_d = 1.0 / d;
        const int p = k[j];
        if (Deriv) {
          to_i[j] = hct_derivative(ai, a.descreen[p], d, inv_d) * inv_d;
          to_k[j] = hct_derivative(a.radius[p], si, d, inv_d) * inv_d;
        } else {
          to_i[j] = hct_integral(ai, ii, a.descreen[p], d, inv_d);
          to_k[j] = hct_integral(a.radius[p], a.inverse[p], si, d, inv_d);
        }
      }
      break;
    case Method::grycuk:
#pragma omp simd
      for (int j = 0; j < n; ++j) {
        const double d = std::sqrt(r2[j]);
        const int p = k[j];
        if (Deriv) {
          to_i[j] = grycuk_derivative(ai, a.radius[p], a.descreen[p], d) / d;
          to_k[j] = grycuk_derivative(a.radius[p], ai, si, d) / d;
        } else {
          to_i[j] = grycuk_integral(ai, ii, a.radius[p], a.descreen[p], d);
          to_k[j] = grycuk_integral(a.radius[p], a.inverse[p], ai, si, d);
        }
      }
      break;
    case Method::still: {
      // p4 C V / d^4 and its derivative term 2 p4 (4 C - C') V / (electric d^6)
      // (the factor 2 / electric turns dR into d(1/G)), beyond the close
      // contact C = 1, C' = 0.
      const double f = Deriv ? a.still_p4 * 2.0 / a.electric : a.still_p4;
      const double contact = 1.0 / a.still_p5;
      double q[pairs::kPairBlock];
#pragma omp simd
      for (int j = 0; j < n; ++j) {
        const double d = std::sqrt(r2[j]), d4 = d * d * d * d, c = 4.0 * f / (r2[j] * r2[j] * r2[j]);
        const double rs = ai + a.radius[k[j]];
        q[j] = d * d / (rs * rs);
        to_i[j] = Deriv ? c * a.volume[k[j]] : f * a.volume[k[j]] / d4;
        to_k[j] = Deriv ? c * vi : f * vi / d4;
      }
      for (int j = 0; j < n; ++j) {
        if (b.factor[j] == 0.0) {
          to_i[j] = to_k[j] = 0.0;
          continue;
        }
        if (!(q[j] <= contact)) continue;
        const double d = std::sqrt(r2[j]);
        double C, Cp;
        still_contact(a.still_p5, q[j], C, Cp);
        const double d4 = d * d * d * d, c = (4.0 * C - Cp) * f / (r2[j] * r2[j] * r2[j]);
        to_i[j] = Deriv ? c * a.volume[k[j]] : f * a.volume[k[j]] * C / d4;
        to_k[j] = Deriv ? c * vi : f * vi * C / d4;
      }
      break;
    }
    case Method::ace: {
      const int row = a.cls[i] * a.classes;
#pragma omp simd
      for (int j = 0; j < n; ++j) {
        const double d = std::sqrt(r2[j]);
        const int p = k[j], e = row + a.cls[p], q = a.cls[p] * a.classes + a.cls[i];
        if (Deriv) {
          to_i[j] = -ace_derivative(a.slope[e], a.width[e], a.c4[e], a.volume[p], d) / d;
          to_k[j] = -ace_derivative(a.slope[q], a.width[q], a.c4[q], vi, d) / d;
        } else {
          to_i[j] = ace_term(a.amplitude[e], a.width[e], a.c4[e], a.volume[p], d);
          to_k[j] = ace_term(a.amplitude[q], a.width[q], a.c4[q], vi, d);
        }
      }
      break;
    }
    case Method::other:
      break;
  }
}

}  // namespace varnos::born
