// Direct and mutual fields: single pairs by hand, the field of a multipole
// against differences of its potential, the cut-off, list and pair variants,
// and the Ewald fields (lattice field of a dipole, independence of the Ewald
// coefficient, cached and uncached real space, threads).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <set>
#include <tuple>
#include <vector>

#include "ewald/ewald_setup.h"
#include "ewald/pme_test_support.h"
#include "support/many_blocks.h"
#include "polar_system.h"

namespace varnos {
namespace {

using testing::PolarSite;

struct PairCase {
  const char* name;
  PolarSite i, k;
  double cutoff;
  double ei[3], ek[3];  // expected fields at the two sites
};

TEST(InducedFields, SinglePairsByHand) {
  const double r = 2.0, e3 = 1.0 - std::exp(-0.39 * 8.0);  // t = -g (r / a)^3 with a = 1
  PolarSite origin{{0.0, 0.0, 0.0}};
  auto at = [](double x, double y, double z) { return PolarSite{{x, y, z}}; };
  std::vector<PairCase> cases;
  {  // bare charges: E_i = -q_k R / r^3, E_k = q_i R / r^3
    PairCase c{"charges", origin, at(r, 0, 0), 1e12, {}, {}};
    c.i.charge = 0.5;
    c.k.charge = -2.0;
    c.ei[0] = 2.0 / (r * r);
    c.ek[0] = 0.5 / (r * r);
    cases.push_back(c);
  }
  {  // a dipole p along R at k gives 2 p / r^3 along R at i
    PairCase c{"axial dipole", origin, at(0, r, 0), 1e12, {}, {}};
    c.k.dipole = {0.0, 0.3, 0.0};
    c.ei[1] = 2.0 * 0.3 / (r * r * r);
    cases.push_back(c);
  }
  {  // a zz quadrupole Q on the axis: -9 Q / r^4 at the other site, and +9 Q / r^4 the other way
    PairCase c{"quadrupole", origin, at(0, 0, r), 1e12, {}, {}};
    c.k.quad = {0, 0, 0, 0, 0, 0.2};
    c.i.quad = {0, 0, 0, 0, 0, -0.1};
    c.ei[2] = -9.0 * 0.2 / std::pow(r, 4);
    c.ek[2] = 9.0 * -0.1 / std::pow(r, 4);
    cases.push_back(c);
  }
  {  // damped charges: the 1/r^3 term times s3 = 1 - exp(t)
    PairCase c{"damped", origin, at(r, 0, 0), 1e12, {}, {}};
    c.i.charge = 1.0;
    c.k.charge = 1.0;
    c.i.alpha = c.k.alpha = 1.0;
    c.i.damp = c.k.damp = 0.39;
    c.ei[0] = -e3 / (r * r);
    c.ek[0] = e3 / (r * r);
    cases.push_back(c);
  }
  {  // one site without damping value: undamped
    PairCase c{"one undamped site", origin, at(r, 0, 0), 1e12, {}, {}};
    c.i.charge = 1.0;
    c.k.charge = 1.0;
    c.i.alpha = c.k.alpha = 1.0;
    c.i.damp = 0.39;
    c.ei[0] = -1.0 / (r * r);
    c.ek[0] = 1.0 / (r * r);
    cases.push_back(c);
  }
  {  // exactly at the cut-off the pair counts
    PairCase c{"at the cut-off", origin, at(3.0, 0, 0), 3.0, {}, {}};
    c.k.charge = 1.0;
    c.ei[0] = -1.0 / 9.0;
    cases.push_back(c);
  }
  {  // a hair beyond it does not
    PairCase c{"beyond the cut-off", origin, at(3.0 + 1e-9, 0, 0), 3.0, {}, {}};
    c.k.charge = 1.0;
    cases.push_back(c);
  }
  for (const PairCase& c : cases)
    for (testing::FieldRoutine f : {&dirfieldpair, &dirfieldlist}) {
      SCOPED_TRACE(::testing::Message() << c.name << (f == &dirfieldpair ? " pairs" : " list"));
      testing::build_polar_system({c.i, c.k});
      cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = c.cutoff;
      testing::complete_lists();
      Array2<double> fd, fp;
      f(fd, fp);
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(fd(j + 1, 1), c.ei[j], 1e-14);
        EXPECT_NEAR(fd(j + 1, 2), c.ek[j], 1e-14);
        EXPECT_EQ(fp(j + 1, 1), fd(j + 1, 1));
        EXPECT_EQ(fp(j + 1, 2), fd(j + 1, 2));
      }
    }
}

// Potential at displacement s from a multipole (q, d, Q with Q stored as a
// third of the traceless moment): q/r + d.s/r^3 + 3 s.Q.s/r^5.
double potential(const PolarSite& m, const double s[3]) {
  const double r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2], r = std::sqrt(r2);
  const double* q = m.quad.data();
  const double qs[3] = {q[0] * s[0] + q[1] * s[1] + q[2] * s[2], q[1] * s[0] + q[3] * s[1] + q[4] * s[2],
                        q[2] * s[0] + q[4] * s[1] + q[5] * s[2]};
  const double sqs = s[0] * qs[0] + s[1] * qs[1] + s[2] * qs[2];
  const double ds = m.dipole[0] * s[0] + m.dipole[1] * s[1] + m.dipole[2] * s[2];
  return m.charge / r + ds / (r2 * r) + 3.0 * sqs / (r2 * r2 * r);
}

TEST(InducedFields, FieldIsMinusTheGradientOfThePotential) {
  PolarSite source{{0.3, -0.2, 0.5}, 0.4};
  source.dipole = {0.12, -0.3, 0.21};
  source.quad = {0.15, -0.07, 0.05, -0.2, 0.11, 0.05};
  const PolarSite probe{{2.1, 1.4, -1.3}};
  testing::build_polar_system({probe, source});
  Array2<double> fd, fp;
  dirfieldpair(fd, fp);
  const double h = 1e-4;
  for (int j = 0; j < 3; ++j) {
    double s[3] = {probe.xyz[0] - source.xyz[0], probe.xyz[1] - source.xyz[1], probe.xyz[2] - source.xyz[2]};
    s[j] += h;
    const double up = potential(source, s);
    s[j] -= 2.0 * h;
    const double down = potential(source, s);
    EXPECT_NEAR(fd(j + 1, 1), -(up - down) / (2.0 * h), 1e-8);
  }
  // The mutual field of the same dipole, induced, is its permanent field.
  PolarSite dipole_only = source;
  dipole_only.charge = 0.0;
  dipole_only.quad = {};
  testing::build_polar_system({probe, dipole_only});
  Array2<double> permanent, unused;
  dirfieldpair(permanent, unused);
  for (int j = 1; j <= 3; ++j) induced_dipoles.induced_d(j, 2) = dipole_only.dipole[j - 1];
  mutfieldpair(fd, fp);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(fd(j, 1), permanent(j, 1), 1e-15);
    EXPECT_EQ(fp(j, 1), 0.0);
  }
}

// A 20 A cube with Ewald summation (real-space cut-off 9 A, grid 40 of
// order 5) and the multipole cut-off 9 A.
void ewald_box(double alpha, int grid = 40, int order = 5) {
  testing::make_cell(20.0, 20.0, 20.0);
  cutoff_settings.use_ewald = true;
  cutoff_settings.ewald_cutoff = 9.0;
  cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = 9.0;
  pme_state = testing::make_layout(grid, grid, grid, order, 1, atom_table.atom_count);
  ewald_settings = EwaldSettings{};
  ewald_settings.ewald_alpha = alpha;
  ewald_settings.pme_fft.setup(grid, grid, grid, false, 1);
}

// Eight damped sites with charges, dipoles and quadrupoles, bonded, in three
// polarisation groups, with some induced dipoles, placed in a 20 A cube.
void cluster_in_box(double alpha) {
  const double xyz[8][3] = {{0.0, 0.0, 0.0},   {1.1, 0.2, -0.1}, {-0.3, 1.2, 0.4}, {2.6, 0.5, 0.8},
                            {7.1, 1.6, 0.2},   {0.4, 6.9, -0.6}, {1.5, 2.4, 8.7}, {-6.2, -1.3, 1.1}};
  std::vector<PolarSite> sites;
  double total = 0.0;
  for (int i = 0; i < 8; ++i) {
    PolarSite s{{xyz[i][0], xyz[i][1], xyz[i][2]}, 0.3 * std::cos(1.7 * i)};
    total += s.charge;
    s.dipole = {0.1 * std::sin(i), -0.05 * i + 0.1, 0.07 * std::cos(2.0 * i)};
    s.quad = {0.05, 0.01 * i, -0.02, -0.03, 0.015, -0.02};
    s.alpha = 0.6 + 0.15 * i;
    s.damp = 0.39;
    sites.push_back(s);
  }
  for (PolarSite& s : sites) s.charge -= total / 8.0;
  testing::build_polar_system(sites);
  testing::bond_atoms({{1, 2}, {1, 3}});
  testing::set_polar_groups({{1, 2, 3}, {4}, {5}, {6}, {7}, {8}}, {{0, 1}});
  polar_scales.mutual_11_scale = 0.5;
  testing::complete_lists();
  for (int s = 1; s <= 8; ++s)
    for (int j = 1; j <= 3; ++j) {
      induced_dipoles.induced_d(j, s) = 0.05 * std::sin(3.0 * s + j);
      induced_dipoles.induced_p(j, s) = 0.04 * std::cos(2.0 * s - j);
    }
  ewald_box(alpha);
}

// The eight sites of cluster_in_box and 19 more on a jittered lattice of
// 3.1 A around them, with induced dipoles of their own.
void larger_cluster_in_box(double alpha) {
  cluster_in_box(alpha);
  std::vector<PolarSite> sites;
  for (int i = 1; i <= 8; ++i) {
    PolarSite s{{atom_table.x(i), atom_table.y(i), atom_table.z(i)}, 0.1};
    s.alpha = 0.6 + 0.15 * i;
    s.damp = 0.39;
    sites.push_back(s);
  }
  for (int k = 0; k < 19; ++k) {
    const double x = 3.1 * (k % 3) - 3.0 + 0.3 * std::sin(k), y = 3.1 * (k / 3 % 3) - 5.0 + 0.2 * std::cos(k),
                 z = 3.1 * (k / 9) + 3.0 - 0.25 * std::sin(2.0 * k);
    PolarSite s{{x, y, z}, 0.2 * std::sin(0.7 * k)};
    s.dipole = {0.05 * std::cos(k), 0.04, -0.03 * std::sin(k)};
    s.alpha = 0.5 + 0.05 * k;
    s.damp = 0.39;
    sites.push_back(s);
  }
  testing::build_polar_system(sites);
  testing::complete_lists();
  const int n = static_cast<int>(sites.size());
  for (int s = 1; s <= n; ++s)
    for (int j = 1; j <= 3; ++j) {
      induced_dipoles.induced_d(j, s) = 0.05 * std::sin(3.0 * s + j);
      induced_dipoles.induced_p(j, s) = 0.04 * std::cos(2.0 * s - j);
    }
  ewald_box(alpha);
}

void expect_fields_near(const Array2<double>& a, const Array2<double>& b, double tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (long q = 0; q < a.size(); ++q) EXPECT_NEAR(a.data()[q], b.data()[q], tolerance) << q;
}

TEST(EwaldFields, LatticeFieldOfOneDipole) {
  // A lone dipole feels its images: (4 pi / 3) p / V with tin-foil
  // boundaries, nothing once the vacuum boundary takes off the net dipole.
  for (const char* boundary : {"TINFOIL", "VACUUM"}) {
    SCOPED_TRACE(boundary);
    PolarSite d{{1.0, 2.0, 3.0}};
    d.dipole = {0.2, -0.1, 0.3};
    d.alpha = 1.0;
    testing::build_polar_system({d});
    ewald_box(0.4, 64, 8);
    ewald_settings.ewald_boundary = boundary;
    Array2<double> fd, fp;
    dirfieldewald(fd, fp);
    const double lattice = std::string(boundary) == "TINFOIL" ? 4.0 * std::numbers::pi / 3.0 / 8000.0 : 0.0;
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(fd(j, 1), lattice * d.dipole[j - 1], 1e-8);
      EXPECT_EQ(fp(j, 1), fd(j, 1));
    }
    // The same dipole, induced, gives the same mutual field.
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_d(j, 1) = d.dipole[j - 1];
    Array2<double> md, mp;
    mutfieldewald(md, mp);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(md(j, 1), fd(j, 1), 1e-12);
  }
}

TEST(EwaldFields, IndependentOfTheEwaldCoefficient) {
  Array2<double> d1, p1, d2, p2, m1, n1, m2, n2;
  cluster_in_box(0.35);
  dirfieldewald(d1, p1);
  mutfieldewald(m1, n1);
  cluster_in_box(0.45);
  dirfieldewald(d2, p2);
  mutfieldewald(m2, n2);
  expect_fields_near(d1, d2, 2e-5);
  expect_fields_near(p1, p2, 2e-5);
  expect_fields_near(m1, m2, 2e-5);
  expect_fields_near(n1, n2, 2e-5);
}

TEST(EwaldFields, ScaledPairsDifferAsWithoutEwald) {
  // field_d - field_p comes from the pair factors alone, which take off
  // the same bare terms with or without screening.
  cluster_in_box(0.4);
  Array2<double> ed, ep, bd, bp;
  dirfieldewald(ed, ep);
  dirfieldpair(bd, bp);
  for (long q = 0; q < ed.size(); ++q)
    EXPECT_NEAR(ed.data()[q] - ep.data()[q], bd.data()[q] - bp.data()[q], 1e-12) << q;
}

// The list and the cache in blocks of a few sites or pairs, 27 sites: the
// fields of all pairs to rounding, and on 1, 4 and 8 threads the same bits
// and the same cached pairs in the same order.
TEST(EwaldFields, ListAndCacheAgreeWithAllPairsOnAnyThreadCount) {
  const testing::ManyBlocks blocks;
  larger_cluster_in_box(0.4);
  polar_solver_settings.polarization_type = "MUTUAL";
  Array2<double> rd, rp, md, mp;
  testing::fields_of(&dirfieldreal, rd, rp);
  testing::fields_of(&mutfieldreal, md, mp);
  std::vector<std::tuple<int, int>> first;
  Array2<double> first_fields[4];
  for (int threads : {1, 4, 8}) {
    SCOPED_TRACE(threads);
    openmp_settings.thread_count = threads;
    Array2<double> ld, lp, cd, cp;
    testing::fields_of(&udirect2b, ld, lp);
    testing::fields_of(&umutual2b, cd, cp);
    expect_fields_near(ld, rd, 1e-14);
    expect_fields_near(lp, rp, 1e-14);
    expect_fields_near(cd, md, 1e-14);
    expect_fields_near(cp, mp, 1e-14);
    std::vector<std::tuple<int, int>> pairs;
    for (long m = 1; m <= udirect_pair_cache.upair_count; ++m)
      pairs.push_back({udirect_pair_cache.upair_list(1, m), udirect_pair_cache.upair_list(2, m)});
    const std::set<std::tuple<int, int>> distinct(pairs.begin(), pairs.end());
    EXPECT_EQ(distinct.size(), pairs.size());
    const Array2<double>* fields[4] = {&ld, &lp, &cd, &cp};
    if (threads == 1) {
      first = pairs;
      for (int f = 0; f < 4; ++f) first_fields[f] = *fields[f];
    } else {
      EXPECT_EQ(pairs, first);
      for (int f = 0; f < 4; ++f)
        for (long q = 0; q < first_fields[f].size(); ++q)
          EXPECT_EQ(fields[f]->data()[q], first_fields[f].data()[q]) << f << " " << q;
    }
  }
  // Without "MUTUAL" nothing is cached.
  polar_solver_settings.polarization_type = "DIRECT";
  Array2<double> ld, lp;
  testing::fields_of(&udirect2b, ld, lp);
  EXPECT_EQ(udirect_pair_cache.upair_count, 0);
}

}  // namespace
}  // namespace varnos
