// One induced-dipole solve on periodic boxes of polarisable water (3 sites
// per molecule with charges, dipoles and quadrupoles, Thole-damped
// polarizabilities, each molecule one polarisation group) at liquid density,
// "MUTUAL", POLAR-EPS 1e-6, the multipole and preconditioner lists.
// Arguments: atoms (3,000 or 24,000), threads (0: all processors), Ewald
// summation (1) or the list without it (0, cut-off 9).  Counters: ms per
// solve, iterations, ms per mutual field, pair-cache megabytes.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "ewald/ewald_setup.h"
#include "forcefield/mpole_frames.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "polarization/induce.h"
#include "polarization/pair_cache.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"
#include "system/topology.h"
#include "water_sites.h"

namespace {

using namespace varnos;
using Clock = std::chrono::steady_clock;

void set_up_water(int atoms, bool ewald) {
  reset_run_state();
  reset_ff_settings();
  const int molecules = atoms / 3;
  const int side = static_cast<int>(std::ceil(std::cbrt(molecules)));
  const double edge = std::cbrt(molecules / 0.0334);
  const double spacing = edge / side;
  key_file.key_lines.assign(3, "");
  key_file.key_lines(1) = "A-AXIS " + std::to_string(edge);
  key_file.key_lines(2) = "MPOLE-LIST";
  key_file.key_lines(3) = ewald ? "EWALD" : "MPOLE-CUTOFF 9.0";
  key_file.key_line_count = 3;
  unitcell();
  cellsetup();
  const int n = 3 * molecules;
  atom_table.resize(n);
  atom_table.atom_count = n;
  connectivity.resize(n);
  bench::size_water_sites(n);
  std::mt19937 rng(11);
  std::normal_distribution<double> gauss;
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  for (int w = 0; w < molecules; ++w) {
    const double c[3] = {(w % side + 0.5) * spacing + jitter(rng), ((w / side) % side + 0.5) * spacing + jitter(rng),
                         (w / (side * side) + 0.5) * spacing + jitter(rng)};
    bench::place_water(3 * w + 1, c, rng, gauss);
  }
  InducedDipoles& u = induced_dipoles;
  u.induced_d.assign(3, n, 0.0);
  u.induced_p.assign(3, n, 0.0);
  term_switches.polarizeterm = term_switches.mpoleterm = true;
  polar_solver_settings.polarization_type = "MUTUAL";
  polar_solver_settings.polar_eps = 1.0e-6;
  cutoffkeys();
  if (ewald) kewald();
  setup_udirect_pair_cache();
  neighbor_lists.list_rebuild_needed.fill(true);
  mlist();
  ulist();
  if (ewald) reserve_udirect_pairs_for_list();
}

void BM_InduceWaterBox(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(0));
  const bool ewald = state.range(2) != 0;
  // The thread count first: the Ewald set-up sizes its grid chunks and
  // chooses the transform by it.
  openmp_settings.thread_count =
      state.range(1) > 0 ? static_cast<int>(state.range(1)) : omp_get_num_procs();
  set_up_water(atoms, ewald);
  output_control.debug = false;
  inducestd();  // first allocations and transform plans
  for (auto _ : state) inducestd();
  // Mutual fields and the iteration count, timed apart from the solve.
  Array2<double> fd(3, atoms), fp(3, atoms);
  const int repeats = 10;
  const auto t0 = Clock::now();
  for (int r = 0; r < repeats; ++r) {
    if (ewald)
      mutfieldewald(fd, fp);
    else
      mutfieldlist(fd, fp);
  }
  const double field_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / repeats;
  output_control.debug = true;
  std::string iterations;
  {
    std::ostringstream sink;
    set_output_stream(&sink);
    inducestd();
    set_output_stream(nullptr);
    const std::string text = sink.str();
    const std::size_t at = text.find("Iterations");
    if (at != std::string::npos) iterations = text.substr(at + 10, 5);
  }
  output_control.debug = false;
  state.counters["iterations"] = std::stod(iterations.empty() ? "0" : iterations);
  state.counters["field_ms"] = field_ms;
  state.counters["cache_MB"] = udirect_pair_cache.upair_count * (2 * sizeof(int) + 6 * sizeof(double)) / 1.0e6;
  state.counters["threads"] = openmp_settings.thread_count;
}

BENCHMARK(BM_InduceWaterBox)
    ->Args({3000, 1, 1})
    ->Args({3000, 0, 1})
    ->Args({24000, 1, 1})
    ->Args({24000, 0, 1})
    ->Args({3000, 1, 0})
    ->Args({3000, 0, 0})
    ->Args({24000, 1, 0})
    ->Args({24000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
