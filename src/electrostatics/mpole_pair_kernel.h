// The interaction of two multipole sites: the permanent multipole energy with
// its force and torques, and the induced-dipole polarisation energy with its
// Thole-damped force and torques.
//
// A site has a charge c, a dipole d and a quadrupole Q whose potential is
// c/rho - d . grad(1/rho) + Q : grad grad(1/rho) (Q as stored, no trace
// removed).  r is the vector from site i to site k.  The radial factors
// rr[j] (j = 0..5) stand for 1/r, 1/r^3, 3/r^5, 15/r^7, 105/r^9, 945/r^11;
// any set with rr[j+1] = -(1/r) d rr[j]/dr serves (Ewald screening, or an
// already scaled set), since the forces use only that relation.
//
// Sign conventions: a force term F is minus the derivative of the energy
// with respect to r, so it is added to the gradient of site i's atom and
// subtracted from site k's; a torque is minus the derivative of the energy
// with respect to a rotation of the site's global multipoles.
#pragma once

#include <cmath>

#include "electrostatics/thole_damping.h"

namespace varnos {

// One site's global multipoles and induced dipoles.
struct SiteMoments {
  double c = 0.0;
  double d[3] = {0.0, 0.0, 0.0};
  double q[3][3] = {};  // q[m][n] = Q(m, n), symmetric
  double u[3] = {0.0, 0.0, 0.0};  // first induced set
  double v[3] = {0.0, 0.0, 0.0};  // second induced set
};

namespace kernel {

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline void mul(const double q[3][3], const double a[3], double b[3]) {
  for (int m = 0; m < 3; ++m) b[m] = q[m][0] * a[0] + q[m][1] * a[1] + q[m][2] * a[2];
}
// out += s * a
inline void axpy(double s, const double a[3], double out[3]) {
  out[0] += s * a[0];
  out[1] += s * a[1];
  out[2] += s * a[2];
}
// out += s * (a x b)
inline void add_cross(double s, const double a[3], const double b[3], double out[3]) {
  double c[3];
  cross(a, b, c);
  axpy(s, c, out);
}

}  // namespace kernel

// Energy, force term and the two torques of one pair; zero-initialised.
struct PairTerms {
  double energy = 0.0;
  double force[3] = {0.0, 0.0, 0.0};
  double torque_i[3] = {0.0, 0.0, 0.0};
  double torque_k[3] = {0.0, 0.0, 0.0};
};

// Permanent multipole interaction times s, with the radial factors rr.
// Grad false leaves the force and torques zero.
template <bool Grad>
inline void permanent_pair(const SiteMoments& a, const SiteMoments& b, const double r[3], const double rr[6], double s,
                           PairTerms& out) {
  using namespace kernel;
  double qir[3], qkr[3];
  mul(a.q, r, qir);
  mul(b.q, r, qkr);
  const double ai = dot(a.d, r), ak = dot(b.d, r), bi = dot(r, qir), bk = dot(r, qkr);
  double qq = 0.0;
  for (int m = 0; m < 3; ++m)
    for (int n = 0; n < 3; ++n) qq += a.q[m][n] * b.q[m][n];
  const double a0 = a.c * b.c;
  const double a1 = b.c * ai - a.c * ak + dot(a.d, b.d);
  const double a2 = a.c * bk + b.c * bi - ai * ak + 2.0 * (dot(b.d, qir) - dot(a.d, qkr) + qq);
  const double a3 = ai * bk - ak * bi - 4.0 * dot(qir, qkr);
  const double a4 = bi * bk;
  out.energy = s * (rr[0] * a0 + rr[1] * a1 + rr[2] * a2 + rr[3] * a3 + rr[4] * a4);
  if (!Grad) return;
  const double g1 = rr[1] * a0 + rr[2] * a1 + rr[3] * a2 + rr[4] * a3 + rr[5] * a4;
  const double g2 = -b.c * rr[1] + ak * rr[2] - bk * rr[3];
  const double g3 = a.c * rr[1] + ai * rr[2] + bi * rr[3];
  const double g5 = 2.0 * (-b.c * rr[2] + ak * rr[3] - bk * rr[4]);
  const double g6 = 2.0 * (-a.c * rr[2] - ai * rr[3] - bi * rr[4]);
  double qkdi[3], qidk[3], qiqkr[3], qkqir[3];
  mul(b.q, a.d, qkdi);
  mul(a.q, b.d, qidk);
  mul(a.q, qkr, qiqkr);
  mul(b.q, qir, qkqir);
  double* f = out.force;
  for (int c = 0; c < 3; ++c)
    f[c] = s * (g1 * r[c] + g2 * a.d[c] + g3 * b.d[c] + 2.0 * rr[2] * (qkdi[c] - qidk[c]) + g5 * qir[c] +
                g6 * qkr[c] + 4.0 * rr[3] * (qiqkr[c] + qkqir[c]));
  // N = 2 sum_n (column n of Qi) x (column n of Qk)
  double nn[3] = {0.0, 0.0, 0.0};
  for (int n = 0; n < 3; ++n) {
    const double ci[3] = {a.q[0][n], a.q[1][n], a.q[2][n]}, ck[3] = {b.q[0][n], b.q[1][n], b.q[2][n]};
    add_cross(2.0, ci, ck, nn);
  }
  double shared[3] = {-nn[0], -nn[1], -nn[2]};  // -N + di x Qk r + dk x Qi r
  add_cross(1.0, a.d, qkr, shared);
  add_cross(1.0, b.d, qir, shared);
  double qkqr_x_qir[3];
  cross(qkr, qir, qkqr_x_qir);
  double* ti = out.torque_i;
  double* tk = out.torque_k;
  add_cross(-rr[1], a.d, b.d, ti);
  add_cross(g2, a.d, r, ti);
  add_cross(2.0 * rr[2], r, qidk, ti);
  axpy(2.0 * rr[2], shared, ti);
  add_cross(-g5, r, qir, ti);
  add_cross(-4.0 * rr[3], r, qiqkr, ti);
  axpy(-4.0 * rr[3], qkqr_x_qir, ti);
  add_cross(rr[1], a.d, b.d, tk);
  add_cross(g3, b.d, r, tk);
  add_cross(-2.0 * rr[2], r, qkdi, tk);
  axpy(-2.0 * rr[2], shared, tk);
  add_cross(-g6, r, qkr, tk);
  add_cross(-4.0 * rr[3], r, qkqir, tk);
  axpy(4.0 * rr[3], qkqr_x_qir, tk);
  for (int c = 0; c < 3; ++c) {
    ti[c] *= s;
    tk[c] *= s;
  }
}

// Scale factors of a polarisation pair: P on the first induced set, D on the
// second, U on the induced-induced terms (left out of the force when
// mutual is false, as under direct polarisation).
struct PolarScaleFactors {
  double p = 1.0, d = 1.0, u = 1.0;
  bool mutual = true;
};

// Polarisation interaction times f with Thole damping th; R holds the bare
// radial factors (1/r .. 945/r^11).  The energy is that of the first set;
// Grad adds the force of the field-dipole and induced-induced terms and the
// torques of both sets.
template <bool Grad>
inline void polar_pair(const SiteMoments& a, const SiteMoments& b, const double r[3], double r2, const double rr[6],
                       const TholeFactors& th, const PolarScaleFactors& sc, double f, PairTerms& out) {
  using namespace kernel;
  double qir[3], qkr[3];
  mul(a.q, r, qir);
  mul(b.q, r, qkr);
  const double ai = dot(a.d, r), ak = dot(b.d, r), bi = dot(r, qir), bk = dot(r, qkr);
  const double siu = dot(a.u, r), sku = dot(b.u, r), siv = dot(a.v, r), skv = dot(b.v, r);
  const double b1u = b.c * siu - a.c * sku + dot(a.d, b.u) + dot(b.d, a.u);
  const double b2u = -ai * sku - ak * siu + 2.0 * (dot(qir, b.u) - dot(qkr, a.u));
  const double b3u = bk * siu - bi * sku;
  const double r3 = rr[1], r5 = rr[2], r7 = rr[3], r9 = rr[4];
  const double l3 = th.s3, l5 = th.s5, l7 = th.s7;
  out.energy = 0.5 * f * sc.p * (l3 * r3 * b1u + l5 * r5 * b2u + l7 * r7 * b3u);
  if (!Grad) return;
  const double b1v = b.c * siv - a.c * skv + dot(a.d, b.v) + dot(b.d, a.v);
  const double b2v = -ai * skv - ak * siv + 2.0 * (dot(qir, b.v) - dot(qkr, a.v));
  const double b3v = bk * siv - bi * skv;
  const double P = sc.p, D = sc.d, U = sc.mutual ? sc.u : 0.0;
  const double ss = dot(a.u, b.v) + dot(a.v, b.u);
  const double pp = siu * skv + siv * sku;
  const double pb1 = P * b1u + D * b1v, pb2 = P * b2u + D * b2v, pb3 = P * b3u + D * b3v;
  const double h1 = 0.5 * r5 * l3 * (pb1 + U * ss) + 0.5 * r7 * l5 * (pb2 - U * pp) + 0.5 * r9 * l7 * pb3;
  const double pski = P * sku + D * skv, psii = P * siu + D * siv;
  const double h2 = r7 * l7 * pski, h3 = -r7 * l7 * psii;
  double wk[3], wi[3];  // P u + D v of each site
  for (int c = 0; c < 3; ++c) {
    wk[c] = P * b.u[c] + D * b.v[c];
    wi[c] = P * a.u[c] + D * a.v[c];
  }
  double qkui[3], qiuk[3], qkvi[3], qivk[3];
  mul(b.q, a.u, qkui);
  mul(a.q, b.u, qiuk);
  mul(b.q, a.v, qkvi);
  mul(a.q, b.v, qivk);
  const double g3 = th.ds3_over_r(r2), g5 = th.ds5_over_r(r2), g7 = th.ds7_over_r(r2);
  const double damp = -0.5 * r3 * pb1 * g3 - 0.5 * r5 * pb2 * g5 - 0.5 * r7 * pb3 * g7 -
                      0.5 * U * (r3 * ss * g3 - r5 * pp * g5);
  double* fp = out.force;
  for (int c = 0; c < 3; ++c) {
    double t = 0.5 * r5 * l5 *
               (ai * wk[c] + ak * wi[c] + b.d[c] * psii + a.d[c] * pski +
                U * (siu * b.v[c] + siv * b.u[c] + sku * a.v[c] + skv * a.u[c]));
    t += 0.5 * r3 * l3 * (a.c * wk[c] - b.c * wi[c]);
    t += 0.5 * r7 * l7 * (bi * wk[c] - bk * wi[c]);
    t += r5 * l5 * (P * (qkui[c] - qiuk[c]) + D * (qkvi[c] - qivk[c]));
    t += h1 * r[c] + h2 * qir[c] + h3 * qkr[c];
    t += damp * r[c];
    fp[c] = f * t;
  }
  double* ti = out.torque_i;
  double* tk = out.torque_k;
  add_cross(-0.5 * r3 * l3, a.d, wk, ti);
  double qiwk[3], qkwi[3];
  for (int c = 0; c < 3; ++c) {
    qiwk[c] = P * qiuk[c] + D * qivk[c];
    qkwi[c] = P * qkui[c] + D * qkvi[c];
  }
  add_cross(r5 * l5, r, qiwk, ti);
  add_cross(r5 * l5, wk, qir, ti);
  add_cross(-h2, r, qir, ti);
  add_cross(0.5 * r5 * l5 * pski, a.d, r, ti);
  add_cross(-0.5 * r3 * l3, b.d, wi, tk);
  add_cross(-r5 * l5, r, qkwi, tk);
  add_cross(-r5 * l5, wi, qkr, tk);
  add_cross(-h3, r, qkr, tk);
  add_cross(0.5 * r5 * l5 * psii, b.d, r, tk);
  for (int c = 0; c < 3; ++c) {
    ti[c] *= f;
    tk[c] *= f;
  }
}

// The bare radial factors 1/r, 1/r^3, 3/r^5, 15/r^7, 105/r^9, 945/r^11.
inline void bare_radial(double r2, double rr[6]) {
  const double r = std::sqrt(r2);
  rr[0] = 1.0 / r;
  rr[1] = rr[0] / r2;
  rr[2] = 3.0 * rr[1] / r2;
  rr[3] = 5.0 * rr[2] / r2;
  rr[4] = 7.0 * rr[3] / r2;
  rr[5] = 9.0 * rr[4] / r2;
}

}  // namespace varnos
