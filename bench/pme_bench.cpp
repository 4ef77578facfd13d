// The reciprocal-space charge sum (energy, gradient and virial) on periodic
// cubic boxes of random ions, 0.1 charges per cubic Angstrom, with the grid
// the set-up chooses (density factor 1.2, order 5).  Arguments: charges
// (4000, 13500, 21600, 32000: grids of 48, 64, 72, 90 points a side),
// threads (0: all processors), FFT package (1: FFTW, 2: FFTW without vector
// instructions, 0: ours).  Counters: ms per call in each stage (B-splines
// with chunk flags, spreading, the forward and backward transforms,
// convolution, gather) and the grid size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

#include "anneal/subsystems.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_bsplines.h"
#include "ewald/pme_charges.h"
#include "ewald/pme_spread.h"
#include "frame/run_control.h"
#include "system/cell.h"
#include "system/periodic_box.h"

namespace {

using namespace varnos;
using Clock = std::chrono::steady_clock;

void BM_ChargeMeshGradient(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Read when the benchmark runs, by which time main() has called configure_openmp().
  const int threads = state.range(1) > 0 ? static_cast<int>(state.range(1)) : openmp_settings.processor_count;
  const bool fftw = state.range(2) != 0;
  // Package 2 differs from 1 only in this flag; package 0 passes no flags and turns fftw off.
  const unsigned flags = state.range(2) == 2 ? FFTW_NO_SIMD : 0;
  openmp_settings.thread_count = threads;

  // The volume is n / 0.1, so 21600 charges give an edge of 60 Angstrom, and 1.2 points per
  // Angstrom make 72 points a side.
  const double edge = std::cbrt(n / 0.1);
  // The box is shared state that outlives a benchmark, so it starts again from its defaults.
  // Lengths and angles must be in place before cellsetup().
  periodic_box = PeriodicBox{};
  periodic_box.use_periodic = periodic_box.box_orthogonal = true;
  for (int k = 1; k <= 3; ++k) {
    periodic_box.box_length(k) = edge;
    periodic_box.box_angle(k) = 90.0;
  }
  cellsetup();
  Array1<double> x(n), y(n), z(n), q(n);
  Array1<int> atom(n);
  // The fixed seed gives the same ions to every thread count and FFT package at a given size, so
  // their times compare like with like.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0.0, edge);
  for (int i = 1; i <= n; ++i) {
    x(i) = pos(rng);
    y(i) = pos(rng);
    z(i) = pos(rng);
    // Alternating signs make the box neutral, as the sizes registered below are all even.
    q(i) = i % 2 ? 1.0 : -1.0;
    atom(i) = i;
  }
  Fixed1<int, 3> sizes;
  sizes.fill(pme_size_for_target(pme_grid_target(edge, 1.2)));
  PmeState s;
  // Layout and FFT set-up are done once, ahead of the loop, and so stay out of the stage times.
  // Both need the same sizes and thread count.
  pme_layout(s, sizes, 5, threads, n);
  GridFft fft;
  fft.setup(sizes(1), sizes(2), sizes(3), fftw, threads, flags);
  const PmeCharges charges{n, x, y, z, n, atom, q};
  const double alpha = ewald_coefficient(9.0), f = 332.063714;

  double t_splines = 0, t_spread = 0, t_fft = 0, t_conv = 0, t_gather = 0;
  Array2<double> gradient(3, n);
  Fixed2<double, 3, 3> virial;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // The stages hand their results on through s and must keep this order. The splines made here
    // serve both the spreading and the gather; the grid is transformed in place, multiplied in
    // reciprocal space, transformed back and then read at the charges.
    pme_bsplines(s, periodic_box.reciprocal_vectors, n, x, y, z, false);
    pme_chunks(s, n);
    const auto t1 = Clock::now();
    grid_pchg(s, n, atom, q);
    const auto t2 = Clock::now();
    fft.forward(s.pme_grid.data());
    const auto t3 = Clock::now();
    // The energy and virial come from the transformed grid, so they are ready before the backward
    // transform; only the gradient needs that.
    const double e = pme_charge_convolution(s, alpha, periodic_box, f, &virial);
    const auto t4 = Clock::now();
    fft.backward(s.pme_grid.data());
    const auto t5 = Clock::now();
    pme_charge_gather(s, periodic_box, charges, f, gradient);
    const auto t6 = Clock::now();
    // Keeps the compiler from dropping the otherwise unused energy; it stands after the last clock
    // reading, outside the stages.
    benchmark::DoNotOptimize(e);
    t_splines += seconds(t0, t1);
    t_spread += seconds(t1, t2);
    // Two separate spans, because the convolution runs between the transforms.
    t_fft += seconds(t2, t3) + seconds(t4, t5);
    t_conv += seconds(t3, t4);
    t_gather += seconds(t5, t6);
  }
  // Turns summed seconds into milliseconds per call: 0.5 s over 100 iterations gives 0.5 * 10 = 5
  // ms.
  const double per_call = 1e3 / static_cast<double>(state.iterations());
  state.counters["bsplines_ms"] = t_splines * per_call;
  state.counters["spread_ms"] = t_spread * per_call;
  state.counters["fft_ms"] = t_fft * per_call;
  state.counters["convolution_ms"] = t_conv * per_call;
  state.counters["gather_ms"] = t_gather * per_call;
  state.counters["grid"] = sizes(1);
  state.counters["threads"] = threads;
}

// Makes 4 * 2 * 3 = 24 runs. Elapsed time is used because the default CPU time is that of the main
// thread, which leaves out the work of the others.
BENCHMARK(BM_ChargeMeshGradient)
    ->ArgsProduct({{4000, 13500, 21600, 32000}, {1, 0}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// The OpenMP preparation comes first and sees the full argument list; Initialize() then removes
// the flags it knows, and whatever remains ends the run with status 1.
int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  varnos::register_subsystems();
  varnos::configure_openmp();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
