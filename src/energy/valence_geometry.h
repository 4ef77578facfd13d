// Small vector algebra and the geometry shared by the valence terms: atom
// positions, difference vectors with the polymer minimum image, bond-angle
// and dihedral-angle first derivatives, and the virial increment of one term.
// Everything here is inline and allocation-free; the term loops call it once
// or a few times per term.
#pragma once

#include <algorithm>
#include <cmath>

#include "energy/energy.h"
#include "frame/arrays.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/images.h"
#include "system/groups.h"

namespace varnos {

// Degrees per radian, its square and radians per degree.
constexpr double RADIAN = 57.29577951308232;
constexpr double RADIAN2 = 3282.806350011744;
constexpr double DEG_TO_RAD = 0.017453292519943295;

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  return a;
}
inline Vec3& operator-=(Vec3& a, const Vec3& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
  return a;
}
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm2(const Vec3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

// Cosine clamped to [-1, 1] before an inverse cosine.
inline double clamp_cosine(double c) { return std::min(1.0, std::max(-1.0, c)); }

// Current position of an atom.
inline Vec3 position(int i) { return {atom_table.x(i), atom_table.y(i), atom_table.z(i)}; }

// Minimum image of a difference vector, taken only for an infinite polymer.
inline void polymer_image(Vec3& v, bool polymer) {
  if (polymer) minimage(v.x, v.y, v.z);
}

// a - b, minimum-imaged when polymer is set.
inline Vec3 difference(const Vec3& a, const Vec3& b, bool polymer) {
  Vec3 v = a - b;
  polymer_image(v, polymer);
  return v;
}

// Whether any of the atoms of one term is active (atom numbers 0 count as absent).
inline bool any_active(int a, int b, int c = 0, int d = 0, int e = 0, int f = 0) {
  const Array1<bool>& act = active_atoms.atom_active;
  return act(a) || act(b) || (c != 0 && act(c)) || (d != 0 && act(d)) || (e != 0 && act(e)) ||
         (f != 0 && act(f));
}

// Group test of one term: false when the term is to be skipped; otherwise
// weight is the group weight (1 when atom groups are not in use).
inline bool group_test(double& weight, int a1, int a2, int a3 = 0, int a4 = 0, int a5 = 0, int a6 = 0) {
  weight = 1.0;
  if (!atom_groups.use_groups) return true;
  bool proceed = false;
  groupweight(proceed, weight, a1, a2, a3, a4, a5, a6);
  return proceed;
}

// Sets a per-term gradient array to zero for atoms 1..n, sizing it when needed.
inline void clear_gradient(Array2<double>& g) {
  const int n = atom_table.atom_count;
  if (!g.allocated() || g.size1() != 3 || g.size2() != n)
    g.assign(3, n, 0.0);
  else
    std::fill(g.data(), g.data() + 3L * n, 0.0);
}

inline void add_gradient(Array2<double>& g, int atom, const Vec3& v) {
  g(1, atom) += v.x;
  g(2, atom) += v.y;
  g(3, atom) += v.z;
}

// The virial increment of one term: the six sums over its (r, g) pairs, each
// off-diagonal sum added at both mirror positions.
struct VirialSum {
  double xx = 0.0, yx = 0.0, zx = 0.0, yy = 0.0, zy = 0.0, zz = 0.0;
  void add(const Vec3& r, const Vec3& g) {
    xx += r.x * g.x;
    yx += r.y * g.x;
    zx += r.z * g.x;
    yy += r.y * g.y;
    zy += r.z * g.y;
    zz += r.z * g.z;
  }
  void commit() const {
    Fixed2<double, 3, 3>& v = energy_gradient.virial;
    v(1, 1) += xx;
    v(2, 1) += yx;
    v(3, 1) += zx;
    v(1, 2) += yx;
    v(2, 2) += yy;
    v(3, 2) += zy;
    v(1, 3) += zx;
    v(2, 3) += zy;
    v(3, 3) += zz;
  }
};

// Adds the gradient contributions of one term's atoms.
// (Atom number 0 marks an unused position.)
template <int N>
inline void add_term_gradient(Array2<double>& grad, const int (&atoms)[N], const Vec3 (&g)[N]) {
  for (int k = 0; k < N; ++k)
    if (atoms[k] != 0) add_gradient(grad, atoms[k], g[k]);
}

// Dihedral angle over four points from the three bond vectors ba = b - a,
// cb = c - b, dc = d - c.  valid is false when three points lie on a line
// (or two coincide), and the term then contributes nothing.
struct Dihedral {
  Vec3 t, u;  // normals ba x cb and cb x dc
  double rt2 = 0.0, ru2 = 0.0, rtru = 0.0, rcb = 0.0;
  double cosine = 1.0, sine = 0.0;
  bool valid = false;
};

inline Dihedral dihedral_angle(const Vec3& ba, const Vec3& cb, const Vec3& dc) {
  Dihedral h;
  h.t = cross(ba, cb);
  h.u = cross(cb, dc);
  h.rt2 = norm2(h.t);
  h.ru2 = norm2(h.u);
  h.rtru = std::sqrt(h.rt2 * h.ru2);
  if (h.rtru == 0.0) return h;
  h.rcb = std::sqrt(norm2(cb));
  h.cosine = dot(h.t, h.u) / h.rtru;
  h.sine = dot(cb, cross(h.t, h.u)) / (h.rcb * h.rtru);
  h.valid = true;
  return h;
}

// Cosines and sines of n times the dihedral angle, n = 1..N, by the
// angle-addition recurrences (index 0 unused).
template <int N>
inline void multiple_angles(double c1, double s1, double (&c)[N + 1], double (&s)[N + 1]) {
  c[1] = c1;
  s[1] = s1;
  for (int n = 1; n < N; ++n) {
    c[n + 1] = c[n] * c1 - s[n] * s1;
    s[n + 1] = c[n] * s1 + s[n] * c1;
  }
}

// Cartesian gradient of an energy through a dihedral angle, given dE/dphi
// (per radian), the bond vectors and the two cross-chain vectors ca = c - a
// and db = d - b.  g[0..3] receive the contributions of the four points.
inline void dihedral_gradient(const Dihedral& h, const Vec3& ba, const Vec3& cb, const Vec3& dc, const Vec3& ca,
                              const Vec3& db, double dedphi, Vec3 (&g)[4]) {
  const Vec3 dt = (dedphi / (h.rt2 * h.rcb)) * cross(h.t, cb);
  const Vec3 du = (-dedphi / (h.ru2 * h.rcb)) * cross(h.u, cb);
  g[0] = cross(dt, cb);
  g[1] = cross(ca, dt) + cross(du, dc);
  g[2] = cross(dt, ba) + cross(db, du);
  g[3] = cross(du, cb);
}

// Virial pairs of one dihedral term: (ba, -g_a), (cb, g_c + g_d), (dc, g_d).
inline void add_dihedral_virial(VirialSum& v, const Vec3& ba, const Vec3& cb, const Vec3& dc, const Vec3 (&g)[4]) {
  v.add(ba, -g[0]);
  v.add(cb, g[2] + g[3]);
  v.add(dc, g[3]);
}

}  // namespace varnos
