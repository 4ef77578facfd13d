// Time of GRADIENT with the Lennard-Jones van der Waals term alone on periodic
// liquid argon (0.0213 atoms per cubic Angstrom, a jittered cubic lattice,
// bench/argon_box.h), cut-off 9 Angstrom with the neighbour list.  Arguments: atoms per cell edge
// (16: 4096 atoms, 32: 32768 atoms), threads.  Counters: ns per pair within
// the cut-off and per listed pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/images.h"
#include "system/neighbor_lists.h"
#include "vdw/vdw_routines.h"

#include "argon_box.h"

namespace {

using namespace varnos;

struct PairCounts {
  double within = 0.0, listed = 0.0;
};

PairCounts set_up_argon(int per_edge) {
  const int n = per_edge * per_edge * per_edge;
  const double spacing = std::cbrt(1.0 / 0.0213), edge = spacing * per_edge;
  bench::argon_box(n, edge, 9.0);
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> jitter(-0.4, 0.4);
  int i = 0;
  for (int a = 0; a < per_edge; ++a)
    for (int b = 0; b < per_edge; ++b)
      for (int c = 0; c < per_edge; ++c) {
        ++i;
        atom_table.x(i) = a * spacing + jitter(rng) - edge / 2;
        atom_table.y(i) = b * spacing + jitter(rng) - edge / 2;
        atom_table.z(i) = c * spacing + jitter(rng) - edge / 2;
      }
  vlist();

  PairCounts counts;
  const NeighborLists& nl = neighbor_lists;
  for (int s = 1; s <= n; ++s) {
    counts.listed += nl.vdw_list_count(s);
    for (int j = 1; j <= nl.vdw_list_count(s); ++j) {
      const int k = nl.vdw_list(j, s);
      double x = atom_table.x(s) - atom_table.x(k), y = atom_table.y(s) - atom_table.y(k),
             z = atom_table.z(s) - atom_table.z(k);
      minimage(x, y, z);
      if (x * x + y * y + z * z <= 81.0) counts.within += 1.0;
    }
  }
  return counts;
}

void BM_LennardJonesGradient(benchmark::State& state) {
  const PairCounts pairs = set_up_argon(static_cast<int>(state.range(0)));
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  Array2<double> derivs;
  double e = 0.0;
  gradient(e, derivs);
  for (auto _ : state) {
    gradient(e, derivs);
    benchmark::DoNotOptimize(e);
  }
  state.counters["ns_per_pair"] = benchmark::Counter(pairs.within * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
  state.counters["ns_per_listed_pair"] = benchmark::Counter(
      pairs.listed * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["pairs"] = pairs.within;
}

// The term routine alone (the neighbour-list variant), without the
// dispatcher's clearing and summing of every term's gradient.
void BM_LennardJonesListTerm(benchmark::State& state) {
  const PairCounts pairs = set_up_argon(static_cast<int>(state.range(0)));
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  energy_gradient.resize(atom_table.atom_count);
  elj1c();
  for (auto _ : state) {
    elj1c();
    benchmark::DoNotOptimize(energy_components.energy_vdw);
  }
  state.counters["ns_per_pair"] = benchmark::Counter(pairs.within * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

BENCHMARK(BM_LennardJonesListTerm)
    ->Args({16, 1})
    ->Args({16, 8})
    ->Args({32, 1})
    ->Args({32, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_LennardJonesGradient)
    ->Args({16, 1})
    ->Args({16, 8})
    ->Args({32, 1})
    ->Args({32, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
