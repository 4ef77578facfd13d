// Reaction field of multipoles in a spherical cavity: the Born-like energy of
// a charge and of a dipole, two charges against the Legendre series to order
// 12, the symmetry of the quadrupole entries, and the gradient evaluation that
// carries no reaction-field energy or force.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/mpole_sites_support.h"
#include "electrostatics/rxnfld.h"
#include "energy/energy.h"
#include "energy/small_system.h"
#include "energy/terms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

constexpr double kF = 332.063714;

// Callers move atoms and change the term count after this returns, so the three positions here are
// only a starting point.
void set_up(double radius, double eps, int terms) {
  testing::clean_energy_state();
  testing::place_atoms({{1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {0.3, -0.4, 0.5}});
  reaction_field.reactionfield_radius = radius;
  reaction_field.reactionfield_dielectric = eps;
  reaction_field.reactionfield_terms = terms;
  rxnindex();
}

// Taking the arrays by reference to exactly 13 values makes a wrong length a compile error; a
// shorter initializer such as {0.7} leaves the remaining entries zero.
double pair(int i, int k, const double (&a)[13], const double (&b)[13]) { return rxnpair(i, k, a, b); }

TEST(ReactionField, IndexAndPowersNameTheValuePositions) {
  rxnindex();
  int px[41], py[41], pz[41], first, last;
  rxnpowers(3, 40, px, py, pz, first, last);
  EXPECT_EQ(first, 14);
  EXPECT_EQ(last, 40);
  rxnpowers(2, 13, px, py, pz, first, last);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 13);
  // Each of the 13 values is found again through its triple; 8, 11 and 12
  // repeat the triples of 6, 7 and 10.
  const int first_of[14] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 9, 10, 7, 10, 13};
  for (int p = 1; p <= 13; ++p) EXPECT_EQ(rxnfld_tables.rxnfld_index[px[p]][py[p]][pz[p]], first_of[p]) << p;
  // Products are numbered order by order, then as base-3 digits with x = 0, y = 1, z = 2. The
  // (3^15 - 1) / 2 products below order 15 come first, and adding one plus the digit value of
  // xxxxxyyyyyzzzzz gives this sum.
  EXPECT_EQ(rxnfld_tables.rxnfld_index[5][5][5], (243 + 59049 + 14348907 - 1) / 2);
}

TEST(ReactionField, ChargeAndDipoleInTheirOwnField) {
  const double eps = 80.0, a = 10.0;
  set_up(a, eps, 3);
  double q[13] = {1.0}, mu[13] = {};
  mu[3] = 1.0;  // z dipole
  // At the centre a charge has no moments above order 0, so the three orders allowed here still
  // give the closed form, about -16.396. The factor 0.5 belongs to a site in its own field.
  atom_table.x(1) = 0.0;  // at the centre of the cavity
  EXPECT_NEAR(pair(1, 1, q, q), 0.5 * kF * (1.0 - eps) / (eps * a), 1e-12);
  atom_table.z(1) = 1.0;
  // Off the centre the dipole also has an order 2 moment; stopping at order 1 leaves the centred
  // value, about -0.163.
  reaction_field.reactionfield_terms = 1;
  EXPECT_NEAR(pair(1, 1, mu, mu), kF * (1.0 - eps) / ((2.0 * eps + 1.0) * a * a * a), 1e-12);
  // A pure dipole has no net charge, so order 0 alone gives nothing; with -1 not even the charge
  // term is summed.
  reaction_field.reactionfield_terms = 0;
  EXPECT_EQ(pair(1, 1, mu, mu), 0.0);
  reaction_field.reactionfield_terms = -1;
  EXPECT_EQ(pair(1, 1, q, q), 0.0);
}

TEST(ReactionField, TwoChargesFollowTheLegendreSeries) {
  const double eps = 80.0, a = 3.0;
  set_up(a, eps, 12);
  atom_table.x(2) = 0.4;
  atom_table.y(2) = 1.1;
  atom_table.z(2) = -0.6;
  const double r1[3] = {1.0, 0.0, 0.0}, r2[3] = {0.4, 1.1, -0.6};
  const double l1 = 1.0, l2 = std::sqrt(0.16 + 1.21 + 0.36);
  const double cosg = (r1[0] * r2[0] + r1[1] * r2[1] + r1[2] * r2[2]) / (l1 * l2);
  double expected = 0.0;
  // The upper limit must equal the term count given to set_up. Two different sites take no factor
  // 0.5, so the n = 0 term is simply 1 / (80 * 3) before the common factor.
  for (int n = 0; n <= 12; ++n)
    expected += (n + 1.0) / ((n + 1.0) * eps + n) * std::pow(a, -(2.0 * n + 1.0)) * std::pow(l1 * l2, n) *
                std::legendre(n, cosg);
  expected *= kF * (1.0 - eps);
  double q1[13] = {0.7}, q2[13] = {-1.3};
  EXPECT_NEAR(pair(1, 2, q1, q2), 0.7 * -1.3 * expected, 1e-12 * std::fabs(expected));
}

TEST(ReactionField, MirroredQuadrupoleEntriesChangeNothing) {
  set_up(4.0, 60.0, 7);
  double m1[13] = {0.3, 0.2, -0.1, 0.4, 0.5, 0.13, -0.21, 0.02, -0.7, 0.35, -0.06, 0.17, 0.2};
  double m2[13] = {-0.2, 0.1, 0.3, -0.2, -0.4, 0.05, 0.11, -0.09, 0.3, -0.08, 0.24, 0.03, 0.1};
  const double e = pair(3, 2, m1, m2);
  // A zero energy would make the relative tolerance below zero and the comparison empty.
  EXPECT_NE(e, 0.0);
  // These are zero-based, so 5 and 7 are positions 6 and 8 (xy and yx). The two entries of each
  // pair differ, 0.13 against 0.02 in m1, so the swap really changes the input.
  for (auto [p, q] : {std::pair{5, 7}, std::pair{6, 10}, std::pair{9, 11}}) {
    double s1[13], s2[13];
    for (int j = 0; j < 13; ++j) {
      s1[j] = m1[j];
      s2[j] = m2[j];
    }
    std::swap(s1[p], s1[q]);
    std::swap(s2[p], s2[q]);
    EXPECT_NEAR(pair(3, 2, s1, s2), e, 1e-12 * std::fabs(e)) << p + 1 << "/" << q + 1;
  }
}

TEST(ReactionField, GradientEvaluationCarriesNoEnergyOrForce) {
  set_up(10.0, 80.0, 2);
  // With two orders summed, only a centred charge reduces to the order 0 energy expected below.
  atom_table.x(1) = 0.0;
  testing::blank_mpole_sites(1);
  mpole_sites.mpole_atom(1) = 1;
  mpole_sites.mpole_frame(1) = "None";
  mpole_sites.mpole_local(1, 1) = 1.0;
  cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = 9.0;
  energy_gradient.resize(3);
  erxnfld();
  EXPECT_NEAR(energy_components.energy_rxnfld, 0.5 * kF * (1.0 - 80.0) / (80.0 * 10.0), 1e-12);
  // Nonzero gradients, and the energy left by erxnfld, show that erxnfld1 clears old values rather
  // than merely adding nothing.
  energy_gradient.gradient_rxnfld.fill(1.0);
  erxnfld1();
  EXPECT_EQ(energy_components.energy_rxnfld, 0.0);
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(energy_gradient.gradient_rxnfld(c, i), 0.0);
}

}  // namespace
}  // namespace varnos
