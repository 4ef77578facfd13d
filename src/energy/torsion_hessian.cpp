// Hessian rows of the dihedral-based valence terms: improper dihedrals and
// improper torsions, torsions (plain and smoothed), pi-orbital torsions
// (numerical), stretch-torsion and torsion-torsion coupling.  Each routine
// adds, for every term of its kind that contains the current atom i, the
// second derivatives of the term's energy with respect to the coordinates of
// i and of every atom of the term.
#include <cmath>

#include "energy/bicubic.h"
#include "energy/dihedral_hessian.h"
#include "energy/hessian_index.h"
#include "energy/terms.h"
#include "energy/torsion_hessian.h"
#include "energy/torsion_terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Amplitude, phase cosine and phase sine of folds 1..N of term t of a table
// whose fold(n) holds (amplitude, phase, cosine, sine) per term.
template <int N, class Folds>
void fold_constants(Folds& table, int t, double (&v)[N + 1], double (&cph)[N + 1], double (&sph)[N + 1]) {
  for (int n = 1; n <= N; ++n) {
    const Array2<double>& f = table.fold(n);
    v[n] = f(1, t);
    cph[n] = f(3, t);
    sph[n] = f(4, t);
  }
}

// First and second derivatives in the angle of a damped Fourier series of N
// folds (amplitudes v, phase cosines and sines cph, sph, damping factors).
template <int N>
void fourier_derivatives(const Dihedral& h, const double (&v)[N + 1], const double (&cph)[N + 1],
                         const double (&sph)[N + 1], const double (&damp)[N + 1], double& d1, double& d2) {
  double c[N + 1], s[N + 1];
  multiple_angles<N>(h.cosine, h.sine, c, s);
  d1 = 0.0;
  d2 = 0.0;
  for (int n = 1; n <= N; ++n) {
    d1 += damp[n] * n * v[n] * (c[n] * sph[n] - s[n] * cph[n]);
    d2 -= damp[n] * n * n * v[n] * (c[n] * cph[n] + s[n] * sph[n]);
  }
}

// Rows of the four-atom terms of one kind that contain atom i, visited in
// list order: the group test, the dihedral of the chain (a term whose chain
// has three collinear atoms adds nothing), then the dihedral rows with the
// first and second derivatives in the angle that derivatives(t, at, frame,
// d1, d2) gives for term t, times the group weight.
template <class AtomsOf, class Derivatives>
void dihedral_term_rows(HessianTermKind kind, int i, bool polymer, AtomsOf atoms_of, Derivatives derivatives) {
  for (const int t : hessian_terms_of(kind, i)) {
    int at[4];
    atoms_of(t, at);
    double weight;
    if (!group_test(weight, at[0], at[1], at[2], at[3])) continue;
    const Vec3 ra = position(at[0]), rb = position(at[1]), rc = position(at[2]), rd = position(at[3]);
    const DihedralFrame f = dihedral_frame(ra, rb, rc, rd, polymer);
    if (!f.h.valid) continue;
    double d1, d2;
    derivatives(t, at, f, d1, d2);
    add_dihedral_rows(role_of(i, at), at, f, difference(rc, ra, polymer), difference(rd, rb, polymer), d1 * weight,
                      d2 * weight);
  }
}

// Mirror fold of an improper dihedral: the deviation in degrees from the
// nearer of +ideal and -ideal, brought into [-180, 180].
double improper_deviation(double angle, double ideal) {
  double dt = std::fabs(angle - ideal) > std::fabs(angle + ideal) ? angle + ideal : angle - ideal;
  if (std::fabs(dt) > 1.0e6) dt = std::remainder(dt, 360.0);
  while (dt > 180.0) dt -= 360.0;
  while (dt < -180.0) dt += 360.0;
  return dt;
}

// Torsion rows, plain or smoothed: the smoothed form damps each fold by the
// smoothing method and takes raw coordinate differences even for a polymer.
template <bool Smoothed>
void torsion_rows(int i) {
  const bool polymer = !Smoothed && periodic_box.use_polymer;
  const double unit = valence_units.torsionunit;
  TorsionDamping damping;
  if constexpr (Smoothed) damping = torsion_damping();
  auto atoms_of = [](int t, int (&at)[4]) {
    for (int m = 0; m < 4; ++m) at[m] = torsion_list.torsion_atoms(m + 1, t);
  };
  dihedral_term_rows(HessianTermKind::tors, i, polymer, atoms_of,
                     [&](int t, const int (&at)[4], const DihedralFrame& f, double& d1, double& d2) {
                       if constexpr (Smoothed) {
                         if (damping.per_torsion) damping.for_torsion(at[0], at[1], at[2], at[3]);
                       }
                       double v[7], cph[7], sph[7];
                       fold_constants<6>(torsion_params, t, v, cph, sph);
                       fourier_derivatives<6>(f.h, v, cph, sph, damping.factor, d1, d2);
                       d1 *= unit;
                       d2 *= unit;
                     });
}

}  // namespace

void eimprop2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.impropunit;
  auto atoms_of = [](int t, int (&at)[4]) {
    for (int m = 0; m < 4; ++m) at[m] = improp_terms.improp_list(m + 1, t);
  };
  dihedral_term_rows(HessianTermKind::improp, i, polymer, atoms_of,
                     [&](int t, const int (&)[4], const DihedralFrame& f, double& d1, double& d2) {
                       const double k = improp_terms.improp_k(t);
                       const double dt = improper_deviation(signed_dihedral_degrees(f.h), improp_terms.improp_ideal(t));
                       d1 = 2.0 * unit * k * dt * DEG_TO_RAD;
                       d2 = 2.0 * unit * k;
                     });
}

void eimptor2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.imptorunit;
  static constexpr double undamped[4] = {1.0, 1.0, 1.0, 1.0};
  auto atoms_of = [](int t, int (&at)[4]) {
    for (int m = 0; m < 4; ++m) at[m] = imptor_terms.imptor_list(m + 1, t);
  };
  dihedral_term_rows(HessianTermKind::imptor, i, polymer, atoms_of,
                     [&](int t, const int (&)[4], const DihedralFrame& f, double& d1, double& d2) {
                       double v[4], cph[4], sph[4];
                       fold_constants<3>(imptor_terms, t, v, cph, sph);
                       fourier_derivatives<3>(f.h, v, cph, sph, undamped, d1, d2);
                       d1 *= unit;
                       d2 *= unit;
                     });
}

void etors2p(int i) { torsion_rows<false>(i); }
void etors2s(int i) { torsion_rows<true>(i); }

void etors2(int i) {
  if (potential_smoothing.use_smoothing)
    etors2s(i);
  else
    etors2p(i);
}

// Pi-orbital torsion rows from differences of the analytic gradient of one
// term at a time.
void epitors2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.pitorsunit;
  auto atoms_of = [](int t, int (&at)[6]) {
    for (int m = 0; m < 6; ++m) at[m] = pitors_terms.pitors_list(m + 1, t);
  };
  for (const int t : hessian_terms_of(HessianTermKind::pitors, i)) {
    int at[6];
    atoms_of(t, at);
    double weight;
    if (!group_test(weight, at[0], at[1], at[2], at[3], at[4], at[5])) continue;
    const double k = pitors_terms.pitors_k(t);
    difference_rows(i, at, weight, [&](const Vec3 (&p)[6], Vec3 (&g)[6]) {
      double e;
      VirialSum unused;
      return pitors_term<true>(p[0], p[1], p[2], p[3], p[4], p[5], k, unit, 1.0, polymer, e, g, unused);
    });
  }
}

// Stretch-torsion rows: the stretch of the central bond b-c times a
// three-fold Fourier function of the dihedral angle.
void estrtor2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.strtorunit;
  auto atoms_of = [](int s, int (&at)[4]) {
    const int t = strtor_terms.strtor_list(1, s);
    for (int m = 0; m < 4; ++m) at[m] = torsion_list.torsion_atoms(m + 1, t);
  };
  for (const int s : hessian_terms_of(HessianTermKind::strtor, i)) {
    int at[4];
    atoms_of(s, at);
    double weight;
    if (!group_test(weight, at[0], at[1], at[2], at[3])) continue;
    const Vec3 ra = position(at[0]), rb = position(at[1]), rc = position(at[2]), rd = position(at[3]);
    const DihedralFrame f = dihedral_frame(ra, rb, rc, rd, polymer);
    if (!f.h.valid) continue;
    const int t = strtor_terms.strtor_list(1, s), bond = strtor_terms.strtor_list(2, s);
    double c[4], sn[4];
    multiple_angles<3>(f.h.cosine, f.h.sine, c, sn);
    double v[4], cph[4], sph[4];
    fold_constants<3>(torsion_params, t, v, cph, sph);
    double e0 = 0.0, e1 = 0.0, e2 = 0.0;
    for (int n = 1; n <= 3; ++n) {
      const double kn = strtor_terms.strtor_k(n, s);
      e0 += kn * (1.0 + cph[n] * c[n] + sph[n] * sn[n]);
      e1 += n * kn * (sph[n] * c[n] - cph[n] * sn[n]);
      e2 -= n * n * kn * (cph[n] * c[n] + sph[n] * sn[n]);
    }
    const double scale = unit * weight;
    const double r = f.h.rcb;
    const double dr = r - bond_params.bond_length(bond);
    // Bond length: gradient -cb/r at b and cb/r at c, curvature
    // +-(I - cb cb^T / r^2) / r between b and c.
    const Vec3 unit_cb = (1.0 / r) * f.cb;
    const Vec3 rgrad[4] = {Vec3{}, -unit_cb, unit_cb, Vec3{}};
    const Mat3 bend = (1.0 / r) * (identity3() - outer(unit_cb, unit_cb));
    Vec3 g[4];
    dihedral_first(f, difference(rc, ra, polymer), difference(rd, rb, polymer), g);
    const int p = role_of(i, at);
    Mat3 second[4];
    dihedral_second_row(f, p, second);
    for (int q = 0; q < 4; ++q) {
      Mat3 block = dr * (e1 * second[q] + e2 * outer(g[p], g[q])) + e1 * (outer(g[p], rgrad[q]) + outer(rgrad[p], g[q]));
      if ((p == 1 || p == 2) && (q == 1 || q == 2)) block += (p == q ? e0 : -e0) * bend;
      add_row_block(at[q], scale * block);
    }
  }
}

// Torsion-torsion rows: the bicubic surface of the two adjacent dihedral
// angles a-b-c-d and b-c-d-e, with the chirality sign of the middle atom.
void etortor2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.tortorunit;
  auto atoms_of = [](int t, int (&at)[5]) {
    const int pair = tortor_terms.tortor_list(1, t);
    const bool forward = tortor_terms.tortor_list(3, t) == 1;
    for (int m = 0; m < 5; ++m) at[m] = bitorsion_list.bitorsion_atoms(forward ? m + 1 : 5 - m, pair);
  };
  for (const int t : hessian_terms_of(HessianTermKind::tortor, i)) {
    int at[5];
    atoms_of(t, at);
    double weight;
    if (!group_test(weight, at[0], at[1], at[2], at[3], at[4])) continue;
    const Vec3 ra = position(at[0]), rb = position(at[1]), rc = position(at[2]), rd = position(at[3]),
               re = position(at[4]);
    const DihedralFrame f1 = dihedral_frame(ra, rb, rc, rd, polymer);
    DihedralFrame f2;
    f2.ba = f1.cb;
    f2.cb = f1.dc;
    f2.dc = difference(re, rd, polymer);
    f2.h = dihedral_angle(f2.ba, f2.cb, f2.dc);
    if (!f1.h.valid || !f2.h.valid) continue;
    double angle1 = RADIAN * std::acos(clamp_cosine(f1.h.cosine));
    if (dot(f1.ba, f1.h.u) < 0.0) angle1 = -angle1;
    double angle2 = RADIAN * std::acos(clamp_cosine(f2.h.cosine));
    if (dot(f2.ba, f2.h.u) < 0.0) angle2 = -angle2;
    double sign;
    tortorchiral(at[1], at[2], at[3], sign, angle1, angle2);
    TortorCell cell;
    if (!tortor_cell(tortor_terms.tortor_list(2, t), angle1, angle2, cell)) continue;
    double value, p1, p2, p12, p11, p22;
    bicubic2(cell.f, cell.fx, cell.fy, cell.fxy, cell.x1, cell.x2, cell.y1, cell.y2, angle1, angle2, value, p1, p2,
             p12, p11, p22);
    const double e1 = sign * unit * RADIAN * p1 * weight;
    const double e2 = sign * unit * RADIAN * p2 * weight;
    const double e11 = unit * RADIAN2 * p11 * weight;
    const double e22 = unit * RADIAN2 * p22 * weight;
    const double e12 = unit * RADIAN2 * p12 * weight;
    // Gradients of both angles over the five atoms (phi1 does not move e,
    // phi2 does not move a).
    const Vec3 db = difference(rd, rb, polymer);
    Vec3 g1[4], g2[4];
    dihedral_first(f1, difference(rc, ra, polymer), db, g1);
    dihedral_first(f2, db, difference(re, rc, polymer), g2);
    const Vec3 d1[5] = {g1[0], g1[1], g1[2], g1[3], Vec3{}};
    const Vec3 d2[5] = {Vec3{}, g2[0], g2[1], g2[2], g2[3]};
    const int p = role_of(i, at);
    Mat3 second1[4], second2[4];
    if (p <= 3) dihedral_second_row(f1, p, second1);
    if (p >= 1) dihedral_second_row(f2, p - 1, second2);
    for (int q = 0; q < 5; ++q) {
      Mat3 block = e11 * outer(d1[p], d1[q]) + e22 * outer(d2[p], d2[q]) +
                   e12 * (outer(d1[p], d2[q]) + outer(d2[p], d1[q]));
      if (p <= 3 && q <= 3) block += e1 * second1[q];
      if (p >= 1 && q >= 1) block += e2 * second2[q - 1];
      add_row_block(at[q], block);
    }
  }
}

}  // namespace varnos
