// The packed all-pairs pass of the smoothed Gaussian pairs and of the
// Lennard-Jones pairs of a cluster: it gives the general drivers' energy,
// inter-molecular energy, gradient, virial and Hessian diagonal to rounding
// on 1, 3 and 8 threads, the same bits run after run on a thread count, and
// calls whose pairs need a test (reduced site, inactive atom, groups,
// exclusions) keep the general drivers.  Leaving out the smoothed pairs
// beyond the distance at which every Gaussian term is below the exponent
// floor changes no bit, whichever instructions pack the partners within.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "frame/vector_clones.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/molecules.h"
#include "system/smoothing.h"
#include "vdw/vdw_smoothed.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// What one evaluation leaves, flattened: energy, inter-molecular energy,
// virial, gradient, diagonal.
std::vector<double> outcome(int what) {
  const int n = atom_table.atom_count;
  energy_components.energy_intermolecular = 0.0;
  energy_gradient.virial.fill(0.0);
  Array1<double> diag(3 * n, 0.0);
  switch (what) {
    case 0:
      egauss0d();
      break;
    case 1:
      egauss1s();
      break;
    case 2:
      vdw_gradient_and_diagonal(diag);
      break;
    case 3:
      vdw::smoothed_gaussian_pairs(vdw::SmoothedOutput::diagonal, &diag);
      break;
    case 4:
      elj0a();
      break;
    case 5:
      elj1a();
      break;
    case 6:
      elj0c();
      break;
    default:
      elj1c();
  }
  std::vector<double> out{energy_components.energy_vdw, energy_components.energy_intermolecular};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) out.push_back(energy_gradient.virial(r, c));
  const bool grad = what == 1 || what == 2 || what == 5 || what == 7;
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) out.push_back(grad ? energy_gradient.gradient_vdw(c, i) : 0.0);
  for (int k = 1; k <= 3 * n; ++k) out.push_back(diag(k));
  return out;
}

std::vector<double> run(int what, int threads, bool packed) {
  openmp_settings.thread_count = threads;
  vdw::vdw_thread_work.packed = packed;
  std::vector<double> out = outcome(what);
  vdw::vdw_thread_work.packed = true;
  openmp_settings.thread_count = 1;
  return out;
}

// The packings of the partners within the far distance that this processor
// runs: plain C++ always, AVX2 and AVX-512 where it has them.
std::vector<VectorPath> packings() {
  std::vector<VectorPath> paths{VectorPath::plain};
  if (vector_path() >= VectorPath::avx2) paths.push_back(VectorPath::avx2);
  if (vector_path() >= VectorPath::avx512) paths.push_back(VectorPath::avx512);
  return paths;
}

// The outcome with the far pairs left out, packed by the given instructions.
std::vector<double> run_packed_by(VectorPath path, int what, int threads) {
  vdw::widest_near_packing = path;
  std::vector<double> out = run(what, threads, true);
  vdw::widest_near_packing = VectorPath::avx512;
  return out;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Agreement to rounding: the scalars relative to the energy's size, the
// gradient, virial and diagonal relative to their largest entries.
void expect_close(const std::vector<double>& a, const std::vector<double>& b) {
  ASSERT_EQ(a.size(), b.size());
  const std::size_t n = (a.size() - 11) / 6;
  auto largest = [&](std::size_t from, std::size_t to) {
    double big = 1e-300;
    for (std::size_t q = from; q < to; ++q) big = std::max(big, std::fabs(b[q]));
    return big;
  };
  const double e = largest(0, 2), v = largest(2, 11), g = largest(11, 11 + 3 * n), d = largest(11 + 3 * n, a.size());
  for (std::size_t q = 0; q < a.size(); ++q) {
    const double scale = q < 2 ? e : q < 11 ? v : q < 11 + 3 * n ? g : d;
    EXPECT_NEAR(a[q], b[q], 1e-12 * scale) << "entry " << q;
  }
}

// A cluster of 216 atoms in molecules of three, in one class or in two.
void cluster(bool two_classes) {
  const Positions xyz = jittered_grid(3.7, 0.4, 31, 6);
  std::vector<int> classes;
  for (std::size_t i = 0; i < xyz.size(); ++i) classes.push_back(two_classes ? 1 + static_cast<int>(i % 7 == 3) : 1);
  vdw_atoms(xyz, classes);
  set_pair_tables({1.91, 1.7}, {0.238, 0.3});
  molecules.molecule_count = static_cast<int>(xyz.size() + 2) / 3;
  molecules.atom_molecule.assign(atom_table.atom_count, 0);
  for (int i = 1; i <= atom_table.atom_count; ++i) molecules.atom_molecule(i) = (i + 2) / 3;
}

// The smoothed Gaussian form under GDA (per-pair widths) or DEM (one width).
void smoothed(bool gda) {
  vdw_settings.vdwtype = VdwForm::gaussian;
  load_lennard_jones_fit();
  vdw_keys({});
  PotentialSmoothing& s = potential_smoothing;
  s = PotentialSmoothing{};
  s.use_smoothing = true;
  s.use_gda = gda;
  s.use_dem = !gda;
  s.deform = 0.8;
  s.m2.assign(atom_table.atom_count, 0.0);
  for (int i = 1; i <= atom_table.atom_count; ++i) s.m2(i) = 0.2 + 0.1 * (i % 5);
}

TEST(VdwPacked, PackedPassEqualsTheGeneralDriversOnEveryThreadCount) {
  const ThreadsOnAnyWork threaded;
  struct Case {
    const char* name;
    // 0 Lennard-Jones with cut-off 9 and its taper, 1 GDA, 2 DEM, 3 neighbour
    // list in a cell with two atoms far away, 4 the same with every atom in place
    int smoothing;
    bool two_classes;
    std::vector<int> outputs;
  };
  const Case cases[] = {{"smoothed, GDA, one class", 1, false, {0, 1, 2, 3}},
                        {"smoothed, GDA, two classes", 1, true, {0, 1, 2, 3}},
                        {"smoothed, DEM, two classes", 2, true, {0, 1, 2}},
                        {"lennard-jones cluster, two classes", 0, true, {4, 5}},
                        {"lennard-jones neighbour list, two classes", 3, true, {6, 7}},
                        {"lennard-jones neighbour list, sites in place", 4, true, {6, 7}},
                        {"lennard-jones neighbour list, one class", 4, false, {6, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cluster(c.two_classes);
    if (c.smoothing == 0) {
      vdw_settings.vdwtype = VdwForm::lennard_jones;
      vdw_keys({"VDW-CUTOFF 9"});
    } else if (c.smoothing >= 3) {
      // The cell of the grid; with 3, one atom three cells and one a hundred
      // cells away from its place (the one fold does not bring them within
      // the half cell).
      vdw_settings.vdwtype = VdwForm::lennard_jones;
      vdw_keys({"A-AXIS 22.2", "VDW-CUTOFF 9", "NEIGHBOR-LIST"});
      ASSERT_TRUE(cutoff_settings.use_vdw_list);
      if (c.smoothing == 3) {
        atom_table.x(5) += 3.0 * 22.2;
        atom_table.y(17) -= 100.0 * 22.2;
      }
    } else {
      smoothed(c.smoothing == 1);
    }
    for (int what : c.outputs) {
      SCOPED_TRACE("output " + std::to_string(what));
      const std::vector<double> general = run(what, 1, false);
      ASSERT_NE(general[0], 0.0);
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::vector<double> first = run(what, threads, true);
        expect_close(first, general);
        EXPECT_TRUE(same_bits(run(what, threads, true), first));
      }
    }
    potential_smoothing = PotentialSmoothing{};
  }
}

// Bonded partners with a reduced site, or an inactive atom: the call keeps
// the general drivers, so the packed switch changes no bit.
TEST(VdwPacked, CallsWhosePairsNeedTestsKeepTheGeneralDrivers) {
  const ThreadsOnAnyWork threaded;
  for (bool bonded : {true, false}) {
    SCOPED_TRACE(bonded ? "bonded partners, reduced site" : "inactive atom");
    cluster(false);
    if (bonded) {
      vdw_bonds({{1, 2}, {2, 3}, {3, 4}, {4, 5}});
      reduce_site(1, 0.9);
    }
    smoothed(true);
    if (!bonded) active_atoms.atom_active(9) = false;
    for (int what : {1, 2})
      for (int threads : {1, 3}) EXPECT_TRUE(same_bits(run(what, threads, true), run(what, threads, false)));
    active_atoms.atom_active(9) = true;
    potential_smoothing = PotentialSmoothing{};
  }
}

// A rod of 3 x 3 x 40 atoms, 148 Angstrom long, numbered along it: most
// pairs lie far beyond the distance at which every Gaussian term is below
// the exponent floor.  The pass that leaves those pairs out gives the same
// bits as the one that evaluates every pair, with one class or two, under
// GDA and DEM, on one thread and three, with every packing of the partners
// within: whole chunks of partners beyond, chunks with a few partners within
// and chunks with all within.
TEST(VdwPacked, LeavingOutFarPairsChangesNoBit) {
  const ThreadsOnAnyWork threaded;
  Positions xyz;
  for (int a = 0; a < 40; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c) xyz.push_back({3.7 * a + 0.1 * c, 3.7 * b + 0.05 * a, 3.7 * c - 0.07 * b});
  for (bool two_classes : {false, true})
    for (bool gda : {true, false}) {
      SCOPED_TRACE(std::string(two_classes ? "two classes, " : "one class, ") + (gda ? "GDA" : "DEM"));
      std::vector<int> classes;
      for (std::size_t i = 0; i < xyz.size(); ++i)
        classes.push_back(two_classes ? 1 + static_cast<int>(i % 5 == 2) : 1);
      vdw_atoms(xyz, classes);
      set_pair_tables({1.91, 1.7}, {0.238, 0.3});
      molecules.molecule_count = static_cast<int>(xyz.size());
      molecules.atom_molecule.assign(atom_table.atom_count, 0);
      for (int i = 1; i <= atom_table.atom_count; ++i) molecules.atom_molecule(i) = i;
      smoothed(gda);
      for (int what : {0, 1, 2, 3})
        for (int threads : {1, 3}) {
          SCOPED_TRACE("output " + std::to_string(what) + ", " + std::to_string(threads) + " threads");
          vdw::skip_far_smoothed_pairs = false;
          const std::vector<double> every_pair = run(what, threads, true);
          vdw::skip_far_smoothed_pairs = true;
          ASSERT_NE(every_pair[0], 0.0);
          for (const VectorPath path : packings())
            EXPECT_TRUE(same_bits(run_packed_by(path, what, threads), every_pair)) << vector_path_name(path);
        }
      potential_smoothing = PotentialSmoothing{};
    }
}

// One pair at distances from 4 to 40 Angstrom in steps of 0.02, across the
// distance at which each of the two Gaussian terms falls below the exponent
// floor (about 10 and 23 Angstrom; the two atoms have the same width, the
// largest of the call, so the last distances with a value lie just inside
// them): leaving out far pairs changes no bit of the energy, gradient or
// diagonal at any distance, under GDA and DEM, with every packing of the
// partners within.
TEST(VdwPacked, OnePairAcrossTheFarDistanceKeepsItsBits) {
  for (bool gda : {true, false}) {
    SCOPED_TRACE(gda ? "GDA" : "DEM");
    vdw_atoms({{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}});
    set_pair_tables({1.91}, {0.238});
    molecules.molecule_count = 2;
    molecules.atom_molecule.assign(2, 0);
    molecules.atom_molecule(1) = 1;
    molecules.atom_molecule(2) = 2;
    smoothed(gda);
    potential_smoothing.m2(1) = potential_smoothing.m2(2) = 0.4;
    int nonzero = 0;
    for (int step = 0; step <= 1800; ++step) {
      const double r = 4.0 + 0.02 * step;
      atom_table.x(2) = 0.48 * r;
      atom_table.y(2) = -0.6 * r;
      atom_table.z(2) = 0.64 * r;
      for (int what : {0, 2, 3}) {
        vdw::skip_far_smoothed_pairs = false;
        const std::vector<double> every_pair = run(what, 1, true);
        vdw::skip_far_smoothed_pairs = true;
        for (const VectorPath path : packings())
          ASSERT_TRUE(same_bits(run_packed_by(path, what, 1), every_pair))
              << "r " << r << ", output " << what << ", " << vector_path_name(path);
        nonzero += what == 0 && every_pair[0] != 0.0;
      }
    }
    // Values reach well beyond the first term's distance and stop before 40.
    EXPECT_GT(nonzero, 600);
    EXPECT_LT(nonzero, 1800);
    potential_smoothing = PotentialSmoothing{};
  }
}

}  // namespace
}  // namespace varnos
