// Hydrophobic potential of mean force: exposed carbons by hand, a carbon on
// the switch, the bonded exclusions (a disulfide 1-4 pair and 1-5 pairs
// included), the 11 A cut-off, and the gradient through the pair and both
// areas against central differences, also with an atom on a carbon, and two
// carbons at one position.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "solvation/solvation_models.h"
#include "solute_fixture.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// The three-Gaussian pair potential of two exposed carbons.
double pair_potential(double r) {
  const double centre[3] = {3.8167879266271396, 5.466916228601642, 7.116769486138535};
  const double width[3] = {1.6858993102248638, 1.390640562162998, 1.5741657341338335};
  const double amplitude[3] = {-0.7308004860404441, 0.20016450515787607, -0.09054999534184735};
  double g = 0.0;
  for (int k = 0; k < 3; ++k) g += amplitude[k] * std::exp(-std::pow((r - centre[k]) * width[k], 2));
  return g;
}

class Hydrophobic : public SoluteTest {
 protected:
  // Makes the listed atoms the hydrophobic carbons, each with weight w; every
  // atom gets the area radius of its element.
  static void carbons(const std::vector<int>& atoms, double w) {
    SolvationAtoms& s = solvation_atoms;
    s.hpmf_count = 0;
    for (int a : atoms) {
      s.hpmf_atom(++s.hpmf_count) = a;
      s.hpmf_weight(a) = w;
    }
    for (int i = 1; i <= atom_table.atom_count; ++i) {
      const int z = atom_properties.atomic_number(i);
      s.hpmf_radius(i) = z == 1 ? 1.1 : z == 8 ? 1.5 : z == 16 ? 1.8 : 1.7;
    }
  }
  static double energy() {
    double e = 0.0;
    ehydropmf(e);
    return e;
  }
  // The approximate area of carbon a with weight w: each atom within reach
  // takes off its overlap factor.
  static double approximate_area(int a, double w) {
    double b = 1.0;
    for (int j = 1; j <= atom_table.atom_count; ++j) {
      if (j == a) continue;
      const double u = 4.5 + solvation_atoms.hpmf_radius(j), v = solvation_atoms.hpmf_radius(j) - 1.7;
      const double r = std::hypot(atom_table.x(a) - atom_table.x(j), atom_table.y(a) - atom_table.y(j),
                                  atom_table.z(a) - atom_table.z(j));
      if (r <= u) b *= 1.0 - 9.738937226128357 * w * (u - r) * (1.0 + (r == 0.0 ? 0.0 : v / r));
    }
    return 120.7628 * b;
  }
  // The weight that puts carbon a's approximate area at the target.
  static void weight_for_area(int a, double target) {
    double lo = 0.0, hi = 0.05;
    for (int k = 0; k < 200; ++k) {
      const double mid = 0.5 * (lo + hi);
      (approximate_area(a, mid) > target ? lo : hi) = mid;
    }
    solvation_atoms.hpmf_weight(a) = 0.5 * (lo + hi);
  }
};

// Carbons beyond each other's reach are wholly exposed (s = 1): the energy is
// the bare pair potential, up to and including 11 A.  Fewer than two carbons
// give nothing.
TEST_F(Hydrophobic, ExposedCarbonsAndTheCutoff) {
  struct Case {
    const char* name;
    double distance;
    int carbons;
    double energy;
  };
  const std::vector<Case> cases = {
      {"7 A apart", 7.0, 2, pair_potential(7.0)},
      {"11 A apart", 11.0, 2, pair_potential(11.0)},
      {"just beyond 11 A", 11.0 + 1e-9, 2, 0.0},
      {"one carbon", 7.0, 1, 0.0},
      {"no carbon", 7.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    place({{0.0, 0.0, 0.0}, {c.distance, 0.0, 0.0}});
    carbons(c.carbons == 2 ? std::vector<int>{1, 2} : c.carbons == 1 ? std::vector<int>{2} : std::vector<int>{},
            0.0029114926119632872);
    EXPECT_EQ(energy(), c.energy) << c.name;
    double e1 = 0.0;
    const Array2<double> g = solvation_gradient([&] { ehydropmf1(e1); });
    EXPECT_EQ(e1, c.energy) << c.name;
    if (c.energy == 0.0) {
      for (int i = 1; i <= 2; ++i)
        for (int a = 1; a <= 3; ++a) EXPECT_EQ(g(a, i), 0.0) << c.name;
    }
  }
  EXPECT_NE(pair_potential(11.0), 0.0);
}

// A carbon whose approximate area is 6 square Angstrom counts half.
TEST_F(Hydrophobic, AreaOfSixCountsHalf) {
  place({{0.0, 0.0, 0.0}, {8.0, 0.0, 0.0}, {-2.0, 0.0, 0.0, 1, 8}});
  carbons({1, 2}, 0.0029114926119632872);
  const double b = 6.0 / 120.7628;  // one oxygen factor 1 - c w (6 - 2)(1 - 0.2 / 2)
  solvation_atoms.hpmf_weight(1) = (1.0 - b) / (9.738937226128357 * 4.0 * 0.9);
  EXPECT_NEAR(approximate_area(1, solvation_atoms.hpmf_weight(1)), 6.0, 1e-13);
  EXPECT_NEAR(energy(), 0.5 * pair_potential(8.0), 1e-11);
}

// Chains of atoms 1.5 A apart along a line, every carbon exposed (weight 0).
TEST_F(Hydrophobic, BondedExclusions) {
  struct Case {
    const char* name;
    std::vector<int> elements;
    std::vector<int> carbons;
    std::vector<std::pair<int, int>> included;
  };
  const std::vector<Case> cases = {
      {"hexane: 1-5 and 1-6 pairs only", {6, 6, 6, 6, 6, 6}, {1, 2, 3, 4, 5, 6}, {{1, 5}, {1, 6}, {2, 6}}},
      {"disulfide: 1-4 across S-S", {6, 16, 16, 6}, {1, 4}, {{1, 4}}},
      {"thioether: 1-4 across C-S excluded", {6, 16, 6, 6}, {1, 3, 4}, {}},
      {"ethyl disulfide: 1-4 across S-S, 1-5 and 1-6", {6, 6, 16, 16, 6, 6}, {1, 2, 5, 6}, {{1, 5}, {1, 6}, {2, 5}, {2, 6}}},
  };
  for (const Case& c : cases) {
    std::vector<SoluteAtom> atoms;
    std::vector<std::pair<int, int>> bonds;
    for (int i = 0; i < static_cast<int>(c.elements.size()); ++i) {
      atoms.push_back({1.5 * i, 0.0, 0.0, 1, c.elements[i]});
      if (i > 0) bonds.emplace_back(i, i + 1);
    }
    place(atoms, bonds);
    carbons(c.carbons, 0.0);
    double expected = 0.0;
    for (const auto& [i, k] : c.included) expected += pair_potential(1.5 * (k - i));
    EXPECT_NEAR(energy(), expected, 1e-15) << c.name;
  }
}

// The gradient through the pair potential and through both switched areas,
// with a carbon on the steep part of its switch.
class HydrophobicCluster : public Hydrophobic {
 protected:
  // Three carbons, an oxygen, a hydrogen, a sulfur and a nitrogen; with
  // `extra`, one more carbon atom at the given place.
  void cluster(const SoluteAtom* extra = nullptr) {
    std::vector<SoluteAtom> atoms = {{0.0, 0.0, 0.0},        {4.6, 1.0, 0.3},  {-2.1, 0.4, 0.2, 1, 8},
                                     {0.3, -1.1, 0.2, 1, 1}, {1.2, 5.2, -0.5}, {3.4, 3.1, 1.9, 1, 16},
                                     {-1.0, 3.3, -2.2, 1, 7}};
    if (extra != nullptr) atoms.push_back(*extra);
    place(atoms);
    carbons({1, 2, 5}, 0.0030425097795016348);
    weight_for_area(1, 6.004);
  }
  static Array2<double> gradient() {
    double e = 0.0;
    return solvation_gradient([&] { ehydropmf1(e); });
  }
};

TEST_F(HydrophobicCluster, GradientAgainstCentralDifferences) {
  cluster();
  const double e0 = energy();
  double e1 = 0.0;
  const Array2<double> g = solvation_gradient([&] { ehydropmf1(e1); });
  EXPECT_EQ(e1, e0);
  EXPECT_LT(gradient_deviation(g, numerical_gradient(energy, 1e-6)), 1e-6);
  double largest = 0.0;  // the oxygen moves only through the carbon's area
  for (int a = 1; a <= 3; ++a) largest = std::max(largest, std::fabs(g(a, 3)));
  EXPECT_GT(largest, 1e-2);
}

// An atom sitting on a carbon buries it as in the limit of approach, but
// pulls it in no direction: the gradient is finite and is the mean of the
// gradients with the atom just to either side.
TEST_F(HydrophobicCluster, AtomOnACarbonAddsNoAreaDerivative) {
  const double d = 1e-7;
  Array2<double> sides[2];
  for (int k = 0; k < 2; ++k) {
    const SoluteAtom beside{k == 0 ? d : -d, 0.0, 0.0};
    cluster(&beside);
    sides[k] = gradient();
  }
  const SoluteAtom on{0.0, 0.0, 0.0};
  cluster(&on);
  const Array2<double> g = gradient();
  for (int i = 1; i <= atom_table.atom_count; ++i)
    for (int a = 1; a <= 3; ++a) {
      ASSERT_TRUE(std::isfinite(g(a, i)));
      EXPECT_NEAR(g(a, i), 0.5 * (sides[0](a, i) + sides[1](a, i)), 1e-4) << "atom " << i << " axis " << a;
    }
  EXPECT_NE(sides[0](1, 8), sides[1](1, 8));  // the two sides do pull apart
}

// Two exposed carbons at one position: their pair energy is the potential at
// zero distance, and the pair pulls in no direction, so the gradient is a
// number, the mean of the gradients with one carbon just to either side.
TEST_F(Hydrophobic, TwoCarbonsAtOnePositionPullInNoDirection) {
  const double d = 1e-7;
  auto gradient_with_second_at = [&](double x) {
    place({{0.0, 0.0, 0.0}, {x, 0.0, 0.0}, {4.1, 0.6, -0.3}});
    carbons({1, 2, 3}, 0.0);
    double e = 0.0;
    return solvation_gradient([&] { ehydropmf1(e); });
  };
  const Array2<double> sides[2] = {gradient_with_second_at(d), gradient_with_second_at(-d)};
  const Array2<double> g = gradient_with_second_at(0.0);
  EXPECT_NEAR(energy(), pair_potential(0.0) + 2.0 * pair_potential(std::hypot(4.1, 0.6, -0.3)), 1e-14);
  for (int i = 1; i <= 3; ++i)
    for (int a = 1; a <= 3; ++a) {
      ASSERT_TRUE(std::isfinite(g(a, i)));
      EXPECT_NEAR(g(a, i), 0.5 * (sides[0](a, i) + sides[1](a, i)), 1e-6) << "atom " << i << " axis " << a;
    }
}

}  // namespace
}  // namespace varnos
