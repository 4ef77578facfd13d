// Generalized Born: the self energy of one ion, the screened Coulomb limit,
// gradients (with the Born-radius chain) against central differences, Hessian
// rows against differenced gradients at fixed radii, the one-pass diagonal
// against the rows on one and several threads, and the cut-off variant
// without a cut-off against the smoothed one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "electrostatics/charge_test_support.h"
#include "energy/energy_state.h"
#include "energy/small_system.h"
#include "energy/terms.h"
#include "forcefield/solvation_tables.h"
#include "frame/run_control.h"
#include "solvation/generalized_born.h"
#include "solvation/solvation_terms.h"
#include "support/finite_difference.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/smoothing.h"

namespace varnos {
namespace {

// Atoms (x, y, z, charge, solvation radius), each a charged site.
using Atom = std::array<double, 5>;

void place_charged(const std::vector<Atom>& atoms, const char* method = "HCT") {
  testing::Positions xyz;
  std::vector<double> q;
  for (const Atom& a : atoms) {
    xyz.push_back({a[0], a[1], a[2]});
    q.push_back(a[3]);
  }
  testing::charge_atoms(xyz, q);
  term_switches.chargeterm = false;
  solvation_settings = SolvationSettings{};
  cutoff_settings.charge_cutoff = cutoff_settings.charge_taper = 1.0e16;
  const int n = static_cast<int>(atoms.size());
  SolvationAtoms& s = solvation_atoms;
  s = SolvationAtoms{};
  s.resize(n);
  for (int i = 1; i <= n; ++i) {
    s.solvation_radius(i) = atoms[i - 1][4];
    s.solvation_asp(i) = 0.0072;
    s.descreen_scale(i) = 0.69;
    s.obc_alpha(i) = 1.0, s.obc_beta(i) = 0.8, s.obc_gamma(i) = 4.85;
  }
  born_radii = BornRadii{};
  solvation_settings.solvation_type = method;
  solvation_settings.born_radius_type = method;
  term_switches.solvateterm = true;
  term_switches.born_radii_term = true;
}

// Fixed Born radii of every atom.
void set_radii(const std::vector<double>& radii) {
  const int n = static_cast<int>(radii.size());
  born_radii.born_radius.assign(n, 0.0);
  born_radii.born_deriv.assign(n, 0.0);
  born_radii.born_deriv_polar.assign(n, 0.0);
  for (int i = 1; i <= n; ++i) born_radii.born_radius(i) = radii[i - 1];
}

// A small ion pair with a neutral atom between: charges of both signs,
// overlapping and distant partners.
std::vector<Atom> cluster() {
  return {{0.0, 0.0, 0.0, 0.42, 1.7},    {1.1, 0.3, -0.2, -0.31, 1.5}, {2.3, -0.9, 0.6, 0.0, 1.6},
          {0.4, 2.1, 1.0, -0.55, 1.9},   {3.6, 1.4, -1.1, 0.27, 1.4},  {-1.8, 0.9, 2.2, 0.17, 1.2}};
}

enum class Variant { plain, deformed, cutoff };
const char* name(Variant v) { return v == Variant::plain ? "smoothed" : v == Variant::deformed ? "deformed" : "cut-off"; }

void select(Variant v) {
  potential_smoothing.use_smoothing = v != Variant::cutoff;
  potential_smoothing.deform = v == Variant::deformed ? 0.7 : 0.0;
  potential_smoothing.diffuse_charge = 1.3;
  if (v == Variant::cutoff) {
    // Pairs inside the taper start, within the taper and beyond the cut-off.
    cutoff_settings.charge_cutoff = 3.4;
    cutoff_settings.charge_taper = 2.2;
  }
}

// Difference steps: the charge-shift polynomial of the cut-off variant sums
// large terms of both signs, so its energy carries more rounding.
double step(Variant v) { return v == Variant::cutoff ? 1e-4 : 1e-6; }

double gb_energy_fixed() {
  energy_components.energy_solv = 0.0;
  egb_energy();
  return energy_components.energy_solv;
}

void gb_gradient_fixed(Array2<double>& g) {
  const int n = atom_table.atom_count;
  energy_gradient.gradient_solv.assign(3, n, 0.0);
  energy_components.energy_solv = 0.0;
  egb_gradient();
  g = energy_gradient.gradient_solv;
}

TEST(GeneralizedBorn, SelfEnergyOfOneIon) {
  place_charged({{0.0, 0.0, 0.0, 1.0, 2.0}});
  set_radii({2.0});
  select(Variant::plain);
  EXPECT_NEAR(gb_energy_fixed(), -81.9556995281, 5e-11);
  Array2<double> g;
  gb_gradient_fixed(g);
  EXPECT_EQ(g(1, 1), 0.0);
  // dE/dR of -k/(2R) is k/(2R^2) = -E/R.
  EXPECT_NEAR(born_radii.born_deriv(1), 81.9556995281 / 2.0, 5e-11);
}

TEST(GeneralizedBorn, DistantChargesGiveTheScreenedCoulombEnergy) {
  const double q1 = 0.5, q2 = -0.7, r = 80.0;
  place_charged({{0.0, 0.0, 0.0, q1, 1.5}, {r, 0.0, 0.0, q2, 2.0}});
  set_radii({1.5, 2.0});
  select(Variant::plain);
  const double fs = -charge_settings.electric * (1.0 - 1.0 / 78.3);
  const double self = 0.5 * fs * (q1 * q1 / 1.5 + q2 * q2 / 2.0);
  EXPECT_NEAR(gb_energy_fixed() - self, fs * q1 * q2 / r, 1e-12);
}

TEST(GeneralizedBorn, DeformationDampsEveryPair) {
  place_charged({{0.0, 0.0, 0.0, 0.5, 1.5}, {3.0, 0.0, 0.0, 0.5, 2.0}});
  set_radii({1.5, 2.0});
  select(Variant::plain);
  const double undamped = gb_energy_fixed();
  select(Variant::deformed);
  const double damped = gb_energy_fixed();
  EXPECT_LT(undamped, 0.0);
  EXPECT_GT(damped, undamped);
  EXPECT_LT(damped, 0.0);
}

TEST(GeneralizedBorn, CutOffDropsDistantPairs) {
  place_charged({{0.0, 0.0, 0.0, 0.5, 1.5}, {3.5, 0.0, 0.0, 0.5, 2.0}});
  set_radii({1.5, 2.0});
  select(Variant::cutoff);
  const double both = gb_energy_fixed();
  place_charged({{0.0, 0.0, 0.0, 0.5, 1.5}, {3.5, 0.0, 0.0, 0.0, 2.0}});
  set_radii({1.5, 2.0});
  select(Variant::cutoff);
  const double first = gb_energy_fixed();
  place_charged({{0.0, 0.0, 0.0, 0.0, 1.5}, {3.5, 0.0, 0.0, 0.5, 2.0}});
  set_radii({1.5, 2.0});
  select(Variant::cutoff);
  EXPECT_NEAR(both, first + gb_energy_fixed(), 1e-12);
}

TEST(GeneralizedBorn, ActivityAndGroupWeightsOfAPair) {
  // Self energies s1, s2 and the pair energy p of two ions.
  auto energies = [] {
    place_charged({{0.0, 0.0, 0.0, 0.5, 1.5}, {3.0, 0.0, 0.0, -0.4, 2.0}});
    set_radii({1.5, 2.0});
    select(Variant::plain);
  };
  energies();
  const double fs = -0.9872286079182631 * charge_settings.electric;
  const double s1 = 0.5 * fs * 0.25 / 1.5, s2 = 0.5 * fs * 0.16 / 2.0;
  const double p = gb_energy_fixed() - s1 - s2;
  struct Case {
    const char* name;
    bool active1, active2;
    double weight;  // between the two atoms' groups; 0 without groups
    double expected;
  };
  const Case cases[] = {{"atom 1 inactive", false, true, 0.0, s2 + p},
                        {"both inactive", false, false, 0.0, 0.0},
                        {"group weight 0.5", true, true, 0.5, s1 + s2 + 0.5 * p},
                        {"group weight 0", true, true, -1.0, s1 + s2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    energies();
    active_atoms.atom_active(1) = c.active1;
    active_atoms.atom_active(2) = c.active2;
    if (c.weight != 0.0) {
      testing::set_groups({1, 2}, 2);
      testing::set_group_weight(1, 2, std::max(c.weight, 0.0));
    }
    EXPECT_NEAR(gb_energy_fixed(), c.expected, 1e-12);
  }
}

TEST(GeneralizedBorn, GradientAtFixedRadiiAgainstDifferences) {
  for (const Variant v : {Variant::plain, Variant::deformed, Variant::cutoff}) {
    SCOPED_TRACE(name(v));
    place_charged(cluster());
    set_radii({1.6, 1.9, 1.4, 2.2, 1.3, 1.8});
    select(v);
    Array2<double> g;
    gb_gradient_fixed(g);
    const Array2<double> num = testing::numerical_gradient(gb_energy_fixed, step(v));
    EXPECT_LT(testing::gradient_deviation(g, num), v == Variant::cutoff ? 1e-7 : 1e-8);
  }
}

// Born radii of the method from the coordinates, then the whole term.
double solvation_energy() {
  bornradii();
  esolv();
  return energy_components.energy_solv;
}

TEST(GeneralizedBorn, GradientWithTheBornRadiusChainAgainstDifferences) {
  for (const char* method : {"HCT", "OBC", "GRYCUK"}) {
    for (const Variant v : {Variant::plain, Variant::deformed}) {
      SCOPED_TRACE(std::string(method) + " " + name(v));
      place_charged(cluster(), method);
      select(v);
      bornradii();
      esolv1();
      const Array2<double> g = energy_gradient.gradient_solv;
      const Array2<double> num = testing::numerical_gradient(solvation_energy, 1e-6);
      EXPECT_LT(testing::gradient_deviation(g, num), 1e-7);
    }
  }
}

TEST(GeneralizedBorn, HessianRowsAgainstDifferencedGradients) {
  for (const Variant v : {Variant::plain, Variant::deformed, Variant::cutoff}) {
    SCOPED_TRACE(name(v));
    place_charged(cluster());
    set_radii({1.6, 1.9, 1.4, 2.2, 1.3, 1.8});
    select(v);
    const int n = atom_table.atom_count;
    const Array2<double> num = testing::numerical_hessian(gb_gradient_fixed, v == Variant::cutoff ? 1e-4 : 1e-5);
    HessianRows& h = hessian_rows;
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
      for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) r->assign(3, n, 0.0);
      egb_rows(i);
      const Array2<double>* rows[3] = {&h.hessian_x, &h.hessian_y, &h.hessian_z};
      for (int a = 1; a <= 3; ++a)
        for (int j = 1; j <= n; ++j)
          for (int c = 1; c <= 3; ++c)
            worst = std::max(worst, std::fabs((*rows[a - 1])(c, j) - num(3 * (i - 1) + a, 3 * (j - 1) + c)));
    }
    EXPECT_LT(worst, 1e-6);
  }
}

// n charged atoms at random in a cube, at least 1.2 apart.
std::vector<Atom> random_ions(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0.0, 14.0), q(-0.6, 0.6), r(1.2, 2.0);
  std::vector<Atom> atoms;
  while (static_cast<int>(atoms.size()) < n) {
    const Atom a{pos(rng), pos(rng), pos(rng), q(rng), r(rng)};
    bool ok = true;
    for (const Atom& b : atoms) ok = ok && std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) > 1.2;
    if (ok) atoms.push_back(a);
  }
  return atoms;
}

TEST(GeneralizedBorn, OnePassDiagonalEqualsTheRowsOnAnyThreadCount) {
  for (const Variant v : {Variant::plain, Variant::deformed, Variant::cutoff}) {
    SCOPED_TRACE(name(v));
    place_charged(random_ions(150, 7));
    select(v);
    if (v == Variant::cutoff) cutoff_settings.charge_cutoff = 9.0, cutoff_settings.charge_taper = 7.0;
    const int n = atom_table.atom_count;
    active_atoms.atom_active(5) = false;  // its rows are absent, its diagonal 0
    bornradii();

    // The diagonal from the rows of every active atom.
    Array1<double> rows_diag(3 * n, 0.0);
    HessianRows& h = hessian_rows;
    for (int i = 1; i <= n; ++i) {
      if (!active_atoms.atom_active(i)) continue;
      for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) r->assign(3, n, 0.0);
      esolv2(i);
      rows_diag(3 * i - 2) = h.hessian_x(1, i);
      rows_diag(3 * i - 1) = h.hessian_y(2, i);
      rows_diag(3 * i) = h.hessian_z(3, i);
    }
    openmp_settings.thread_count = 1;
    esolv1();
    const Array2<double> g1 = energy_gradient.gradient_solv;
    const double e1 = energy_components.energy_solv;
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      openmp_settings.thread_count = threads;
      Array1<double> alone(3 * n, 0.0), fused(3 * n, 0.0);
      esolv_diagonal(alone);
      esolv_gradient_diagonal(fused);
      EXPECT_NEAR(energy_components.energy_solv, e1, 1e-10 * std::fabs(e1));
      EXPECT_LT(testing::gradient_deviation(energy_gradient.gradient_solv, g1), 1e-12);
      for (int k = 1; k <= 3 * n; ++k) {
        const double tol = 1e-12 * std::max(1.0, std::fabs(rows_diag(k)));
        ASSERT_NEAR(alone(k), rows_diag(k), tol) << k;
        ASSERT_NEAR(fused(k), rows_diag(k), tol) << k;
      }
      EXPECT_EQ(alone(13), 0.0);
    }
    // Same thread count, same bits.
    openmp_settings.thread_count = 4;
    Array1<double> a(3 * n, 0.0), b(3 * n, 0.0);
    esolv_gradient_diagonal(a);
    const Array2<double> ga = energy_gradient.gradient_solv;
    esolv_gradient_diagonal(b);
    for (int k = 1; k <= 3 * n; ++k) ASSERT_EQ(a(k), b(k));
    EXPECT_EQ(testing::gradient_deviation(energy_gradient.gradient_solv, ga), 0.0);
    openmp_settings.thread_count = 1;
  }
}

// Without a cut-off the cut-off variant shifts every pair by the same amount,
// its value at the middle of a taper range 10^16 A out: its energy is that
// of the smoothed variant to rounding, and so are its forces and radius
// derivatives, on one thread and on four.
TEST(GeneralizedBorn, CutOffVariantWithoutACutOffIsTheSmoothedOne) {
  place_charged(random_ions(150, 11), "OBC");
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    openmp_settings.thread_count = threads;
    select(Variant::plain);
    bornradii();
    esolv1();
    const double smoothed = energy_components.energy_solv;
    const Array2<double> g = energy_gradient.gradient_solv;
    const Array1<double> dR = born_radii.born_deriv;
    potential_smoothing.use_smoothing = false;
    esolv1();
    EXPECT_NEAR(energy_components.energy_solv, smoothed, 1e-14 * std::fabs(smoothed));
    EXPECT_LT(testing::gradient_deviation(energy_gradient.gradient_solv, g), 1e-14);
    for (int i = 1; i <= atom_table.atom_count; ++i)
      EXPECT_NEAR(born_radii.born_deriv(i), dR(i), 1e-13 * std::fabs(dR(i)));
  }
  openmp_settings.thread_count = 1;
}

}  // namespace
}  // namespace varnos
