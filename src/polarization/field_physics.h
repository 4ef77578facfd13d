// Pair physics of the induced-dipole fields.
//
// With R the vector from site i to site k, the field at i of the permanent
// multipoles (q, d, Q) of k and the field at k of those of i are
//   E_i = -(q_k C3 - (d_k.R) C5 + (R.Q_k R) C7) R - C3 d_k + 2 C5 Q_k R
//   E_k =  (q_i C3 + (d_i.R) C5 + (R.Q_i R) C7) R - C3 d_i - 2 C5 Q_i R
// and the field of a dipole m at the other site is T m with the symmetric
// tensor T = -C3 I + C5 R R^T.  Without Ewald summation
//   C3 = f s3 / r^3,  C5 = 3 f s5 / r^5,  C7 = 15 f s7 / r^7
// with the pair's factor f and its Thole factors s3, s5, s7.  In Ewald real
// space the bare terms become the screened B1, B2, B3 of
//   B0 = erfc(a r) / r,  B(n) = ((2n - 1) B(n-1) + (2 a^2)^n c exp(-a^2 r^2)) / r^2,
// c = 1 / (sqrt(pi) a), and the part of the bare term that a factor or the
// damping removes is taken off: C3 = B1 - (1 - s3 f) / r^3 and likewise for
// C5 (3 / r^5) and C7 (15 / r^7), since reciprocal space holds the whole.
#pragma once

#include <cmath>

#include "electrostatics/thole_damping.h"
#include "forcefield/mpole_frames.h"
#include "frame/special_functions.h"
#include "polarization/field_pairs.h"
#include "system/multipole_sites.h"

namespace varnos::induced {

// Bare or screened radial functions of a pair.
struct Radial {
  double rr3, rr5, rr7;  // 1/r^3, 1/r^5, 1/r^7
  double b1, b2, b3;     // bare: 1/r^3, 3/r^5, 15/r^7
};

struct Screening {
  double alpha = 0.0, a2 = 0.0, c = 0.0;
  Screening(double a = 0.0) : alpha(a), a2(2.0 * a * a), c(a > 0.0 ? 1.0 / (1.772453850905516 * a) : 0.0) {}
};

template <bool Ewald, bool Seventh>
inline Radial radial(double r2, double& r, const Screening& s) {
  r = std::sqrt(r2);
  Radial q;
  const double rr1 = 1.0 / r, rr2 = rr1 * rr1;
  q.rr3 = rr2 * rr1;
  q.rr5 = rr2 * q.rr3;
  q.rr7 = Seventh ? rr2 * q.rr5 : 0.0;
  if (!Ewald) {
    q.b1 = q.rr3;
    q.b2 = 3.0 * q.rr5;
    q.b3 = 15.0 * q.rr7;
    return q;
  }
  const double ar = s.alpha * r;
  const double e = std::exp(-ar * ar);
  const double b0 = varnos::erfc(ar) * rr1;
  const double ce = s.c * e;
  q.b1 = (b0 + s.a2 * ce) * rr2;
  q.b2 = (3.0 * q.b1 + s.a2 * s.a2 * ce) * rr2;
  q.b3 = Seventh ? (5.0 * q.b2 + s.a2 * s.a2 * s.a2 * ce) * rr2 : 0.0;
  return q;
}

// Coefficient of one order: the bare term times f s, or the screened term
// less the removed part of the bare one.
template <bool Ewald>
inline double coefficient(double b, double bare, double f, double s) {
  return Ewald ? b - (1.0 - s * f) * bare : f * s * bare;
}

// Site data that every pair reads.
struct SiteData {
  const double* pole;   // 13 per site, site s at 13 (s - 1)
  const double* root;   // polar_alpha_root6 by site
  const double* damp;   // polar_damp by site
  SiteData()
      : pole(global_multipoles.mpole_global.data()),
        root(polar_sites.polar_alpha_root6.data() - 1),
        damp(polar_sites.polar_damp.data() - 1) {}
};

// The field of the permanent multipoles; with a cache sink also the dipole
// tensor of the pair with the MUTUAL factor.
template <bool Ewald>
struct DirectPair {
  SiteData sites;
  Screening screen;
  void operator()(const PairPlace& q, Sink& sink) const {
    double r;
    const Radial rad = radial<Ewald, true>(q.r2, r, screen);
    const TholeFactors th = thole_damping(r, sites.root[q.i], sites.root[q.k], sites.damp[q.i], sites.damp[q.k]);
    const double x = q.x, y = q.y, z = q.z;
    const double* pi = sites.pole + 13L * (q.i - 1);
    const double* pk = sites.pole + 13L * (q.k - 1);
    const double ci = pi[0], dix = pi[1], diy = pi[2], diz = pi[3];
    const double qixx = pi[4], qixy = pi[5], qixz = pi[6], qiyy = pi[8], qiyz = pi[9], qizz = pi[12];
    const double ck = pk[0], dkx = pk[1], dky = pk[2], dkz = pk[3];
    const double qkxx = pk[4], qkxy = pk[5], qkxz = pk[6], qkyy = pk[8], qkyz = pk[9], qkzz = pk[12];
    const double dir = dix * x + diy * y + diz * z, dkr = dkx * x + dky * y + dkz * z;
    const double qirx = qixx * x + qixy * y + qixz * z, qiry = qixy * x + qiyy * y + qiyz * z,
                 qirz = qixz * x + qiyz * y + qizz * z;
    const double qkrx = qkxx * x + qkxy * y + qkxz * z, qkry = qkxy * x + qkyy * y + qkyz * z,
                 qkrz = qkxz * x + qkyz * y + qkzz * z;
    const double qir = qirx * x + qiry * y + qirz * z, qkr = qkrx * x + qkry * y + qkrz * z;
    auto add = [&](double f, double* field) {
      const double c3 = coefficient<Ewald>(rad.b1, rad.rr3, f, th.s3);
      const double c5 = coefficient<Ewald>(rad.b2, 3.0 * rad.rr5, f, th.s5);
      const double c7 = coefficient<Ewald>(rad.b3, 15.0 * rad.rr7, f, th.s7);
      const double gi = -(ck * c3 - dkr * c5 + qkr * c7);
      double* fi = field + 3L * (q.i - 1);
      fi[0] += gi * x - c3 * dkx + 2.0 * c5 * qkrx;
      fi[1] += gi * y - c3 * dky + 2.0 * c5 * qkry;
      fi[2] += gi * z - c3 * dkz + 2.0 * c5 * qkrz;
      if (!q.to_k) return;
      const double gk = ci * c3 + dir * c5 + qir * c7;
      double* fk = field + 3L * (q.k - 1);
      fk[0] += gk * x - c3 * dix - 2.0 * c5 * qirx;
      fk[1] += gk * y - c3 * diy - 2.0 * c5 * qiry;
      fk[2] += gk * z - c3 * diz - 2.0 * c5 * qirz;
    };
    add(q.fd, sink.d);
    add(q.fp, sink.p);
    if (sink.cache == nullptr) return;
    const double u3 = coefficient<Ewald>(rad.b1, rad.rr3, q.fu, th.s3);
    const double u5 = coefficient<Ewald>(rad.b2, 3.0 * rad.rr5, q.fu, th.s5);
    sink.cache->push_back(
        CachedPair{q.i, q.k, {x * x * u5 - u3, x * y * u5, x * z * u5, y * y * u5 - u3, y * z * u5, z * z * u5 - u3}});
  }
};

// The field of the induced dipoles of both sets.
template <bool Ewald>
struct MutualPair {
  SiteData sites;
  Screening screen;
  const double* ud;  // induced_d, 3 per site
  const double* up;  // induced_p
  MutualPair(double alpha)
      : screen(alpha), ud(induced_dipoles.induced_d.data()), up(induced_dipoles.induced_p.data()) {}
  void operator()(const PairPlace& q, Sink& sink) const {
    double r;
    const Radial rad = radial<Ewald, false>(q.r2, r, screen);
    const TholeFactors th = thole_damping(r, sites.root[q.i], sites.root[q.k], sites.damp[q.i], sites.damp[q.k]);
    const double c3 = coefficient<Ewald>(rad.b1, rad.rr3, q.fu, th.s3);
    const double c5 = coefficient<Ewald>(rad.b2, 3.0 * rad.rr5, q.fu, th.s5);
    const double x = q.x, y = q.y, z = q.z;
    auto add = [&](const double* m, double* field) {
      const double* mi = m + 3L * (q.i - 1);
      const double* mk = m + 3L * (q.k - 1);
      const double gk = c5 * (mk[0] * x + mk[1] * y + mk[2] * z);
      double* fi = field + 3L * (q.i - 1);
      fi[0] += gk * x - c3 * mk[0];
      fi[1] += gk * y - c3 * mk[1];
      fi[2] += gk * z - c3 * mk[2];
      if (!q.to_k) return;
      const double gi = c5 * (mi[0] * x + mi[1] * y + mi[2] * z);
      double* fk = field + 3L * (q.k - 1);
      fk[0] += gi * x - c3 * mi[0];
      fk[1] += gi * y - c3 * mi[1];
      fk[2] += gi * z - c3 * mi[2];
    };
    add(ud, sink.d);
    add(up, sink.p);
  }
};

}  // namespace varnos::induced
