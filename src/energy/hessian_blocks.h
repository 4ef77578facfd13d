// 3 by 3 blocks of second derivatives as small matrices, and their addition
// to the Hessian rows of the current atom.  A block for atoms p and q holds
// the derivatives with respect to the coordinates of p (rows) and of q
// (columns); the rows of the current atom receive its blocks against every
// atom of a term.
#pragma once

#include <cmath>

#include "energy/hessian_row_support.h"
#include "energy/valence_geometry.h"

namespace varnos {

struct Mat3 {
  double m[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  double& operator()(int r, int c) { return m[r][c]; }
  double operator()(int r, int c) const { return m[r][c]; }
};

inline Mat3 identity3(double s = 1.0) {
  Mat3 a;
  a.m[0][0] = a.m[1][1] = a.m[2][2] = s;
  return a;
}

// a b^T
inline Mat3 outer(const Vec3& a, const Vec3& b) {
  const double av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z};
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = av[i] * bv[j];
  return r;
}

// The matrix of the cross product with x: cross_matrix(x) y = x x y.
inline Mat3 cross_matrix(const Vec3& x) {
  Mat3 r;
  r.m[0][1] = -x.z;
  r.m[0][2] = x.y;
  r.m[1][0] = x.z;
  r.m[1][2] = -x.x;
  r.m[2][0] = -x.y;
  r.m[2][1] = x.x;
  return r;
}

inline Mat3 transpose(const Mat3& a) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

inline Mat3 operator+(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][j] + b.m[i][j];
  return r;
}

inline Mat3 operator-(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][j] - b.m[i][j];
  return r;
}

inline Mat3 operator-(const Mat3& a) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = -a.m[i][j];
  return r;
}

inline Mat3 operator*(double s, const Mat3& a) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = s * a.m[i][j];
  return r;
}

inline Mat3 operator*(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

inline Mat3& operator+=(Mat3& a, const Mat3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.m[i][j] += b.m[i][j];
  return a;
}

inline Mat3& operator-=(Mat3& a, const Mat3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.m[i][j] -= b.m[i][j];
  return a;
}

// The isotropic-plus-radial block a I + b d d^T of a function of one distance.
inline Mat3 radial_block(double a, double b, const Vec3& d) {
  Mat3 r = b * outer(d, d);
  r.m[0][0] += a;
  r.m[1][1] += a;
  r.m[2][2] += a;
  return r;
}

// Adds a block to the rows of the current atom at atom q's three columns.
inline void add_row_block(int q, const Mat3& b) { add_row_block(q, b.m); }

// Subtracts a block from the rows of the current atom at atom q's columns.
inline void subtract_row_block(int q, const Mat3& b) { add_row_block(q, (-b).m); }

// Position of atom i among the atoms of a term (the first one when it occurs
// twice), -1 when absent.
template <int N>
inline int role_of(int i, const int (&atoms)[N]) {
  for (int k = 0; k < N; ++k)
    if (atoms[k] == i) return k;
  return -1;
}

}  // namespace varnos
