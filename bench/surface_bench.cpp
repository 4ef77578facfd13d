// Time and working memory of the accessible-area gradient (SURFACE1), the
// slice volume gradient (VOLUME1) and the analytic volume through the
// molecular surface (VOLUME) on globular clusters of 1,000 and 5,000 atoms:
// a jittered cubic lattice of 2.9 A spacing (0.041 atoms per cubic Angstrom),
// the atoms nearest the centre kept, radii 1.2 to 1.9 A, probe 1.4 A.
// Counters (every allocation of the bench binary is counted): first_call_kb,
// the heap growth during the first call, which creates the routine's work
// tables; peak_kb, the largest growth during a later call (tables the module
// keeps between calls are not counted again).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "frame/arrays.h"
#include "globular_points.h"
#include "solvation/excluded_volume.h"
#include "solvation/molsurface/connolly.h"
#include "solvation/surface_area.h"

namespace {

std::atomic<long long> heap_now{0}, heap_peak{0};

void note_allocation(std::size_t n) {
  const long long now = heap_now += static_cast<long long>(n);
  long long peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  note_allocation(n);
  return static_cast<char*>(p) + 16;
}
void* operator new[](std::size_t n) { return operator new(n); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - 16;
  heap_now -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

using namespace varnos;

struct Cluster {
  int n = 0;
  Array1<double> x, y, z, radius, weight;
  Array1<bool> active;
  SpherePositions positions() const { return sphere_positions(x, y, z, &active); }
};

Cluster globular_cluster(int n) {
  std::mt19937 rng(7);
  const std::vector<std::array<double, 3>> points = bench::globular_points(n, rng);
  std::uniform_real_distribution<double> rad(1.2, 1.9);
  Cluster cl;
  cl.n = n;
  for (Array1<double>* v : {&cl.x, &cl.y, &cl.z, &cl.radius, &cl.weight}) v->assign(n, 0.0);
  cl.active.allocate(0, n);
  cl.active.fill(true);
  cl.active(0) = false;
  for (int i = 1; i <= n; ++i) {
    cl.x(i) = points[i - 1][0];
    cl.y(i) = points[i - 1][1];
    cl.z(i) = points[i - 1][2];
    cl.radius(i) = rad(rng);
    cl.weight(i) = 0.0054;
  }
  return cl;
}

template <class Call>
long long heap_growth(Call call) {
  const long long base = heap_now.load();
  heap_peak = base;
  call();
  return heap_peak.load() - base;
}

template <class Call>
void run(benchmark::State& state, Call call) {
  const long long first = heap_growth(call);
  long long peak = 0;
  for (auto _ : state) peak = std::max(peak, heap_growth(call));
  state.counters["first_call_kb"] = static_cast<double>(first) / 1024.0;
  state.counters["peak_kb"] = static_cast<double>(peak) / 1024.0;
}

void BM_Surface1(benchmark::State& state) {
  const Cluster cl = globular_cluster(static_cast<int>(state.range(0)));
  double total = 0.0;
  Array1<double> area;
  Array2<double> derivative;
  run(state, [&] {
    surface1(cl.positions(), total, area, derivative, cl.radius, cl.weight, 1.4);
    benchmark::DoNotOptimize(total);
  });
}

void BM_Volume1(benchmark::State& state) {
  const Cluster cl = globular_cluster(static_cast<int>(state.range(0)));
  Array2<double> dex;
  run(state, [&] {
    volume1(cl.positions(), cl.radius, 1.4, dex);
    benchmark::DoNotOptimize(dex.data());
  });
}

template <class T>
double held_kb(const std::vector<T>& v) {
  return static_cast<double>(v.capacity() * sizeof(T)) / 1024.0;
}

// Counter tables_kb: the storage the molecular-surface tables hold after the
// call (they are module state, kept between calls).
void BM_Volume(benchmark::State& state) {
  const Cluster cl = globular_cluster(static_cast<int>(state.range(0)));
  connolly_tables = ConnollyTables{};
  double v = 0.0;
  run(state, [&] {
    volume(cl.positions(), v, cl.radius, 1.4);
    benchmark::DoNotOptimize(v);
  });
  const ConnollyTables& t = connolly_tables;
  state.counters["tables_kb"] =
      held_kb(t.atom_skip) + held_kb(t.atom_free) + held_kb(t.atom_buried) + held_kb(t.neighbour_first) +
      held_kb(t.neighbour_last) + held_kb(t.neighbour_atom) + held_kb(t.neighbour_torus) + held_kb(t.temp_tori) +
      held_kb(t.probes) + held_kb(t.vertices) + held_kb(t.concave_edges) + held_kb(t.concave_faces) +
      held_kb(t.tori) + held_kb(t.circles) + held_kb(t.convex_edges) + held_kb(t.atom_first_edge) +
      held_kb(t.atom_last_edge) + held_kb(t.saddle_faces) + held_kb(t.cycles) + held_kb(t.convex_faces);
}

BENCHMARK(BM_Surface1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Volume1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Volume)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
