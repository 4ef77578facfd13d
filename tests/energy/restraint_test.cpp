// Geometric restraints, the copper ligand-field term and the extra term:
// hand-computed energies, analytic gradients against central differences,
// invariances, the virial and the inter-molecular share.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../support/console_capture.h"
#include "../support/finite_difference.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "frame/fatal.h"
#include "small_system.h"

namespace varnos {
namespace {

using testing::bond_atoms;
using testing::clean_energy_state;
using testing::place_atoms;

constexpr double kLigandScale = 21.50037065439673;
constexpr double kP1 = 2.25 - 1.5 + 0.005;  // angular polynomial at cosine 1

// Appends a restraint directly to its list (the keyword reader has its own
// tests): the atoms (or groups) and the force constant with two bounds.
void add_restraint(int& count, Array2<int>& ids, Array2<double>& values, std::initializer_list<int> atoms, double k,
                   double lo, double hi) {
  const int n = ++count;
  ids.resize(static_cast<long>(atoms.size()), n);
  values.resize(3, n);
  int p = 0;
  for (int a : atoms) ids(++p, n) = a;
  values(1, n) = k;
  values(2, n) = lo;
  values(3, n) = hi;
}
void add_distance(int a, int b, double k, double lo, double hi) {
  add_restraint(restraints.resdist_count, restraints.resdist_atoms, restraints.resdist_values, {a, b}, k, lo, hi);
}
void add_angle(int a, int b, int c, double k, double lo, double hi) {
  add_restraint(restraints.resangle_count, restraints.resangle_atoms, restraints.resangle_values, {a, b, c}, k, lo,
                hi);
}
void add_torsion(int a, int b, int c, int d, double k, double lo, double hi) {
  add_restraint(restraints.restors_count, restraints.restors_atoms, restraints.restors_values, {a, b, c, d}, k, lo,
                hi);
}
void add_group(int g1, int g2, double k, double lo, double hi) {
  add_restraint(restraints.resgroup_count, restraints.resgroup_groups, restraints.resgroup_values, {g1, g2}, k, lo,
                hi);
}
void add_chiral(int a, int b, int c, int d, double k, double v1, double v2) {
  add_restraint(restraints.chiral_count, restraints.chiral_atoms, restraints.chiral_values, {a, b, c, d}, k, v1, v2);
}
void add_position(int a, double x, double y, double z, bool fx, bool fy, bool fz, double k, double range) {
  Restraints& t = restraints;
  const int n = ++t.respos_count;
  t.respos_atom.resize(n);
  t.respos_flags.resize(3, n);
  t.respos_x.resize(n);
  t.respos_y.resize(n);
  t.respos_z.resize(n);
  t.respos_values.resize(2, n);
  t.respos_atom(n) = a;
  t.respos_flags(1, n) = fx;
  t.respos_flags(2, n) = fy;
  t.respos_flags(3, n) = fz;
  t.respos_x(n) = x;
  t.respos_y(n) = y;
  t.respos_z(n) = z;
  t.respos_values(1, n) = k;
  t.respos_values(2, n) = range;
}

double geom_energy() {
  egeom();
  return energy_components.energy_geom;
}

// Four atoms whose dihedral a-b-c-d is phi degrees.
void dihedral_fixture(double phi) {
  const double p = phi / 57.29577951308232;
  place_atoms({{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.5}, {std::cos(p), std::sin(p), 1.5}});
}

TEST(Restraints, FlatBottomedEnergiesByHand) {
  struct Case {
    const char* what;
    double value;  // distance (Angstrom) or dihedral (degrees)
    double lo, hi;
    double expected;  // energy with force constant 5
  };
  const Case distances[] = {{"inside", 2.5, 2.0, 3.0, 0.0},
                            {"lower edge", 2.0, 2.0, 3.0, 0.0},
                            {"above", 3.5, 2.0, 3.0, 5.0 * 0.25},
                            {"below", 1.5, 2.0, 3.0, 5.0 * 0.25},
                            {"harmonic", 1.0, 1.2, 1.2, 5.0 * 0.04}};
  for (const Case& c : distances) {
    clean_energy_state();
    place_atoms({{0.0, 0.0, 0.0}, {0.0, c.value, 0.0}});
    add_distance(1, 2, 5.0, c.lo, c.hi);
    EXPECT_NEAR(geom_energy(), c.expected, 1e-12) << c.what;
  }
  // A window from 170 through 180 to -170, and a single value of 60.
  const Case torsions[] = {{"through 180", 180.0, 170.0, -170.0, 0.0},
                           {"past 180", -175.0, 170.0, -170.0, 0.0},
                           {"tie takes upper", 0.0, 170.0, -170.0, 5.0 * 170.0 * 170.0},
                           {"harmonic", 75.0, 60.0, 60.0, 5.0 * 225.0},
                           {"opposite", -120.0, 60.0, 60.0, 5.0 * 180.0 * 180.0}};
  for (const Case& c : torsions) {
    clean_energy_state();
    dihedral_fixture(c.value);
    add_torsion(1, 2, 3, 4, 5.0, c.lo, c.hi);
    EXPECT_NEAR(geom_energy(), c.expected, 1e-9 * (1.0 + c.expected)) << c.what;
  }
}

TEST(Restraints, PositionAxesAndRange) {
  clean_energy_state();
  place_atoms({{1.0, 7.0, -9.0}});
  add_position(1, 0.0, 0.0, 0.0, true, false, false, 4.0, 0.5);  // x only: displacement 1, beyond range 0.5
  add_position(1, 1.2, 7.0, -9.0, true, true, true, 4.0, 0.5);   // within its range
  add_position(1, 0.0, 7.0, -9.0, true, true, true, 4.0, 0.0);   // harmonic in all axes
  EXPECT_NEAR(geom_energy(), 4.0 * 0.25 + 0.0 + 4.0 * 1.0, 1e-12);
}

TEST(Restraints, ChiralityBoundsInEitherOrder) {
  clean_energy_state();
  place_atoms({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}});  // volume 1
  add_chiral(1, 2, 3, 4, 3.0, 2.0, 4.0);
  const double e1 = geom_energy();
  restraints.chiral_values(2, 1) = 4.0;
  restraints.chiral_values(3, 1) = 2.0;
  EXPECT_NEAR(e1, 3.0, 1e-12);
  EXPECT_EQ(geom_energy(), e1);
}

TEST(Restraints, GroupCentresAreMassWeighted) {
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {10.0, 0.0, 0.0}});
  atom_properties.atom_mass(1) = 1.0;
  atom_properties.atom_mass(2) = 3.0;
  atom_properties.atom_mass(3) = 0.5;
  testing::set_groups({1, 1, 2}, 2);
  // Centre of group 1 at 1.5; group 2 weighs less than 1, so its centre is 0.5 * 10.
  add_group(1, 2, 2.0, 0.0, 0.0);
  // Neither the group weights nor the active atoms matter to this kind.
  testing::set_group_weight(1, 2, 0.0);
  active_atoms.atom_active.fill(false);
  EXPECT_NEAR(geom_energy(), 2.0 * 3.5 * 3.5, 1e-12);
}

TEST(Restraints, BasinAndWallByHand) {
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {20.0, 0.0, 0.0}});
  Restraints& t = restraints;
  t.use_basin = true;
  t.basin_value1 = -1.0;
  t.basin_value2 = 0.5;
  // Pairs at 1, 20 and 19 Angstrom: the last two lie beyond the exponent cut.
  EXPECT_NEAR(geom_energy(), (1.0 - std::exp(-0.5)) + 1.0 + 1.0, 1e-14);

  clean_energy_state();
  place_atoms({{3.0, 4.0, 0.0}, {0.0, 0.0, 5.5}});
  restraints.use_wall = true;
  restraints.wall_value = 5.0;
  // At the radius s = 2.5; half an Angstrom beyond it the minimum, -0.5.
  EXPECT_NEAR(geom_energy(), 2048.0 / std::pow(2.5, 12) - 64.0 / std::pow(2.5, 6) - 0.5, 1e-14);
}

// Two molecules: a branched chain 1-2-3-4 with 5 on 2, and a chain 6-7-8.
void two_molecules() {
  place_atoms({{0.10, 0.20, -0.10},
               {1.45, 0.10, 0.30},
               {2.05, 1.40, 0.05},
               {3.40, 1.55, -0.60},
               {1.90, -0.90, 1.20},
               {-0.80, 2.90, 1.70},
               {0.20, 3.80, 2.60},
               {1.30, 3.20, 3.50}});
  bond_atoms({{1, 2}, {2, 3}, {3, 4}, {2, 5}, {6, 7}, {7, 8}});
  for (int i = 1; i <= 8; ++i) atom_properties.atom_mass(i) = 1.0 + 2.0 * i;
}

// One restraint of every list kind, each away from its allowed range, with
// bounds chosen so that no restraint sits on a kink of its flat bottom.
void every_restraint() {
  add_position(3, 2.5, 1.0, 0.3, true, true, true, 7.0, 0.2);
  add_position(7, 0.0, 3.0, 0.0, false, true, false, 3.0, 0.0);
  add_distance(1, 4, 6.0, 4.5, 5.0);
  add_distance(2, 7, 2.5, 1.0, 2.0);
  add_angle(1, 2, 3, 0.02, 70.0, 80.0);
  add_angle(5, 2, 6, 0.01, 150.0, 160.0);
  add_torsion(1, 2, 3, 4, 0.01, 20.0, 40.0);
  add_torsion(4, 3, 7, 8, 0.03, 170.0, -150.0);
  add_group(1, 2, 1.5, 1.0, 2.0);
  add_chiral(1, 3, 5, 2, 0.7, 3.0, 2.0);
  restraints.use_basin = true;
  restraints.basin_value1 = -2.0;
  restraints.basin_value2 = 0.15;
  restraints.use_wall = true;
  restraints.wall_value = 4.0;
}

void perturb(unsigned seed, double size) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-size, size);
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    atom_table.x(i) += u(gen);
    atom_table.y(i) += u(gen);
    atom_table.z(i) += u(gen);
  }
}

TEST(Restraints, GradientMatchesDifferencesWithAndWithoutGroups) {
  for (bool groups : {false, true}) {
    clean_energy_state();
    two_molecules();
    perturb(11, 0.1);
    every_restraint();
    if (groups) {
      testing::set_groups({1, 1, 1, 2, 2, 3, 3, 3}, 3);
      testing::set_group_weight(1, 3, 0.5);
      testing::set_group_weight(2, 2, 0.25);
    } else {
      testing::set_groups({1, 1, 1, 2, 2, 3, 3, 3}, 3);  // the group-distance restraint needs members
      atom_groups.use_groups = false;
    }
    active_atoms.atom_active(4) = false;

    egeom1();
    const double e1 = energy_components.energy_geom;
    const Array2<double> analytic = energy_gradient.gradient_geom;
    const double e0 = geom_energy();
    EXPECT_EQ(e0, e1) << "groups " << groups;
    EXPECT_GT(e1, 1.0);
    const Array2<double> numeric = testing::numerical_gradient(geom_energy, 1e-6);
    EXPECT_LT(testing::gradient_deviation(analytic, numeric), 1e-6) << "groups " << groups;
  }
}

TEST(Restraints, TranslationRotationAndVirial) {
  clean_energy_state();
  two_molecules();
  perturb(5, 0.1);
  every_restraint();
  testing::set_groups({1, 1, 1, 2, 2, 2, 2, 2}, 2);
  atom_groups.use_groups = false;
  // The kinds that depend only on relative positions.
  restraints.respos_count = 0;
  restraints.use_wall = false;

  energy_gradient.virial.fill(0.0);
  egeom1();
  const double e = energy_components.energy_geom;
  const Array2<double> g = energy_gradient.gradient_geom;
  for (int a = 1; a <= 3; ++a) {
    double sum = 0.0, scale = 0.0;
    for (int i = 1; i <= 8; ++i) {
      sum += g(a, i);
      scale += std::fabs(g(a, i));
    }
    EXPECT_NEAR(sum, 0.0, 1e-12 * scale) << "axis " << a;
  }
  // The virial is the sum over atoms of position times gradient.
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) {
      double expected = 0.0;
      for (int i = 1; i <= 8; ++i) expected += testing::coordinate(r, i) * g(c, i);
      EXPECT_NEAR(energy_gradient.virial(r, c), expected, 1e-9 * (1.0 + std::fabs(expected))) << r << c;
    }
  }
  // A proper rotation about an axis off the origin leaves the energy unchanged.
  const double ct = std::cos(0.7), st = std::sin(0.7);
  for (int i = 1; i <= 8; ++i) {
    const double x = atom_table.x(i) - 1.0, y = atom_table.y(i) + 2.0;
    atom_table.x(i) = ct * x - st * y + 4.0;
    atom_table.y(i) = st * x + ct * y - 3.0;
  }
  EXPECT_NEAR(geom_energy(), e, 1e-10 * e);
}

TEST(Restraints, InterMolecularShareAndPeriodicImages) {
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}, {9.0, 0.0, 0.0}, {0.0, 9.0, 0.0}});
  bond_atoms({{1, 3}});
  testing::periodic_cube(10.0);
  add_distance(1, 2, 1.0, 0.0, 0.0);  // between molecules: the image at 1 Angstrom
  add_distance(1, 3, 1.0, 0.0, 0.0);  // within one molecule: the raw 9 Angstrom
  energy_components.energy_intermolecular = 0.25;
  EXPECT_NEAR(geom_energy(), 1.0 + 81.0, 1e-12);
  EXPECT_EQ(energy_components.energy_intermolecular, 0.25);
  egeom1();
  EXPECT_NEAR(energy_components.energy_intermolecular, 0.25 + 1.0, 1e-12);
  EXPECT_NEAR(energy_gradient.gradient_geom(1, 1), 2.0, 1e-12);  // pulled toward the image at x = -1
}

TEST(Restraints, DegenerateGeometryAddsNothingAndStaysFinite) {
  clean_energy_state();
  place_atoms({{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {2.0, 1.0, 1.0}, {3.0, 1.0, 1.0}});
  add_angle(1, 2, 3, 5.0, 100.0, 100.0);     // zero-length side
  add_torsion(2, 3, 4, 1, 5.0, 60.0, 60.0);  // collinear atoms
  add_distance(1, 2, 5.0, 1.0, 1.0);         // coinciding atoms: energy, no force direction
  egeom1();
  EXPECT_NEAR(energy_components.energy_geom, 5.0, 1e-12);
  for (int i = 1; i <= 4; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(energy_gradient.gradient_geom(a, i), 0.0);
}

// Copper centre at the origin (atom 1) with nitrogen and oxygen ligands,
// each ligand bonded to one further atom along the given direction.
void copper_centre(double charge) {
  clean_energy_state();
  reset_parameter_tables();
  prm_charge.type_charge(2) = charge;
}

void copper_atom(int i) {
  atom_table.atom_type(i) = 2;
  atom_properties.atomic_number(i) = 29;
}

TEST(CopperLigandField, EnergiesByHand) {
  struct Case {
    const char* what;
    int ligand_element;
    double charge;
    bool second_ligand;               // another nitrogen at a right angle to the first
    double neighbour_x, neighbour_y;  // the ligand's bonded atom; on the x axis it aligns the ligand
    double expected;
  };
  const double single = -kLigandScale * std::sqrt(kP1);
  const Case cases[] = {
      {"nitrogen at the reference distance", 7, 2.0, false, 3.06, 0.0, single},
      {"oxygen", 8, 2.0, false, 3.06, 0.0, 0.4 * single},
      {"two at a right angle", 7, 2.0, true, 3.06, 0.0, -kLigandScale * std::sqrt(2.0 * kP1 + 2.0 * 0.005)},
      {"copper of charge 1.99", 7, 1.99, false, 3.06, 0.0, 0.0},
      {"ligand across the copper direction", 7, 2.0, false, 2.06, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    copper_centre(c.charge);
    place_atoms(
        {{0.0, 0.0, 0.0}, {2.06, 0.0, 0.0}, {c.neighbour_x, c.neighbour_y, 0.0}, {0.0, 2.06, 0.0}, {0.0, 3.06, 0.0}});
    copper_atom(1);
    atom_properties.atomic_number(2) = c.ligand_element;
    atom_properties.atomic_number(4) = c.second_ligand ? 7 : 6;
    bond_atoms({{2, 3}, {4, 5}});
    // Neither the active selection nor the groups apply.
    active_atoms.atom_active.fill(false);
    emetal();
    EXPECT_NEAR(energy_components.energy_metal, c.expected, 1e-12) << c.what;
    emetal1();
    EXPECT_NEAR(energy_components.energy_metal, c.expected, 1e-12) << c.what;
  }
}

TEST(CopperLigandField, GradientMatchesDifferencesAndSumsToZero) {
  // Three ligands, one of them with two bonded atoms, and then a crowded
  // centre of twelve nitrogens, more than a copper ever holds.
  for (int crowd : {0, 12}) {
    copper_centre(2.0);
    std::vector<std::array<double, 3>> xyz = {{0.0, 0.0, 0.0},  {2.0, 0.3, 0.1}, {3.0, 0.6, -0.2}, {-0.2, 2.1, 0.3},
                                              {-0.5, 3.1, 0.2}, {0.4, 3.0, 1.0}, {0.1, -0.3, 2.2}, {0.6, -0.2, 3.1}};
    for (int k = 0; k < crowd; ++k) {
      const double t = 0.9 + 2.0 * 3.14159265358979 * k / crowd, z = -1.4 + 0.25 * k;
      xyz.push_back({2.0 * std::cos(t), 2.0 * std::sin(t), z});
      xyz.push_back({3.0 * std::cos(t + 0.2), 3.0 * std::sin(t + 0.2), 1.3 * z});
    }
    place_atoms(xyz);
    copper_atom(1);
    atom_properties.atomic_number(2) = 7;
    atom_properties.atomic_number(4) = 7;
    atom_properties.atomic_number(7) = 8;
    bond_atoms({{2, 3}, {4, 5}, {4, 6}, {7, 8}});
    for (int k = 0; k < crowd; ++k) {
      const int ligand = 9 + 2 * k;
      atom_properties.atomic_number(ligand) = 7;
      bond_atoms({{ligand, ligand + 1}});
    }
    const auto metal_energy = [] {
      emetal();
      return energy_components.energy_metal;
    };
    emetal1();
    const double e1 = energy_components.energy_metal;
    const Array2<double> analytic = energy_gradient.gradient_metal;
    EXPECT_EQ(metal_energy(), e1);
    EXPECT_TRUE(std::isfinite(e1) && e1 < 0.0) << crowd;
    const Array2<double> numeric = testing::numerical_gradient(metal_energy, 1e-6);
    EXPECT_LT(testing::gradient_deviation(analytic, numeric), 1e-6) << crowd;
    for (int a = 1; a <= 3; ++a) {
      double sum = 0.0;
      for (int i = 1; i <= atom_table.atom_count; ++i) sum += analytic(a, i);
      EXPECT_NEAR(sum, 0.0, 1e-10) << crowd;
    }
  }
}

TEST(CopperLigandField, UnbondedLigandStopsTheRun) {
  copper_centre(2.0);
  place_atoms({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}});
  copper_atom(1);
  atom_properties.atomic_number(2) = 8;
  testing::ConsoleCapture console;
  EXPECT_THROW(emetal(), FatalStop);
  EXPECT_EQ(console.text(), "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

TEST(ExtraTerm, IsZero) {
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}});
  energy_components.energy_extra = 3.0;
  extra1();
  EXPECT_EQ(energy_components.energy_extra, 0.0);
  EXPECT_EQ(energy_gradient.gradient_extra.size2(), 2);
  for (int i = 1; i <= 2; ++i)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(energy_gradient.gradient_extra(a, i), 0.0);
  energy_components.energy_extra = 3.0;
  extra();
  EXPECT_EQ(energy_components.energy_extra, 0.0);
}

}  // namespace
}  // namespace varnos
