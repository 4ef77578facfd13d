// The interaction of two multipole sites (charge c, dipole d, quadrupole Q
// in the global frame) and of their induced dipoles, written once over a set
// of radial factors so that the same contractions serve the bare Coulomb
// series (R1 = 1/r, R3 = R1/r^2, R5 = 3 R3/r^2, R7, R9, R11) and its
// Ewald-screened form (B0 = erfc(alpha r)/r and the recursion of
// ewald_radial_factors()).
//
// r is the vector from the atom of site i to the atom of site k.  With
// a_i = d_i.r, a_k = d_k.r, b_i = r.Q_i r, b_k = r.Q_k r the permanent energy
// is  rr0 A0 + rr1 A1 + rr2 A2 + rr3 A3 + rr4 A4  with
//   A0 = c_i c_k,   A1 = c_k a_i - c_i a_k + d_i.d_k,
//   A2 = c_i b_k + c_k b_i - a_i a_k + 2 (d_k.Q_i r - d_i.Q_k r + Q_i:Q_k),
//   A3 = a_i b_k - a_k b_i - 4 (Q_i r).(Q_k r),   A4 = b_i b_k.
// The force term is minus the derivative of the energy with respect to r
// (added to the gradient of site i's atom, subtracted from site k's); the
// torques are minus the derivatives with respect to a rotation of each
// site's global multipoles.
//
// The polarisation of a dipole set w (u the first, v the second induced set)
// pairs it with the permanent multipoles through
//   B1(w) = c_k w_i.r - c_i w_k.r + d_i.w_k + d_k.w_i,
//   B2(w) = -a_i w_k.r - a_k w_i.r + 2 ((Q_i r).w_k - (Q_k r).w_i),
//   B3(w) = b_k w_i.r - b_i w_k.r,
// and each radial order n = 3, 5, 7 carries a factor of its own (the scale
// factor of the pair times a Thole factor, or a remainder 1 - lambda P):
// the energy of set w is  1/2 (x3 rr1 B1 + x5 rr2 B2 + x7 rr3 B3).
#pragma once

#include <cmath>

#include "frame/arrays.h"

namespace varnos {

// Values of one site from its 13 global values (charge, dipole, quadrupole
// column by column: Q(a, b) is value 5 + a + 3 b for a, b = 0, 1, 2).
struct MpoleValues {
  double c;
  double d[3];
  double q[3][3];
};

inline MpoleValues mpole_values(const Array2<double>& global, int site) {
  MpoleValues v;
  const double* g = &global(1, site);
  v.c = g[0];
  for (int a = 0; a < 3; ++a) v.d[a] = g[1 + a];
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a < 3; ++a) v.q[a][b] = g[4 + a + 3 * b];
  return v;
}

namespace mpole_kernel {

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline void matvec(const double q[3][3], const double v[3], double out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = q[a][0] * v[0] + q[a][1] * v[1] + q[a][2] * v[2];
}
// out += s (a x b)
inline void add_cross(double s, const double a[3], const double b[3], double out[3]) {
  double c[3];
  cross(a, b, c);
  for (int j = 0; j < 3; ++j) out[j] += s * c[j];
}
inline void add_scaled(double s, const double a[3], double out[3]) {
  for (int j = 0; j < 3; ++j) out[j] += s * a[j];
}

}  // namespace mpole_kernel

// Bare radial factors R1, R3, R5, R7, R9, R11 at squared distance r2.
inline void plain_radial_factors(double r2, double rr[6]) {
  const double ri2 = 1.0 / r2;
  rr[0] = 1.0 / std::sqrt(r2);
  rr[1] = rr[0] * ri2;
  for (int j = 2; j < 6; ++j) rr[j] = (2 * j - 1) * rr[j - 1] * ri2;
}

// Ewald-screened factors B0 = erfc(alpha r)/r and, for j = 1..5,
// Bj = ((2j - 1) B(j-1) + (2 alpha^2)^j exp(-alpha^2 r^2) / (alpha sqrt(pi))) / r^2;
// the exponential part is 0 for alpha <= 0, where Bj is the bare factor.
// erfc_value is erfc(alpha r).
inline void ewald_radial_factors(double r, double r2, double alpha, double erfc_value, double bb[6]) {
  const double ri2 = 1.0 / r2;
  bb[0] = erfc_value / r;
  const double e = std::exp(-alpha * alpha * r2);
  const double a2 = 2.0 * alpha * alpha;
  double p = alpha > 0.0 ? 1.0 / (alpha * 1.772453850905516) : 0.0;
  for (int j = 1; j < 6; ++j) {
    p *= a2;
    bb[j] = ((2 * j - 1) * bb[j - 1] + p * e) * ri2;
  }
}

// The permanent multipole interaction of one pair.
struct PermanentPair {
  const MpoleValues* si;
  const MpoleValues* sk;
  double r[3];
  double qir[3], qkr[3];
  double ai, ak, bi, bk;
  double a[5];  // A0 .. A4

  PermanentPair(const MpoleValues& i, const MpoleValues& k, double xr, double yr, double zr) : si(&i), sk(&k) {
    using namespace mpole_kernel;
    r[0] = xr;
    r[1] = yr;
    r[2] = zr;
    matvec(i.q, r, qir);
    matvec(k.q, r, qkr);
    ai = dot(i.d, r);
    ak = dot(k.d, r);
    bi = dot(r, qir);
    bk = dot(r, qkr);
    double qq = 0.0;
    for (int m = 0; m < 3; ++m)
      for (int n = 0; n < 3; ++n) qq += i.q[m][n] * k.q[m][n];
    a[0] = i.c * k.c;
    a[1] = k.c * ai - i.c * ak + dot(i.d, k.d);
    a[2] = i.c * bk + k.c * bi - ai * ak + 2.0 * (dot(k.d, qir) - dot(i.d, qkr) + qq);
    a[3] = ai * bk - ak * bi - 4.0 * dot(qir, qkr);
    a[4] = bi * bk;
  }

  double energy(const double rr[6]) const {
    return rr[0] * a[0] + rr[1] * a[1] + rr[2] * a[2] + rr[3] * a[3] + rr[4] * a[4];
  }

  // force += s times the force bracket, ti and tk += s times the torque brackets.
  void add_force_torque(const double rr[6], double s, double force[3], double ti[3], double tk[3]) const {
    using namespace mpole_kernel;
    const MpoleValues& i = *si;
    const MpoleValues& k = *sk;
    const double g1 = rr[1] * a[0] + rr[2] * a[1] + rr[3] * a[2] + rr[4] * a[3] + rr[5] * a[4];
    const double g2 = -k.c * rr[1] + ak * rr[2] - bk * rr[3];
    const double g3 = i.c * rr[1] + ai * rr[2] + bi * rr[3];
    const double g5 = 2.0 * (-k.c * rr[2] + ak * rr[3] - bk * rr[4]);
    const double g6 = 2.0 * (-i.c * rr[2] - ai * rr[3] - bi * rr[4]);
    double qkdi[3], qidk[3], qiqkr[3], qkqir[3];
    matvec(k.q, i.d, qkdi);
    matvec(i.q, k.d, qidk);
    matvec(i.q, qkr, qiqkr);
    matvec(k.q, qir, qkqir);
    for (int j = 0; j < 3; ++j)
      force[j] += s * (g1 * r[j] + g2 * i.d[j] + g3 * k.d[j] + 2.0 * rr[2] * (qkdi[j] - qidk[j]) + g5 * qir[j] +
                       g6 * qkr[j] + 4.0 * rr[3] * (qiqkr[j] + qkqir[j]));
    // N: twice the sum over columns n of (column n of Q_i) x (column n of Q_k).
    double nv[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < 3; ++n) {
      const double ci[3] = {i.q[0][n], i.q[1][n], i.q[2][n]};
      const double ck[3] = {k.q[0][n], k.q[1][n], k.q[2][n]};
      add_cross(2.0, ci, ck, nv);
    }
    // The parts the two torques share.
    double shared[3] = {-nv[0], -nv[1], -nv[2]};
    add_cross(1.0, i.d, qkr, shared);
    add_cross(1.0, k.d, qir, shared);
    double didk[3], qkrqir[3];
    cross(i.d, k.d, didk);
    cross(qkr, qir, qkrqir);
    double t[3] = {-rr[1] * didk[0], -rr[1] * didk[1], -rr[1] * didk[2]};
    add_cross(g2, i.d, r, t);
    add_cross(2.0 * rr[2], r, qidk, t);
    add_scaled(2.0 * rr[2], shared, t);
    add_cross(-g5, r, qir, t);
    add_cross(-4.0 * rr[3], r, qiqkr, t);
    add_scaled(-4.0 * rr[3], qkrqir, t);
    add_scaled(s, t, ti);
    double u[3] = {rr[1] * didk[0], rr[1] * didk[1], rr[1] * didk[2]};
    add_cross(g3, k.d, r, u);
    add_cross(-2.0 * rr[2], r, qkdi, u);
    add_scaled(-2.0 * rr[2], shared, u);
    add_cross(-g6, r, qkr, u);
    add_cross(-4.0 * rr[3], r, qkqir, u);
    add_scaled(4.0 * rr[3], qkrqir, u);
    add_scaled(s, u, tk);
  }
};

// Radial-order factors of one dipole set: x[0], x[1], x[2] for the orders
// 3, 5 and 7.
struct OrderFactors {
  double x[3];
};

// The polarisation terms of one pair: the permanent multipoles of both sites
// with the first (u) and second (v) induced dipole sets.
struct PolarPair {
  const PermanentPair* p;
  const double *ui, *uk, *vi, *vk;
  double siu, sku, siv, skv;      // w_i.r and w_k.r of both sets
  double b1u, b2u, b3u, b1v, b2v, b3v;
  double s_uv, pi_uv;            // u_i.v_k + v_i.u_k and s_i(u) s_k(v) + s_i(v) s_k(u)

  PolarPair(const PermanentPair& pair, const double* ui_, const double* uk_, const double* vi_, const double* vk_)
      : p(&pair), ui(ui_), uk(uk_), vi(vi_), vk(vk_) {
    siu = mpole_kernel::dot(ui, pair.r);
    sku = mpole_kernel::dot(uk, pair.r);
    siv = mpole_kernel::dot(vi, pair.r);
    skv = mpole_kernel::dot(vk, pair.r);
    set_b(ui, uk, siu, sku, b1u, b2u, b3u);
    set_b(vi, vk, siv, skv, b1v, b2v, b3v);
    s_uv = mpole_kernel::dot(ui, vk) + mpole_kernel::dot(vi, uk);
    pi_uv = siu * skv + siv * sku;
  }

  // 1/2 (x3 rr1 B1(u) + x5 rr2 B2(u) + x7 rr3 B3(u)): the energy of the first set.
  double energy(const double rr[6], const OrderFactors& f) const {
    return 0.5 * (f.x[0] * rr[1] * b1u + f.x[1] * rr[2] * b2u + f.x[2] * rr[3] * b3u);
  }

  // force += s times minus the derivative with respect to r, at fixed
  // dipoles and fixed order factors, of the energies of both sets (u with
  // fu, v with fv) and of the induced-induced term
  // 1/2 (m3 rr1 S - m5 rr2 Pi).
  void add_force(const double rr[6], const OrderFactors& fu, const OrderFactors& fv, double m3, double m5, double s,
                 double force[3]) const {
    using namespace mpole_kernel;
    const MpoleValues& i = *p->si;
    const MpoleValues& k = *p->sk;
    const double* r = p->r;
    const double h = 0.5 * rr[2] * (fu.x[0] * b1u + fv.x[0] * b1v + m3 * s_uv) +
                     0.5 * rr[3] * (fu.x[1] * b2u + fv.x[1] * b2v - m5 * pi_uv) +
                     0.5 * rr[4] * (fu.x[2] * b3u + fv.x[2] * b3v);
    const double cu_i = 0.5 * (-k.c * rr[1] * fu.x[0] + p->ak * rr[2] * fu.x[1] - p->bk * rr[3] * fu.x[2]);
    const double cv_i = 0.5 * (-k.c * rr[1] * fv.x[0] + p->ak * rr[2] * fv.x[1] - p->bk * rr[3] * fv.x[2]);
    const double cu_k = 0.5 * (i.c * rr[1] * fu.x[0] + p->ai * rr[2] * fu.x[1] + p->bi * rr[3] * fu.x[2]);
    const double cv_k = 0.5 * (i.c * rr[1] * fv.x[0] + p->ai * rr[2] * fv.x[1] + p->bi * rr[3] * fv.x[2]);
    const double cd_i = 0.5 * rr[2] * (fu.x[1] * sku + fv.x[1] * skv);
    const double cd_k = 0.5 * rr[2] * (fu.x[1] * siu + fv.x[1] * siv);
    const double cq_i = rr[3] * (fu.x[2] * sku + fv.x[2] * skv);
    const double cq_k = -rr[3] * (fu.x[2] * siu + fv.x[2] * siv);
    double qkui[3], qiuk[3], qkvi[3], qivk[3];
    matvec(k.q, ui, qkui);
    matvec(i.q, uk, qiuk);
    matvec(k.q, vi, qkvi);
    matvec(i.q, vk, qivk);
    const double z = 0.5 * rr[2] * m5;
    for (int j = 0; j < 3; ++j) {
      const double zj = sku * vi[j] + skv * ui[j] + siu * vk[j] + siv * uk[j];
      force[j] += s * (h * r[j] + cu_i * ui[j] + cv_i * vi[j] + cu_k * uk[j] + cv_k * vk[j] + cd_i * i.d[j] +
                       cd_k * k.d[j] + rr[2] * (fu.x[1] * (qkui[j] - qiuk[j]) + fv.x[1] * (qkvi[j] - qivk[j])) +
                       cq_i * p->qir[j] + cq_k * p->qkr[j] + z * zj);
    }
  }

  // ti and tk += s times minus the rotation derivatives of the energies of
  // both sets (u with fu, v with fv).
  void add_torque(const double rr[6], const OrderFactors& fu, const OrderFactors& fv, double s, double ti[3],
                  double tk[3]) const {
    using namespace mpole_kernel;
    const MpoleValues& i = *p->si;
    const MpoleValues& k = *p->sk;
    const double* r = p->r;
    double t[3] = {0.0, 0.0, 0.0};
    add_cross(-0.5 * rr[1] * fu.x[0], i.d, uk, t);
    add_cross(-0.5 * rr[1] * fv.x[0], i.d, vk, t);
    add_cross(0.5 * rr[2] * (fu.x[1] * sku + fv.x[1] * skv), i.d, r, t);
    double qw[3];
    matvec(i.q, uk, qw);
    add_cross(rr[2] * fu.x[1], uk, p->qir, t);
    add_cross(rr[2] * fu.x[1], r, qw, t);
    matvec(i.q, vk, qw);
    add_cross(rr[2] * fv.x[1], vk, p->qir, t);
    add_cross(rr[2] * fv.x[1], r, qw, t);
    add_cross(-rr[3] * (fu.x[2] * sku + fv.x[2] * skv), r, p->qir, t);
    add_scaled(s, t, ti);
    double u[3] = {0.0, 0.0, 0.0};
    add_cross(-0.5 * rr[1] * fu.x[0], k.d, ui, u);
    add_cross(-0.5 * rr[1] * fv.x[0], k.d, vi, u);
    add_cross(0.5 * rr[2] * (fu.x[1] * siu + fv.x[1] * siv), k.d, r, u);
    matvec(k.q, ui, qw);
    add_cross(-rr[2] * fu.x[1], ui, p->qkr, u);
    add_cross(-rr[2] * fu.x[1], r, qw, u);
    matvec(k.q, vi, qw);
    add_cross(-rr[2] * fv.x[1], vi, p->qkr, u);
    add_cross(-rr[2] * fv.x[1], r, qw, u);
    add_cross(rr[3] * (fu.x[2] * siu + fv.x[2] * siv), r, p->qkr, u);
    add_scaled(s, u, tk);
  }

 private:
  void set_b(const double* wi, const double* wk, double si, double sk, double& b1, double& b2, double& b3) const {
    using namespace mpole_kernel;
    const MpoleValues& i = *p->si;
    const MpoleValues& k = *p->sk;
    b1 = k.c * si - i.c * sk + dot(i.d, wk) + dot(k.d, wi);
    b2 = -p->ai * sk - p->ak * si + 2.0 * (dot(p->qir, wk) - dot(p->qkr, wi));
    b3 = p->bk * si - p->bi * sk;
  }
};

}  // namespace varnos
