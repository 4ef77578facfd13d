#include "forcefield/mpole_frames.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/random.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"

namespace varnos {

GlobalMultipoles global_multipoles;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  global_multipoles = GlobalMultipoles{};
});

}  // namespace

bool normalize_axis(double v[3]) {
  const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(norm > 0.0) || !std::isfinite(norm)) return false;
  v[0] /= norm;
  v[1] /= norm;
  v[2] /= norm;
  return true;
}

// r(b) - r(a); the zero vector when b names no atom (a "Bisector" frame read
// from a record with a z type and no x type has no x-axis atom).
void bond_vector(int a, int b, double v[3]) {
  const AtomTable& t = atom_table;
  if (b < 1 || b > t.atom_count) {
    v[0] = v[1] = v[2] = 0.0;
    return;
  }
  v[0] = t.x(b) - t.x(a);
  v[1] = t.y(b) - t.y(a);
  v[2] = t.z(b) - t.z(a);
}

namespace {

// v - (v . z) z, made a unit vector; the fallback axis when nothing is left.
void orthogonal_unit(const double z[3], double v[3]) {
  const double dot = v[0] * z[0] + v[1] * z[1] + v[2] * z[2];
  v[0] -= dot * z[0];
  v[1] -= dot * z[1];
  v[2] -= dot * z[2];
  if (!normalize_axis(v)) fallback_x_axis(z, v);
}

// Unit vector from atom a to atom b; the zero vector when the atoms coincide.
void bond_direction(int a, int b, double u[3]) {
  bond_vector(a, b, u);
  if (!normalize_axis(u)) u[0] = u[1] = u[2] = 0.0;
}

void global_z(double z[3]) {
  z[0] = z[1] = 0.0;
  z[2] = 1.0;
}

// The z axis along the bond from atom a to atom b.
void z_toward(int a, int b, double z[3]) {
  bond_vector(a, b, z);
  if (!normalize_axis(z)) global_z(z);
}

// The z axis along a sum of bond directions.
void z_along(double z[3]) {
  if (!normalize_axis(z)) global_z(z);
}

}  // namespace

void fallback_x_axis(const double z[3], double x[3]) {
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(z[k]) < std::fabs(z[axis])) axis = k;
  x[0] = x[1] = x[2] = 0.0;
  x[axis] = 1.0;
  const double dot = z[axis];
  for (int k = 0; k < 3; ++k) x[k] -= dot * z[k];
  normalize_axis(x);
}

void mpolechiral() {
  MpoleSites& m = mpole_sites;
  const AtomTable& t = atom_table;
  for (int k = 1; k <= m.mpole_count; ++k) {
    const int iy = m.mpole_yaxis(k);
    if (iy == 0 || m.mpole_frame(k) != "Z-then-X") continue;
    const int ia = m.mpole_atom(k), iz = m.mpole_zaxis(k), ix = m.mpole_xaxis(k), p = std::abs(iy);
    const double xad = t.x(ia) - t.x(p), yad = t.y(ia) - t.y(p), zad = t.z(ia) - t.z(p);
    const double xbd = t.x(iz) - t.x(p), ybd = t.y(iz) - t.y(p), zbd = t.z(iz) - t.z(p);
    const double xcd = t.x(ix) - t.x(p), ycd = t.y(ix) - t.y(p), zcd = t.z(ix) - t.z(p);
    const double c1 = ybd * zcd - zbd * ycd;
    const double c2 = ycd * zad - zcd * yad;
    const double c3 = yad * zbd - zad * ybd;
    const double volume = xad * c1 + xbd * c2 + xcd * c3;
    if ((iy < 0 && volume > 0.0) || (iy > 0 && volume < 0.0)) {
      m.mpole_yaxis(k) = -iy;
      for (int v : {3, 6, 8, 10, 12}) m.mpole_local(v, k) = -m.mpole_local(v, k);
    }
  }
}

void rotframe(int site, FrameMatrix a) {
  const MpoleSites& m = mpole_sites;
  const std::string& kind = m.mpole_frame(site);
  const int ia = m.mpole_atom(site), iz = m.mpole_zaxis(site), ix = m.mpole_xaxis(site);
  const int iy = std::abs(m.mpole_yaxis(site));
  double z[3], x[3];
  if (kind == "Z-Only") {
    z_toward(ia, iz, z);
    x[0] = random();
    x[1] = random();
    x[2] = random();
    orthogonal_unit(z, x);
  } else if (kind == "Z-then-X") {
    z_toward(ia, iz, z);
    bond_vector(ia, ix, x);
    orthogonal_unit(z, x);
  } else if (kind == "Bisector") {
    double ez[3];
    bond_direction(ia, iz, ez);
    bond_direction(ia, ix, x);
    for (int k = 0; k < 3; ++k) z[k] = ez[k] + x[k];
    z_along(z);
    orthogonal_unit(z, x);
  } else if (kind == "Z-Bisect") {
    double ey[3];
    z_toward(ia, iz, z);
    bond_direction(ia, ix, x);
    bond_direction(ia, iy, ey);
    for (int k = 0; k < 3; ++k) x[k] += ey[k];
    if (!normalize_axis(x)) x[0] = x[1] = x[2] = 0.0;
    orthogonal_unit(z, x);
  } else if (kind == "3-Fold") {
    double ez[3], ey[3];
    bond_direction(ia, iz, ez);
    bond_direction(ia, ix, x);
    bond_direction(ia, iy, ey);
    for (int k = 0; k < 3; ++k) z[k] = ez[k] + x[k] + ey[k];
    z_along(z);
    orthogonal_unit(z, x);
  } else {
    global_z(z);
    x[0] = 1.0;
    x[1] = x[2] = 0.0;
  }
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  for (int k = 0; k < 3; ++k) {
    a[k][0] = x[k];
    a[k][1] = y[k];
    a[k][2] = z[k];
  }
}

void rotsite(int site, const FrameMatrix a) {
  const Array2<double>& local = mpole_sites.mpole_local;
  Array2<double>& global = global_multipoles.mpole_global;
  global(1, site) = local(1, site);
  for (int i = 0; i < 3; ++i) {
    double d = 0.0;
    for (int j = 0; j < 3; ++j) d += a[i][j] * local(2 + j, site);
    global(2 + i, site) = d;
  }
  // Q(m, n) is value 5 + m + 3 n (0-based m, n); only m >= n is summed.
  for (int i = 0; i < 3; ++i) {
    for (int n = 0; n <= i; ++n) {
      double q = 0.0;
      for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 3; ++l) q += a[i][j] * local(5 + j + 3 * l, site) * a[n][l];
      global(5 + i + 3 * n, site) = q;
      global(5 + n + 3 * i, site) = q;
    }
  }
}

void mpolerotate() {
  const int count = mpole_sites.mpole_count;
  Array2<double>& global = global_multipoles.mpole_global;
  if (!global.allocated() || global.size2() < count) global.assign(MPOLE_VALUES, count, 0.0);
  FrameMatrix a;
  for (int k = 1; k <= count; ++k) {
    rotframe(k, a);
    rotsite(k, a);
  }
}

}  // namespace varnos
