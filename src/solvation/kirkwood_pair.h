// Pair quantities of the generalized Kirkwood model, shared by the energy and
// the gradient.
//
// The reaction potential of a source of multipole order n at separation r is
// built from the Kirkwood function f = sqrt(r^2 + Ra Rb exp(-r^2 / (c Ra Rb)))
// and the dielectric factor of that order.  a[n][m] is the n-th derivative of
// 1/f with respect to w = f^2 / 2, differentiated m times with respect to
// v = r^2 / 2 at fixed Born radii; every derivative of a source function S
// with respect to a separation component r_g brings r_g times the next entry.
//
// Moments of a site are ten weighted components: charge, dipole x, y, z,
// quadrupole xx, 2 xy, 2 xz, yy, 2 yz, zz (an off-diagonal component stands
// for both symmetric entries).  With G[s][j] entry j of the table of source
// component s (0 the source function, 1..3 its gradient, 4..9 its second
// derivatives xx, xy, xz, yy, yz, zz) and H = (G + G^T) / 2, the pair form of
// moments m_i at site i and m_k at site k is
//   P(m_i, m_k) = (S m_i) . H m_k,
// where S negates the dipole of site i (the separation points from i to k,
// so a derivative taken at site i carries a minus sign).  The charge-charge
// and dipole-dipole blocks of G are symmetric; every mixed-order product and
// the quadrupole-quadrupole product appear once per direction and are
// averaged, because the dielectric factor belongs to the source order.
#pragma once

#include <cmath>

#include "electrostatics/mpole_frames.h"
#include "frame/arrays.h"

namespace varnos::kirkwood {

// Component-by-entry tables of one pair: [source component][entry].
using Tables = double[10][10];

// Weighted moments of one site (see above).
struct Moments {
  double m[10] = {};
};

// Separation-derivative pairs of the second-derivative entries 4..9, and the
// entry index of each pair of axes.
inline constexpr int PAIR_OF[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
inline constexpr int PAIR_INDEX[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
// Third derivatives in the order xxx, xxy, xxz, xyy, xyz, xzz, yyy, yyz, yzz,
// zzz; the axes of each, and the one reached from pair p by one more axis.
inline constexpr int TRIPLE_OF[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {0, 1, 2},
                                         {0, 2, 2}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}};
inline constexpr int TRIPLE_INDEX[6][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}, {3, 6, 7}, {4, 7, 8}, {5, 8, 9}};

inline double kd(int a, int b) { return a == b ? 1.0 : 0.0; }

// Kirkwood quantities of a pair and the table a up to a[5][0], a[4][1],
// a[3][2] and a[2][3] (the energy needs n + m <= 4, the gradient one more).
struct Radial {
  double rb2 = 0.0, expterm = 0.0, expc = 0.0, dexpc = 0.0, expc1 = 0.0, expcdexp = 0.0;
  double a[6][4] = {};
};

inline void radial(double r2, double ra, double rb, double c, Radial& k) {
  k.rb2 = ra * rb;
  k.expterm = std::exp(-r2 / (c * k.rb2));
  k.expc = k.expterm / c;
  k.dexpc = -2.0 / (c * k.rb2);
  k.expc1 = 1.0 - k.expc;
  k.expcdexp = -k.expc * k.dexpc;
  const double gf2 = 1.0 / (r2 + k.rb2 * k.expterm);
  const double gf = std::sqrt(gf2);
  const double gf3 = gf * gf2, gf5 = gf3 * gf2, gf7 = gf5 * gf2, gf9 = gf7 * gf2, gf11 = gf9 * gf2;
  double(&a)[6][4] = k.a;
  a[0][0] = gf, a[1][0] = -gf3, a[2][0] = 3.0 * gf5, a[3][0] = -15.0 * gf7, a[4][0] = 105.0 * gf9;
  a[5][0] = -945.0 * gf11;
  for (int n = 0; n <= 4; ++n) a[n][1] = k.expc1 * a[n + 1][0];
  for (int n = 0; n <= 3; ++n) a[n][2] = k.expc1 * a[n + 1][1] + k.expcdexp * a[n + 1][0];
  for (int n = 0; n <= 2; ++n)
    a[n][3] = k.expc1 * a[n + 1][2] + 2.0 * k.expcdexp * a[n + 1][1] + k.expcdexp * k.dexpc * a[n + 1][0];
}

// b[n][m], the derivative of a[n][m] with respect to rb2 = Ra Rb at fixed
// separation, for n + m <= 4 with m <= 2.
inline void born_radial(double r2, double c, const Radial& k, double b[6][4]) {
  const double(&a)[6][4] = k.a;
  const double rb2 = k.rb2;
  const double dgfdr = 0.5 * k.expterm * (1.0 + r2 / (c * rb2));
  const double dexpcr = r2 * k.expc / (c * rb2 * rb2);
  const double ddexpc = 2.0 / (c * rb2 * rb2);
  const double dexpcdexp = -(dexpcr * k.dexpc + k.expc * ddexpc);
  for (int n = 0; n <= 4; ++n) b[n][0] = dgfdr * a[n + 1][0];
  for (int n = 0; n <= 3; ++n) b[n][1] = k.expc1 * b[n + 1][0] - dexpcr * a[n + 1][0];
  for (int n = 0; n <= 2; ++n)
    b[n][2] = k.expc1 * b[n + 1][1] - dexpcr * a[n + 1][1] + k.expcdexp * b[n + 1][0] + dexpcdexp * a[n + 1][0];
}

// Entries 0..9 of the reaction-potential tables at separation r from the
// radial entries a[n][m] (n, m <= 2): charge S = fc A0, dipole component al
// S = fd r_al A1, quadrupole component (al, be) S = fq r_al r_be A2, with no
// trace term.
inline void source_tables(const double r[3], const double a[6][4], double fc, double fd, double fq, Tables g) {
  g[0][0] = fc * a[0][0];
  for (int k = 0; k < 3; ++k) g[0][1 + k] = fc * r[k] * a[0][1];
  for (int p = 0; p < 6; ++p) {
    const int k = PAIR_OF[p][0], l = PAIR_OF[p][1];
    g[0][4 + p] = fc * (kd(k, l) * a[0][1] + r[k] * r[l] * a[0][2]);
  }
  for (int al = 0; al < 3; ++al) {
    double* t = g[1 + al];
    t[0] = fd * r[al] * a[1][0];
    for (int k = 0; k < 3; ++k) t[1 + k] = fd * (kd(al, k) * a[1][0] + r[al] * r[k] * a[1][1]);
    for (int p = 0; p < 6; ++p) {
      const int k = PAIR_OF[p][0], l = PAIR_OF[p][1];
      t[4 + p] = fd * ((kd(al, k) * r[l] + kd(al, l) * r[k] + kd(k, l) * r[al]) * a[1][1] +
                       r[al] * r[k] * r[l] * a[1][2]);
    }
  }
  for (int s = 0; s < 6; ++s) {
    const int al = PAIR_OF[s][0], be = PAIR_OF[s][1];
    double* t = g[4 + s];
    t[0] = fq * r[al] * r[be] * a[2][0];
    for (int k = 0; k < 3; ++k)
      t[1 + k] = fq * ((kd(al, k) * r[be] + kd(be, k) * r[al]) * a[2][0] + r[al] * r[be] * r[k] * a[2][1]);
    for (int p = 0; p < 6; ++p) {
      const int k = PAIR_OF[p][0], l = PAIR_OF[p][1];
      t[4 + p] = fq * ((kd(al, k) * kd(be, l) + kd(be, k) * kd(al, l)) * a[2][0] +
                       (kd(al, k) * r[be] * r[l] + kd(be, k) * r[al] * r[l] + kd(al, l) * r[be] * r[k] +
                        kd(be, l) * r[al] * r[k] + kd(k, l) * r[al] * r[be]) *
                           a[2][1] +
                       r[al] * r[be] * r[k] * r[l] * a[2][2]);
    }
  }
}

// Third separation derivatives of every source function (order of
// TRIPLE_OF), from a[n][m] with m <= 3, by the product rule over the
// source polynomial and the radial factor h(v):
//   h_k = r_k A1, h_kl = d_kl A1 + r_k r_l A2,
//   h_klm = (d_kl r_m + d_km r_l + d_lm r_k) A2 + r_k r_l r_m A3.
inline void third_tables(const double r[3], const double a[6][4], double fc, double fd, double fq, Tables t) {
  for (int j = 0; j < 10; ++j) {
    const int k = TRIPLE_OF[j][0], l = TRIPLE_OF[j][1], m = TRIPLE_OF[j][2];
    const int ax[3] = {k, l, m};
    // Radial derivatives of order n: h3 of the triple, h2 of the pair left
    // when one axis is taken, h1 of the axis left when two are taken.
    auto h3 = [&](int n) {
      return (kd(k, l) * r[m] + kd(k, m) * r[l] + kd(l, m) * r[k]) * a[n][2] + r[k] * r[l] * r[m] * a[n][3];
    };
    auto h2 = [&](int n, int drop) {
      const int p = ax[drop == 0 ? 1 : 0], q = ax[drop == 2 ? 1 : 2];
      return kd(p, q) * a[n][1] + r[p] * r[q] * a[n][2];
    };
    auto h1 = [&](int n, int keep) { return r[ax[keep]] * a[n][1]; };
    t[0][j] = fc * h3(0);
    for (int al = 0; al < 3; ++al) {
      double v = r[al] * h3(1);
      for (int d = 0; d < 3; ++d) v += kd(al, ax[d]) * h2(1, d);
      t[1 + al][j] = fd * v;
    }
    for (int s = 0; s < 6; ++s) {
      const int al = PAIR_OF[s][0], be = PAIR_OF[s][1];
      double v = r[al] * r[be] * h3(2);
      for (int d = 0; d < 3; ++d) v += (kd(al, ax[d]) * r[be] + kd(be, ax[d]) * r[al]) * h2(2, d);
      // Two axes taken by the polynomial, the third left to the radial factor.
      for (int keep = 0; keep < 3; ++keep) {
        const int p = ax[keep == 0 ? 1 : 0], q = ax[keep == 2 ? 1 : 2];
        v += (kd(al, p) * kd(be, q) + kd(be, p) * kd(al, q)) * h1(2, keep);
      }
      t[4 + s][j] = fq * v;
    }
  }
}

// The tables of the separation derivative along axis: every entry replaced by
// its derivative with respect to r_axis.
inline void shifted_tables(const Tables g, const Tables third, int axis, Tables out) {
  for (int s = 0; s < 10; ++s) {
    out[s][0] = g[s][1 + axis];
    for (int k = 0; k < 3; ++k) out[s][1 + k] = g[s][4 + PAIR_INDEX[k][axis]];
    for (int p = 0; p < 6; ++p) out[s][4 + p] = third[s][TRIPLE_INDEX[p][axis]];
  }
}

// h = (g + g^T) / 2.
inline void symmetrize(const Tables g, Tables h) {
  for (int s = 0; s < 10; ++s) {
    h[s][s] = g[s][s];
    for (int j = s + 1; j < 10; ++j) h[s][j] = h[j][s] = 0.5 * (g[s][j] + g[j][s]);
  }
}

// out = h m.
inline void apply(const Tables h, const double m[10], double out[10]) {
  for (int s = 0; s < 10; ++s) {
    double v = 0.0;
    for (int j = 0; j < 10; ++j) v += h[s][j] * m[j];
    out[s] = v;
  }
}

// out = h u for a pure dipole u (components 1..3 of the moments).
inline void apply_dipole(const Tables h, const double u[3], double out[10]) {
  for (int s = 0; s < 10; ++s) out[s] = h[s][1] * u[0] + h[s][2] * u[1] + h[s][3] * u[2];
}

// Pair form of two pure dipoles ui at site i and uk at site k.
inline double dipole_pair(const Tables h, const double ui[3], const double uk[3]) {
  double e = 0.0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) e -= ui[a] * h[1 + a][1 + b] * uk[b];
  return e;
}

// Moments of site i with the dipole negated.
inline Moments signed_moments(const Moments& p) {
  Moments s = p;
  for (int j = 1; j <= 3; ++j) s.m[j] = -s.m[j];
  return s;
}

inline double dot10(const double a[10], const double b[10]) {
  double s = 0.0;
  for (int j = 0; j < 10; ++j) s += a[j] * b[j];
  return s;
}

inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Permanent and induced pair energies from the symmetrized tables h of a
// pair: e = P(Mi, Mk) and ei = [P(Mi, Dk) + P(Di, Mk)] / 2 for solvated
// induced dipoles di, dk.  si is Mi with its dipole negated; hk = h Mk and
// hi = h si are left for the caller.
inline void pair_energies(const Tables h, const Moments& si, const Moments& mk, const double di[3],
                          const double dk[3], double hi[10], double hk[10], double& e, double& ei) {
  apply(h, mk.m, hk);
  apply(h, si.m, hi);
  e = dot10(si.m, hk);
  ei = 0.5 * (dot3(hi + 1, dk) - dot3(di, hk + 1));
}

// Weighted global-frame moments of a site (the quadrupole read as symmetric
// from its xx, xy, xz, yy, yz, zz values).
inline Moments permanent_moments(int site) {
  const Array2<double>& g = global_multipoles.mpole_global;
  Moments p;
  for (int j = 0; j < 4; ++j) p.m[j] = g(1 + j, site);
  p.m[4] = g(5, site), p.m[5] = 2.0 * g(6, site), p.m[6] = 2.0 * g(7, site);
  p.m[7] = g(9, site), p.m[8] = 2.0 * g(10, site), p.m[9] = g(13, site);
  return p;
}

inline void dipole_of(const Array2<double>& set, int site, double u[3]) {
  for (int j = 0; j < 3; ++j) u[j] = set(1 + j, site);
}

// Dielectric factors of the charge, dipole and quadrupole sources, times the
// electrostatic conversion factor.
struct Dielectric {
  double fc = 0.0, fd = 0.0, fq = 0.0;
};

// Selects the multipole cut-off, puts the multipoles in the global frame when
// no multipole term of the evaluation has done so, and returns the factors.
Dielectric setup();

// Whether the site pair on atoms a and b counts: its group weight (1 without
// groups), at least one active atom, the squared separation r2 within cut2.
// r runs from atom a to atom b, with no periodic image.
bool select_pair(int a, int b, double cut2, double r[3], double& r2, double& weight);

}  // namespace varnos::kirkwood
