// Hessian rows of the geometric restraints: position, distance, angle and
// torsion restraints, group-distance and chirality restraints, the basin and
// the wall.  Each section adds the second derivatives of its restraints that
// involve the current atom i (the restraints on atoms reached through the
// per-atom term index, in list order).
//
// A flat-bottomed restraint adds its curvature term (2 k w times the outer
// product of the first derivatives of the restrained value) also inside its
// allowed range, where the energy and the gradient are zero: the rows stay
// informative about the stiffness the restraint will show once the value
// leaves its range.
#include <algorithm>
#include <cmath>

#include "energy/basin_pairs.h"
#include "energy/bend_derivatives.h"
#include "energy/dihedral_hessian.h"
#include "energy/hessian.h"
#include "energy/hessian_index.h"
#include "energy/terms.h"
#include "forcefield/mechanic.h"
#include "system/atom_properties.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

// 2 x 180/pi and 2 x (180/pi)^2: first and second derivative factors per
// radian of k D^2 with D in degrees.
constexpr double TWO_RADIAN = 114.59155902616465;
constexpr double TWO_RADIAN2 = 6565.612700023488;

// The value itself inside [lower, upper], else the bound it has passed.
double range_target(double value, double lower, double upper) {
  if (value > upper) return upper;
  if (value < lower) return lower;
  return value;
}

double wrap_degrees(double x) {
  if (x > 180.0) return x - 360.0;
  if (x < -180.0) return x + 360.0;
  return x;
}

// Deviation in degrees of a dihedral angle from the window [lower, upper]; a
// window whose lower bound lies above its upper bound runs through 180.
// Outside, the nearer bound is the target, the upper one on a tie.
double torsion_deviation(double angle, double lower, double upper) {
  const bool inside =
      lower <= upper ? (lower < angle && angle < upper) : (angle > lower || angle < upper);
  if (inside) return 0.0;
  const double target = std::fabs(wrap_degrees(angle - upper)) > std::fabs(wrap_degrees(angle - lower)) ? lower : upper;
  return wrap_degrees(angle - target);
}

void position_rows(int i) {
  const Restraints& r = restraints;
  const bool periodic = periodic_box.use_periodic;
  for (const int k : hessian_terms_of(HessianTermKind::respos, i)) {
    double w;
    if (!group_test(w, i, 0)) continue;
    const bool axis[3] = {r.respos_flags(1, k) != 0, r.respos_flags(2, k) != 0, r.respos_flags(3, k) != 0};
    Vec3 d;
    if (axis[0]) d.x = atom_table.x(i) - r.respos_x(k);
    if (axis[1]) d.y = atom_table.y(i) - r.respos_y(k);
    if (axis[2]) d.z = atom_table.z(i) - r.respos_z(k);
    if (periodic) minimage(d.x, d.y, d.z);
    const double r2 = norm2(d), dist = std::sqrt(r2);
    const double g1 = 2.0 * r.respos_values(1, k) * w;
    const double dt = std::max(0.0, dist - r.respos_values(2, k));
    double a = g1, b = 0.0;
    if (dist > 0.0) {
      a = g1 * dt / dist;
      b = (g1 - a) / r2;
    }
    // Only the restrained axes carry the isotropic part.
    Mat3 block = b * outer(d, d);
    for (int c = 0; c < 3; ++c)
      if (axis[c]) block.m[c][c] += a;
    add_row_block(i, block);
  }
}

void distance_rows(int i) {
  const Restraints& r = restraints;
  const bool periodic = periodic_box.use_periodic;
  for (const int k : hessian_terms_of(HessianTermKind::resdist, i)) {
    const int a = r.resdist_atoms(1, k), b = r.resdist_atoms(2, k);
    double w;
    if (!group_test(w, a, b)) continue;
    const int j = a == i ? b : a;
    Vec3 d = position(i) - position(j);
    if (periodic && molecules.atom_molecule(a) != molecules.atom_molecule(b)) minimage(d.x, d.y, d.z);
    double r2 = norm2(d), dist = std::sqrt(r2);
    const double dt = dist - range_target(dist, r.resdist_values(2, k), r.resdist_values(3, k));
    const double g1 = 2.0 * r.resdist_values(1, k) * w;
    if (dist == 0.0) {
      dist = 0.0001;
      r2 = 1.0e-8;
    }
    const double de = g1 * dt / dist;
    const Mat3 block = radial_block(de, (g1 - de) / r2, d);
    add_row_block(i, block);
    subtract_row_block(j, block);
  }
}

void angle_rows(int i) {
  const Restraints& r = restraints;
  for (const int k : hessian_terms_of(HessianTermKind::resangle, i)) {
    const int at[3] = {r.resangle_atoms(1, k), r.resangle_atoms(2, k), r.resangle_atoms(3, k)};
    const int p = role_of(i, at);
    double w;
    if (!group_test(w, at[0], at[1], at[2])) continue;
    const Vec3 ab = position(at[0]) - position(at[1]), cb = position(at[2]) - position(at[1]);
    const double rab2 = norm2(ab), rcb2 = norm2(cb);
    if (rab2 == 0.0 || rcb2 == 0.0) continue;
    const double angle = RADIAN * std::acos(clamp_cosine(dot(ab, cb) / std::sqrt(rab2 * rcb2)));
    const double dt = angle - range_target(angle, r.resangle_values(2, k), r.resangle_values(3, k));
    const double force = r.resangle_values(1, k);
    const double d1 = 2.0 * force * w * RADIAN * dt;
    const double d2 = 2.0 * force * w * RADIAN2;
    Vec3 dir[2];
    const int passes = bend_directions(ab, cb, dir);
    for (int s = 0; s < passes; ++s) {
      BendDerivatives bd;
      bend_derivatives(ab, cb, dir[s], std::sqrt(norm2(dir[s])), 1.0, bd);
      for (int q = 0; q < 3; ++q) {
        Mat3 block = d2 * outer(bd.first[p], bd.first[q]);
        for (int al = 0; al < 3; ++al)
          for (int be = 0; be < 3; ++be) block.m[al][be] += d1 * bd.second[p][q][al][be];
        add_row_block(at[q], block);
      }
    }
  }
}

void torsion_rows(int i) {
  const Restraints& r = restraints;
  for (const int k : hessian_terms_of(HessianTermKind::restors, i)) {
    const int at[4] = {r.restors_atoms(1, k), r.restors_atoms(2, k), r.restors_atoms(3, k), r.restors_atoms(4, k)};
    const int p = role_of(i, at);
    double w;
    if (!group_test(w, at[0], at[1], at[2], at[3])) continue;
    const Vec3 ra = position(at[0]), rb = position(at[1]), rc = position(at[2]), rd = position(at[3]);
    const DihedralFrame f = dihedral_frame(ra, rb, rc, rd, false);
    if (!f.h.valid) continue;
    const double dev = torsion_deviation(signed_dihedral_degrees(f.h), r.restors_values(2, k), r.restors_values(3, k));
    const double force = r.restors_values(1, k);
    add_dihedral_rows(p, at, f, rc - ra, rd - rb, TWO_RADIAN * force * dev * w, TWO_RADIAN2 * force * w);
  }
}

// Group distances take no group weight.  The centre of a group is its
// mass-weighted mean over the group mass (1 for a group lighter than 1), so
// atom q of a group moves the centre by mass(q) / W.
void group_rows(int i) {
  const Restraints& r = restraints;
  if (r.resgroup_count == 0 || !atom_groups.atom_group.allocated()) return;
  const int g = atom_groups.atom_group(i);
  const Array1<double>& mass = atom_properties.atom_mass;
  for (int k = 1; k <= r.resgroup_count; ++k) {
    const int g1 = r.resgroup_groups(1, k), g2 = r.resgroup_groups(2, k);
    if (g != g1 && g != g2) continue;
    const int other = g == g1 ? g2 : g1;
    Vec3 cg, ch;
    double wg, wh;
    int first_g, first_h;
    group_mass_centre(g, cg.x, cg.y, cg.z, wg, first_g);
    group_mass_centre(other, ch.x, ch.y, ch.z, wh, first_h);
    Vec3 d = cg - ch;
    if (periodic_box.use_periodic && first_g != 0 && first_h != 0 &&
        molecules.atom_molecule(first_g) != molecules.atom_molecule(first_h))
      minimage(d.x, d.y, d.z);
    double r2 = norm2(d), dist = std::sqrt(r2);
    const double dt = dist - range_target(dist, r.resgroup_values(2, k), r.resgroup_values(3, k));
    const double gg = 2.0 * r.resgroup_values(1, k);
    if (dist == 0.0) {
      dist = 0.0001;
      r2 = 1.0e-8;
    }
    const double de = gg * dt / dist;
    const Mat3 block = radial_block(de, (gg - de) / r2, d);
    int first, last;
    if (group_span(g, first, last)) {
      for (int s = first; s <= last; ++s) {
        const int q = atom_groups.group_atoms(s);
        add_row_block(q, (mass(i) * mass(q) / (wg * wg)) * block);
      }
    }
    if (group_span(other, first, last)) {
      for (int s = first; s <= last; ++s) {
        const int q = atom_groups.group_atoms(s);
        subtract_row_block(q, (mass(i) * mass(q) / (wg * wh)) * block);
      }
    }
  }
}

// Signed volume V = A . (B x C) of a, b, c seen from d (A = a - d, ...).
void chirality_rows(int i) {
  const Restraints& r = restraints;
  for (const int k : hessian_terms_of(HessianTermKind::chiral, i)) {
    const int at[4] = {r.chiral_atoms(1, k), r.chiral_atoms(2, k), r.chiral_atoms(3, k), r.chiral_atoms(4, k)};
    const int p = role_of(i, at);
    double w;
    if (!group_test(w, at[0], at[1], at[2], at[3])) continue;
    const Vec3 rd = position(at[3]);
    const Vec3 va = position(at[0]) - rd, vb = position(at[1]) - rd, vc = position(at[2]) - rd;
    const double volume = dot(va, cross(vb, vc));
    const double lower = std::min(r.chiral_values(2, k), r.chiral_values(3, k));
    const double upper = std::max(r.chiral_values(2, k), r.chiral_values(3, k));
    const double force = r.chiral_values(1, k);
    const double d1 = 2.0 * force * w * (volume - range_target(volume, lower, upper));
    const double d2 = 2.0 * force * w;
    Vec3 g[4] = {cross(vb, vc), cross(vc, va), cross(va, vb), Vec3{}};
    g[3] = -(g[0] + g[1] + g[2]);
    // V is linear in each of A, B, C: d2V/(dA dB) has the entries
    // e(alpha, beta, gamma) C_gamma, the transpose of the cross-product
    // matrix of C, and cyclically; d2V/dA dA and the like vanish.
    Mat3 h[4][4];
    h[0][1] = transpose(cross_matrix(vc));
    h[1][2] = transpose(cross_matrix(va));
    h[2][0] = transpose(cross_matrix(vb));
    h[1][0] = transpose(h[0][1]);
    h[2][1] = transpose(h[1][2]);
    h[0][2] = transpose(h[2][0]);
    // Atom d enters A, B and C with the sign -1.
    for (int x = 0; x < 3; ++x) {
      h[x][3] = -(h[x][0] + h[x][1] + h[x][2]);
      h[3][x] = -(h[0][x] + h[1][x] + h[2][x]);
    }
    for (int q = 0; q < 4; ++q) add_row_block(at[q], d2 * outer(g[p], g[q]) + d1 * h[p][q]);
  }
}

// The basin, a Gaussian well between every pair of atoms: every other atom k
// adds its pair block to atom i's own block and its negative to the block of
// i and k.
void basin_rows(int i) {
  const Restraints& r = restraints;
  if (!r.use_basin) return;
  const double depth = r.basin_value1, width = r.basin_value2;
  const Vec3 ri = position(i);
  const int n = atom_table.atom_count;
  for (int k = 1; k <= n; ++k) {
    if (k == i) continue;
    const Vec3 d = ri - position(k);
    const double r2 = norm2(d);
    const double x = -width * r2;
    if (x <= -50.0) continue;
    double w;
    if (!group_test(w, i, k)) continue;
    const double e1 = depth * width * std::exp(x);
    const double g1 = -2.0 * e1 * w;
    const double g2 = (4.0 * width * r2 - 2.0) * e1 * w;
    const double b = r2 == 0.0 ? 0.0 : (g2 - g1) / r2;
    const Mat3 block = radial_block(g1, b, d);
    add_row_block(i, block);
    subtract_row_block(k, block);
  }
}

// The wall: a repulsive shell at the wall radius plus 2.5 around the origin.
void wall_rows(int i) {
  const Restraints& r = restraints;
  if (!r.use_wall) return;
  double w;
  if (!group_test(w, i, 0)) return;
  const Vec3 ri = position(i);
  double r2 = norm2(ri), dist = std::sqrt(r2);
  const double s = r.wall_value + 2.5 - dist;
  if (dist == 0.0) {
    dist = 1.0;
    r2 = 1.0;
  }
  const double s2 = s * s, s6 = s2 * s2 * s2, s12 = s6 * s6;
  const double g1 = w * (24576.0 / s12 - 384.0 / s6) / (s * dist);
  const double g2 = w * (319488.0 / s12 - 2688.0 / s6) / (s2 * r2);
  add_row_block(i, radial_block(g1, g2 - g1 / r2, ri));
}

// The rows of the six list kinds, in their order.
void list_rows(int i) {
  position_rows(i);
  distance_rows(i);
  angle_rows(i);
  torsion_rows(i);
  group_rows(i);
  chirality_rows(i);
}

// The rows of every kind but the basin, in the order of egeom2.
void rows_but_basin(int i) {
  list_rows(i);
  wall_rows(i);
}

}  // namespace

void egeom2(int i) {
  list_rows(i);
  basin_rows(i);
  wall_rows(i);
}

void egeom_rows_diagonal(Array1<double>& diag) {
  const Restraints& r = restraints;
  if (r.respos_count == 0 && r.resdist_count == 0 && r.resangle_count == 0 && r.restors_count == 0 &&
      r.resgroup_count == 0 && r.chiral_count == 0 && !r.use_wall)
    return;
  add_own_block_diagonal(diag, rows_but_basin);
}

void egeom_diagonal(Array1<double>& diag) {
  double energy = 0.0;
  basin_pairs(energy, nullptr, &diag);
  egeom_rows_diagonal(diag);
}

}  // namespace varnos
