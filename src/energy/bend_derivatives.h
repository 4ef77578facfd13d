// First and second derivatives of a bond angle a-b-c with respect to its three
// points, for one bending direction p: the normal v x u of the bend plane
// (u = a - b, v = c - b), for which they are the exact derivatives of the
// angle, or, for a linear or nearly linear angle, one of two directions at
// right angles to u whose contributions are added.
#pragma once

#include "energy/hessian_blocks.h"

namespace varnos {

struct BendDerivatives {
  Vec3 g[3];     // dtheta/da, dtheta/db, dtheta/dc (radians)
  Mat3 h[3][3];  // d2theta/(dk dl) for k, l = a, b, c: rows the coordinates of k, columns those of l
};

inline void bend_derivatives(const Vec3& u, const Vec3& v, const Vec3& p, BendDerivatives& d) {
  const double ru2 = norm2(u), rv2 = norm2(v), uv = dot(u, v);
  const double rp2 = norm2(p), rp = std::sqrt(rp2);
  const double ta = -1.0 / (ru2 * rp), tc = 1.0 / (rv2 * rp);
  const Vec3 up = cross(u, p), vp = cross(v, p);
  const Vec3 ga = ta * up, gc = tc * vp;
  d.g[0] = ga;
  d.g[2] = gc;
  d.g[1] = -ga - gc;
  const Vec3 qu = (2.0 / ru2) * u, qv = (2.0 / rv2) * v;
  const Vec3 pu = (1.0 / rp2) * up, pv = (1.0 / rp2) * vp;
  const double uu[3] = {u.x, u.y, u.z}, vv[3] = {v.x, v.y, v.z};
  const double gav[3] = {ga.x, ga.y, ga.z}, gcv[3] = {gc.x, gc.y, gc.z};
  const double quv[3] = {qu.x, qu.y, qu.z}, qvv[3] = {qv.x, qv.y, qv.z};
  const double puv[3] = {pu.x, pu.y, pu.z}, pvv[3] = {pv.x, pv.y, pv.z};
  // e(alpha, beta) for alpha before beta: the components of p with the signs
  // of the cross product.
  const double e[3][3] = {{0.0, p.z, -p.y}, {0.0, 0.0, p.x}, {0.0, 0.0, 0.0}};
  Mat3 a, c, x;
  for (int al = 0; al < 3; ++al) {
    for (int be = al; be < 3; ++be) {
      const double delta = al == be ? 1.0 : 0.0;
      a.m[al][be] = ta * (uu[be] * vv[al] - uv * delta + e[al][be]) + gav[al] * (pvv[be] - quv[be]);
      c.m[al][be] = tc * (uv * delta - uu[al] * vv[be] + e[al][be]) - gcv[al] * (puv[be] + qvv[be]);
      a.m[be][al] = a.m[al][be];
      c.m[be][al] = c.m[al][be];
    }
    for (int be = 0; be < 3; ++be) {
      const double delta = al == be ? 1.0 : 0.0;
      x.m[al][be] = ta * (ru2 * delta - uu[al] * uu[be]) - gav[al] * puv[be];
    }
  }
  // Blocks with the centre by translation invariance.
  Mat3 ba, bc, bb;
  for (int al = 0; al < 3; ++al)
    for (int be = 0; be < 3; ++be) {
      ba.m[be][al] = -a.m[al][be] - x.m[al][be];
      bc.m[be][al] = -c.m[al][be] - x.m[be][al];
    }
  for (int al = 0; al < 3; ++al)
    for (int be = al; be < 3; ++be) {
      bb.m[al][be] = -ba.m[al][be] - bc.m[al][be];
      bb.m[be][al] = bb.m[al][be];
    }
  d.h[0][0] = a;
  d.h[0][1] = transpose(ba);
  d.h[0][2] = x;
  d.h[1][0] = ba;
  d.h[1][1] = bb;
  d.h[1][2] = bc;
  d.h[2][0] = transpose(x);
  d.h[2][1] = transpose(bc);
  d.h[2][2] = c;
}

// The bending directions of the angle with arms u and v: the normal v x u
// when its length reaches 1e-6, else two directions at right angles to u.
// Returns the number of directions (1 or 2).
inline int bend_directions(const Vec3& u, const Vec3& v, Vec3 (&dir)[2]) {
  dir[0] = cross(v, u);
  if (std::sqrt(norm2(dir[0])) >= 1.0e-6) return 1;
  if (u.x == 0.0)
    dir[0] = Vec3{1.0, 0.0, 0.0};
  else if (u.y == 0.0)
    dir[0] = Vec3{0.0, 1.0, 0.0};
  else
    dir[0] = Vec3{-u.y, u.x, 0.0};
  dir[1] = cross(dir[0], u);
  return 2;
}

}  // namespace varnos
