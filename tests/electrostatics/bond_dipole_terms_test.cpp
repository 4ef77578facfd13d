// Charge-dipole and dipole-dipole terms: hand cases of point dipoles, the
// exclusion of charges bonded to a dipole, gradients against central
// differences of the energy (taper range, replicas with charges on dipole
// atoms, group weights), the virial against a homogeneous strain, and Hessian
// rows against differenced gradients.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../energy/row_check.h"
#include "../vdw/vdw_test_support.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/terms.h"
#include "system/active.h"
#include "system/cell.h"
#include "system/charges.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

using testing::Positions;

struct Dipole {
  int first, second;
  double moment, position;
};

void set_dipoles(const std::vector<Dipole>& list) {
  BondDipoles& b = bond_dipoles;
  const int n = static_cast<int>(list.size());
  b.bdipole_count = n;
  b.bdipole_list.assign(2, std::max(n, 1), 0);
  b.bdipole_moment.assign(std::max(n, 1), 0.0);
  b.bdipole_position.assign(std::max(n, 1), 0.0);
  for (int d = 1; d <= n; ++d) {
    const Dipole& x = list[d - 1];
    b.bdipole_list(1, d) = x.first;
    b.bdipole_list(2, d) = x.second;
    b.bdipole_moment(d) = x.moment;
    b.bdipole_position(d) = x.position;
  }
}

void set_charges(const std::vector<std::pair<int, double>>& list) {
  ChargeSites& c = charge_sites;
  const int n = static_cast<int>(list.size()), atoms = atom_table.atom_count;
  c.charge_count = n;
  c.charge_value.assign(std::max(n, 1), 0.0);
  c.charge_atom.assign(std::max(n, 1), 0);
  c.charge_neighbor_atom.assign(std::max(n, 1), 0);
  c.charge_neutral_atom.assign(std::max(n, 1), 0);
  c.charge_site_of_atom.assign(atoms, 0);
  for (int s = 1; s <= n; ++s) {
    const auto [atom, q] = list[s - 1];
    c.charge_value(s) = q;
    c.charge_atom(s) = c.charge_neighbor_atom(s) = c.charge_neutral_atom(s) = atom;
    c.charge_site_of_atom(atom) = s;
  }
}

// Atoms at xyz (each its own molecule until bonded), no sites, the cut-off
// and cell keywords.
void start(const Positions& xyz, std::initializer_list<std::string> keys = {}) {
  testing::vdw_atoms(xyz);
  term_switches.vdwterm = false;
  set_dipoles({});
  set_charges({});
  testing::vdw_keys(keys);
}

double energy_of(void (*routine)(), double EnergyComponents::*component) {
  routine();
  return energy_components.*component;
}

// ---------------------------------------------------------------------------
// Hand cases.

constexpr double kSideBySide = 0.224894;  // F / 4^3 for two 1 Debye dipoles
constexpr double kInLine = -0.449788;     // -2 F / 4^3

// Two dipoles of 1 Debye, the first on a bond along z through the origin, the
// second on a bond through (4, 0, 0) (side by side) or (0, 0, 4) (in line);
// written with the second dipole's atoms in either order.
TEST(DipoleDipole, TwoPointDipolesSideBySideAndInLine) {
  struct Case {
    const char* name;
    std::array<double, 3> centre;
    double expected;
  };
  for (const Case& c : {Case{"side by side", {4.0, 0.0, 0.0}, kSideBySide}, Case{"in line", {0.0, 0.0, 4.0}, kInLine}}) {
    SCOPED_TRACE(c.name);
    const auto [x, y, z] = c.centre;
    // The second dipole sits 0.3 of the way up its bond.
    start({{0.0, 0.0, -0.5}, {0.0, 0.0, 0.5}, {x, y, z - 0.3}, {x, y, z + 0.7}});
    testing::bond_atoms({{1, 2}, {3, 4}});
    set_dipoles({{1, 2, 1.0, 0.5}, {3, 4, 1.0, 0.3}});
    EXPECT_NEAR(energy_of(edipole, &EnergyComponents::energy_dipole), c.expected, 5e-7);
    edipole1();
    const Array2<double> forward = energy_gradient.gradient_dipole;
    // Reversed: the atoms swapped, the moment negated, the place 1 - s.
    set_dipoles({{1, 2, 1.0, 0.5}, {4, 3, -1.0, 0.7}});
    EXPECT_NEAR(energy_of(edipole, &EnergyComponents::energy_dipole), c.expected, 5e-7);
    edipole1();
    EXPECT_LT(testing::gradient_difference(energy_gradient.gradient_dipole, forward), 1e-12);
  }
}

// A pair counts when one of its atoms is active, with its group weight; a
// weight of 0 removes it.  Dipoles of different molecules count as
// inter-molecular energy.
TEST(DipoleDipole, ActiveAtomsAndGroupWeightsAdmitAPair) {
  struct Case {
    const char* name;
    std::vector<bool> active;
    std::vector<int> groups;  // empty: no groups
    double weight;            // of groups 1 and 2
    double expected;
  };
  const Case cases[] = {
      {"all active", {true, true, true, true}, {}, 0.0, kSideBySide},
      {"one atom active", {false, false, false, true}, {}, 0.0, kSideBySide},
      {"none active", {false, false, false, false}, {}, 0.0, 0.0},
      {"groups weighted", {true, true, true, true}, {1, 1, 2, 2}, 0.5, 0.5 * kSideBySide},
      {"groups apart", {true, true, true, true}, {1, 1, 2, 2}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({{0.0, 0.0, -0.5}, {0.0, 0.0, 0.5}, {4.0, 0.0, -0.5}, {4.0, 0.0, 0.5}});
    testing::bond_atoms({{1, 2}, {3, 4}});
    set_dipoles({{1, 2, 1.0, 0.5}, {3, 4, 1.0, 0.5}});
    for (int i = 1; i <= 4; ++i) active_atoms.atom_active(i) = c.active[i - 1];
    if (!c.groups.empty()) {
      testing::set_groups(c.groups, 2);
      testing::set_group_weight(1, 2, c.weight);
    }
    EXPECT_NEAR(energy_of(edipole, &EnergyComponents::energy_dipole), c.expected, 5e-7);
    // The two bonds are two molecules: all of it is inter-molecular.
    energy_components.energy_intermolecular = 0.0;
    edipole1();
    EXPECT_NEAR(energy_components.energy_dipole, c.expected, 5e-7);
    EXPECT_EQ(energy_components.energy_intermolecular, energy_components.energy_dipole);
  }
}

// A charge +1 at the origin and a 1 Debye dipole on atoms (2, 0, 0) and
// (3, 0, 0) at mid-bond: E = electric / (4.80321 x 2.5^2), either way round.
TEST(ChargeDipole, ChargeOnTheAxisOfADipole) {
  start({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {3.0, 0.0, 0.0}});
  testing::bond_atoms({{2, 3}});
  set_charges({{1, 1.0}});
  const double expected = 332.063714 / (4.80321 * 6.25);
  set_dipoles({{2, 3, 1.0, 0.5}});
  EXPECT_NEAR(energy_of(echgdpl, &EnergyComponents::energy_chgdpl), expected, 1e-12);
  echgdpl1();
  const Array2<double> forward = energy_gradient.gradient_chgdpl;
  set_dipoles({{3, 2, -1.0, 0.5}});
  EXPECT_NEAR(energy_of(echgdpl, &EnergyComponents::energy_chgdpl), expected, 1e-12);
  echgdpl1();
  EXPECT_LT(testing::gradient_difference(energy_gradient.gradient_chgdpl, forward), 1e-12);
}

// A chain 1-2-3-4-5 with a dipole on 2-3: a charge on a dipole atom or on an
// atom bonded to one does not meet it, a charge two bonds away does.
TEST(ChargeDipole, ChargesBondedToTheDipoleAreExcluded) {
  struct Case {
    int atom;
    bool interacts;
  };
  for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE(c.atom);
    start({{-1.2, 0.3, 0.0}, {0.0, 0.0, 0.0}, {1.3, 0.2, 0.0}, {2.4, -0.5, 0.0}, {3.6, 0.1, 0.0}});
    testing::bond_atoms({{1, 2}, {2, 3}, {3, 4}, {4, 5}});
    set_dipoles({{2, 3, 1.5, 0.4}});
    set_charges({{c.atom, 0.5}});
    const double e = energy_of(echgdpl, &EnergyComponents::energy_chgdpl);
    EXPECT_EQ(e != 0.0, c.interacts) << e;
  }
}

// Without dipoles the energy is 0, the gradient array is cleared and the
// virial and inter-molecular energy are left alone.
TEST(BondDipoleTerms, NoDipolesClearTheirOutputsOnly) {
  start({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}});
  set_charges({{1, 1.0}});
  using Routine = void (*)();
  for (auto [routine, grad] : {std::pair<Routine, Array2<double> EnergyGradient::*>{echgdpl1, &EnergyGradient::gradient_chgdpl},
                               std::pair<Routine, Array2<double> EnergyGradient::*>{edipole1, &EnergyGradient::gradient_dipole}}) {
    (energy_gradient.*grad).assign(3, 2, 7.0);
    energy_gradient.virial.fill(3.0);
    energy_components.energy_intermolecular = 5.0;
    energy_components.energy_chgdpl = energy_components.energy_dipole = 9.0;
    routine();
    EXPECT_EQ(energy_components.energy_chgdpl + energy_components.energy_dipole, 9.0);
    EXPECT_EQ(testing::gradient_difference(energy_gradient.*grad, Array2<double>(3, 2, 0.0)), 0.0);
    EXPECT_EQ(energy_gradient.virial(2, 3), 3.0);
    EXPECT_EQ(energy_components.energy_intermolecular, 5.0);
  }
}

// ---------------------------------------------------------------------------
// Three zig-zag chains of four atoms, every bond a dipole, charges on three
// atoms of each chain (all of them dipole atoms).

Positions chains() {
  const std::array<double, 3> origin[3] = {{0.2, 0.3, 0.4}, {0.5, 4.0, 0.6}, {0.4, 1.6, 4.1}};
  const double shape[4][3] = {{0.0, 0.0, 0.0}, {1.2, 0.8, 0.1}, {2.4, 0.05, -0.1}, {3.5, 0.9, 0.2}};
  const Positions jitter = testing::jittered_grid(1.0, 0.12, 7, 3);
  Positions p;
  for (int m = 0; m < 3; ++m)
    for (int a = 0; a < 4; ++a) {
      const auto& j = jitter[4 * m + a];
      p.push_back({origin[m][0] + shape[a][0] + (j[0] - std::round(j[0])),
                   origin[m][1] + shape[a][1] + (j[1] - std::round(j[1])),
                   origin[m][2] + shape[a][2] + (j[2] - std::round(j[2]))});
    }
  return p;
}

void chain_system(std::initializer_list<std::string> keys) {
  start(chains(), keys);
  testing::bond_atoms({{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {7, 8}, {9, 10}, {10, 11}, {11, 12}});
  std::vector<Dipole> dipoles;
  std::vector<std::pair<int, double>> charges;
  for (int m = 0; m < 3; ++m) {
    const int a = 4 * m + 1;
    dipoles.push_back({a, a + 1, 1.1, 0.4});
    dipoles.push_back({a + 1, a + 2, -0.9, 0.5});
    dipoles.push_back({a + 2, a + 3, 0.7, 0.65});
    charges.push_back({a, 0.35});
    charges.push_back({a + 1, -0.2});
    charges.push_back({a + 3, -0.15});
  }
  set_dipoles(dipoles);
  set_charges(charges);
}

struct Term {
  const char* name;
  void (*energy)();
  void (*gradient)();
  void (*rows)(int);
  double EnergyComponents::*component;
  Array2<double> EnergyGradient::*grad;
};
const Term kTerms[] = {
    {"charge-dipole", echgdpl, echgdpl1, echgdpl2, &EnergyComponents::energy_chgdpl, &EnergyGradient::gradient_chgdpl},
    {"dipole-dipole", edipole, edipole1, edipole2, &EnergyComponents::energy_dipole, &EnergyGradient::gradient_dipole},
};

struct Setting {
  const char* name;
  std::initializer_list<std::string> keys;
  bool groups, replicas;
};
const Setting kSettings[] = {
    {"no cut-off", {}, false, false},
    {"taper range", {"DPL-CUTOFF 5.5", "DPL-TAPER 3.5", "CHG-CUTOFF 6.0", "CHG-TAPER 4.0"}, false, false},
    {"replicas", {"A-AXIS 7.5", "DPL-CUTOFF 5.0", "DPL-TAPER 4.0", "CHG-CUTOFF 5.5", "CHG-TAPER 4.5"}, false, true},
    {"group weights", {"DPL-CUTOFF 5.5", "DPL-TAPER 3.5", "CHG-CUTOFF 6.0", "CHG-TAPER 4.0"}, true, false},
};

void prepare(const Setting& s) {
  chain_system(s.keys);
  if (!s.groups) return;
  testing::set_groups({1, 1, 1, 1, 2, 2, 1, 2, 0, 0, 0, 0}, 2);
  testing::set_group_weight(1, 2, 0.5);
  testing::set_group_weight(0, 1, 0.25);
  testing::set_group_weight(2, 2, 0.8);
}

// The energy routine and the gradient routine agree on the energy, the
// gradient is the derivative of that energy, and the Hessian rows of every
// atom are the derivatives of the gradient and sum to zero over the atoms.
TEST(BondDipoleTerms, DerivativesAgreeWithDifferences) {
  for (const Setting& s : kSettings) {
    for (const Term& t : kTerms) {
      SCOPED_TRACE(std::string(s.name) + ", " + t.name);
      prepare(s);
      const double e = energy_of(t.energy, t.component);
      EXPECT_EQ(periodic_box.use_replicas, s.replicas);
      EXPECT_NE(e, 0.0);
      t.gradient();
      const Array2<double> analytic = energy_gradient.*t.grad;
      EXPECT_NEAR(energy_components.*t.component, e, 1e-12 * std::fabs(e));
      const Array2<double> numeric =
          testing::numerical_gradient([&] { return energy_of(t.energy, t.component); }, 1e-4);
      EXPECT_LT(testing::gradient_deviation(analytic, numeric), 1e-7);
      const Array2<double> reference = testing::differenced_hessian(t.gradient, t.grad);
      EXPECT_LT(testing::row_deviation(t.rows, reference), 1e-6);
      const int n = atom_table.atom_count;
      for (int i = 1; i <= n; ++i) {
        const Array2<double> r = testing::rows_of(t.rows, i);
        for (int a = 1; a <= 3; ++a)
          for (int c = 1; c <= 3; ++c) {
            double sum = 0.0, size = 1.0;
            for (int k = 1; k <= n; ++k) {
              sum += r(a, 3 * (k - 1) + c);
              size = std::max(size, std::fabs(r(a, 3 * (k - 1) + c)));
            }
            EXPECT_NEAR(sum, 0.0, 1e-12 * size) << "atom " << i;
          }
      }
    }
  }
}

// The virial is the derivative of the energy under the strain x_a += eps x_b
// of every position (and, in a periodic cell, eps along the cell edge a).
TEST(BondDipoleTerms, VirialIsTheStrainDerivative) {
  for (const Setting& s : {kSettings[1], kSettings[2]}) {
    for (const Term& t : kTerms) {
      SCOPED_TRACE(std::string(s.name) + ", " + t.name);
      prepare(s);
      const bool cell = periodic_box.use_periodic;
      energy_gradient.virial.fill(0.0);
      t.gradient();
      const Fixed2<double, 3, 3> virial = energy_gradient.virial;
      auto strained = [&](int a, int b, double eps) {
        const int n = atom_table.atom_count;
        const Array1<double> x = atom_table.x, y = atom_table.y, z = atom_table.z;
        for (int i = 1; i <= n; ++i) {
          const double along = b == 1 ? x(i) : b == 2 ? y(i) : z(i);
          testing::coordinate(a, i) += eps * along;
        }
        const double edge = periodic_box.box_length(a);
        if (cell) {
          periodic_box.box_length(a) = edge * (1.0 + eps);
          cellsetup();
        }
        const double e = energy_of(t.energy, t.component);
        atom_table.x = x;
        atom_table.y = y;
        atom_table.z = z;
        if (cell) {
          periodic_box.box_length(a) = edge;
          cellsetup();
        }
        return e;
      };
      const double h = 1e-5;
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) {
          // An orthogonal cell takes the stretches only.
          if (cell && a != b) continue;
          const double diff = (strained(a, b, h) - strained(a, b, -h)) / (2.0 * h);
          EXPECT_NEAR(virial(a, b), diff, 1e-6 * (1.0 + std::fabs(diff))) << a << " " << b;
          EXPECT_NEAR(virial(a, b), virial(b, a), 1e-12 * (1.0 + std::fabs(diff)));
        }
    }
  }
}

// In a cell smaller than the cut-off (not cubic, where the images of a
// dipole cancel shell by shell) a charge on a dipole atom meets the
// replica images of its own dipole, and a dipole its own images; for an
// infinite polymer those images within the polymer cut-off do not count.
TEST(BondDipoleTerms, OwnImagesCountUnlessWithinThePolymerCutoff) {
  struct Case {
    const char* name;
    bool polymer;
    double polymer_cutoff;
    bool interacts;
  };
  for (const Case& c : {Case{"no polymer", false, 0.0, true}, Case{"polymer", true, 20.0, false}}) {
    for (const Term* t : {&kTerms[0], &kTerms[1]}) {
      SCOPED_TRACE(std::string(c.name) + ", " + t->name);
      start({{0.3, 0.2, 0.1}, {1.4, 0.5, 0.3}}, {"A-AXIS 4.0", "B-AXIS 4.6", "C-AXIS 5.3", "CUTOFF 6.0", "TAPER 5.0"});
      testing::bond_atoms({{1, 2}});
      set_dipoles({{1, 2, 1.3, 0.4}});
      set_charges({{1, 0.5}});
      periodic_box.use_polymer = c.polymer;
      periodic_box.polymer_cutoff_squared = c.polymer_cutoff * c.polymer_cutoff;
      const double e = energy_of(t->energy, t->component);
      EXPECT_TRUE(periodic_box.use_replicas);
      EXPECT_EQ(e != 0.0, c.interacts) << e;
    }
  }
}

}  // namespace
}  // namespace varnos
