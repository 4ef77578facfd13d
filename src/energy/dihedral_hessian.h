// First and second derivatives of a dihedral angle with respect to the four
// points of its chain, and the Hessian rows of an energy that depends on the
// chain through the angle alone.  Shared by the improper, torsion,
// stretch-torsion and torsion-torsion rows and by the torsion restraints.
//
// For the chain p1-p2-p3-p4 with bond vectors r1 = p2 - p1, r2 = p3 - p2,
// r3 = p4 - p3, normals t = r1 x r2 and u = r2 x r3, L = |r2|, T = |t|^2 and
// U = |u|^2, the gradient is g1 = -(L/T) t at p1, g4 = (L/U) u at p4, and
// with pr = (r1 . r2)/L^2 and qr = (r3 . r2)/L^2 the middle points take
// g2 = -(1 + pr) g1 + qr g4 and g3 = pr g1 - (1 + qr) g4.  The second
// derivatives below are the exact derivatives of these expressions.
#pragma once

#include "energy/hessian_blocks.h"
#include "energy/valence_kernels.h"

namespace varnos {

// Second derivatives of the dihedral angle (radians) of frame f with respect
// to point p (0..3) and each point q of the chain: row[q] = d2phi/(dp dq),
// rows the coordinates of p, columns those of q.  The frame must be valid.
inline void dihedral_second_row(const DihedralFrame& f, int p, Mat3 (&row)[4]) {
  const Dihedral& h = f.h;
  const Vec3 &r1 = f.ba, &r2 = f.cb, &r3 = f.dc;
  const double L = h.rcb, L2 = L * L, T = h.rt2, U = h.ru2;
  const Vec3 g1 = (-L / T) * h.t;
  const Vec3 g4 = (L / U) * h.u;
  const double d12 = dot(r1, r2), d32 = dot(r3, r2);
  const double pr = d12 / L2, qr = d32 / L2;
  // Derivative of t / T with respect to t, (I - 2 t t^T / T) / T, and the
  // same for u; written so that no power of T or U beyond the first occurs.
  const Mat3 mt = (1.0 / T) * (identity3() - (2.0 / T) * outer(h.t, h.t));
  const Mat3 mu = (1.0 / U) * (identity3() - (2.0 / U) * outer(h.u, h.u));
  // Derivatives of g1, g4, pr and qr with respect to the bond vectors (g1
  // does not depend on r3, g4 not on r1, pr not on r3, qr not on r1).
  const Mat3 g1_r1 = L * (mt * cross_matrix(r2));
  const Mat3 g1_r2 = (-1.0 / (T * L)) * outer(h.t, r2) - L * (mt * cross_matrix(r1));
  const Mat3 g4_r2 = (1.0 / (U * L)) * outer(h.u, r2) - L * (mu * cross_matrix(r3));
  const Mat3 g4_r3 = L * (mu * cross_matrix(r2));
  const Vec3 pr_r1 = (1.0 / L2) * r2;
  const Vec3 pr_r2 = (1.0 / L2) * r1 - (2.0 * d12 / (L2 * L2)) * r2;
  const Vec3 qr_r2 = (1.0 / L2) * r3 - (2.0 * d32 / (L2 * L2)) * r2;
  const Vec3 qr_r3 = (1.0 / L2) * r2;
  // d/dp1 = -d/dr1, d/dp2 = d/dr1 - d/dr2, d/dp3 = d/dr2 - d/dr3, d/dp4 = d/dr3.
  static constexpr double c[4][3] = {{-1.0, 0.0, 0.0}, {1.0, -1.0, 0.0}, {0.0, 1.0, -1.0}, {0.0, 0.0, 1.0}};
  for (int q = 0; q < 4; ++q) {
    const Mat3 g1_q = c[q][0] * g1_r1 + c[q][1] * g1_r2;
    const Mat3 g4_q = c[q][1] * g4_r2 + c[q][2] * g4_r3;
    switch (p) {
      case 0:
        row[q] = g1_q;
        break;
      case 3:
        row[q] = g4_q;
        break;
      case 1: {
        const Vec3 pr_q = c[q][0] * pr_r1 + c[q][1] * pr_r2;
        const Vec3 qr_q = c[q][1] * qr_r2 + c[q][2] * qr_r3;
        row[q] = (-(1.0 + pr)) * g1_q - outer(g1, pr_q) + qr * g4_q + outer(g4, qr_q);
        break;
      }
      default: {
        const Vec3 pr_q = c[q][0] * pr_r1 + c[q][1] * pr_r2;
        const Vec3 qr_q = c[q][1] * qr_r2 + c[q][2] * qr_r3;
        row[q] = pr * g1_q + outer(g1, pr_q) - (1.0 + qr) * g4_q - outer(g4, qr_q);
        break;
      }
    }
  }
}

// First derivatives of the dihedral angle of frame f with respect to its four
// points, with the cross-chain vectors ca = p3 - p1 and db = p4 - p2 formed
// (and imaged) by the caller as the term's gradient forms them.
inline void dihedral_first(const DihedralFrame& f, const Vec3& ca, const Vec3& db, Vec3 (&g)[4]) {
  dihedral_gradient(f.h, f.ba, f.cb, f.dc, ca, db, 1.0, g);
}

// Adds the rows of the current atom, at position p of the chain atoms[0..3],
// for an energy of the dihedral angle with first and second derivatives d1
// and d2 (per radian): d2 (dphi/dp)(dphi/dq)^T + d1 d2phi/(dp dq) for every q.
inline void add_dihedral_rows(int p, const int (&atoms)[4], const DihedralFrame& f, const Vec3& ca, const Vec3& db,
                              double d1, double d2) {
  Vec3 g[4];
  dihedral_first(f, ca, db, g);
  Mat3 second[4];
  dihedral_second_row(f, p, second);
  for (int q = 0; q < 4; ++q) add_row_block(atoms[q], d2 * outer(g[p], g[q]) + d1 * second[q]);
}

}  // namespace varnos
