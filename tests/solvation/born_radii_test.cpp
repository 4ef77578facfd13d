// Born radii: lone-atom limits, a descreened pair against the descreening
// integral, the Still bonded exclusions, the clamp and the debug table; the
// chain rule of every pairwise method against differences, and on threads
// its virial against a strain, one thread against four and the same bits
// on a second run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/solvation_tables.h"
#include "frame/run_control.h"
#include "solvation/solvation_terms.h"
#include "support/console_capture.h"
#include "support/finite_difference.h"
#include "support/many_blocks.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {
namespace {

class BornRadiiTest : public ::testing::Test {
 protected:
  // Atoms on the x axis at the given positions with their solvation radii
  // and descreening factors; bonds between consecutive atoms when chained.
  void place(const std::vector<std::array<double, 3>>& xrs, const std::string& method, bool chained = false) {
    testing::reset_shared_tables();
    const int n = static_cast<int>(xrs.size());
    atom_table.atom_count = n;
    atom_table.x.assign(n, 0.0);
    atom_table.y.assign(n, 0.0);
    atom_table.z.assign(n, 0.0);
    atom_properties.atom_class.assign(n, 1);
    active_atoms.atom_active.assign(n, true);
    active_atoms.atom_active.resize(0, n);
    active_atoms.active_count = n;
    connectivity.resize(n);
    solvation_atoms.resize(n);
    solvation_settings.born_radius_type = method;
    for (int i = 1; i <= n; ++i) {
      atom_table.x(i) = xrs[i - 1][0];
      solvation_atoms.solvation_radius(i) = xrs[i - 1][1];
      solvation_atoms.descreen_scale(i) = xrs[i - 1][2];
      solvation_atoms.obc_alpha(i) = 1.0, solvation_atoms.obc_beta(i) = 0.8, solvation_atoms.obc_gamma(i) = 4.85;
    }
    if (!chained) return;
    for (int i = 1; i <= n; ++i) {
      for (int k : {i - 1, i + 1})
        if (k >= 1 && k <= n) connectivity.list_12(++connectivity.count_12(i), i) = k;
      for (int k : {i - 2, i + 2})
        if (k >= 1 && k <= n) connectivity.list_13(++connectivity.count_13(i), i) = k;
    }
  }
  void TearDown() override { testing::reset_shared_tables(); }
};

TEST_F(BornRadiiTest, LoneAtomLimits) {
  struct Case {
    const char* method;
    double radius;
  };
  const Case cases[] = {{"HCT", 1.7 - 0.09}, {"OBC", 1.7 - 0.09}, {"ONION", 1.7 - 0.09}, {"GRYCUK", 1.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    place({{{0.0, 1.7, 0.8}}}, c.method);
    bornradii();
    EXPECT_NEAR(born_radii.born_radius(1), c.radius, 1e-12);
  }
}

TEST_F(BornRadiiTest, DescreenedPairAgainstTheIntegral) {
  // Radius 1.5 (no offset) and a partner of scaled radius 1.5 x 0.64 = 0.96
  // at 3.0; the values are quadratures of the descreening integrals.
  struct Case {
    const char* method;
    double radius;
  };
  for (const Case& c : {Case{"HCT", 1.5093804713976}, Case{"GRYCUK", 1.5028426632468}}) {
    SCOPED_TRACE(c.method);
    place({{{0.0, 1.5, 0.64}}, {{3.0, 1.5, 0.64}}}, c.method);
    solvation_settings.dielectric_offset = 0.0;
    bornradii();
    EXPECT_NEAR(born_radii.born_radius(1), c.radius, 1e-12);
  }
}

TEST_F(BornRadiiTest, ObcRescalesTheHctSum) {
  place({{{0.0, 1.5, 0.64}}, {{3.0, 1.5, 0.64}}}, "OBC");
  solvation_settings.dielectric_offset = 0.0;
  bornradii();
  // psi = a P, with 1/a - P = 1/1.5093804713976.
  const double psi = 1.5 * (1.0 / 1.5 - 1.0 / 1.5093804713976);
  const double h = std::tanh(psi - 0.8 * psi * psi + 4.85 * psi * psi * psi);
  EXPECT_NEAR(born_radii.born_radius(1), 1.0 / (1.0 / 1.5 - h / 1.5), 1e-12);
  EXPECT_NEAR(born_radii.born_chain_factor(1), (1.0 - h * h) * (1.0 - 1.6 * psi + 14.55 * psi * psi), 1e-12);
}

TEST_F(BornRadiiTest, StillSkipsExactlyBondedAndGeminalPartners) {
  place({{{0.0, 1.5, 0.0}}, {{1.5, 1.5, 0.0}}, {{3.0, 1.5, 0.0}}, {{4.5, 1.5, 0.0}}}, "STILL", true);
  SolvationAtoms& s = solvation_atoms;
  s.still_p4 = 15.236, s.still_p5 = 1.254;
  for (int i = 1; i <= 4; ++i) s.gb_atom_a(i) = -100.0, s.gb_atom_f(i) = 10.0 + i;
  bornradii();
  // Atom 2 sees no partner; atom 1 sees atom 4 at 4.5 (q = 2.25 > 1/p5).
  EXPECT_DOUBLE_EQ(born_radii.born_radius(2), -0.5 * charge_settings.electric / -100.0);
  EXPECT_DOUBLE_EQ(born_radii.born_radius(1),
                   -0.5 * charge_settings.electric / (-100.0 + 15.236 * 14.0 / std::pow(4.5, 4)));
}

TEST_F(BornRadiiTest, ClampAndUnknownMethod) {
  // Still with a positive polarisation sum gives a negative radius: 500.
  place({{{0.0, 1.5, 0.0}}}, "STILL");
  solvation_atoms.gb_atom_a(1) = 10.0;
  solvation_atoms.still_p5 = 1.254;
  bornradii();
  EXPECT_EQ(born_radii.born_radius(1), 500.0);
  // Another word keeps the radii, apart from the clamp.
  solvation_settings.born_radius_type = "NONE";
  born_radii.born_radius(1) = 2.5;
  bornradii();
  EXPECT_EQ(born_radii.born_radius(1), 2.5);
  born_radii.born_radius(1) = 900.0;
  bornradii();
  EXPECT_EQ(born_radii.born_radius(1), 500.0);
}

TEST_F(BornRadiiTest, DebugTableRowsOfFive) {
  std::vector<std::array<double, 3>> atoms;
  for (int i = 0; i < 7; ++i) atoms.push_back({{10.0 * i, 1.7, 0.8}});
  place(atoms, "GRYCUK");
  output_control.debug = true;
  testing::ConsoleCapture console;
  bornradii();
  const std::string text = console.text();
  EXPECT_EQ(text.substr(0, 37), "\n Born Radii for Individual Atoms :\n\n");
  EXPECT_NE(text.find("\n       6   1.700      7   1.700\n"), std::string::npos);
  EXPECT_NE(text.find("      5   1.700\n"), std::string::npos);
}

// The chain rule of each method against central differences of
// sum_k w_k R_k(x) for fixed weights w (dE/dR).
TEST_F(BornRadiiTest, ChainRuleAgainstDifferencedRadii) {
  const double xyz[6][3] = {{0.0, 0.0, 0.0},  {1.9, 0.4, -0.3}, {3.1, 2.0, 0.5},
                            {0.8, 2.6, 1.7},  {-1.2, 1.1, 2.4}, {2.6, -1.5, 2.2}};
  const double w[6] = {-3.0, 1.5, -0.7, 2.2, -1.1, 0.6};
  for (const char* method : {"STILL", "HCT", "OBC", "GRYCUK", "ACE"}) {
    SCOPED_TRACE(method);
    std::vector<std::array<double, 3>> atoms;
    for (int i = 0; i < 6; ++i) atoms.push_back({{0.0, 1.5 + 0.08 * i, 0.7 + 0.03 * i}});
    place(atoms, method, true);
    for (int i = 1; i <= 6; ++i)
      atom_table.x(i) = xyz[i - 1][0], atom_table.y(i) = xyz[i - 1][1], atom_table.z(i) = xyz[i - 1][2];
    SolvationAtoms& s = solvation_atoms;
    s.still_p4 = 15.236, s.still_p5 = 1.254;
    s.gb_pair_1.assign(1, 1, 0.02);
    s.gb_pair_2.assign(1, 1, 3.0);
    s.gb_pair_3.assign(1, 1, 2.0);
    for (int i = 1; i <= 6; ++i) s.gb_atom_a(i) = -150.0, s.gb_atom_f(i) = 12.0 + i;
    const auto weighted_radii = [&] {
      bornradii();
      double e = 0.0;
      for (int i = 1; i <= 6; ++i) e += w[i - 1] * born_radii.born_radius(i);
      return e;
    };
    const Array2<double> numeric = testing::numerical_gradient(weighted_radii, 1e-6);
    // The weights as dE/dR of the permanent terms, and as that of the
    // induced-dipole part with multipoles on, which takes the same path.
    for (const bool polar : {false, true}) {
      SCOPED_TRACE(polar ? "born_deriv_polar" : "born_deriv");
      weighted_radii();
      born_radii.born_deriv.assign(6, 0.0);
      born_radii.born_deriv_polar.assign(6, 0.0);
      for (int i = 1; i <= 6; ++i) {
        ASSERT_LT(born_radii.born_radius(i), 500.0);
        (polar ? born_radii.born_deriv_polar : born_radii.born_deriv)(i) = w[i - 1];
      }
      term_switches.mpoleterm = polar;
      energy_gradient.resize(6);
      bornchain();
      term_switches.mpoleterm = false;
      const Array2<double> analytic = energy_gradient.gradient_solv;
      double sum[3] = {0.0, 0.0, 0.0};
      for (int i = 1; i <= 6; ++i)
        for (int a = 1; a <= 3; ++a) {
          EXPECT_NEAR(analytic(a, i), numeric(a, i), 1e-7 * std::max(1.0, std::abs(numeric(a, i))));
          sum[a - 1] += analytic(a, i);
        }
      for (double t : sum) EXPECT_NEAR(t, 0.0, 1e-10);
      const auto& v = energy_gradient.virial;
      EXPECT_NEAR(v(1, 2), v(2, 1), 1e-10);
    }
  }
}

// Ninety atoms in a globule (a jittered 3 A grid, radii 1.3 to 1.9 A, two
// classes, chained in numbering order), enough pairs for the pair loops of
// the radii and of their chain rule to run on four threads.
class ThreadedBornRadiiTest : public BornRadiiTest {
 protected:
  static constexpr int kAtoms = 90;
  void place_globule(const char* method) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4), radius(1.3, 1.9);
    std::vector<std::array<double, 3>> atoms;
    for (int i = 0; i < kAtoms; ++i) atoms.push_back({{0.0, radius(rng), 0.6 + 0.002 * i}});
    place(atoms, method, true);
    for (int i = 1; i <= kAtoms; ++i) {
      const int a = (i - 1) % 5, b = (i - 1) / 5 % 5, c = (i - 1) / 25;
      atom_table.x(i) = 3.0 * a + jitter(rng);
      atom_table.y(i) = 3.0 * b + jitter(rng);
      atom_table.z(i) = 3.0 * c + jitter(rng);
      atom_properties.atom_class(i) = 1 + i % 2;
    }
    SolvationAtoms& s = solvation_atoms;
    s.still_p4 = 15.236, s.still_p5 = 1.254;
    s.gb_pair_1.assign(2, 2, 0.0);
    s.gb_pair_2.assign(2, 2, 0.0);
    s.gb_pair_3.assign(2, 2, 0.0);
    for (int a = 1; a <= 2; ++a)
      for (int b = 1; b <= 2; ++b) {
        s.gb_pair_1(a, b) = 0.01 + 0.004 * a + 0.002 * b;
        s.gb_pair_2(a, b) = 2.5 + 0.4 * a - 0.2 * b;
        s.gb_pair_3(a, b) = 1.8 + 0.1 * a + 0.2 * b;
      }
    for (int i = 1; i <= kAtoms; ++i) {
      const double r = s.solvation_radius(i);
      s.gb_atom_f(i) = 4.18879 * r * r * r;
      s.gb_atom_a(i) = -0.5 * charge_settings.electric / (r - 0.09);
    }
    solvation_settings.dielectric_offset = 0.09;
  }
  void TearDown() override {
    openmp_settings.thread_count = 1;
    BornRadiiTest::TearDown();
  }
};

double saved_coordinate(const AtomTable& t, int axis, int atom) {
  return axis == 1 ? t.x(atom) : axis == 2 ? t.y(atom) : t.z(atom);
}

// sum_k w_k R_k for fixed weights (dE/dR), at the current coordinates.
double weighted_radii(const std::vector<double>& w) {
  bornradii();
  double e = 0.0;
  for (int i = 1; i <= atom_table.atom_count; ++i) e += w[i - 1] * born_radii.born_radius(i);
  return e;
}

// The radii, and the gradient and virial of the weighted radii (the weights
// as born_deriv) by the chain rule.
struct ChainResult {
  Array1<double> radius;
  Array2<double> gradient;
  Fixed2<double, 3, 3> virial;
};
ChainResult chain_of(const std::vector<double>& w) {
  const int n = atom_table.atom_count;
  bornradii();
  born_radii.born_deriv.assign(n, 0.0);
  born_radii.born_deriv_polar.assign(n, 0.0);
  for (int i = 1; i <= n; ++i) born_radii.born_deriv(i) = w[i - 1];
  energy_gradient = EnergyGradient{};
  energy_gradient.resize(n);
  bornchain();
  return {born_radii.born_radius, energy_gradient.gradient_solv, energy_gradient.virial};
}

TEST_F(ThreadedBornRadiiTest, EveryMethodOnFourThreads) {
  const testing::ManyBlocks blocks;  // the pair walks in as many blocks as they may
  std::vector<double> w(kAtoms);
  for (int i = 0; i < kAtoms; ++i) w[i] = std::sin(1.7 * i + 0.3);
  for (const char* method : {"STILL", "HCT", "OBC", "GRYCUK", "ACE"}) {
    SCOPED_TRACE(method);
    place_globule(method);
    openmp_settings.thread_count = 4;
    const ChainResult four = chain_of(w);

    // Against central differences, and the virial against a strain: entry
    // (a, b) is the derivative under x_b -> x_b + e x_a (the differences on
    // one thread, whose radii and chain are the bits of four).
    openmp_settings.thread_count = 1;
    const ChainResult one = chain_of(w);
    for (int i = 1; i <= kAtoms; ++i) {
      ASSERT_LT(four.radius(i), 500.0);
      EXPECT_EQ(four.radius(i), one.radius(i));
    }
    EXPECT_EQ(testing::gradient_deviation(four.gradient, one.gradient), 0.0);
    const auto energy = [&] { return weighted_radii(w); };
    const int checked = 12;  // atoms whose gradient is differenced
    const Array2<double> numeric = testing::central_differences(checked, testing::coordinate, energy, 1e-6);
    for (int i = 1; i <= checked; ++i)
      for (int a = 1; a <= 3; ++a)
        EXPECT_NEAR(four.gradient(a, i), numeric(a, i), 1e-7 * std::max(1.0, std::abs(numeric(a, i))));
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        const auto strained = [&](double e) {
          const AtomTable saved = atom_table;
          for (int i = 1; i <= kAtoms; ++i) testing::coordinate(b, i) += e * saved_coordinate(saved, a, i);
          const double value = energy();
          atom_table = saved;
          return value;
        };
        const double h = 1e-6, strain = (strained(h) - strained(-h)) / (2 * h);
        EXPECT_NEAR(four.virial(a, b), strain, 1e-6 * std::max(1.0, std::abs(strain))) << a << " " << b;
      }

    // The same bits on a second run.
    openmp_settings.thread_count = 4;
    const ChainResult again = chain_of(w);
    for (int i = 1; i <= kAtoms; ++i) {
      ASSERT_EQ(again.radius(i), four.radius(i));
      for (int a = 1; a <= 3; ++a) ASSERT_EQ(again.gradient(a, i), four.gradient(a, i));
    }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) EXPECT_EQ(again.virial(a, b), four.virial(a, b));
  }
}

}  // namespace
}  // namespace varnos
