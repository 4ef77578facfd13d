// Hessian rows of the geometric restraints: every kind against central
// differences of the restraint gradient (with and without group weights, in
// and out of a periodic box), and the hand-computed blocks of positions,
// distances, coinciding atoms, the basin and the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "energy/hessian_test_support.h"
#include "energy/terms.h"
#include "energy/valence_geometry.h"
#include "row_check.h"
#include "small_system.h"

namespace varnos {
namespace {

using testing::place_atoms;
using testing::rows_of;

// One restraint of a list kind: its atoms (or groups), force constant and
// the two values that follow it.
void restrain(int& count, Array2<int>& ids, Array2<double>& values, std::initializer_list<int> members,
              double force, double v2, double v3) {
  const int k = ++count;
  ids.resize(static_cast<long>(members.size()), k);
  values.resize(3, k);
  int m = 0;
  for (const int a : members) ids(++m, k) = a;
  values(1, k) = force;
  values(2, k) = v2;
  values(3, k) = v3;
}

void restrain_position(int atom, double x, double y, double z, std::initializer_list<int> axes, double force,
                       double range) {
  Restraints& r = restraints;
  const int k = ++r.respos_count;
  r.respos_atom.resize(k);
  r.respos_flags.resize(3, k);
  r.respos_x.resize(k);
  r.respos_y.resize(k);
  r.respos_z.resize(k);
  r.respos_values.resize(2, k);
  r.respos_atom(k) = atom;
  for (int c = 1; c <= 3; ++c) r.respos_flags(c, k) = 0;
  for (const int c : axes) r.respos_flags(c, k) = 1;
  r.respos_x(k) = x;
  r.respos_y(k) = y;
  r.respos_z(k) = z;
  r.respos_values(1, k) = force;
  r.respos_values(2, k) = range;
}

void restrain_distance(int a, int b, double force, double lower, double upper) {
  Restraints& r = restraints;
  restrain(r.resdist_count, r.resdist_atoms, r.resdist_values, {a, b}, force, lower, upper);
}

void restrain_angle(int a, int b, int c, double force, double lower, double upper) {
  Restraints& r = restraints;
  restrain(r.resangle_count, r.resangle_atoms, r.resangle_values, {a, b, c}, force, lower, upper);
}

void restrain_torsion(int a, int b, int c, int d, double force, double lower, double upper) {
  Restraints& r = restraints;
  restrain(r.restors_count, r.restors_atoms, r.restors_values, {a, b, c, d}, force, lower, upper);
}

double signed_volume(int a, int b, int c, int d) {
  const Vec3 rd = position(d);
  return dot(position(a) - rd, cross(position(b) - rd, position(c) - rd));
}

// Two molecules of four atoms: the chain 1-2-3-4 and the branched 5-6(-8)-7,
// molecule 2 straddling the face x = 5 of a cube of edge 10 centred at 0
// (atoms 6 and 8 beyond it), with masses from 0.6 to 32.
void two_molecules() {
  place_atoms({{0.20, 0.10, -0.30},
               {1.50, 0.35, 0.20},
               {2.10, 1.60, -0.15},
               {3.35, 1.70, 0.75},
               {4.30, -1.20, 1.10},
               {5.45, -0.60, 1.90},
               {4.80, 0.40, 2.85},
               {6.10, -1.60, 2.60}});
  testing::bond_atoms({{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {6, 8}});
  const double mass[8] = {12.0, 1.008, 16.0, 14.0, 12.0, 32.0, 1.008, 0.6};
  for (int i = 1; i <= 8; ++i) atom_properties.atom_mass(i) = mass[i - 1];
}

// Every kind, each restrained value strictly outside its allowed range (or
// the range a single value): groups 1 = {1, 2}, 2 = {5, 6, 7}, 3 = {8}, the
// last lighter than 1.
void every_restraint() {
  Restraints& r = restraints;
  restrain_position(1, 1.0, -0.5, 0.6, {1, 2, 3}, 6.0, 0.2);
  restrain_position(6, 0.0, 0.0, 3.0, {3}, 2.5, 0.0);
  restrain_position(3, -4.0, 1.0, 0.0, {1, 2}, 1.5, 0.3);
  restrain_distance(1, 3, 8.0, 3.0, 3.5);   // within molecule 1, below its range
  restrain_distance(2, 6, 4.0, 1.0, 2.0);   // between molecules, above its range
  restrain_distance(1, 8, 2.0, 3.0, 3.0);   // between molecules, across the face x = 5
  restrain_angle(1, 2, 3, 0.02, 80.0, 90.0);
  restrain_angle(5, 6, 8, 0.015, 100.0, 100.0);
  restrain_torsion(1, 2, 3, 4, 0.01, 170.0, -170.0);
  restrain_torsion(5, 6, 7, 8, 0.02, 10.0, 10.0);
  restrain(r.resgroup_count, r.resgroup_groups, r.resgroup_values, {1, 2}, 1.5, 1.0, 2.0);
  restrain(r.resgroup_count, r.resgroup_groups, r.resgroup_values, {3, 1}, 0.8, 9.0, 9.0);
  const double v = signed_volume(1, 2, 4, 3);
  restrain(r.chiral_count, r.chiral_atoms, r.chiral_values, {1, 2, 4, 3}, 0.7, 0.4 * v, 0.2 * v);
  r.use_basin = true;
  r.basin_value1 = -2.0;
  r.basin_value2 = 0.15;
  r.use_wall = true;
  r.wall_value = 7.0;
}

TEST(RestraintHessianRows, EveryKindMatchesDifferencedGradients) {
  struct Variant {
    const char* what;
    bool weights, periodic;
  };
  const Variant variants[] = {
      {"plain", false, false}, {"group weights", true, false}, {"periodic", false, true}, {"both", true, true}};
  for (const Variant& v : variants) {
    testing::clean_energy_state();
    two_molecules();
    every_restraint();
    testing::set_groups({1, 1, 0, 0, 2, 2, 2, 3}, 3);
    if (v.weights) {
      testing::set_group_weight(1, 1, 0.8);
      testing::set_group_weight(0, 1, 0.5);
      testing::set_group_weight(2, 2, 0.6);
      testing::set_group_weight(2, 3, 1.3);
      testing::set_group_weight(1, 2, 0.0);  // the distance 2-6 drops out
    } else {
      atom_groups.use_groups = false;
    }
    if (v.periodic) testing::periodic_cube(10.0);
    active_atoms.atom_active(4) = false;  // partners' activity does not matter
    EXPECT_LT(testing::rows_against_gradient(egeom2, egeom1, &EnergyGradient::gradient_geom), 1e-7) << v.what;
  }
}

// Through the driver: the packed Hessian of the restraint term alone against
// differences of the total gradient.
TEST(RestraintHessianRows, PackedHessianOfEveryKind) {
  testing::clean_energy_state();
  two_molecules();
  every_restraint();
  testing::set_groups({1, 1, 0, 0, 2, 2, 2, 3}, 3);
  testing::set_group_weight(0, 1, 0.5);
  testing::switch_on_only({23});
  hessian_rows.hessian_cutoff = 0.0;
  const Array2<double> fd = testing::differenced_hessian();
  EXPECT_GT(testing::largest(fd), 10.0);
  EXPECT_LT(testing::deviation(testing::dense_hessian(), fd), 1e-7);
}

// Restraints on one dihedral of a four-atom chain (atoms 1-2-3-4 at phi
// degrees) and on one angle: flat-bottom windows through 180 degrees, and a
// linear angle whose rows come from two bending directions.
TEST(RestraintHessianRows, TorsionWindowsAndLinearAngle) {
  struct Case {
    double phi, lower, upper;
  };
  const Case cases[] = {{20.0, 170.0, -170.0}, {160.0, 170.0, -170.0}, {-120.0, 170.0, -170.0},
                        {100.0, -30.0, 30.0},  {-60.0, -30.0, 30.0}};
  for (const Case& c : cases) {
    testing::clean_energy_state();
    const double p = c.phi / 57.29577951308232;
    place_atoms({{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.5}, {std::cos(p), std::sin(p), 1.5}});
    restrain_torsion(1, 2, 3, 4, 0.05, c.lower, c.upper);
    EXPECT_LT(testing::rows_against_gradient(egeom2, egeom1, &EnergyGradient::gradient_geom), 1e-7) << c.phi;
  }
  // Arms along each axis exercise every choice of the first bending direction.
  const double arms[3][3] = {{1.2, 0.0, 0.0}, {0.0, 1.3, 0.0}, {0.3, 0.5, 1.1}};
  for (const auto& a : arms) {
    testing::clean_energy_state();
    place_atoms({{a[0], a[1], a[2]}, {0.0, 0.0, 0.0}, {-0.8 * a[0], -0.8 * a[1], -0.8 * a[2]}});
    restrain_angle(1, 2, 3, 0.03, 180.0, 180.0);
    EXPECT_LT(testing::rows_against_gradient(egeom2, egeom1, &EnergyGradient::gradient_geom), 1e-5)
        << a[0] << " " << a[1] << " " << a[2];
  }
}

// The block of atom i against atom q (0-based rows and columns of 3 by 3).
double block(const Array2<double>& rows, int q, int r, int c) { return rows(r + 1, 3 * (q - 1) + c + 1); }

TEST(RestraintHessianRows, PositionAndDistanceBlocksByHand) {
  testing::clean_energy_state();
  place_atoms({{0.3, -0.4, 2.0}, {0.3, 0.6, 2.0}, {5.0, 5.0, 5.0}, {5.0, 5.0, 5.0}});
  // z only: exactly 2 k on zz, inside or outside its range, whatever x and y.
  restrain_position(1, 9.0, 9.0, 1.9, {3}, 2.5, 0.5);
  Array2<double> r = rows_of(egeom2, 1);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(block(r, 1, a, c), a == 2 && c == 2 ? 5.0 : 0.0, 1e-14) << a << c;
  // All axes inside the range: 2 k d d^T / r^2 (d = (0.3, -0.4, 0) / 0.5).
  restraints.respos_count = 0;
  restrain_position(1, 0.0, 0.0, 2.0, {1, 2, 3}, 2.5, 1.0);
  r = rows_of(egeom2, 1);
  const double u[3] = {0.6, -0.8, 0.0};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(block(r, 1, a, c), 5.0 * u[a] * u[c], 1e-14) << a << c;
  // On the target itself: 2 k times the unit matrix.
  restraints.respos_x(1) = 0.3;
  restraints.respos_y(1) = -0.4;
  r = rows_of(egeom2, 1);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(block(r, 1, a, c), a == c ? 5.0 : 0.0) << a << c;

  // A distance at its target: the radial block 2 k d d^T / r^2, its negative
  // against the partner.
  restraints.respos_count = 0;
  restrain_distance(1, 2, 3.0, 1.0, 1.0);
  r = rows_of(egeom2, 1);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      const double radial = a == 1 && c == 1 ? 6.0 : 0.0;
      EXPECT_NEAR(block(r, 1, a, c), radial, 1e-14);
      EXPECT_NEAR(block(r, 2, a, c), -radial, 1e-14);
    }
  // Coinciding atoms with a lower bound above 0: -2 k lower / 0.0001 on the
  // diagonal; with a lower bound of 0 nothing.
  restraints.resdist_count = 0;
  restrain_distance(3, 4, 3.0, 0.5, 2.0);
  r = rows_of(egeom2, 3);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(block(r, 3, a, c), a == c ? -30000.0 : 0.0, 1e-9);
      EXPECT_NEAR(block(r, 4, a, c), a == c ? 30000.0 : 0.0, 1e-9);
    }
  restraints.resdist_values(2, 1) = 0.0;
  r = rows_of(egeom2, 3);
  for (int col = 1; col <= 12; ++col)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(r(a, col), 0.0);
}

TEST(RestraintHessianRows, BasinAndWallBlocksByHand) {
  testing::clean_energy_state();
  place_atoms({{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {1.0, 2.0, 22.0}});
  Restraints& t = restraints;
  t.use_basin = true;
  t.basin_value1 = -1.5;
  t.basin_value2 = 0.4;
  // Atoms 1 and 2 coincide: 2 |D| W on atom 1's diagonal and its negative
  // against atom 2; atom 3 lies beyond the exponent cut (W r^2 = 144.4).
  Array2<double> r = rows_of(egeom2, 1);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(block(r, 1, a, c), a == c ? 1.2 : 0.0, 1e-15);
      EXPECT_NEAR(block(r, 2, a, c), a == c ? -1.2 : 0.0, 1e-15);
      EXPECT_EQ(block(r, 3, a, c), 0.0);
    }

  // The wall for an atom at the origin: g1 times the unit matrix, with r
  // taken as 1 and s = radius + 2.5.
  testing::clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}});
  t.use_wall = true;
  t.wall_value = 1.5;
  const double s = 4.0;
  const double g1 = (24576.0 / std::pow(s, 12) - 384.0 / std::pow(s, 6)) / s;
  r = rows_of(egeom2, 1);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(block(r, 1, a, c), a == c ? g1 : 0.0, 1e-15);
}

// Group distances take no group weight: a weight of 0 between the groups, or
// groups switched off, leaves their rows as they are.
TEST(RestraintHessianRows, GroupDistanceIgnoresGroupWeights) {
  testing::clean_energy_state();
  two_molecules();
  Restraints& r = restraints;
  restrain(r.resgroup_count, r.resgroup_groups, r.resgroup_values, {2, 1}, 1.5, 1.0, 2.0);
  testing::set_groups({1, 1, 0, 0, 2, 2, 2, 3}, 3);
  const Array2<double> weighted = rows_of(egeom2, 6);
  testing::set_group_weight(1, 2, 0.0);
  const Array2<double> excluded = rows_of(egeom2, 6);
  atom_groups.use_groups = false;
  const Array2<double> off = rows_of(egeom2, 6);
  double largest = 0.0;
  for (int a = 1; a <= 3; ++a)
    for (int col = 1; col <= 24; ++col) {
      EXPECT_EQ(excluded(a, col), weighted(a, col));
      EXPECT_EQ(off(a, col), weighted(a, col));
      largest = std::max(largest, std::fabs(weighted(a, col)));
    }
  EXPECT_GT(largest, 0.1);
  // Atoms 3 and 4 belong to neither group and get nothing.
  for (const int i : {3, 4}) {
    const Array2<double> none = rows_of(egeom2, i);
    for (int a = 1; a <= 3; ++a)
      for (int col = 1; col <= 24; ++col) EXPECT_EQ(none(a, col), 0.0);
  }
}

// The restraint term's one-pass diagonal (the basin over its pairs, the other
// kinds from their rows), alone and beside the gradient, against the
// diagonal of the packed Hessian built from the rows; the energy and
// gradient of the fused pass are those of the energy routines bit for bit.
// A cloud of 70 atoms (more pairs than one block of the pass holds, partners
// on both sides of the basin's exponent cut) with the basin alone, and the
// two molecules with every kind, with group weights and an inactive atom.
TEST(RestraintHessianRows, OnePassDiagonalMatchesTheRows) {
  struct Variant {
    const char* what;
    bool every_kind, weights;
    int inactive;
  };
  const Variant variants[] = {{"basin cloud", false, false, 0},
                              {"basin cloud, atom 9 inactive", false, false, 9},
                              {"every kind", true, false, 0},
                              {"every kind, weights, atom 4 inactive", true, true, 4}};
  for (const Variant& v : variants) {
    testing::clean_energy_state();
    if (v.every_kind) {
      two_molecules();
      every_restraint();
      testing::set_groups({1, 1, 0, 0, 2, 2, 2, 3}, 3);
      if (v.weights) {
        testing::set_group_weight(0, 1, 0.5);
        testing::set_group_weight(2, 3, 1.3);
        testing::set_group_weight(1, 2, 0.0);
      } else {
        atom_groups.use_groups = false;
      }
    } else {
      std::vector<std::array<double, 3>> xyz;
      for (int i = 0; i < 70; ++i)
        xyz.push_back({9.0 * std::sin(1.7 * i), 7.0 * std::cos(2.3 * i + 0.4), 0.25 * i - 8.0});
      place_atoms(xyz);
      restraints.use_basin = true;
      restraints.basin_value1 = -3.0;
      restraints.basin_value2 = 0.35;  // W r^2 = 50 at r = 12
    }
    if (v.inactive != 0) active_atoms.atom_active(v.inactive) = false;
    testing::switch_on_only({23});
    hessian_rows.hessian_cutoff = 0.0;
    const int n = atom_table.atom_count;

    SparseHessian h;
    hessian(h);
    Array1<double> alone;
    hessian_diagonal(alone);
    Array1<double> fused;
    Array2<double> g_fused, g;
    double e_fused = 0.0, e = 0.0;
    gradient_and_diagonal(e_fused, g_fused, fused);
    gradient(e, g);
    double scale = 0.0;
    for (int p = 1; p <= 3 * n; ++p) scale = std::max(scale, std::fabs(h.hessian_diag(p)));
    ASSERT_GT(scale, 0.1) << v.what;
    for (int p = 1; p <= 3 * n; ++p) {
      EXPECT_NEAR(alone(p), h.hessian_diag(p), 1e-12 * scale) << v.what << " coordinate " << p;
      EXPECT_EQ(fused(p), alone(p)) << v.what << " coordinate " << p;
    }
    if (v.inactive != 0) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(alone(3 * v.inactive - 2 + c), 0.0) << v.what;
    }
    EXPECT_EQ(e_fused, e) << v.what;
    EXPECT_EQ(energy(), e) << v.what;
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(g_fused(c, i), g(c, i)) << v.what << " atom " << i;
  }
}

}  // namespace
}  // namespace varnos
