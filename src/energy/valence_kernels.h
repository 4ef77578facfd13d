// Energy and Cartesian gradient of one valence term from the positions of its
// atoms.  The term loops (energy only and energy and gradient) call these for
// every term that passes the group and active-atom tests, so both variants
// share one set of formulas; the numerical Hessian rows call them for the
// gradient of a single term.
//
// Each kernel takes the raw positions and forms its difference vectors
// itself, minimum-imaged when polymer is set, exactly where the term's
// geometry asks for it.  weight multiplies the energy and all derivatives (1
// without atom groups).  With Grad the gradient contributions of the term's
// atoms go to g (in the order of the arguments) and the term's virial sums to
// vir.  A kernel that returns false met a degenerate geometry: the term then
// contributes nothing (energy, gradient and virial untouched).
#pragma once

#include <cmath>
#include <string>

#include "energy/valence_geometry.h"

namespace varnos {

// ---------------------------------------------------------------------------
// Forms and coefficient sets.

enum class BondForm { harmonic, morse, none };
enum class AngleForm { harmonic, linear, fourier, inplane, none };
enum class OpbendForm { wdc, allinger, none };

inline BondForm bond_form(const std::string& bondtype) {
  if (bondtype == "HARMONIC") return BondForm::harmonic;
  if (bondtype == "MORSE") return BondForm::morse;
  return BondForm::none;
}

inline AngleForm angle_form(const std::string& kind) {
  if (kind == "IN-PLANE") return AngleForm::inplane;
  if (kind == "HARMONIC") return AngleForm::harmonic;
  if (kind == "LINEAR") return AngleForm::linear;
  if (kind == "FOURIER") return AngleForm::fourier;
  return AngleForm::none;
}

inline OpbendForm opbend_form(const std::string& opbendtype) {
  if (opbendtype == "W-D-C") return OpbendForm::wdc;
  if (opbendtype == "ALLINGER") return OpbendForm::allinger;
  return OpbendForm::none;
}

// Unit factor and the cubic to sextic coefficients of a polynomial energy in
// a deviation.
struct Sextic {
  double unit = 1.0, c3 = 0.0, c4 = 0.0, c5 = 0.0, c6 = 0.0;
};

// Quadratic stretch with cubic and quartic terms: energy and dE/dr.
inline void stretch_energy(double dt, double unit, double k, double cubic, double quartic, double& e, double& dedr) {
  const double dt2 = dt * dt;
  e = unit * k * dt2 * (1.0 + cubic * dt + quartic * dt2);
  dedr = 2.0 * unit * k * dt * (1.0 + 1.5 * cubic * dt + 2.0 * quartic * dt2);
}

// Polynomial bend energy in a deviation dt (degrees) up to the sixth power,
// and its derivative per radian.
inline void bend_energy(double dt, double k, const Sextic& p, double& e, double& dedtheta) {
  const double dt2 = dt * dt, dt3 = dt2 * dt, dt4 = dt2 * dt2;
  e = p.unit * k * dt2 * (1.0 + p.c3 * dt + p.c4 * dt2 + p.c5 * dt3 + p.c6 * dt4);
  dedtheta = p.unit * k * RADIAN * dt * (2.0 + 3.0 * p.c3 * dt + 4.0 * p.c4 * dt2 + 5.0 * p.c5 * dt3 + 6.0 * p.c6 * dt4);
}

// Gradient of an energy through the bond angle a-b-c: contributions to a and
// c from dE/dtheta (per radian); the centre gets minus their sum.
inline void angle_gradient(const Vec3& ab, const Vec3& cb, double rab2, double rcb2, double min_normal,
                           double dedtheta, Vec3& ga, Vec3& gc) {
  const Vec3 p = cross(cb, ab);
  const double rp = std::max(std::sqrt(norm2(p)), min_normal);
  const double terma = -dedtheta / (rab2 * rp);
  const double termc = dedtheta / (rcb2 * rp);
  ga = terma * cross(ab, p);
  gc = termc * cross(cb, p);
}

// ---------------------------------------------------------------------------
// Stretching: bonds and Urey-Bradley 1-3 distances.

template <bool Grad>
inline void bond_term(const Vec3& ra, const Vec3& rb, double k, double r0, BondForm form, double unit,
                      double cubic, double quartic, double weight, bool polymer, double& e, Vec3 (&g)[2],
                      VirialSum& vir) {
  const Vec3 ab = difference(ra, rb, polymer);
  const double r = std::sqrt(norm2(ab));
  const double dt = r - r0;
  double dedr = 0.0;
  e = 0.0;
  if (form == BondForm::harmonic) {
    stretch_energy(dt, unit, k, cubic, quartic, e, dedr);
  } else if (form == BondForm::morse) {
    const double x = std::exp(-2.0 * dt);
    e = 0.25 * unit * k * (1.0 - x) * (1.0 - x);
    dedr = unit * k * (1.0 - x) * x;
  }
  e *= weight;
  if constexpr (Grad) {
    dedr *= weight;
    const double de = r == 0.0 ? 0.0 : dedr / r;
    g[0] = de * ab;
    g[1] = -g[0];
    vir.add(ab, g[0]);
  }
}

// ---------------------------------------------------------------------------
// Angle bending.

// Ordinary angle a-b-c ("HARMONIC", "LINEAR", "FOURIER"; any other form adds 0).
template <bool Grad>
inline bool angle_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, AngleForm form, double k, double ideal,
                       double fold, const Sextic& p, double weight, bool polymer, double& e, Vec3 (&g)[3],
                       VirialSum& vir) {
  const Vec3 ab = difference(ra, rb, polymer);
  const Vec3 cb = difference(rc, rb, polymer);
  const double rab2 = norm2(ab), rcb2 = norm2(cb);
  if (rab2 == 0.0 || rcb2 == 0.0) return false;
  const double cosine = clamp_cosine(dot(ab, cb) / std::sqrt(rab2 * rcb2));
  const double angle = RADIAN * std::acos(cosine);
  double dedtheta = 0.0;
  e = 0.0;
  switch (form) {
    case AngleForm::harmonic:
      bend_energy(angle - ideal, k, p, e, dedtheta);
      break;
    case AngleForm::linear: {
      const double f = 2.0 * p.unit * RADIAN2;
      e = f * k * (1.0 + cosine);
      dedtheta = -f * k * std::sqrt(1.0 - cosine * cosine);
      break;
    }
    case AngleForm::fourier: {
      const double ratio = RADIAN / fold;
      const double f = 2.0 * p.unit * ratio * ratio;
      const double psi = (fold * angle - ideal) * DEG_TO_RAD;
      e = f * k * (1.0 + std::cos(psi));
      dedtheta = -f * k * fold * std::sin(psi);
      break;
    }
    default:
      break;
  }
  e *= weight;
  if constexpr (Grad) {
    dedtheta *= weight;
    angle_gradient(ab, cb, rab2, rcb2, 1.0e-6, dedtheta, g[0], g[2]);
    g[1] = -g[0] - g[2];
    vir.add(ab, g[0]);
    vir.add(cb, g[2]);
  }
  return true;
}

// "IN-PLANE" angle: the harmonic bend of the angle a-P-c, where P is the
// projection of the centre b onto the plane through a, c and the centre's
// third neighbour d.  Degenerate when a, c and d span no plane or when a
// projected side has zero length.
template <bool Grad>
inline bool inplane_angle_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, double k,
                               double ideal, const Sextic& p, double weight, bool polymer, double& e,
                               Vec3 (&g)[4], VirialSum& vir) {
  const Vec3 ad = difference(ra, rd, polymer);
  const Vec3 bd = difference(rb, rd, polymer);
  const Vec3 cd = difference(rc, rd, polymer);
  const Vec3 t = cross(ad, cd);
  const double rt2 = norm2(t);
  if (rt2 == 0.0) return false;
  const double delta = -dot(t, bd) / rt2;
  const Vec3 pb = rb + delta * t;
  const Vec3 ap = difference(ra, pb, polymer);
  const Vec3 cp = difference(rc, pb, polymer);
  const double rap2 = norm2(ap), rcp2 = norm2(cp);
  if (rap2 == 0.0 || rcp2 == 0.0) return false;
  const double cosine = clamp_cosine(dot(ap, cp) / std::sqrt(rap2 * rcp2));
  const double angle = RADIAN * std::acos(cosine);
  double dedtheta = 0.0;
  bend_energy(angle - ideal, k, p, e, dedtheta);
  e *= weight;
  if constexpr (Grad) {
    dedtheta *= weight;
    const Vec3 m = cross(cp, ap);
    const double rm = std::max(std::sqrt(norm2(m)), 1.0e-6);
    const double terma = -dedtheta / (rap2 * rm);
    const double termc = dedtheta / (rcp2 * rm);
    const Vec3 ga = terma * cross(ap, m);
    const Vec3 gc = termc * cross(cp, m);
    const Vec3 gp = -ga - gc;
    const double s = dot(gp, t) / rt2;
    g[0] = ga + delta * cross(cd, gp) + s * (cross(bd, cd) + (2.0 * delta) * cross(t, cd));
    g[2] = gc + delta * cross(gp, ad) + s * (cross(ad, bd) + (2.0 * delta) * cross(ad, t));
    g[1] = gp;
    g[3] = -g[0] - g[1] - g[2];
    vir.add(ad, g[0]);
    vir.add(bd, g[1]);
    vir.add(cd, g[2]);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Stretch-bend and Urey-Bradley.

// Angle a-b-c with ideal angle ideal; side a-b paired with ideal length r1 and
// constant k1, side c-b with r2 and k2.
template <bool Grad>
inline bool strbnd_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, double ideal, double r1, double r2,
                        double k1, double k2, double unit, double weight, bool polymer, double& e, Vec3 (&g)[3],
                        VirialSum& vir) {
  const Vec3 ab = difference(ra, rb, polymer);
  const Vec3 cb = difference(rc, rb, polymer);
  const double rab2 = norm2(ab), rcb2 = norm2(cb);
  if (rab2 == 0.0 || rcb2 == 0.0) return false;
  const double rab = std::sqrt(rab2), rcb = std::sqrt(rcb2);
  const double cosine = clamp_cosine(dot(ab, cb) / (rab * rcb));
  const double dt = RADIAN * std::acos(cosine) - ideal;
  const double t1 = unit * k1, t2 = unit * k2;
  const double dd = (t1 * (rab - r1) + t2 * (rcb - r2)) * weight;
  e = dt * dd;
  if constexpr (Grad) {
    const double t1dt = t1 * dt * weight;
    const double t2dt = t2 * dt * weight;
    Vec3 da, dc;
    angle_gradient(ab, cb, rab2, rcb2, 0.001, RADIAN, da, dc);
    g[0] = dd * da + (t1dt / rab) * ab;
    g[2] = dd * dc + (t2dt / rcb) * cb;
    g[1] = -g[0] - g[2];
    vir.add(ab, g[0]);
    vir.add(cb, g[2]);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Angle-angle and out-of-plane terms.

// Angles a-b-c and d-b-e with ideal angles ideal1 and ideal2.  The energy-only
// variant skips a term only for a zero-length side; the gradient variant also
// skips an exactly linear angle, whose bending direction is undefined.
template <bool Grad>
inline bool angang_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, const Vec3& re,
                        double ideal1, double ideal2, double k, double unit, double weight, bool polymer, double& e,
                        Vec3 (&g)[5], VirialSum& vir) {
  const Vec3 ab = difference(ra, rb, polymer);
  const Vec3 cb = difference(rc, rb, polymer);
  const Vec3 db = difference(rd, rb, polymer);
  const Vec3 eb = difference(re, rb, polymer);
  const double rab2 = norm2(ab), rcb2 = norm2(cb), rdb2 = norm2(db), reb2 = norm2(eb);
  Vec3 p, q;
  double rp = 0.0, rq = 0.0;
  if constexpr (Grad) {
    p = cross(cb, ab);
    q = cross(eb, db);
    rp = std::sqrt(norm2(p));
    rq = std::sqrt(norm2(q));
    if (rp * rq == 0.0) return false;
  } else {
    if (rab2 * rcb2 * rdb2 * reb2 == 0.0) return false;
  }
  const double angle1 = RADIAN * std::acos(clamp_cosine(dot(ab, cb) / std::sqrt(rab2 * rcb2)));
  const double angle2 = RADIAN * std::acos(clamp_cosine(dot(db, eb) / std::sqrt(rdb2 * reb2)));
  const double dt1 = angle1 - ideal1, dt2 = angle2 - ideal2;
  e = unit * k * dt1 * dt2 * weight;
  if constexpr (Grad) {
    const double deddt1 = RADIAN * unit * k * dt2 * weight;
    const double deddt2 = RADIAN * unit * k * dt1 * weight;
    const double terma = -deddt1 / (rab2 * rp);
    const double termc = deddt1 / (rcb2 * rp);
    const double termd = -deddt2 / (rdb2 * rq);
    const double terme = deddt2 / (reb2 * rq);
    g[0] = terma * cross(ab, p);
    g[2] = termc * cross(cb, p);
    g[3] = termd * cross(db, q);
    g[4] = terme * cross(eb, q);
    g[1] = -(g[0] + g[2] + g[3] + g[4]);
    vir.add(ab, g[0]);
    vir.add(cb, g[2]);
    vir.add(db, g[3]);
    vir.add(eb, g[4]);
  }
  return true;
}

// Out-of-plane bend of the bond b-d at the trivalent centre b, against the
// plane of a, b, c ("W-D-C") or of a, c, d ("ALLINGER").  When d stands
// exactly perpendicular to the plane the angle is 90 degrees, a kink of the
// angle as a function of the coordinates: the energy is taken there and the
// gradient is zero.
template <bool Grad>
inline bool opbend_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, OpbendForm form, double k,
                        const Sextic& p, double weight, bool polymer, double& e, Vec3 (&g)[4], VirialSum& vir) {
  const Vec3 ab = difference(ra, rb, polymer);
  const Vec3 cb = difference(rc, rb, polymer);
  const Vec3 db = difference(rd, rb, polymer);
  const Vec3 ad = difference(ra, rd, polymer);
  const Vec3 cd = difference(rc, rd, polymer);
  double cc = 0.0;
  if (form == OpbendForm::wdc) {
    const double dotp = dot(ab, cb);
    cc = norm2(ab) * norm2(cb) - dotp * dotp;
  } else if (form == OpbendForm::allinger) {
    const double dotp = dot(ad, cd);
    cc = norm2(ad) * norm2(cd) - dotp * dotp;
  }
  const double ee = dot(db, cross(ab, cb));
  const double rdb2 = norm2(db);
  // Points of the plane on one line define no plane: cc is then zero, or
  // below zero by rounding (its square root would not be a number).
  if (rdb2 == 0.0 || !(cc > 0.0)) return false;
  const double bkk2 = std::max(rdb2 - ee * ee / cc, 0.0);
  const double cosine = clamp_cosine(std::sqrt(bkk2 / rdb2));
  const double angle = RADIAN * std::acos(cosine);
  double dedtheta = 0.0;
  bend_energy(angle, k, p, e, dedtheta);
  e *= weight;
  if constexpr (Grad) {
    if (bkk2 == 0.0) {
      for (Vec3& gi : g) gi = Vec3{};
      return true;
    }
    dedtheta *= weight;
    const double sign = ee < 0.0 ? -1.0 : 1.0;
    const double dedcos = -dedtheta * sign / std::sqrt(cc * bkk2);
    const double term = ee / cc;
    Vec3 dcc_a, dcc_c, dcc_d;
    if (form == OpbendForm::wdc) {
      const double dotp = dot(ab, cb);
      dcc_a = term * (norm2(cb) * ab - dotp * cb);
      dcc_c = term * (norm2(ab) * cb - dotp * ab);
    } else {
      const double dotp = dot(ad, cd);
      dcc_a = term * (norm2(cd) * ad - dotp * cd);
      dcc_c = term * (norm2(ad) * cd - dotp * ad);
      dcc_d = -dcc_a - dcc_c;
    }
    const Vec3 dee_a = cross(db, cb);
    const Vec3 dee_c = cross(ab, db);
    const Vec3 dee_d = cross(cb, ab) + (ee / rdb2) * db;
    g[0] = dedcos * (dcc_a + dee_a);
    g[2] = dedcos * (dcc_c + dee_c);
    g[3] = dedcos * (dcc_d + dee_d);
    g[1] = -(g[0] + g[2] + g[3]);
    vir.add(ab, g[0]);
    vir.add(cb, g[2]);
    vir.add(db, g[3]);
  }
  return true;
}

// Out-of-plane distance of a from the plane through b, c and d (a is the
// trivalent centre, b, c, d its neighbours).  Degenerate when b, c and d span
// no plane.
template <bool Grad>
inline bool opdist_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, double k, const Sextic& p,
                        double weight, bool polymer, double& e, Vec3 (&g)[4], VirialSum& vir) {
  const Vec3 ad = difference(ra, rd, polymer);
  const Vec3 bd = difference(rb, rd, polymer);
  const Vec3 cd = difference(rc, rd, polymer);
  const Vec3 t = cross(bd, cd);
  const double rt2 = norm2(t);
  if (rt2 == 0.0) return false;
  const double s = dot(ad, t);
  const double dt2 = s * s / rt2;
  const double dt = std::sqrt(dt2);
  const double dt3 = dt2 * dt, dt4 = dt2 * dt2;
  e = p.unit * k * dt2 * (1.0 + p.c3 * dt + p.c4 * dt2 + p.c5 * dt3 + p.c6 * dt4) * weight;
  if constexpr (Grad) {
    const double q = s / rt2;
    const double dd = p.unit * k * q * (2.0 + 3.0 * p.c3 * dt + 4.0 * p.c4 * dt2 + 5.0 * p.c5 * dt3 + 6.0 * p.c6 * dt4) *
                      weight;
    const Vec3 w = ad - q * t;
    g[0] = dd * t;
    g[1] = dd * cross(cd, w);
    g[2] = dd * cross(w, bd);
    g[3] = -(g[0] + g[1] + g[2]);
    vir.add(ad, g[0]);
    vir.add(bd, g[1]);
    vir.add(cd, g[2]);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Dihedral-based terms.

// Bond vectors of a dihedral over a, b, c, d and its geometry.
struct DihedralFrame {
  Vec3 ba, cb, dc;
  Dihedral h;
};

inline DihedralFrame dihedral_frame(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, bool polymer) {
  DihedralFrame f;
  f.ba = difference(rb, ra, polymer);
  f.cb = difference(rc, rb, polymer);
  f.dc = difference(rd, rc, polymer);
  f.h = dihedral_angle(f.ba, f.cb, f.dc);
  return f;
}

// Gradient and virial of an energy through the dihedral of a frame, with the
// cross-chain vectors c - a and d - b formed (and imaged) in their own right.
inline void dihedral_chain_rule(const DihedralFrame& f, const Vec3& ra, const Vec3& rb, const Vec3& rc,
                                const Vec3& rd, double dedphi, bool polymer, Vec3 (&g)[4]) {
  const Vec3 ca = difference(rc, ra, polymer);
  const Vec3 db = difference(rd, rb, polymer);
  dihedral_gradient(f.h, f.ba, f.cb, f.dc, ca, db, dedphi, g);
}

// Dihedral in degrees from the clamped cosine, negative when sin phi < 0.
inline double signed_dihedral_degrees(const Dihedral& h) {
  const double angle = RADIAN * std::acos(clamp_cosine(h.cosine));
  return h.sine < 0.0 ? -angle : angle;
}

// Improper dihedral: harmonic in the deviation from the nearer of +ideal and
// -ideal, brought into [-180, 180] degrees.
template <bool Grad>
inline bool improp_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, double k, double ideal,
                        double unit, double weight, bool polymer, double& e, Vec3 (&g)[4], VirialSum& vir) {
  const DihedralFrame f = dihedral_frame(ra, rb, rc, rd, polymer);
  if (!f.h.valid) return false;
  const double angle = signed_dihedral_degrees(f.h);
  double dt = std::fabs(angle - ideal) > std::fabs(angle + ideal) ? angle + ideal : angle - ideal;
  if (std::fabs(dt) > 1.0e6) dt = std::remainder(dt, 360.0);
  while (dt > 180.0) dt -= 360.0;
  while (dt < -180.0) dt += 360.0;
  dt *= DEG_TO_RAD;
  e = unit * k * dt * dt * weight;
  if constexpr (Grad) {
    const double dedphi = 2.0 * unit * k * dt * weight;
    dihedral_chain_rule(f, ra, rb, rc, rd, dedphi, polymer, g);
    add_dihedral_virial(vir, f.ba, f.cb, f.dc, g);
  }
  return true;
}

// Fourier series over folds 1..N: per fold the amplitude v[n], the cosine
// and sine of the phase, and a damping factor.  Energy sum and its
// derivative in the angle, before the unit factor.
template <int N>
inline void fourier_series(const Dihedral& h, const double (&v)[N + 1], const double (&cph)[N + 1],
                           const double (&sph)[N + 1], const double (&damp)[N + 1], double& sum, double& dsum) {
  double c[N + 1], s[N + 1];
  multiple_angles<N>(h.cosine, h.sine, c, s);
  sum = 0.0;
  dsum = 0.0;
  for (int n = 1; n <= N; ++n) {
    sum += v[n] * (1.0 + c[n] * cph[n] + s[n] * sph[n]) * damp[n];
    dsum += n * v[n] * (c[n] * sph[n] - s[n] * cph[n]) * damp[n];
  }
}

// Improper torsion or torsion: unit times a damped Fourier series of N folds.
template <bool Grad, int N>
inline bool fourier_torsion_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd,
                                 const double (&v)[N + 1], const double (&cph)[N + 1], const double (&sph)[N + 1],
                                 const double (&damp)[N + 1], double unit, double weight, bool polymer, double& e,
                                 Vec3 (&g)[4], VirialSum& vir) {
  const DihedralFrame f = dihedral_frame(ra, rb, rc, rd, polymer);
  if (!f.h.valid) return false;
  double sum, dsum;
  fourier_series<N>(f.h, v, cph, sph, damp, sum, dsum);
  e = unit * sum * weight;
  if constexpr (Grad) {
    dihedral_chain_rule(f, ra, rb, rc, rd, unit * dsum * weight, polymer, g);
    add_dihedral_virial(vir, f.ba, f.cb, f.dc, g);
  }
  return true;
}

// Pi-orbital torsion over the bond c-d: a and b are the other neighbours of c,
// e and f (g in the term list) those of d.  The twist is the dihedral of the
// p-orbital points P = c + (a - d) x (b - d) and Q = d + (e - c) x (f - c).
// With Grad, g holds the gradients of a, b, c, d, e, f.
template <bool Grad>
inline bool pitors_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, const Vec3& re,
                        const Vec3& rf, double k, double unit, double weight, bool polymer, double& e, Vec3 (&g)[6],
                        VirialSum& vir) {
  const Vec3 ad = difference(ra, rd, polymer);
  const Vec3 bd = difference(rb, rd, polymer);
  const Vec3 ec = difference(re, rc, polymer);
  const Vec3 fc = difference(rf, rc, polymer);
  const Vec3 rp = rc + cross(ad, bd);
  const Vec3 rq = rd + cross(ec, fc);
  const Vec3 cp = difference(rc, rp, polymer);
  const Vec3 dc = difference(rd, rc, polymer);
  const Vec3 qd = difference(rq, rd, polymer);
  const Dihedral h = dihedral_angle(cp, dc, qd);
  if (!h.valid) return false;
  const double cos2 = h.cosine * h.cosine - h.sine * h.sine;
  const double sin2 = 2.0 * h.sine * h.cosine;
  e = unit * k * (1.0 - cos2) * weight;
  if constexpr (Grad) {
    const double dedphi = unit * k * 2.0 * sin2 * weight;
    // The cross-chain vectors d - P and Q - c; for an infinite polymer they
    // are built from the imaged vectors, since P and Q sit beside c and d.
    const Vec3 dp = polymer ? dc + cp : rd - rp;
    const Vec3 qc = polymer ? qd + dc : rq - rc;
    Vec3 gd[4];
    dihedral_gradient(h, cp, dc, qd, dp, qc, dedphi, gd);
    const Vec3& gp = gd[0];
    const Vec3& gq = gd[3];
    g[0] = cross(bd, gp);
    g[1] = cross(gp, ad);
    g[4] = cross(fc, gq);
    g[5] = cross(gq, ec);
    g[2] = gd[1] + gp - g[4] - g[5];
    g[3] = gd[2] + gq - g[0] - g[1];
    // Virial of the six atoms, taken relative to c.
    vir.add(ad + dc, g[0]);
    vir.add(bd + dc, g[1]);
    vir.add(dc, g[3]);
    vir.add(ec, g[4]);
    vir.add(fc, g[5]);
  }
  return true;
}

// Stretch-torsion: the stretch of the central bond b-c from its ideal length
// times a three-fold Fourier sum with constants kf[1..3].
template <bool Grad>
inline bool strtor_term(const Vec3& ra, const Vec3& rb, const Vec3& rc, const Vec3& rd, const double (&kf)[4],
                        const double (&cph)[4], const double (&sph)[4], double ideal_length, double unit,
                        double weight, bool polymer, double& e, Vec3 (&g)[4], VirialSum& vir) {
  const DihedralFrame f = dihedral_frame(ra, rb, rc, rd, polymer);
  if (!f.h.valid) return false;
  static constexpr double undamped[4] = {1.0, 1.0, 1.0, 1.0};
  double sum, dsum;
  fourier_series<3>(f.h, kf, cph, sph, undamped, sum, dsum);
  const double dr = f.h.rcb - ideal_length;
  e = unit * dr * sum * weight;
  if constexpr (Grad) {
    const double dedphi = unit * dr * dsum * weight;
    const double dedr = unit * sum * weight;
    dihedral_chain_rule(f, ra, rb, rc, rd, dedphi, polymer, g);
    const Vec3 stretch = (dedr / f.h.rcb) * f.cb;
    g[1] -= stretch;
    g[2] += stretch;
    add_dihedral_virial(vir, f.ba, f.cb, f.dc, g);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The term loop shared by every valence routine.
//
// Visits terms 1..count in order: atoms_of(i, at) names the term's atoms in
// the order the group test takes them (0 after the last); the group test comes
// first, then the active-atom test (one active atom is enough); then
// term(i, at, weight, e, g, vir) evaluates the term and returns false for a
// degenerate one.  The energies are summed into component; with Grad the
// gradient array is cleared for atoms 1..n first, and each term's gradient and
// virial are added.
template <bool Grad, int N, class AtomsOf, class Term>
inline void valence_term_loop(int count, double& component, Array2<double>& grad, AtomsOf atoms_of, Term term) {
  static_assert(N >= 2 && N <= 6);
  double energy = 0.0;
  if constexpr (Grad) clear_gradient(grad);
  for (int i = 1; i <= count; ++i) {
    int at[N];
    atoms_of(i, at);
    int six[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < N; ++k) six[k] = at[k];
    double weight;
    if (!group_test(weight, six[0], six[1], six[2], six[3], six[4], six[5])) continue;
    if (!any_active(six[0], six[1], six[2], six[3], six[4], six[5])) continue;
    double e = 0.0;
    Vec3 g[N];
    VirialSum vir;
    if (!term(i, at, weight, e, g, vir)) continue;
    energy += e;
    if constexpr (Grad) {
      add_term_gradient(grad, at, g);
      vir.commit();
    }
  }
  component = energy;
}

}  // namespace varnos
