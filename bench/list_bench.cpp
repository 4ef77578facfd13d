// Time per atom of the van der Waals list: the complete build and the update
// after random moves, for random boxes of liquid density (0.1 atoms per cubic
// Angstrom), cut-off 9 and buffer 2.  Arguments: atoms, threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace {

using namespace varnos;

void set_up_box(int n) {
  reset_run_state();
  const double edge = std::cbrt(n / 0.1);
  key_file.key_lines.assign(2, "");
  key_file.key_lines(1) = "A-AXIS " + std::to_string(edge);
  key_file.key_lines(2) = "VDW-LIST";
  key_file.key_line_count = 2;
  unitcell();
  cellsetup();
  atom_table.resize(n);
  atom_table.atom_count = n;
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> place(-edge / 2, edge / 2);
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = place(rng);
    atom_table.y(i) = place(rng);
    atom_table.z(i) = place(rng);
  }
  VdwSites& v = vdw_sites;
  v.vdw_count = n;
  v.vdw_atom.assign(n, 0);
  v.vdw_reduction_atom.assign(n, 0);
  v.vdw_reduction_factor.assign(n, 0.0);
  for (int i = 1; i <= n; ++i) v.vdw_atom(i) = v.vdw_reduction_atom(i) = i;
  cutoffkeys();
}

void BM_VdwListBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up_box(n);
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  for (auto _ : state) {
    neighbor_lists.list_rebuild_needed(1) = true;
    vlist();
  }
  state.counters["ns_per_atom"] =
      benchmark::Counter(static_cast<double>(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Each iteration moves every atom by up to 0.3 Angstrom per axis, so that the
// moves add up and a share of the sites crosses the re-listing distance.
void BM_VdwListUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up_box(n);
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  vlist();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(-0.3, 0.3);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 1; i <= n; ++i) {
      atom_table.x(i) += step(rng);
      atom_table.y(i) += step(rng);
      atom_table.z(i) += step(rng);
    }
    state.ResumeTiming();
    vlist();
  }
  state.counters["ns_per_atom"] =
      benchmark::Counter(static_cast<double>(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

BENCHMARK(BM_VdwListBuild)->Args({10000, 1})->Args({100000, 1})->Args({10000, 8})->Args({100000, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VdwListUpdate)->Args({10000, 1})->Args({100000, 1})->Args({10000, 8})->Args({100000, 8})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
