// Time of one solvation gradient evaluation, Born radii (BORNRADII) and the
// term (ESOLV1: the surface term of the Born models, generalized Born and the
// Born-radius chain rule), for OBC, STILL and GRYCUK radii, and of the
// accessible-area gradient (SURFACE1), on globular clusters of 1,000 and
// 5,000 atoms (globular_points.h), radii 1.2 to 1.9 A, charges -0.5 to 0.5
// on every atom, no bonds.  The second argument is the thread count of the
// pair loops.  The generalized Born pairs are also timed alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_system.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/solvation_tables.h"
#include "frame/run_control.h"
#include "globular_points.h"
#include "solvation/generalized_born.h"
#include "solvation/solvation_terms.h"
#include "solvation/surface_area.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace {

using namespace varnos;

void globular_system(int n, const char* method) {
  std::mt19937 rng(7);
  const std::vector<std::array<double, 3>> points = bench::globular_points(n, rng);
  std::uniform_real_distribution<double> rad(1.2, 1.9), charge(-0.5, 0.5);
  bench::unbonded_atoms(n, 1);
  ChargeSites& cs = charge_sites;
  cs.charge_count = n;
  cs.charge_atom.assign(n, 0);
  cs.charge_value.assign(n, 0.0);
  cs.charge_site_of_atom.assign(n, 0);
  cs.charge_neighbor_atom.assign(n, 0);
  cs.charge_neutral_atom.assign(n, 0);
  SolvationAtoms& s = solvation_atoms;
  s.resize(n);
  s.still_p4 = 15.236;
  s.still_p5 = 1.254;
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = points[i - 1][0];
    atom_table.y(i) = points[i - 1][1];
    atom_table.z(i) = points[i - 1][2];
    connectivity.count_12(i) = connectivity.count_13(i) = connectivity.count_14(i) = connectivity.count_15(i) = 0;
    cs.charge_atom(i) = i;
    cs.charge_value(i) = charge(rng);
    cs.charge_site_of_atom(i) = cs.charge_neighbor_atom(i) = cs.charge_neutral_atom(i) = i;
    const double r = rad(rng);
    s.solvation_radius(i) = r;
    s.solvation_asp(i) = 0.0054;
    s.descreen_scale(i) = 0.69;
    s.obc_alpha(i) = 1.0, s.obc_beta(i) = 0.8, s.obc_gamma(i) = 4.85;
    s.gb_atom_f(i) = 4.0 / 3.0 * 3.141592653589793 * r * r * r;
    s.gb_atom_a(i) = -0.5 * charge_settings.electric / (r - 0.09);
  }
  solvation_settings.solvation_type = method;
  solvation_settings.born_radius_type = method;
  solvation_settings.dielectric_offset = 0.09;
  term_switches.solvateterm = term_switches.born_radii_term = true;
  potential_smoothing.use_smoothing = false;
  cutoff_settings.charge_cutoff = cutoff_settings.charge_taper = 1.0e16;
  energy_gradient.resize(n);
}

void solvation_gradient(benchmark::State& state, const char* method) {
  globular_system(static_cast<int>(state.range(0)), method);
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  for (auto _ : state) {
    bornradii();
    esolv1();
    benchmark::DoNotOptimize(energy_components.energy_solv);
  }
}

// The generalized Born pairs alone (gradient with Born-radius derivatives),
// at the OBC radii of the cluster.
void BM_GeneralizedBorn(benchmark::State& state) {
  globular_system(static_cast<int>(state.range(0)), "OBC");
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  bornradii();
  for (auto _ : state) {
    energy_components.energy_solv = 0.0;
    egb_gradient();
    benchmark::DoNotOptimize(energy_components.energy_solv);
  }
}

void BM_Obc(benchmark::State& state) { solvation_gradient(state, "OBC"); }
void BM_Still(benchmark::State& state) { solvation_gradient(state, "STILL"); }
void BM_Grycuk(benchmark::State& state) { solvation_gradient(state, "GRYCUK"); }

void BM_Surface1(benchmark::State& state) {
  globular_system(static_cast<int>(state.range(0)), "ASP");
  double total = 0.0;
  Array1<double> area;
  Array2<double> derivative;
  for (auto _ : state) {
    surface1(total, area, derivative, solvation_atoms.solvation_radius, solvation_atoms.solvation_asp, 1.4);
    benchmark::DoNotOptimize(total);
  }
}

void sizes_and_threads(benchmark::internal::Benchmark* b) {
  for (const int n : {1000, 5000})
    for (const int t : {1, 8}) b->Args({n, t});
}

BENCHMARK(BM_GeneralizedBorn)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Obc)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Still)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grycuk)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Surface1)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
