// First and second Cartesian derivatives of a bond angle a-b-c (centre b),
// shared by the analytic angle and stretch-bend rows and the angle restraint.
#pragma once

#include "energy/valence_geometry.h"

namespace varnos {

// Derivatives of theta, the angle between u = r_a - r_b and v = r_c - r_b,
// times a scale factor (1 for radians, 57.29577951308232 for degrees).
// Places 0, 1, 2 stand for a, b, c: first[p] = d theta / d r_p and
// second[p][q][alpha][beta] = d2 theta / (d r_p,alpha d r_q,beta).
struct BendDerivatives {
  Vec3 first[3];
  double second[3][3][3][3];
};

// The derivatives for the bending direction p (the normal v x u of the bend
// plane; for a linear angle one of two directions perpendicular to u) with
// the length rp used for it (|p|, or a floor the caller chose).  For a bend
// that is not linear and rp = |p| the result is exact; the blocks that involve
// the centre follow from translation invariance.
inline void bend_derivatives(const Vec3& u, const Vec3& v, const Vec3& p, double rp, double scale,
                             BendDerivatives& d) {
  const double ru2 = norm2(u), rv2 = norm2(v), uv = dot(u, v);
  const double ta = -scale / (ru2 * rp), tc = scale / (rv2 * rp);
  const Vec3 up = cross(u, p), vp = cross(v, p);
  const Vec3 ga = ta * up, gc = tc * vp;
  d.first[0] = ga;
  d.first[2] = gc;
  d.first[1] = -ga - gc;

  const double rp2 = rp * rp;
  const double U[3] = {u.x, u.y, u.z}, V[3] = {v.x, v.y, v.z};
  const double GA[3] = {ga.x, ga.y, ga.z}, GC[3] = {gc.x, gc.y, gc.z};
  const double qu[3] = {2.0 * u.x / ru2, 2.0 * u.y / ru2, 2.0 * u.z / ru2};
  const double qv[3] = {2.0 * v.x / rv2, 2.0 * v.y / rv2, 2.0 * v.z / rv2};
  const double pu[3] = {up.x / rp2, up.y / rp2, up.z / rp2};
  const double pv[3] = {vp.x / rp2, vp.y / rp2, vp.z / rp2};
  // e(alpha, beta) for alpha before beta; zero on the diagonal.
  const double e[3][3] = {{0.0, p.z, -p.y}, {0.0, 0.0, p.x}, {0.0, 0.0, 0.0}};

  double A[3][3], C[3][3], X[3][3], AB[3][3], CB[3][3];
  for (int al = 0; al < 3; ++al) {
    for (int be = al; be < 3; ++be) {
      const double delta = al == be ? 1.0 : 0.0;
      A[al][be] = ta * (U[be] * V[al] - uv * delta + e[al][be]) + GA[al] * (pv[be] - qu[be]);
      C[al][be] = tc * (uv * delta - U[al] * V[be] + e[al][be]) - GC[al] * (pu[be] + qv[be]);
      A[be][al] = A[al][be];
      C[be][al] = C[al][be];
    }
  }
  for (int al = 0; al < 3; ++al)
    for (int be = 0; be < 3; ++be) X[al][be] = ta * ((al == be ? ru2 : 0.0) - U[al] * U[be]) - GA[al] * pu[be];
  // AB = d2 theta / (d a d b), CB = d2 theta / (d c d b).
  for (int al = 0; al < 3; ++al) {
    for (int be = 0; be < 3; ++be) {
      AB[al][be] = -A[al][be] - X[al][be];
      CB[al][be] = -C[al][be] - X[be][al];
    }
  }
  for (int al = 0; al < 3; ++al) {
    for (int be = 0; be < 3; ++be) {
      d.second[0][0][al][be] = A[al][be];
      d.second[2][2][al][be] = C[al][be];
      d.second[0][2][al][be] = X[al][be];
      d.second[2][0][be][al] = X[al][be];
      d.second[0][1][al][be] = AB[al][be];
      d.second[1][0][be][al] = AB[al][be];
      d.second[2][1][al][be] = CB[al][be];
      d.second[1][2][be][al] = CB[al][be];
    }
  }
  for (int al = 0; al < 3; ++al) {
    for (int be = al; be < 3; ++be) {
      const double bb = -AB[be][al] - CB[be][al];
      d.second[1][1][al][be] = bb;
      d.second[1][1][be][al] = bb;
    }
  }
}

// The one or two bending directions of an angle: p = v x u when its length
// reaches 1e-6; otherwise (a linear or nearly linear angle) two directions
// perpendicular to u, whose contributions are added.  Returns the count.
inline int bend_directions(const Vec3& u, const Vec3& v, Vec3 (&p)[2]) {
  p[0] = cross(v, u);
  if (std::sqrt(norm2(p[0])) >= 1.0e-6) return 1;
  if (u.x == 0.0)
    p[0] = {1.0, 0.0, 0.0};
  else if (u.y == 0.0)
    p[0] = {0.0, 1.0, 0.0};
  else
    p[0] = {-u.y, u.x, 0.0};
  p[1] = cross(p[0], u);
  return 2;
}

}  // namespace varnos
