// Direct and mutual fields with the generalized-Kirkwood reaction field:
// a site's own reaction field, the far-field limit of two charges, the
// bonded factors of the vacuum fields, the cut-off, and the linearity and
// symmetry of the mutual field in each dipole set.
#include <gtest/gtest.h>

#include <cmath>

#include "polarization/gk_system.h"
#include "solvation/gk_fields.h"
#include "system/ff_settings.h"

namespace varnos {
namespace {

using testing::GkSite;
using testing::place_gk_sites;

struct Fields {
  Array2<double> d, p, sd, sp;
  explicit Fields(int n) {
    for (Array2<double>* f : {&d, &p, &sd, &sp}) f->assign(3, n, 7.0);  // overwritten by the routines
  }
  void direct() { dirfieldgk(d, p, sd, sp); }
  void mutual() { mutfieldgk(d, p, sd, sp); }
};

void expect_column(const Array2<double>& f, int s, double x, double y, double z, double tol = 1e-15) {
  EXPECT_NEAR(f(1, s), x, tol);
  EXPECT_NEAR(f(2, s), y, tol);
  EXPECT_NEAR(f(3, s), z, tol);
}

TEST(GkFields, SingleSiteFeelsMinusFdOverBCubedTimesItsDipole) {
  // Charge and quadrupole add nothing to a site's own reaction field.
  const double b = 1.7;
  place_gk_sites({{{0.3, -0.2, 0.5}, b, 0.8, {0.1, -0.3, 0.25}, {0.2, 0.05, -0.1, -0.3, 0.07, 0.1}}});
  Fields f(1);
  f.direct();
  const double k = -GK_FD / (b * b * b);
  expect_column(f.d, 1, 0.0, 0.0, 0.0);
  expect_column(f.p, 1, 0.0, 0.0, 0.0);
  expect_column(f.sd, 1, 0.1 * k, -0.3 * k, 0.25 * k);
  expect_column(f.sp, 1, 0.1 * k, -0.3 * k, 0.25 * k);
}

TEST(GkFields, SingleSiteMutualFieldOfEachSolvatedSet) {
  const double b = 2.3;
  place_gk_sites({{{1.0, 2.0, 3.0}, b}});
  InducedDipoles& u = induced_dipoles;
  u.induced_d(1, 1) = 5.0, u.induced_p(2, 1) = -4.0;  // vacuum sets: no reaction field
  u.induced_solv_d(1, 1) = 0.2, u.induced_solv_d(3, 1) = -0.1;
  u.induced_solv_p(2, 1) = 0.4;
  Fields f(1);
  f.mutual();
  const double k = -GK_FD / (b * b * b);
  expect_column(f.d, 1, 0.0, 0.0, 0.0);
  expect_column(f.p, 1, 0.0, 0.0, 0.0);
  expect_column(f.sd, 1, 0.2 * k, 0.0, -0.1 * k);
  expect_column(f.sp, 1, 0.0, 0.4 * k, 0.0);
}

TEST(GkFields, DistantChargesSeeCoulombAndTheMeanChargeDipoleReactionField) {
  // At r = 40 with Born radii 1.5 the Kirkwood function is r to rounding.
  const double q1 = 0.7, q2 = -1.3;
  place_gk_sites({{{0, 0, 0}, 1.5, q1}, {{0, 24, 32}, 1.5, q2}});
  Fields f(2);
  f.direct();
  const double r3 = 40.0 * 40.0 * 40.0, rf = -0.5 * (GK_FC + GK_FD);
  // Field at site 1 from site 2 (R from 1 to 2) and at site 2 from site 1.
  expect_column(f.d, 1, 0.0, -q2 * 24 / r3, -q2 * 32 / r3);
  expect_column(f.p, 2, 0.0, q1 * 24 / r3, q1 * 32 / r3);
  expect_column(f.sd, 1, 0.0, (rf - 1.0) * q2 * 24 / r3, (rf - 1.0) * q2 * 32 / r3);
  expect_column(f.sp, 2, 0.0, (1.0 - rf) * q1 * 24 / r3, (1.0 - rf) * q1 * 32 / r3);
}

TEST(GkFields, BondedSitesKeepTheirDirectFieldButNotThePSetOne) {
  // Default factors: 1-2 partners in different polarisation groups count in
  // the d set and not in the p set; the reaction field is never scaled.
  place_gk_sites({{{0, 0, 0}, 1.4, 0.4, {0.1, 0.2, -0.1}}, {{1.1, 0.3, -0.2}, 1.2, -0.3, {0.0, -0.2, 0.3}}});
  testing::bond_atoms({{1, 2}});
  for (int i : {1, 2}) {
    polar_groups.polgroup12_count(i) = 1;
    polar_groups.polgroup12_atoms(1, i) = 3 - i;
  }
  Fields f(2);
  f.direct();
  for (int s : {1, 2})
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NE(f.d(j, s), 0.0);
      EXPECT_EQ(f.p(j, s), 0.0);
      EXPECT_NEAR(f.sp(j, s) - f.p(j, s), f.sd(j, s) - f.d(j, s), 1e-14);
    }
}

TEST(GkFields, PairAtTheCutoffCountsAndBeyondItDoesNot) {
  const std::array<double, 3> d{0.2, 0.0, 0.0};
  for (const auto& [cutoff2, counted] : {std::pair{9.0, true}, std::pair{8.999, false}}) {
    place_gk_sites({{{0, 0, 0}, 2.0, 0.0, d}, {{0, 3, 0}, 2.0, 1.0}});
    cutoff_state.current_cutoff_squared = cutoff2;
    Fields f(2);
    f.direct();
    // Site 2's charge lies along y; site 1's own reaction field along x.
    EXPECT_EQ(f.d(2, 1) != 0.0, counted) << cutoff2;
    EXPECT_EQ(f.sd(2, 1) != f.d(2, 1), counted) << cutoff2;
    EXPECT_NEAR(f.sd(1, 1), -GK_FD * 0.2 / 8.0, 1e-15) << cutoff2;
  }
}

// Four sites close enough for the exponential of the Kirkwood function to
// matter, two of them damped.
void place_cluster() {
  place_gk_sites({{{0, 0, 0}, 1.6}, {{1.2, 0.4, -0.3}, 1.3}, {{-0.5, 1.5, 0.8}, 2.1}, {{0.7, -1.1, 1.4}, 1.8}});
  polar_sites.polar_damp(1) = polar_sites.polar_damp(2) = 0.39;
  polar_sites.polar_alpha_root6(1) = 1.1, polar_sites.polar_alpha_root6(2) = 0.9;
}

void fill_dipoles(double seed) {
  InducedDipoles& u = induced_dipoles;
  Array2<double>* sets[4] = {&u.induced_d, &u.induced_p, &u.induced_solv_d, &u.induced_solv_p};
  for (int set = 0; set < 4; ++set)
    for (int s = 1; s <= 4; ++s)
      for (int j = 1; j <= 3; ++j) (*sets[set])(j, s) = std::sin(seed * (1 + set) + 3.1 * s + 1.7 * j);
}

TEST(GkFields, MutualFieldIsLinearAndSymmetricInEachSet) {
  place_cluster();
  fill_dipoles(0.7);
  const InducedDipoles a = induced_dipoles;
  Fields fa(4);
  fa.mutual();
  fill_dipoles(1.9);
  const InducedDipoles b = induced_dipoles;
  Fields fb(4);
  fb.mutual();
  // Linearity: the field of 2a - 3b.
  InducedDipoles& u = induced_dipoles;
  for (auto [mix, x, y] : {std::tuple{&u.induced_d, &a.induced_d, &b.induced_d},
                           std::tuple{&u.induced_p, &a.induced_p, &b.induced_p},
                           std::tuple{&u.induced_solv_d, &a.induced_solv_d, &b.induced_solv_d},
                           std::tuple{&u.induced_solv_p, &a.induced_solv_p, &b.induced_solv_p}})
    for (int s = 1; s <= 4; ++s)
      for (int j = 1; j <= 3; ++j) (*mix)(j, s) = 2.0 * (*x)(j, s) - 3.0 * (*y)(j, s);
  Fields fm(4);
  fm.mutual();
  const Array2<double>* field_a[4] = {&fa.d, &fa.p, &fa.sd, &fa.sp};
  const Array2<double>* field_b[4] = {&fb.d, &fb.p, &fb.sd, &fb.sp};
  const Array2<double>* field_m[4] = {&fm.d, &fm.p, &fm.sd, &fm.sp};
  const Array2<double>* src_a[4] = {&a.induced_d, &a.induced_p, &a.induced_solv_d, &a.induced_solv_p};
  const Array2<double>* src_b[4] = {&b.induced_d, &b.induced_p, &b.induced_solv_d, &b.induced_solv_p};
  for (int set = 0; set < 4; ++set) {
    double a_fb = 0.0, b_fa = 0.0;
    for (int s = 1; s <= 4; ++s)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR((*field_m[set])(j, s), 2.0 * (*field_a[set])(j, s) - 3.0 * (*field_b[set])(j, s), 1e-12);
        a_fb += (*src_a[set])(j, s) * (*field_b[set])(j, s);
        b_fa += (*src_b[set])(j, s) * (*field_a[set])(j, s);
      }
    // Symmetry of the interaction: a . T b = b . T a.
    EXPECT_NEAR(a_fb, b_fa, 1e-12) << "set " << set;
  }
  // The solvated sets differ from the vacuum ones by the reaction field alone.
  InducedDipoles& v = induced_dipoles;
  v.induced_solv_d = v.induced_d;
  Fields fs(4);
  fs.mutual();
  double gap = 0.0;
  for (int s = 1; s <= 4; ++s)
    for (int j = 1; j <= 3; ++j) gap += std::abs(fs.sd(j, s) - fs.d(j, s));
  EXPECT_GT(gap, 1e-3);
}

TEST(GkFields, AllDipolesZeroGiveZeroFields) {
  place_cluster();
  Fields f(4);
  f.mutual();
  for (const Array2<double>* a : {&f.d, &f.p, &f.sd, &f.sp})
    for (int s = 1; s <= 4; ++s) expect_column(*a, s, 0.0, 0.0, 0.0, 0.0);
}

}  // namespace
}  // namespace varnos
