// Parallel van der Waals loops: every loop runs in fixed blocks of rows, so
// that every thread count gives the one-thread bits, run after run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/many_blocks.h"
#include "frame/run_control.h"
#include "system/smoothing.h"
#include "vdw/vdw_smoothed.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

using namespace varnos::testing;

struct Outcome {
  double energy;
  std::vector<double> gradient;
  bool operator==(const Outcome& o) const {
    // An empty gradient has no storage to compare (its data pointer may be null).
    return std::memcmp(&energy, &o.energy, sizeof energy) == 0 && gradient.size() == o.gradient.size() &&
           (gradient.empty() ||
            std::memcmp(gradient.data(), o.gradient.data(), gradient.size() * sizeof(double)) == 0);
  }
};

Outcome run_on(void (*routine)(), int threads) {
  openmp_settings.thread_count = threads;
  const VdwResult r = run_variant(routine);
  openmp_settings.thread_count = 1;
  Outcome out{r.energy, {}};
  // An energy-only routine leaves no gradient.
  if (r.gradient.allocated()) out.gradient.assign(r.gradient.data(), r.gradient.data() + 3L * atom_table.atom_count);
  return out;
}

// A periodic box of liquid argon (343 atoms) with the neighbour list: the
// Lennard-Jones rows of a call whose pairs need no test, the same with
// bonded pairs (their exclusion factors), and the buffered 14-7 form; a
// cluster of 216 atoms with the plain Lennard-Jones double loop, and on the
// smoothed Gaussian form under GDA widths and under TOPHAT (all pairs at
// their direct distance).  Every loop runs in fixed blocks of sites (here as
// many as it may, so that the small fixtures have several) and gives the
// one-thread bits on every thread count.
TEST(VdwThreads, LoopsGiveTheOneThreadBitsOnEveryThreadCount) {
  const ThreadsOnAnyWork threaded;
  const ManyBlocks blocks;
  struct Case {
    const char* name;
    void (*routine)();
    int smoothing;  // -1 none, periodic with the list; 0 none, cluster; 1 GDA; 2 TOPHAT
    const char* form = "LENNARD-JONES";
    bool bonds = false;
  };
  const Case cases[] = {{"neighbour list", elj1c, -1},
                        {"neighbour list, energy", elj0c, -1},
                        {"neighbour list with bonded pairs", elj1c, -1, "LENNARD-JONES", true},
                        {"neighbour list, buffered 14-7", ehal1c, -1, "BUFFERED-14-7"},
                        {"double loop, cluster", elj1a, 0},
                        {"smoothed gradient, GDA", egauss1s, 1},
                        {"smoothed energy, GDA", egauss0d, 1},
                        {"smoothed gradient, TOPHAT", egauss1s, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.smoothing < 0) {
      vdw_atoms(jittered_grid(3.61, 0.4, 17, 7));
      set_pair_tables({1.91}, {0.238});
      ASSERT_TRUE(set_vdw_form(c.form));
      if (c.bonds) vdw_bonds({{1, 2}, {2, 3}, {3, 4}, {50, 51}, {51, 52}, {200, 201}, {300, 301}});
      vdw_keys({"A-AXIS 25.27", "VDW-CUTOFF 9", "NEIGHBOR-LIST"});
      ASSERT_TRUE(cutoff_settings.use_vdw_list);
    } else if (c.smoothing == 0) {
      vdw_atoms(jittered_grid(3.7, 0.4, 29, 6));
      set_pair_tables({1.91}, {0.238});
      vdw_keys({});
    } else {
      vdw_atoms(jittered_grid(3.7, 0.4, 29, 6));
      set_pair_tables({1.91}, {0.238});
      vdw_settings.vdwtype = VdwForm::gaussian;
      load_lennard_jones_fit();
      vdw_keys({});
      PotentialSmoothing& s = potential_smoothing;
      s = PotentialSmoothing{};
      s.use_smoothing = true;
      s.use_gda = c.smoothing == 1;
      s.use_tophat = c.smoothing == 2;
      s.deform = 0.8;
      s.m2.assign(atom_table.atom_count, 0.0);
      for (int i = 1; i <= atom_table.atom_count; ++i) s.m2(i) = 0.2 + 0.1 * (i % 5);
    }
    const Outcome one = run_on(c.routine, 1);
    ASSERT_NE(one.energy, 0.0);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome first = run_on(c.routine, threads);
      for (int repeat = 0; repeat < 3; ++repeat) EXPECT_TRUE(run_on(c.routine, threads) == first);
      EXPECT_TRUE(first == one);
    }
    potential_smoothing = PotentialSmoothing{};
  }
}

// A compact cluster of 1,000 atoms, the size of an annealing run, whose
// all-pairs passes the block planner cuts into eight blocks, the most it
// makes where each block sums a gradient of its own (about 500,000 pairs,
// worth 25 blocks of 20,000): the smoothed gradient and Hessian diagonal of
// one right-hand side of the annealing equations, and the Lennard-Jones
// gradient of the minimisation, give the one-thread bits on 2 threads
// (several blocks each, dealt as they come free) and on 8 (one block each),
// run after run, whichever thread takes which block.
TEST(VdwThreads, AnnealingSizedPassesGiveTheOneThreadBits) {
  const ThreadsOnAnyWork threaded;
  vdw_atoms(jittered_grid(3.7, 0.4, 41, 10));
  set_pair_tables({1.91}, {0.238});
  vdw_keys({});
  auto run = [](bool smoothed, int threads) {
    openmp_settings.thread_count = threads;
    const int n = atom_table.atom_count;
    Array1<double> diag(3 * n, 0.0);
    if (smoothed)
      vdw_gradient_and_diagonal(diag);
    else
      elj1a();
    openmp_settings.thread_count = 1;
    std::vector<double> out{energy_components.energy_vdw};
    out.insert(out.end(), energy_gradient.gradient_vdw.data(), energy_gradient.gradient_vdw.data() + 3L * n);
    out.insert(out.end(), diag.data(), diag.data() + 3L * n);
    return out;
  };
  for (const bool smoothed : {true, false}) {
    SCOPED_TRACE(smoothed ? "smoothed gradient and diagonal" : "Lennard-Jones gradient");
    PotentialSmoothing& s = potential_smoothing;
    s = PotentialSmoothing{};
    vdw_settings.vdwtype = VdwForm::lennard_jones;
    if (smoothed) {
      vdw_settings.vdwtype = VdwForm::gaussian;
      load_lennard_jones_fit();
      s.use_smoothing = s.use_gda = true;
      s.deform = 0.8;
      s.m2.assign(atom_table.atom_count, 0.0);
      for (int i = 1; i <= atom_table.atom_count; ++i) s.m2(i) = 0.5 + 0.5 * (i % 7);
    }
    const std::vector<double> one = run(smoothed, 1);
    ASSERT_NE(one[0], 0.0);
    for (int threads : {2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      for (int repeat = 0; repeat < 3; ++repeat) {
        const std::vector<double> again = run(smoothed, threads);
        EXPECT_EQ(std::memcmp(again.data(), one.data(), one.size() * sizeof(double)), 0);
      }
    }
    potential_smoothing = PotentialSmoothing{};
  }
}

}  // namespace
}  // namespace varnos
