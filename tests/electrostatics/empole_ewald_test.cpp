// Ewald multipole energy and gradient of a small periodic box of multipole
// waters with local frames: the gradient against central differences of the
// energy (with and without replica cells, tin-foil and vacuum boundaries,
// polarisation with dipoles fixed by the test), the virial against a strain
// of cell and coordinates, the double loop against the neighbour list at 1
// and 8 threads, and a switched-off permanent part.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/empole.h"
#include "electrostatics/mpole_sites_support.h"
#include "energy/energy.h"
#include "energy/small_system.h"
#include "energy/terms.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_test_support.h"
#include "forcefield/mpole_frames.h"
#include "frame/run_control.h"
#include "support/finite_difference.h"
#include "support/many_blocks.h"
#include "system/cutoffs.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"

namespace varnos {
namespace {

using testing::gradient_deviation;

// One water: oxygen, two hydrogens.
const std::array<std::array<double, 3>, 3> kWater = {
    {{0.0, 0.0, 0.0}, {-0.383252, 0.877023, 0.0}, {0.951330, 0.155232, 0.0}}};

struct BoxCase {
  double edge;
  double cutoff;  // above half the edge: replica cells
};

void set_site(int k, const std::string& kind, int z, int x, const double* v) {
  MpoleSites& m = mpole_sites;
  m.mpole_atom(k) = k;
  m.mpole_frame(k) = kind;
  m.mpole_zaxis(k) = z;
  m.mpole_xaxis(k) = x;
  for (int j = 1; j <= MPOLE_VALUES; ++j) m.mpole_local(j, k) = v[j - 1];
}

// Four waters, turned and shifted apart, in a cube of the given edge; with
// tiles t, t^3 copies of that cube side by side in a cell of edge t times
// as long.
void set_up(const BoxCase& c, int tiles = 1) {
  testing::clean_energy_state();
  std::vector<std::array<double, 3>> xyz;
  const double shift[4][3] = {{0.5, 0.7, 0.4}, {3.6, 0.9, 2.7}, {1.2, 3.5, 3.1}, {3.3, 3.8, 0.6}};
  const double turn[4] = {0.0, 1.9, 3.4, 4.8};
  for (int copy = 0; copy < tiles * tiles * tiles; ++copy) {
    const double tile[3] = {c.edge * (copy % tiles), c.edge * (copy / tiles % tiles), c.edge * (copy / tiles / tiles)};
    for (int w = 0; w < 4; ++w) {
      const double cs = std::cos(turn[w]), sn = std::sin(turn[w]);
      for (const auto& a : kWater)
        xyz.push_back({cs * a[0] - sn * a[2] + shift[w][0] + tile[0], a[1] * cs + 0.3 * sn * a[0] + shift[w][1] + tile[1],
                       sn * a[0] + cs * a[2] + 0.2 * a[1] + shift[w][2] + tile[2]});
    }
  }
  testing::place_atoms(xyz);
  const int n = static_cast<int>(xyz.size());
  for (int o = 1; o < n; o += 3) testing::bond_atoms({{o, o + 1}, {o, o + 2}});
  energy_gradient.resize(n);
  testing::blank_mpole_sites(n);
  // Traceless quadrupoles by columns.
  const double oxygen[MPOLE_VALUES] = {-0.52, 0.0, 0.0, 0.16, 0.41, 0.0, 0.0, 0.0, -0.61, 0.0, 0.0, 0.0, 0.20};
  const double hydrogen[MPOLE_VALUES] = {0.26, -0.05, 0.0, -0.21, 0.03, 0.0, -0.02, 0.0, 0.01, 0.0, -0.02, 0.0, -0.04};
  for (int w = 0; w < n / 3; ++w) {
    const int o = 3 * w + 1;
    set_site(o, "Bisector", o + 1, o + 2, oxygen);
    set_site(o + 1, "Z-then-X", o, o + 2, hydrogen);
    set_site(o + 2, "Z-then-X", o, o + 1, hydrogen);
  }
  PolarSites& p = polar_sites;
  p.polar_alpha.assign(n, 0.0);
  p.polar_alpha_root6.assign(n, 0.0);
  p.polar_damp.assign(n, 0.0);
  p.polar_count = n;
  for (int k = 1; k <= n; ++k) {
    p.polar_alpha(k) = k % 3 == 1 ? 0.84 : 0.50;
    p.polar_alpha_root6(k) = std::pow(p.polar_alpha(k), 1.0 / 6.0);
    p.polar_damp(k) = 0.39;
  }
  polar_groups.clear(n);
  induced_dipoles.induced_d.assign(3, n, 0.0);
  induced_dipoles.induced_p.assign(3, n, 0.0);
  term_switches.mpoleterm = true;
  term_switches.polarizeterm = false;

  testing::make_cell(tiles * c.edge, tiles * c.edge, tiles * c.edge);
  CutoffSettings& cs = cutoff_settings;
  cs.use_ewald = true;
  cs.use_mpole_list = false;
  cs.ewald_cutoff = cs.mpole_cutoff = cs.mpole_taper = c.cutoff;
  ewald_settings.ewald_alpha = 0.45;
  ewald_settings.ewald_boundary = "TINFOIL";
  Fixed1<int, 3> sizes;
  sizes(1) = sizes(2) = sizes(3) = 24;
  pme_layout(pme_state, sizes, 6, 1, n);
  ewald_settings.pme_fft.setup(24, 24, 24, false, 1);
  NeighborLists& nl = neighbor_lists;
  nl.mpole_list_count.assign(n, 0);
  nl.mpole_list.assign(n, n, 0);
  for (int i = 1; i <= n; ++i)
    for (int k = i + 1; k <= n; ++k) nl.mpole_list(++nl.mpole_list_count(i), i) = k;
  // The preconditioner takes every pair, from the list or by its cut-off.
  nl.usolve_list_count = nl.mpole_list_count;
  nl.usolve_list = nl.mpole_list;
  cs.usolve_cutoff = 100.0;
}

// Mutual induced dipoles converged tightly at every evaluation, with every
// polarisation factor 1: the polarisation gradient is then the derivative of
// the polarisation energy.
void fixed_dipoles() {
  term_switches.polarizeterm = true;
  polar_scales.polar_12_scale = polar_scales.polar_13_scale = 1.0;
  polar_solver_settings.polarization_type = "MUTUAL";
  polar_solver_settings.polar_eps = 1.0e-11;
}

double energy() {
  empole();
  return energy_components.energy_mpole + energy_components.energy_polar;
}
double polar_energy() {
  empole();
  return energy_components.energy_polar;
}
double mpole_energy() {
  empole();
  return energy_components.energy_mpole;
}

void run_gradient() {
  energy_components = EnergyComponents{};
  energy_gradient.virial = Fixed2<double, 3, 3>{};
  empole1();
}

class WaterBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(WaterBox, GradientMatchesDifferencesForBothBoundaries) {
  for (const char* boundary : {"TINFOIL", "VACUUM"}) {
    set_up(GetParam());
    ewald_settings.ewald_boundary = boundary;
    const double e = energy();
    run_gradient();
    EXPECT_NEAR(energy_components.energy_mpole, e, 1e-10 * std::fabs(e));
    const Array2<double> g = energy_gradient.gradient_mpole;
    EXPECT_LT(gradient_deviation(g, testing::numerical_gradient(energy, 1e-5)), 1e-6) << boundary;
  }
}

TEST_P(WaterBox, PolarisationGradientWithFixedDipoles) {
  for (const char* boundary : {"TINFOIL", "VACUUM"}) {
    set_up(GetParam());
    ewald_settings.ewald_boundary = boundary;
    fixed_dipoles();
    run_gradient();
    const Array2<double> g = energy_gradient.gradient_polar;
    const Array2<double> fd = testing::numerical_gradient(polar_energy, 1e-5);
    EXPECT_LT(gradient_deviation(g, fd), 1e-6) << boundary;
    EXPECT_LT(gradient_deviation(energy_gradient.gradient_mpole, testing::numerical_gradient(mpole_energy, 1e-5)), 1e-6)
        << boundary;
  }
}

// With the dipoles of fixed_dipoles() the polarisation virial is the strain
// derivative of the polarisation energy.
double virial_energy() {
  empole();
  return energy_components.energy_mpole + energy_components.energy_polar;
}

TEST_P(WaterBox, VirialIsTheStrainDerivative) {
  for (const char* boundary : {"TINFOIL", "VACUUM"}) {
    for (const bool polar : {false, true}) {
      set_up(GetParam());
      ewald_settings.ewald_boundary = boundary;
      if (polar) fixed_dipoles();
      run_gradient();
      const Fixed2<double, 3, 3> virial = energy_gradient.virial;
      const double edge = GetParam().edge;
      // Stretch axis a of the cell and of every coordinate by 1 + s.
      const auto strained = [&](int axis, double s) {
        Array1<double>& c = axis == 1 ? atom_table.x : axis == 2 ? atom_table.y : atom_table.z;
        const Array1<double> saved = c;
        for (int i = 1; i <= 12; ++i) c(i) *= 1.0 + s;
        double l[3] = {edge, edge, edge};
        l[axis - 1] *= 1.0 + s;
        testing::make_cell(l[0], l[1], l[2]);
        const double e = virial_energy();
        c = saved;
        testing::make_cell(edge, edge, edge);
        return e;
      };
      for (int axis = 1; axis <= 3; ++axis) {
        const double h = 1e-6;
        const double d = (strained(axis, h) - strained(axis, -h)) / (2.0 * h);
        EXPECT_NEAR(virial(axis, axis), d, 1e-5 * (1.0 + std::fabs(d))) << axis << boundary << polar;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, WaterBox, ::testing::Values(BoxCase{12.0, 6.0}, BoxCase{7.0, 6.0}));

TEST(EwaldWaterBox, NeighbourListAgreesWithTheDoubleLoopAtAnyThreadCount) {
  set_up(BoxCase{12.0, 6.0});
  fixed_dipoles();
  polar_solver_settings.polarization_type = "MUTUAL";
  const auto run = [](bool list, int threads) {
    cutoff_settings.use_mpole_list = list;
    openmp_settings.thread_count = threads;
    run_gradient();
    std::vector<double> v = {energy_components.energy_mpole, energy_components.energy_polar,
                             energy_components.energy_intermolecular};
    for (int i = 1; i <= 12; ++i)
      for (int j = 1; j <= 3; ++j) {
        v.push_back(energy_gradient.gradient_mpole(j, i));
        v.push_back(energy_gradient.gradient_polar(j, i));
      }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) v.push_back(energy_gradient.virial(a, b));
    return v;
  };
  const std::vector<double> loop = run(false, 1);
  // The energies to rounding of their size, each gradient element and the
  // virial to rounding of the largest of its kind: the intra-molecular
  // polarisation forces are differences of screened and bare terms some
  // 1e5 times larger, so that the last bits of the induced dipoles (whose
  // fields the two searches sum in different orders) move single elements by
  // about 1e-12 of the largest.
  const auto largest = [&](std::size_t from, std::size_t to, std::size_t step) {
    double big = 0.0;
    for (std::size_t q = from; q < to; q += step) big = std::max(big, std::fabs(loop[q]));
    return big;
  };
  const double mpole = largest(3, 75, 2), polar = largest(4, 75, 2), virial = largest(75, 84, 1);
  for (const int threads : {1, 8}) {
    const std::vector<double> list = run(true, threads);
    for (std::size_t q = 0; q < loop.size(); ++q) {
      const double scale = q < 3 ? std::fabs(loop[q]) : q < 75 ? (q % 2 == 1 ? mpole : polar) : virial;
      EXPECT_NEAR(list[q], loop[q], 1e-12 * (1.0 + scale)) << q;
    }
  }
  openmp_settings.thread_count = 1;
  cutoff_settings.use_mpole_list = false;
}

// With the neighbour list in blocks of a few sites, the same bits on every
// call and on 1, 3 and 8 threads: a box of 96 sites whose rows the threads
// share.
TEST(EwaldWaterBox, NeighbourListGivesItsBitsOnAnyThreadCount) {
  const testing::ManyBlocks blocks;
  set_up(BoxCase{12.0, 6.0}, 2);
  fixed_dipoles();
  cutoff_settings.use_mpole_list = true;
  const auto run = [] {
    run_gradient();
    std::vector<double> v = {energy_components.energy_mpole, energy_components.energy_polar,
                             energy_components.energy_intermolecular};
    for (int i = 1; i <= atom_table.atom_count; ++i)
      for (int j = 1; j <= 3; ++j) {
        v.push_back(energy_gradient.gradient_mpole(j, i));
        v.push_back(energy_gradient.gradient_polar(j, i));
      }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) v.push_back(energy_gradient.virial(a, b));
    return v;
  };
  openmp_settings.thread_count = 1;
  const std::vector<double> first = run();
  for (int threads : {1, 3, 3, 8}) {
    openmp_settings.thread_count = threads;
    const std::vector<double> next = run();
    for (std::size_t q = 0; q < first.size(); ++q) ASSERT_EQ(next[q], first[q]) << threads << " threads, value " << q;
  }
  openmp_settings.thread_count = 1;
  cutoff_settings.use_mpole_list = false;
}

TEST(EwaldWaterBox, SwitchedOffPermanentPartAddsNothing) {
  set_up(BoxCase{7.0, 6.0});
  fixed_dipoles();
  ewald_settings.ewald_boundary = "VACUUM";
  run_gradient();
  const Array2<double> polar = energy_gradient.gradient_polar;
  const Fixed2<double, 3, 3> both = energy_gradient.virial;
  const double inter_both = energy_components.energy_intermolecular;
  term_switches.mpoleterm = false;
  energy_components = EnergyComponents{};
  energy_gradient.virial = Fixed2<double, 3, 3>{};
  empole1();
  EXPECT_EQ(energy_components.energy_mpole, 0.0);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(energy_gradient.gradient_mpole(j, i), 0.0);
      EXPECT_NEAR(energy_gradient.gradient_polar(j, i), polar(j, i), 1e-10);
    }
  // The permanent part alone accounts for the rest of the virial and the
  // inter-molecular energy.
  const Fixed2<double, 3, 3> polar_virial = energy_gradient.virial;
  const double inter_polar = energy_components.energy_intermolecular;
  term_switches.mpoleterm = true;
  term_switches.polarizeterm = false;
  energy_components = EnergyComponents{};
  energy_gradient.virial = Fixed2<double, 3, 3>{};
  empole1();
  EXPECT_EQ(energy_components.energy_polar, 0.0);
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b)
      EXPECT_NEAR(energy_gradient.virial(a, b) + polar_virial(a, b), both(a, b), 1e-9) << a << b;
  EXPECT_NEAR(energy_components.energy_intermolecular + inter_polar, inter_both, 1e-9);
}

}  // namespace
}  // namespace varnos
