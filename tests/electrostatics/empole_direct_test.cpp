// Direct multipole energy and gradient of a water dimer with atomic
// multipoles: the gradient against central differences of the energy for
// every frame kind, alone and with replica cells, the double loop against the
// neighbour-list sums, invariance under rigid motion, the rows of the
// numerical Hessian against differenced gradients, and a switched-off part.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/empole.h"
#include "electrostatics/mpole_sites_support.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/small_system.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "support/finite_difference.h"
#include "system/active.h"
#include "system/cutoffs.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {
namespace {

using testing::gradient_deviation;

// Two waters: oxygens 1 and 4, hydrogens 2, 3 and 5, 6.
const std::vector<std::array<double, 3>> kDimer = {
    {-1.551007, -0.114520, 0.000000}, {-1.934259, 0.762503, 0.000000}, {-0.599677, 0.040712, 0.000000},
    {1.350625, 0.111469, 0.000000},   {1.680398, -0.373741, -0.758561}, {1.680398, -0.373741, 0.758561}};

// The frame of the oxygens under test; hydrogens are "Z-then-X" towards their
// oxygen and the other hydrogen.
struct FrameCase {
  const char* kind;
  int z1, x1, y1;  // frame atoms of oxygen 1
  int z4, x4, y4;  // frame atoms of oxygen 4
};

void set_site(int k, int atom, const std::string& kind, int z, int x, int y, double scale) {
  MpoleSites& m = mpole_sites;
  m.mpole_atom(k) = atom;
  m.mpole_frame(k) = kind;
  m.mpole_zaxis(k) = z;
  m.mpole_xaxis(k) = x;
  m.mpole_yaxis(k) = y;
  // Charge, dipole and a symmetric quadrupole by columns.
  const double v[MPOLE_VALUES] = {-0.5 * scale, 0.03, -0.02, 0.15 * scale, 0.4 * scale, 0.02,  -0.03,
                                  0.02,         -0.6 * scale, 0.01, -0.03,  0.01,        0.2 * scale};
  for (int j = 1; j <= MPOLE_VALUES; ++j) m.mpole_local(j, k) = v[j - 1];
}

void set_up(const FrameCase& c) {
  testing::clean_energy_state();
  testing::place_atoms(kDimer);
  testing::bond_atoms({{1, 2}, {1, 3}, {4, 5}, {4, 6}});
  energy_gradient.resize(6);
  testing::blank_mpole_sites(6);
  set_site(1, 1, c.kind, c.z1, c.x1, c.y1, 1.0);
  set_site(4, 4, c.kind, c.z4, c.x4, c.y4, 1.0);
  for (int h : {2, 3, 5, 6}) {
    const int o = h < 4 ? 1 : 4, other = h == 2 ? 3 : h == 3 ? 2 : h == 5 ? 6 : 5;
    set_site(h, h, "Z-then-X", o, other, 0, -0.5);
  }
  term_switches.mpoleterm = true;
  term_switches.polarizeterm = false;
  cutoff_settings.use_ewald = false;
  cutoff_settings.use_mpole_list = false;
  cutoff_settings.mpole_cutoff = 9.0;
  cutoff_settings.mpole_taper = 9.0;
}

double multipole_energy() {
  empole();
  return energy_components.energy_mpole + energy_components.energy_polar;
}

Array2<double> multipole_gradient() {
  energy_gradient.virial = Fixed2<double, 3, 3>{};
  empole1();
  Array2<double> g(3, atom_table.atom_count, 0.0);
  for (int i = 1; i <= atom_table.atom_count; ++i)
    for (int c = 1; c <= 3; ++c) g(c, i) = energy_gradient.gradient_mpole(c, i) + energy_gradient.gradient_polar(c, i);
  return g;
}

class FrameKinds : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameKinds, GradientMatchesDifferencesAndIsInvariant) {
  set_up(GetParam());
  const double e = multipole_energy();
  const Array2<double> g = multipole_gradient();
  EXPECT_NEAR(energy_components.energy_mpole, e, 1e-12 * std::fabs(e));
  const Array2<double> fd = testing::numerical_gradient(multipole_energy, 1e-5);
  EXPECT_LT(gradient_deviation(g, fd), 1e-7) << GetParam().kind;
  // No net force or torque on an isolated pair of molecules.
  double sum[3] = {0, 0, 0}, moment[3] = {0, 0, 0};
  for (int i = 1; i <= 6; ++i) {
    const double r[3] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
    for (int c = 0; c < 3; ++c) sum[c] += g(c + 1, i);
    moment[0] += r[1] * g(3, i) - r[2] * g(2, i);
    moment[1] += r[2] * g(1, i) - r[0] * g(3, i);
    moment[2] += r[0] * g(2, i) - r[1] * g(1, i);
  }
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(sum[c], 0.0, 1e-9);
    EXPECT_NEAR(moment[c], 0.0, 1e-9);
  }
  // The virial of an isolated system is sum r g, symmetric.
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      double expected = 0.0;
      for (int i = 1; i <= 6; ++i) {
        const double r[3] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
        expected += 0.5 * (r[a - 1] * g(b, i) + r[b - 1] * g(a, i));
      }
      EXPECT_NEAR(energy_gradient.virial(a, b), expected, 1e-9) << a << b;
    }
  }
  // A rigid rotation and translation leave the energy unchanged.
  const double cs = std::cos(0.7), sn = std::sin(0.7);
  for (int i = 1; i <= 6; ++i) {
    const double x = atom_table.x(i), y = atom_table.y(i), z = atom_table.z(i);
    atom_table.x(i) = cs * x - sn * z + 3.1;
    atom_table.y(i) = y - 1.7;
    atom_table.z(i) = sn * x + cs * z + 0.4;
  }
  EXPECT_NEAR(multipole_energy(), e, 1e-10 * std::fabs(e));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKinds,
                         ::testing::Values(FrameCase{"Z-then-X", 2, 3, 0, 5, 6, 0}, FrameCase{"Bisector", 2, 3, 0, 5, 6, 0},
                                           // mirror-image x and y atoms, the arrangement of this frame
                                           FrameCase{"Z-Bisect", 4, 5, 6, 1, 5, 6},
                                           FrameCase{"3-Fold", 2, 3, 5, 5, 6, 2}));

// Chiral "Z-then-X" oxygens (a y-axis atom marks the handedness) and
// hydrogens without y-odd values: the mirror image of the dimer has the same
// energy, the oxygens' local values flipped by the chirality check.
TEST(DirectMultipoles, MirrorImageOfChiralSitesHasTheSameEnergy) {
  set_up(FrameCase{"Z-then-X", 2, 3, 5, 5, 6, 2});
  for (int h : {2, 3, 5, 6})
    for (int v : {3, 6, 8, 10, 12}) mpole_sites.mpole_local(v, h) = 0.0;
  const double e = multipole_energy();
  const int sign = mpole_sites.mpole_yaxis(1);
  for (int i = 1; i <= 6; ++i) atom_table.z(i) = -atom_table.z(i);
  EXPECT_NEAR(multipole_energy(), e, 1e-12 * std::fabs(e));
  EXPECT_EQ(mpole_sites.mpole_yaxis(1), -sign);
}

TEST(DirectMultipoles, ReplicaCellsAndSelfImages) {
  for (const FrameCase& c : {FrameCase{"Z-then-X", 2, 3, 0, 5, 6, 0}, FrameCase{"3-Fold", 2, 3, 5, 5, 6, 2}}) {
    set_up(c);
    testing::periodic_cube(6.5);
    cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = 7.0;
    const double e = multipole_energy();
    EXPECT_TRUE(periodic_box.use_replicas);
    const Array2<double> g = multipole_gradient();
    const Array2<double> fd = testing::numerical_gradient(multipole_energy, 1e-5);
    EXPECT_LT(gradient_deviation(g, fd), 1e-7) << c.kind;
    EXPECT_NE(e, 0.0);
  }
}

TEST(DirectMultipoles, NeighbourListAgreesWithDoubleLoop) {
  set_up(FrameCase{"Bisector", 2, 3, 0, 5, 6, 0});
  const double e = multipole_energy();
  const Array2<double> g = multipole_gradient();
  NeighborLists& nl = neighbor_lists;
  nl.mpole_list_count.assign(6, 0);
  nl.mpole_list.assign(5, 6, 0);
  for (int i = 1; i <= 6; ++i)
    for (int k = i + 1; k <= 6; ++k) nl.mpole_list(++nl.mpole_list_count(i), i) = k;
  cutoff_settings.use_mpole_list = true;
  EXPECT_NEAR(multipole_energy(), e, 1e-12 * std::fabs(e));
  EXPECT_LT(gradient_deviation(multipole_gradient(), g), 1e-13);
}

TEST(DirectMultipoles, SwitchedOffPartAddsNothingAnywhere) {
  set_up(FrameCase{"Z-then-X", 2, 3, 0, 5, 6, 0});
  term_switches.mpoleterm = false;
  term_switches.polarizeterm = true;
  // Polarisable sites: the dipoles are induced before the energy.
  PolarSites& p = polar_sites;
  p.polar_alpha.assign(6, 0.8);
  p.polar_damp.assign(6, 0.39);
  p.polar_alpha_root6.assign(6, std::pow(0.8, 1.0 / 6.0));
  p.polar_count = 6;
  polar_groups.clear(6);
  // The polarisation part, now with induced dipoles, adds its own energy,
  // inter-molecular energy and virial; the multipole arrays stay empty.
  multipole_gradient();
  EXPECT_EQ(energy_components.energy_mpole, 0.0);
  EXPECT_NE(energy_components.energy_polar, 0.0);
  for (int i = 1; i <= 6; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(energy_gradient.gradient_mpole(c, i), 0.0);
}

TEST(DirectMultipoles, HessianRowsMatchDifferencedGradients) {
  set_up(FrameCase{"3-Fold", 2, 3, 5, 5, 6, 2});
  const Array2<double> h = testing::numerical_hessian([](Array2<double>& g) { g = multipole_gradient(); }, 1e-5);
  HessianRows& rows = hessian_rows;
  for (int i = 1; i <= 6; ++i) {
    rows.hessian_x.assign(3, 6, 0.0);
    rows.hessian_y.assign(3, 6, 0.0);
    rows.hessian_z.assign(3, 6, 0.0);
    const double saved[3] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
    empole2(i);
    EXPECT_EQ(atom_table.x(i), saved[0]);
    EXPECT_EQ(atom_table.y(i), saved[1]);
    EXPECT_EQ(atom_table.z(i), saved[2]);
    const Array2<double>* set[3] = {&rows.hessian_x, &rows.hessian_y, &rows.hessian_z};
    for (int a = 1; a <= 3; ++a)
      for (int k = 1; k <= 6; ++k)
        for (int c = 1; c <= 3; ++c) {
          const double ref = h(3 * (k - 1) + c, 3 * (i - 1) + a);
          EXPECT_NEAR((*set[a - 1])(c, k), ref, 1e-4 * std::max(1.0, std::fabs(ref))) << i << a << k << c;
          // The Hessian is symmetric.
          EXPECT_NEAR(ref, h(3 * (i - 1) + a, 3 * (k - 1) + c), 1e-5 * std::max(1.0, std::fabs(ref)));
        }
  }
}

}  // namespace
}  // namespace varnos

namespace varnos {
namespace {

// Six unit-spaced charges on a bonded chain with "None" frames: the energy
// is the sum of f s q_i q_k / r over the pairs, s the bonded factor of the
// pair times its group weight, over the pairs with an active site.
TEST(DirectMultipoles, BondedFactorsGroupWeightsAndActiveSites) {
  const double q[7] = {0.0, 0.4, -0.7, 0.3, 0.9, -0.5, 0.6};
  const double bonded[6] = {0.0, 0.1, 0.2, 0.3, 0.4, 1.0};  // by bond separation
  struct Case {
    const char* name;
    bool groups;       // atoms 1-3 and 4-6 in two groups of cross weight 0
    int active_only;   // 0: every atom active
  } cases[] = {{"bonded factors", false, 0}, {"group weight", true, 0}, {"one active atom", false, 6}};
  for (const Case& c : cases) {
    testing::clean_energy_state();
    testing::place_atoms({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    testing::bond_atoms({{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
    attach();
    mpole_scales = MpoleScales{0.1, 0.2, 0.3, 0.4};
    if (c.groups) {
      testing::set_groups({1, 1, 1, 2, 2, 2}, 2);
      testing::set_group_weight(1, 2, 0.0);
    }
    if (c.active_only != 0)
      for (int i = 1; i <= 6; ++i) active_atoms.atom_active(i) = i == c.active_only;
    testing::blank_mpole_sites(6);
    MpoleSites& m = mpole_sites;
    for (int i = 1; i <= 6; ++i) {
      m.mpole_atom(i) = i;
      m.mpole_frame(i) = "None";
      m.mpole_local(1, i) = q[i];
    }
    term_switches.mpoleterm = true;
    cutoff_settings.use_ewald = cutoff_settings.use_mpole_list = false;
    cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = 9.0;
    double expected = 0.0;
    for (int i = 1; i <= 6; ++i)
      for (int k = i + 1; k <= 6; ++k) {
        if (c.groups && (i <= 3) != (k <= 3)) continue;
        if (c.active_only != 0 && i != c.active_only && k != c.active_only) continue;
        expected += 332.063714 * bonded[k - i] * q[i] * q[k] / (k - i);
      }
    empole();
    EXPECT_NEAR(energy_components.energy_mpole, expected, 1e-10) << c.name;
    energy_gradient.resize(6);
    const Array2<double> g = multipole_gradient();
    EXPECT_LT(gradient_deviation(g, testing::numerical_gradient(multipole_energy, 1e-5)), 1e-8) << c.name;
  }
}

// Above 100 atoms the rows come from forward differences over the sites the
// atom defines, with the multipoles of the entry geometry; up to 100 atoms
// from central differences with the multipoles refreshed at each geometry.
TEST(DirectMultipoles, HessianModeFollowsTheAtomCount) {
  for (const int n : {100, 101}) {
    set_up(FrameCase{"Z-then-X", 2, 3, 0, 5, 6, 0});
    std::vector<std::array<double, 3>> xyz = kDimer;
    for (int k = 7; k <= n; ++k) xyz.push_back({40.0 + 2.0 * k, 0.0, 0.0});
    testing::place_atoms(xyz);
    testing::bond_atoms({{1, 2}, {1, 3}, {4, 5}, {4, 6}});
    energy_gradient.resize(n);
    mpolechiral();
    mpolerotate();
    const Array2<double> before = global_multipoles.mpole_global;
    const Array2<double> h = testing::numerical_hessian([](Array2<double>& g) { g = multipole_gradient(); }, 1e-5);
    mpolerotate();
    for (Array2<double>* r : {&hessian_rows.hessian_x, &hessian_rows.hessian_y, &hessian_rows.hessian_z})
      r->assign(3, n, 0.0);
    empole2(2);
    double changed = 0.0, worst = 0.0;
    for (int s = 1; s <= 6; ++s)
      for (int v = 1; v <= MPOLE_VALUES; ++v)
        changed = std::max(changed, std::fabs(global_multipoles.mpole_global(v, s) - before(v, s)));
    for (int k = 1; k <= 6; ++k)
      for (int c = 1; c <= 3; ++c)
        worst = std::max(worst, std::fabs(hessian_rows.hessian_x(c, k) - h(3 * (k - 1) + c, 4)));
    if (n == 100) {
      EXPECT_GT(changed, 0.0);
      EXPECT_LT(worst, 1e-4);
    } else {
      EXPECT_EQ(changed, 0.0);
      // An atom that carries no site and defines no frame adds nothing.
      for (Array2<double>* r : {&hessian_rows.hessian_x, &hessian_rows.hessian_y, &hessian_rows.hessian_z})
        r->assign(3, n, 0.0);
      empole2(50);
      for (int k = 1; k <= n; ++k)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(hessian_rows.hessian_y(c, k), 0.0);
    }
  }
}

}  // namespace
}  // namespace varnos
