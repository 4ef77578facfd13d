// Alignment of the two p orbitals of each pi bond: each atom's p axis is the
// normal of the plane through its three reference points, taken in a frame
// with the bond along x.  Parallel axes give 1, axes twisted by theta about
// the bond |cos theta|; components along the bond (pyramidal atoms) count
// with the pi overlap of the pair.
#include <cmath>

#include "pisystem/pisystem.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

// A plane that three reference atoms cannot span: an atom missing (0) or
// named twice.
bool degenerate_plane(int atom) {
  const int p1 = pi_system.pi_plane_atoms(1, atom);
  const int p2 = pi_system.pi_plane_atoms(2, atom);
  const int p3 = pi_system.pi_plane_atoms(3, atom);
  return p1 <= 0 || p2 <= 0 || p3 <= 0 || p1 == p2 || p1 == p3 || p2 == p3;
}

bool two_connected_carbon(int atom) {
  return atom_properties.atomic_number(atom) == 6 && connectivity.count_12(atom) == 2;
}

// Unit normal of the plane through points i, j, k of the frame (0-based);
// false when the points span no plane (collinear or coinciding reference
// atoms), whose normal has no direction.
bool unit_normal(const double px[8], const double py[8], const double pz[8], int i, int j, int k, double n[3]) {
  const double ax = px[j] - px[i], ay = py[j] - py[i], az = pz[j] - pz[i];
  const double bx = px[k] - px[i], by = py[k] - py[i], bz = pz[k] - pz[i];
  n[0] = ay * bz - az * by;
  n[1] = az * bx - ax * bz;
  n[2] = ax * by - ay * bx;
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  for (int c = 0; c < 3; ++c) n[c] /= len;
  return true;
}

// Rotates all eight points in the plane of their coordinates u and v so that
// the second point's (u, v) lies on the positive u axis; nothing when it is
// at the origin of that plane.
void align_second_atom(double u[8], double v[8]) {
  const double rho = std::sqrt(u[1] * u[1] + v[1] * v[1]);
  if (rho == 0.0) return;
  const double c = u[1] / rho, s = v[1] / rho;
  for (int k = 0; k < 8; ++k) {
    const double x = u[k], y = v[k];
    u[k] = x * c + y * s;
    v[k] = y * c - x * s;
  }
}

}  // namespace

void piframe(const int atoms[8], double px[8], double py[8], double pz[8]) {
  const AtomTable& at = atom_table;
  const int origin = atoms[0];
  for (int k = 0; k < 8; ++k) {
    px[k] = at.x(atoms[k]) - at.x(origin);
    py[k] = at.y(atoms[k]) - at.y(origin);
    pz[k] = at.z(atoms[k]) - at.z(origin);
  }
  // About z, bringing the second bond atom into the xz plane; then about y,
  // bringing it onto the positive x axis.
  align_second_atom(px, py);
  align_second_atom(px, pz);
  // Reference points at unit distance from their bond atom, towards their atom.
  for (int k = 2; k < 5; ++k) {
    if (atoms[k] == atoms[0]) continue;
    const double len = std::sqrt(px[k] * px[k] + py[k] * py[k] + pz[k] * pz[k]);
    px[k] /= len;
    py[k] /= len;
    pz[k] /= len;
  }
  for (int k = 5; k < 8; ++k) {
    if (atoms[k] == atoms[1]) continue;
    const double dx = px[k] - px[1];
    const double len = std::sqrt(dx * dx + py[k] * py[k] + pz[k] * pz[k]);
    px[k] = px[1] + dx / len;
    py[k] /= len;
    pz[k] /= len;
  }
}

void pialign(Array1<double>& factor) {
  const PiSystem& ps = pi_system;
  const AtomTable& at = atom_table;
  for (int m = 1; m <= ps.pi_bond_count; ++m) {
    const int a = ps.pi_atom_list(ps.pi_bond_list(2, m));
    const int b = ps.pi_atom_list(ps.pi_bond_list(3, m));
    // A two-connected carbon (an allene or cumulene centre) and a plane that
    // its reference atoms cannot span leave the resonance integral whole.
    if (two_connected_carbon(a) || two_connected_carbon(b) || degenerate_plane(a) || degenerate_plane(b)) {
      factor(m) = 1.0;
      continue;
    }
    const int atoms[8] = {a,
                          b,
                          ps.pi_plane_atoms(1, a),
                          ps.pi_plane_atoms(2, a),
                          ps.pi_plane_atoms(3, a),
                          ps.pi_plane_atoms(1, b),
                          ps.pi_plane_atoms(2, b),
                          ps.pi_plane_atoms(3, b)};
    double px[8], py[8], pz[8];
    piframe(atoms, px, py, pz);
    double axis_a[3], axis_b[3];
    // Reference atoms on one line span no plane either: the whole integral.
    if (!unit_normal(px, py, pz, 2, 3, 4, axis_a) || !unit_normal(px, py, pz, 5, 6, 7, axis_b)) {
      factor(m) = 1.0;
      continue;
    }
    double cx = -axis_a[0] * axis_b[0];
    double cy = axis_a[1] * axis_b[1];
    double cz = axis_a[2] * axis_b[2];
    if (cx + cy + cz < 0.0) {
      cx = -cx;
      cy = -cy;
      cz = -cz;
    }
    const double dx = at.x(a) - at.x(b), dy = at.y(a) - at.y(b), dz = at.z(a) - at.z(b);
    double overlap = 0.0;
    pioverlap(atom_properties.atomic_number(a), atom_properties.atomic_number(b),
              std::sqrt(dx * dx + dy * dy + dz * dz), overlap);
    factor(m) = cy + cz + cx * overlap;
  }
}

}  // namespace varnos
