// Hessian rows of angle-angle coupling and out-of-plane bending (differences
// of one term's gradient) and of the out-of-plane distance (analytic).
#include <cmath>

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

bool contains(const int* at, int count, int i) {
  for (int s = 0; s < count; ++s)
    if (at[s] == i) return true;
  return false;
}

double coordinate_of(const Vec3& v, int axis0) { return axis0 == 0 ? v.x : axis0 == 1 ? v.y : v.z; }

// Cross-product matrix: [w] y = w x y for the derivative of a triple product.
void cross_matrix(const Vec3& w, double (&m)[3][3]) {
  m[0][0] = 0.0, m[0][1] = w.z, m[0][2] = -w.y;
  m[1][0] = -w.z, m[1][1] = 0.0, m[1][2] = w.x;
  m[2][0] = w.y, m[2][1] = -w.x, m[2][2] = 0.0;
}

}  // namespace

// The second angle shares the first angle's centre b; its own centre entry
// is not read.  An end atom common to both angles is one atom of the term.
void eangang2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = angle_units.angangunit;
  for (const int t : hessian_terms_of(HessianTermKind::angang, i)) {
    const int j1 = angang_terms.angang_list(1, t), j2 = angang_terms.angang_list(2, t);
    const int at[5] = {angle_list.angle_atoms(1, j1), angle_list.angle_atoms(2, j1), angle_list.angle_atoms(3, j1),
                       angle_list.angle_atoms(1, j2), angle_list.angle_atoms(3, j2)};
    if (!contains(at, 5, i)) continue;
    double w;
    if (!group_test(w, at[0], at[1], at[2], at[3], at[4])) continue;
    const double ideal1 = angle_params.angle_ideal(j1), ideal2 = angle_params.angle_ideal(j2);
    const double k = angang_terms.angang_k(t);
    difference_rows(i, at, w, [&](const Vec3 (&p)[5], Vec3 (&g)[5]) {
      double e;
      VirialSum vir;
      return angang_term<true>(p[0], p[1], p[2], p[3], p[4], ideal1, ideal2, k, unit, 1.0, polymer, e, g, vir);
    });
  }
}

void eopbend2(int i) {
  const OpbendForm form = opbend_form(angle_units.opbendtype);
  if (form == OpbendForm::none) return;
  const bool polymer = periodic_box.use_polymer;
  const Sextic poly{angle_units.opbendunit, angle_units.opbend_cubic, angle_units.opbend_quartic,
                    angle_units.opbend_pentic, angle_units.opbend_sextic};
  for (const int t : hessian_terms_of(HessianTermKind::opbend, i)) {
    const int j = opbend_terms.opbend_list(t);
    const int at[4] = {angle_list.angle_atoms(1, j), angle_list.angle_atoms(2, j), angle_list.angle_atoms(3, j),
                       angle_list.angle_atoms(4, j)};
    double w;
    if (!group_test(w, at[0], at[1], at[2], at[3])) continue;
    if (!contains(at, 4, i)) continue;
    const double k = opbend_terms.opbend_k(t);
    difference_rows(i, at, w, [&](const Vec3 (&p)[4], Vec3 (&g)[4]) {
      double e;
      VirialSum vir;
      return opbend_term<true>(p[0], p[1], p[2], p[3], form, k, poly, 1.0, polymer, e, g, vir);
    });
  }
}

// Rows E' d2D of the squared distance D = s^2 / T of the centre a from the
// plane of b, c, d, with s = ad . (bd x cd) and T = |bd x cd|^2; E' = dE/dD.
// The curvature of E in D itself (d2E/dD2 dD dD^T, zero for a purely
// quadratic energy) is not part of the rows.  A term whose neighbours lie on
// one line has no plane and is skipped.
void eopdist2(int i) {
  const bool polymer = periodic_box.use_polymer;
  const double unit = angle_units.opdistunit;
  const double c3 = angle_units.opdist_cubic, c4 = angle_units.opdist_quartic;
  const double c5 = angle_units.opdist_pentic, c6 = angle_units.opdist_sextic;
  for (const int t : hessian_terms_of(HessianTermKind::opdist, i)) {
    const int at[4] = {opdist_terms.opdist_list(1, t), opdist_terms.opdist_list(2, t), opdist_terms.opdist_list(3, t),
                       opdist_terms.opdist_list(4, t)};
    int r = 0;
    while (r < 4 && at[r] != i) ++r;
    if (r == 4) continue;
    double w;
    if (!group_test(w, at[0], at[1], at[2], at[3])) continue;
    const Vec3 ad = difference(position(at[0]), position(at[3]), polymer);
    const Vec3 bd = difference(position(at[1]), position(at[3]), polymer);
    const Vec3 cd = difference(position(at[2]), position(at[3]), polymer);
    const Vec3 tv = cross(bd, cd);
    const double tt = norm2(tv);
    if (tt == 0.0) continue;
    const double s = dot(ad, tv);
    const double dd = s * s / tt;
    const double dist = std::sqrt(dd);
    const double de = 0.5 * w * unit * opdist_terms.opdist_k(t) *
                      (2.0 + 3.0 * c3 * dist + 4.0 * c4 * dd + 5.0 * c5 * dd * dist + 6.0 * c6 * dd * dd);

    // Derivatives with respect to the free vectors ad, bd, cd (places 0..2);
    // those of d (place 3) follow from translation invariance.
    const Vec3 ds3[3] = {tv, cross(cd, ad), cross(ad, bd)};
    const Vec3 dt3[3] = {Vec3{}, 2.0 * cross(cd, tv), 2.0 * cross(tv, bd)};
    double s2[3][3][3][3] = {}, t2[3][3][3][3] = {};
    {
      double m[3][3];
      // d2s/(da db) = [cd], d2s/(db dc) = [ad], d2s/(dc da) = [bd], transposes for the reverse.
      const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
      const Vec3 w3[3] = {cd, ad, bd};
      for (int n = 0; n < 3; ++n) {
        cross_matrix(w3[n], m);
        const int p = pairs[n][0], q = pairs[n][1];
        for (int al = 0; al < 3; ++al)
          for (int be = 0; be < 3; ++be) {
            s2[p][q][al][be] = m[al][be];
            s2[q][p][be][al] = m[al][be];
          }
      }
      const double b[3] = {bd.x, bd.y, bd.z}, c[3] = {cd.x, cd.y, cd.z};
      const double rb2 = norm2(bd), rc2 = norm2(cd), bc = dot(bd, cd);
      for (int al = 0; al < 3; ++al)
        for (int be = 0; be < 3; ++be) {
          const double delta = al == be ? 1.0 : 0.0;
          t2[1][1][al][be] = 2.0 * (rc2 * delta - c[al] * c[be]);
          t2[2][2][al][be] = 2.0 * (rb2 * delta - b[al] * b[be]);
          t2[1][2][al][be] = 4.0 * b[al] * c[be] - 2.0 * b[be] * c[al] - 2.0 * bc * delta;
          t2[2][1][be][al] = t2[1][2][al][be];
        }
    }
    // d2D between free places p and q.
    const double inv = 1.0 / tt, inv2 = inv * inv, inv3 = inv2 * inv;
    auto second = [&](int p, int q, int al, int be) {
      const double dsp = coordinate_of(ds3[p], al), dsq = coordinate_of(ds3[q], be);
      const double dtp = coordinate_of(dt3[p], al), dtq = coordinate_of(dt3[q], be);
      return 2.0 * inv * (dsp * dsq + s * s2[p][q][al][be]) - 2.0 * s * inv2 * (dsp * dtq + dtp * dsq) +
             2.0 * s * s * inv3 * dtp * dtq - s * s * inv2 * t2[p][q][al][be];
    };
    // Rows of place r against every place q, with place 3 = -(sum of the free places).
    for (int q = 0; q < 4; ++q) {
      RowBlock m;
      for (int al = 0; al < 3; ++al) {
        for (int be = 0; be < 3; ++be) {
          double v = 0.0;
          for (int pr = 0; pr < 3; ++pr) {
            if (r != 3 && pr != r) continue;
            for (int pq = 0; pq < 3; ++pq) {
              if (q != 3 && pq != q) continue;
              const double sign = (r == 3 ? -1.0 : 1.0) * (q == 3 ? -1.0 : 1.0);
              v += sign * second(pr, pq, al, be);
            }
          }
          m[al][be] = de * v;
        }
      }
      add_row_block(at[q], m);
    }
  }
}

}  // namespace varnos
