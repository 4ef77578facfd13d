// Hessian rows of bond stretching, Urey-Bradley stretching, angle bending and
// stretch-bend coupling.  Each routine visits, through the per-atom term
// index, the terms that contain the current atom i in list order.
#include <cmath>

#include "energy/bend_derivatives.h"
#include "energy/hessian_index.h"
#include "energy/hessian_row_support.h"
#include "energy/terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Block of a function of one distance between atom i and atom j:
// d = r_i - r_j, g1 = dE/dr and g2 = d2E/dr2 (weight included); the block
// a I + b d d^T goes to atom i and its negative to atom j.
void pair_rows(int i, int j, const Vec3& d, double r2, double g1, double g2) {
  const double r = std::sqrt(r2);
  const double a = g1 / r;
  const double b = (g2 - a) / r2;
  const double dv[3] = {d.x, d.y, d.z};
  RowBlock m, neg;
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) {
      m[p][q] = b * dv[p] * dv[q] + (p == q ? a : 0.0);
      neg[p][q] = -m[p][q];
    }
  }
  add_row_block(i, m);
  add_row_block(j, neg);
}

// Place of atom i among the first count atoms of a term, or -1.
int place_of(int i, const int* at, int count) {
  for (int s = 0; s < count; ++s)
    if (at[s] == i) return s;
  return -1;
}

// Rows of atom i (place r of a, b, c) for an energy through theta:
// E' d2theta + E'' dtheta dtheta^T against each atom of the angle.
void bend_rows(int r, const int (&at)[3], const BendDerivatives& d, double de, double d2e) {
  const Vec3& gi = d.first[r];
  const double gr[3] = {gi.x, gi.y, gi.z};
  for (int q = 0; q < 3; ++q) {
    const double gq[3] = {d.first[q].x, d.first[q].y, d.first[q].z};
    RowBlock m;
    for (int al = 0; al < 3; ++al)
      for (int be = 0; be < 3; ++be) m[al][be] = de * d.second[r][q][al][be] + d2e * gr[al] * gq[be];
    add_row_block(at[q], m);
  }
}

// First and second derivatives per radian of an ordinary angle's energy.
void bend_energy_derivatives(AngleForm form, double theta, double cosine, double k, double ideal, double fold,
                             const Sextic& p, double& de, double& d2e) {
  de = 0.0;
  d2e = 0.0;
  switch (form) {
    case AngleForm::harmonic: {
      const double dt = RADIAN * theta - ideal;
      const double dt2 = dt * dt, dt3 = dt2 * dt, dt4 = dt2 * dt2;
      de = p.unit * k * RADIAN * dt * (2.0 + 3.0 * p.c3 * dt + 4.0 * p.c4 * dt2 + 5.0 * p.c5 * dt3 + 6.0 * p.c6 * dt4);
      d2e = p.unit * k * RADIAN2 *
            (2.0 + 6.0 * p.c3 * dt + 12.0 * p.c4 * dt2 + 20.0 * p.c5 * dt3 + 30.0 * p.c6 * dt4);
      break;
    }
    case AngleForm::linear: {
      const double f = 2.0 * p.unit * RADIAN2;
      de = -k * f * std::sqrt(1.0 - cosine * cosine);
      d2e = -k * f * cosine;
      break;
    }
    case AngleForm::fourier: {
      const double f = 2.0 * p.unit * RADIAN2 / fold;
      const double phi = (fold * RADIAN * theta - ideal) * DEG_TO_RAD;
      de = -k * f * std::sin(phi);
      d2e = -k * f * fold * std::cos(phi);
      break;
    }
    default:
      break;
  }
}

Sextic angle_polynomial() {
  return {angle_units.angleunit, angle_units.angle_cubic, angle_units.angle_quartic, angle_units.angle_pentic,
          angle_units.angle_sextic};
}

}  // namespace

void ebond2(int i) {
  const BondForm form = bond_form(valence_units.bondtype);
  if (form == BondForm::none) return;
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.bondunit;
  const double c3 = valence_units.bond_cubic, c4 = valence_units.bond_quartic;
  for (const int t : hessian_terms_of(HessianTermKind::bond, i)) {
    const int a = bond_list.bond_atoms(1, t);
    const int j = a == i ? bond_list.bond_atoms(2, t) : a;
    double w;
    if (!group_test(w, i, j)) continue;
    const Vec3 d = difference(position(i), position(j), polymer);
    const double r2 = norm2(d);
    if (r2 == 0.0) continue;  // coinciding atoms: the bond adds nothing
    const double k = bond_params.bond_k(t);
    const double dt = std::sqrt(r2) - bond_params.bond_length(t);
    double de, d2e;
    if (form == BondForm::harmonic) {
      de = 2.0 * unit * k * dt * (1.0 + 1.5 * c3 * dt + 2.0 * c4 * dt * dt);
      d2e = 2.0 * unit * k * (1.0 + 3.0 * c3 * dt + 6.0 * c4 * dt * dt);
    } else {
      const double depth = 0.25 * unit * k;
      const double ex = std::exp(-2.0 * dt);
      de = 4.0 * depth * (1.0 - ex) * ex;
      d2e = -8.0 * depth * (1.0 - 2.0 * ex) * ex;
    }
    pair_rows(i, j, d, r2, w * de, w * d2e);
  }
}

// A term whose end atoms coincide has no direction for its stretch and is
// skipped, like a bond of zero length.
void eurey2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.ureyunit;
  const double c3 = valence_units.urey_cubic, c4 = valence_units.urey_quartic;
  for (const int t : hessian_terms_of(HessianTermKind::urey, i)) {
    const int a = urey_terms.urey_list(1, t), c = urey_terms.urey_list(3, t);
    double w;
    if (!group_test(w, a, c)) continue;
    const int j = a == i ? c : a;
    const Vec3 d = difference(position(i), position(j), polymer);
    const double r2 = norm2(d);
    if (r2 == 0.0) continue;
    const double k = urey_terms.urey_k(t);
    const double dt = std::sqrt(r2) - urey_terms.urey_distance(t);
    const double de = 2.0 * unit * k * dt * (1.0 + 1.5 * c3 * dt + 2.0 * c4 * dt * dt);
    const double d2e = 2.0 * unit * k * (1.0 + 3.0 * c3 * dt + 6.0 * c4 * dt * dt);
    pair_rows(i, j, d, r2, w * de, w * d2e);
  }
}

// Analytic rows of the "HARMONIC", "LINEAR" and "FOURIER" angles first, then
// difference rows of the "IN-PLANE" angles (whose fourth atom also takes rows).
void eangle2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const Sextic poly = angle_polynomial();
  const std::span<const int> angles = hessian_terms_of(HessianTermKind::angle, i);

  for (const int t : angles) {
    const int at[3] = {angle_list.angle_atoms(1, t), angle_list.angle_atoms(2, t), angle_list.angle_atoms(3, t)};
    const int r = place_of(i, at, 3);
    if (r < 0) continue;
    double w;
    if (!group_test(w, at[0], at[1], at[2])) continue;
    const AngleForm form = angle_form(angle_params.angle_kind(t));
    if (form == AngleForm::inplane) continue;
    const Vec3 u = difference(position(at[0]), position(at[1]), polymer);
    const Vec3 v = difference(position(at[2]), position(at[1]), polymer);
    const double ru2 = norm2(u), rv2 = norm2(v);
    if (ru2 == 0.0 || rv2 == 0.0) continue;
    const double cosine = clamp_cosine(dot(u, v) / std::sqrt(ru2 * rv2));
    const double theta = std::acos(cosine);
    double de, d2e;
    bend_energy_derivatives(form, theta, cosine, angle_params.angle_k(t), angle_params.angle_ideal(t),
                            angle_params.angle_fold(t), poly, de, d2e);
    if (atom_groups.use_groups) {
      de *= w;
      d2e *= w;
    }
    Vec3 dirs[2];
    const int ndir = bend_directions(u, v, dirs);
    for (int s = 0; s < ndir; ++s) {
      BendDerivatives d;
      bend_derivatives(u, v, dirs[s], std::sqrt(norm2(dirs[s])), 1.0, d);
      bend_rows(r, at, d, de, d2e);
    }
  }

  for (const int t : angles) {
    if (angle_form(angle_params.angle_kind(t)) != AngleForm::inplane) continue;
    const int at[4] = {angle_list.angle_atoms(1, t), angle_list.angle_atoms(2, t), angle_list.angle_atoms(3, t),
                       angle_list.angle_atoms(4, t)};
    if (place_of(i, at, 4) < 0) continue;
    double w;
    if (!group_test(w, at[0], at[1], at[2], at[3])) continue;
    const double k = angle_params.angle_k(t), ideal = angle_params.angle_ideal(t);
    difference_rows(i, at, w, [&](const Vec3 (&p)[4], Vec3 (&g)[4]) {
      double e;
      VirialSum vir;
      return inplane_angle_term<true>(p[0], p[1], p[2], p[3], k, ideal, poly, 1.0, polymer, e, g, vir);
    });
  }
}

// Rows of D S, D the bend in degrees and S the weighted stretch sum:
// S d2D + dD dS^T + dS dD^T + D d2S against each atom of the angle.
void estrbnd2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = angle_units.strbndunit;
  for (const int t : hessian_terms_of(HessianTermKind::strbnd, i)) {
    const int j = strbnd_terms.strbnd_list(1, t);
    const int at[3] = {angle_list.angle_atoms(1, j), angle_list.angle_atoms(2, j), angle_list.angle_atoms(3, j)};
    const int r = place_of(i, at, 3);
    if (r < 0) continue;
    double w;
    if (!group_test(w, at[0], at[1], at[2])) continue;
    const Vec3 u = difference(position(at[0]), position(at[1]), polymer);
    const Vec3 v = difference(position(at[2]), position(at[1]), polymer);
    const double ru2 = norm2(u), rv2 = norm2(v);
    if (ru2 == 0.0 || rv2 == 0.0) continue;
    const double ru = std::sqrt(ru2), rv = std::sqrt(rv2);
    const double cosine = clamp_cosine(dot(u, v) / (ru * rv));
    const double dangle = RADIAN * std::acos(cosine) - angle_params.angle_ideal(j);
    const Vec3 p = cross(v, u);
    const double rp = std::max(std::sqrt(norm2(p)), 0.001);
    BendDerivatives d;
    bend_derivatives(u, v, p, rp, RADIAN, d);

    const double k1 = strbnd_terms.strbnd_k(1, t), k2 = strbnd_terms.strbnd_k(2, t);
    const double r1 = bond_params.bond_length(strbnd_terms.strbnd_list(2, t));
    const double r2 = bond_params.bond_length(strbnd_terms.strbnd_list(3, t));
    double s = unit * (k1 * (ru - r1) + k2 * (rv - r2));
    double s1 = unit * k1 / ru, s2 = unit * k2 / rv;
    if (atom_groups.use_groups) {
      s *= w;
      s1 *= w;
      s2 *= w;
    }
    // Stretch derivatives: first per place, second as the blocks Ka and Kc.
    const Vec3 ds[3] = {s1 * u, -(s1 * u + s2 * v), s2 * v};
    const double uh[3] = {u.x / ru, u.y / ru, u.z / ru}, vh[3] = {v.x / rv, v.y / rv, v.z / rv};
    double ka[3][3], kc[3][3];
    for (int al = 0; al < 3; ++al) {
      for (int be = 0; be < 3; ++be) {
        const double delta = al == be ? 1.0 : 0.0;
        ka[al][be] = s1 * (delta - uh[al] * uh[be]);
        kc[al][be] = s2 * (delta - vh[al] * vh[be]);
      }
    }
    // d2S between places p and q: +Ka for (a,a) and (b,b), -Ka for (a,b) and (b,a),
    // and the same with Kc for c; (a,c) is zero.
    auto stretch2 = [&](int p, int q, int al, int be) {
      const double sa = (p == 2 || q == 2) ? 0.0 : (p == q ? 1.0 : -1.0);
      const double sc = (p == 0 || q == 0) ? 0.0 : (p == q ? 1.0 : -1.0);
      return sa * ka[al][be] + sc * kc[al][be];
    };
    const double dr[3] = {d.first[r].x, d.first[r].y, d.first[r].z};
    const double sr[3] = {ds[r].x, ds[r].y, ds[r].z};
    for (int q = 0; q < 3; ++q) {
      const double dq[3] = {d.first[q].x, d.first[q].y, d.first[q].z};
      const double sq[3] = {ds[q].x, ds[q].y, ds[q].z};
      RowBlock m;
      for (int al = 0; al < 3; ++al)
        for (int be = 0; be < 3; ++be)
          m[al][be] = s * d.second[r][q][al][be] + dr[al] * sq[be] + sr[al] * dq[be] + dangle * stretch2(r, q, al, be);
      add_row_block(at[q], m);
    }
  }
}

}  // namespace varnos
