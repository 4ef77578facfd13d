// Time of the charge-charge term.
//   Ewald: GRADIENT with Ewald charges alone on a periodic ionic box (a
//   jittered rock-salt lattice of spacing 2.82 Angstrom, charges +1 and -1),
//   real-space cut-off 9 Angstrom with the charge neighbour list, the grid of
//   the set-up and FFTW transforms.  Arguments: ions per cell edge (16: 4,096 ions, 32:
//   32,768 ions), threads.  Counter: ns per real-space pair within the cut-off.
//   Smoothed: one right-hand side of the annealing equations (the smoothed
//   gradient and the Hessian diagonal, GDA widths) on a random cluster.
//   Arguments: charges (500, 2,000), threads.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "ewald/ewald_setup.h"
#include "forcefield/mechanic.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace {

using namespace varnos;

// Atoms 1..n with charges q and the charge term alone switched on.
void charged_atoms(const std::vector<std::array<double, 3>>& xyz, const Array1<double>& q) {
  const int n = static_cast<int>(xyz.size());
  atom_table.resize(n);
  atom_table.atom_count = n;
  connectivity.resize(n);
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = xyz[i - 1][0];
    atom_table.y(i) = xyz[i - 1][1];
    atom_table.z(i) = xyz[i - 1][2];
  }
  // Indices run from 0 to n; the fill marks all of them active, so element 0, which is no atom, is
  // switched off again.
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  molecules.atom_molecule.assign(n, 0);
  for (int k = 1; k <= n; ++k) molecules.atom_molecule(k) = k;
  fold_control.fold_suppressed = true;
  make_charge_sites(q);
  // Every slot is cleared before the one term is set, so a term left on by earlier set-up cannot
  // add to the measured time.
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  term_switches.chargeterm = true;
}

// Returns the number of listed pairs within the cut-off, as a double for the rate counter.
// per_edge must be even: the charge signs then still alternate across the periodic boundary and
// sum to zero. An edge of 16 ions gives a cell of 45.12 Angstrom.
double set_up_ionic_box(int per_edge, int threads) {
  reset_run_state();
  openmp_settings.thread_count = threads;
  const double spacing = 2.82, edge = spacing * per_edge;
  key_file.key_lines.assign(5, "");
  key_file.key_lines(1) = "A-AXIS " + std::to_string(edge);
  key_file.key_lines(2) = "EWALD";
  // The pair count at the end of this function uses the square of this cut-off, 81, so the two
  // must change together.
  key_file.key_lines(3) = "EWALD-CUTOFF 9";
  key_file.key_lines(4) = "CHG-LIST";
  key_file.key_lines(5) = "FFT-PACKAGE FFTW";
  key_file.key_line_count = 5;
  unitcell();
  cellsetup();
  std::vector<std::array<double, 3>> xyz;
  Array1<double> q(per_edge * per_edge * per_edge, 0.0);
  // The fixed seed gives the same box each time the library calls the benchmark again to settle
  // its iteration count.
  std::mt19937 rng(42);
  // Two lattice neighbours approach by at most 0.6 along their axis, so they stay at least 2.22
  // Angstrom apart.
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  for (int a = 0; a < per_edge; ++a)
    for (int b = 0; b < per_edge; ++b)
      for (int c = 0; c < per_edge; ++c) {
        xyz.push_back({a * spacing + jitter(rng) - edge / 2, b * spacing + jitter(rng) - edge / 2,
                       c * spacing + jitter(rng) - edge / 2});
        // The size after push_back is the new ion's index counted from 1. Cell (0,0,0) gets +1 and
        // (0,0,1) gets -1.
        q(static_cast<long>(xyz.size())) = (a + b + c) % 2 == 0 ? 1.0 : -1.0;
      }
  charged_atoms(xyz, q);
  cutoffkeys();
  kewald();
  clist();
  double within = 0.0;
  const NeighborLists& nl = neighbor_lists;
  const int n = atom_table.atom_count;
  for (int s = 1; s <= n; ++s) {
    for (int j = 1; j <= nl.charge_list_count(s); ++j) {
      const int k = nl.charge_list(j, s);
      // List entries serve directly as atom numbers, which relies on charge site k being atom k.
      double x = atom_table.x(s) - atom_table.x(k), y = atom_table.y(s) - atom_table.y(k),
             z = atom_table.z(s) - atom_table.z(k);
      minimage(x, y, z);
      // The distance is tested again, so a listed pair beyond the cut-off is not counted.
      if (x * x + y * y + z * z <= 81.0) within += 1.0;
    }
  }
  return within;
}

void BM_EwaldChargeGradient(benchmark::State& state) {
  const double pairs = set_up_ionic_box(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Array2<double> derivs;
  double e = 0.0;
  // One untimed call, so that first-use work such as sizing derivs stays out of the loop.
  gradient(e, derivs);
  for (auto _ : state) {
    gradient(e, derivs);
    benchmark::DoNotOptimize(e);
  }
  // The inverted rate is time / (pairs * 1e-9 * iterations): a million pairs in 5 ms reads 5. The
  // time is that of the whole gradient, not of the real-space part alone.
  state.counters["ns_per_pair"] =
      benchmark::Counter(pairs * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["pairs"] = pairs;
}

void BM_SmoothedChargeRightHandSide(benchmark::State& state) {
  reset_run_state();
  const int n = static_cast<int>(state.range(0));
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  key_file.key_line_count = 0;
  unitcell();
  cellsetup();
  std::vector<std::array<double, 3>> xyz;
  Array1<double> q(n, 0.0);
  std::mt19937 rng(7);
  // The radius grows with the cube root of n, which keeps the density the same at each size: 15.9
  // Angstrom for 500 charges, 25.2 for 2,000.
  const double radius = 2.0 * std::cbrt(static_cast<double>(n));
  std::uniform_real_distribution<double> u(-radius, radius);
  while (static_cast<int>(xyz.size()) < n) {
    const double x = u(rng), y = u(rng), z = u(rng);
    if (x * x + y * y + z * z > radius * radius) continue;
    xyz.push_back({x, y, z});
    // Charges alternate from -1 at the first atom, so an even n gives a neutral cluster.
    q(static_cast<long>(xyz.size())) = xyz.size() % 2 == 0 ? 1.0 : -1.0;
  }
  charged_atoms(xyz, q);
  cutoffkeys();
  PotentialSmoothing& s = potential_smoothing;
  s.use_smoothing = s.use_gda = true;
  s.use_dem = s.use_tophat = s.use_stophat = false;
  s.diffuse_charge = 1.0;
  s.m2.assign(n, 0.5);
  Array2<double> derivs;
  Array1<double> diag;
  double e = 0.0;
  gradient_and_diagonal(e, derivs, diag);
  for (auto _ : state) {
    gradient_and_diagonal(e, derivs, diag);
    benchmark::DoNotOptimize(e);
  }
  // Every pair counts here, with no cut-off: 124,750 for 500 charges. Starting with 0.5 keeps the
  // product in floating point.
  state.counters["ns_per_pair"] = benchmark::Counter(
      0.5 * n * (n - 1) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Wall time is what shows the gain from 8 threads; the rate counters are divided by it too.
BENCHMARK(BM_EwaldChargeGradient)
    ->Args({16, 1})
    ->Args({16, 8})
    ->Args({32, 1})
    ->Args({32, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_SmoothedChargeRightHandSide)
    ->Args({500, 1})
    ->Args({500, 8})
    ->Args({2000, 1})
    ->Args({2000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
