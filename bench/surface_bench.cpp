// Time and working memory of the accessible-area gradient (SURFACE1), the
// slice volume gradient (VOLUME1), the analytic volume through the
// molecular surface (VOLUME), the cavity and dispersion gradient (ENONPOLAR1)
// and the hydrophobic gradient (EHYDROPMF1, every atom a hydrophobic carbon)
// on globular clusters of 1,000 and 5,000 atoms:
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

#include "energy/energy.h"
#include "forcefield/param_tables.h"
#include "forcefield/solvation_tables.h"
#include "frame/arrays.h"
#include "globular_points.h"
#include "solvation/excluded_volume.h"
#include "solvation/molsurface/connolly.h"
#include "solvation/nonpolar.h"
#include "solvation/solvation_models.h"
#include "solvation/surface_area.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/nonbonded_sites.h"
#include "system/topology.h"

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

// The cluster as the system's atoms, all of one van der Waals class and all
// carbons, with the continuum models' default nonpolar settings.
void load_system(const Cluster& cl) {
  const int n = cl.n;
  atom_table.resize(n);
  atom_table.atom_count = n;
  atom_properties.resize(n);
  connectivity = Connectivity{};
  connectivity.resize(n);
  active_atoms.atom_active = cl.active;
  active_atoms.active_count = n;
  prm_vdw_types.prm_vdw_radius(1) = 1.9;
  prm_vdw_types.prm_vdw_epsilon(1) = 0.1;
  solvation_atoms.resize(n);
  SolvationSettings& s = solvation_settings;
  s.surface_tension = 0.08, s.solvent_pressure = 0.0327;
  const double d = 3.0 * s.surface_tension / s.solvent_pressure;
  s.gkv_taper = s.gksa_taper = d - 3.5, s.gkv_cutoff = d + 3.5, s.gksa_cutoff = d + 3.9;
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = cl.x(i), atom_table.y(i) = cl.y(i), atom_table.z(i) = cl.z(i);
    atom_properties.atom_class(i) = 1;
    atom_properties.atomic_number(i) = 6;
    solvation_atoms.cavity_radius(i) = cl.radius(i);
    solvation_atoms.solvation_asp(i) = s.surface_tension;
    solvation_atoms.dispersion_coeff(i) = -2.0;
    solvation_atoms.hpmf_atom(i) = i;
    solvation_atoms.hpmf_weight(i) = 0.0029114926119632872;
    solvation_atoms.hpmf_radius(i) = 1.7;
  }
  solvation_atoms.hpmf_count = n;
  energy_gradient.gradient_solv.assign(3, n, 0.0);
}

void BM_Enonpolar1(benchmark::State& state) {
  load_system(globular_cluster(static_cast<int>(state.range(0))));
  double ecav = 0.0, edisp = 0.0;
  run(state, [&] {
    enonpolar1(ecav, edisp);
    benchmark::DoNotOptimize(edisp);
  });
}

void BM_Ehydropmf1(benchmark::State& state) {
  load_system(globular_cluster(static_cast<int>(state.range(0))));
  double e = 0.0;
  run(state, [&] {
    ehydropmf1(e);
    benchmark::DoNotOptimize(e);
  });
}

BENCHMARK(BM_Surface1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Volume1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Volume)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enonpolar1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ehydropmf1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
