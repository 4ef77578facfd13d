// Annealing with polarisable multipoles under particle-mesh Ewald: the
// periodic box of 27 multipole waters of our fixtures (tests/data), mutual
// induced dipoles to POLAR-EPS 1e-8, Ewald real-space cut-off 4.5 Angstrom,
// B-spline order 5, one thread, initial width 1 square Angstrom, beta from
// 0.01 to 100, on the smoothed annealing force field as the program builds it.
// Every time is also given in gradients: the time of one gradient at the
// start of the trial (BM_PolarGradient), measured afresh by each benchmark.
// Times are process CPU times (the runs take one thread), which a loaded
// machine disturbs less than elapsed time.
//   BM_PolarGradient: one gradient at the start of the trial.
//   BM_PolarRightHandSide: one right-hand side of the annealing equations at
//     the start (gradient and Hessian diagonal).  Counters: gradients, and the
//     induced-dipole solutions it makes with their mean iterations (from the
//     solver's report in a separate, untimed evaluation).
//   BM_PolarDiagonal/0 and /1: the multipole slot's Hessian diagonal alone at
//     the start, /0 from the rows with the dipoles solved at every displaced
//     structure, /1 with the dipole response.  Counter: gradients.
//   BM_PolarAnnealingSteps/N: the first N integration steps of the trial.
//     Counters: seconds, gradients and right-hand sides per step.
// The whole trial is timed by bench/polar_anneal.sh.
// The benchmark runs under the program's OpenMP environment.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "anneal/bulirsch_stoer.h"
#include "anneal/gaussanneal.h"
#include "anneal/gda_equations.h"
#include "annealing_start.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/hessian.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "polarization/induce.h"
#include "polarization/mpole_hessian.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "vdw/vdw_annealing_forms.h"

namespace {

using namespace varnos;

// Process CPU time: the clock of every counter.
struct CpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<CpuClock>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return time_point(duration(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec));
  }
};
using Clock = CpuClock;

constexpr char kKeys[] =
    "openmp-threads 1\nmpole-14-scale 0.4\nmpole-15-scale 0.8\npolar-eps 1e-8\npolarizeterm\n"
    "polarization mutual\na-axis 9.3\newald\newald-cutoff 4.5\npme-order 5\n";

// Builds the annealing force field of the box in a scratch directory as the
// program does, puts the trial's start into annealing_run.ode_state and the
// structure, and takes the annealing phase.
void set_up_box() {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "varnos_polar_bench_XXXXXX").string();
  fs::current_path(::mkdtemp(dir.data()));
  fs::copy_file(VARNOS_TEST_DATA "/mpole_water_box.xyz", "m.xyz");
  fs::copy_file(VARNOS_TEST_DATA "/mpole_water_dimer.prm", "ff.prm");
  std::ofstream("m.key") << kKeys;
  bench::discarded_output().str("");
  bench::start_annealing({"gda", "m.xyz", "ff.prm", "1"}, 1);
  setup_annealing_vdw_forms();
  AnnealingRun& run = annealing_run;
  run.beta_stop = 1.0e2;
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) {
    run.ode_state(3 * i - 2) = atom_table.x(i);
    run.ode_state(3 * i - 1) = atom_table.y(i);
    run.ode_state(3 * i) = atom_table.z(i);
    run.ode_state(3 * n + i) = run.m2_start(i);
  }
  potential_smoothing.use_smoothing = true;
  term_switches.restrainterm = true;
  vdw_settings.vdwtype = VdwForm::gaussian;
  // The centres and widths of the start, and the arrays of a right-hand side.
  Array1<double> dydb(4 * n, 0.0);
  gda1(run.beta_start, run.ode_state, dydb);
}

bool ready(benchmark::State& state) {
  try {
    set_up_box();
    return true;
  } catch (const FatalStop&) {
    bench::report_stop(state);
    set_output_stream(nullptr);
    return false;
  }
}

// Mean time of one gradient of the structure at hand, in seconds.
double gradient_seconds() {
  Array2<double> g;
  double e = 0.0;
  gradient(e, g);
  constexpr int kRepeats = 20;
  const Clock::time_point start = Clock::now();
  for (int r = 0; r < kRepeats; ++r) gradient(e, g);
  return std::chrono::duration<double>(Clock::now() - start).count() / kRepeats;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_PolarGradient(benchmark::State& state) {
  if (!ready(state)) return;
  Array2<double> g;
  double e = 0.0;
  for (auto _ : state) {
    gradient(e, g);
    benchmark::DoNotOptimize(g.data());
  }
  set_output_stream(nullptr);
}

// The induced-dipole solutions of one right-hand side and their mean
// iterations, from the solver's debug report.
void count_solutions(int& solutions, double& iterations) {
  const int n = atom_table.atom_count;
  Array1<double> dydb(4 * n, 0.0);
  std::ostringstream& text = bench::discarded_output();
  text.str("");
  output_control.debug = true;
  gda1(annealing_run.beta_start, annealing_run.ode_state, dydb);
  output_control.debug = false;
  std::istringstream lines(text.str());
  text.str("");
  solutions = 0;
  long total = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("Iterations");
    if (line.rfind(" Induced Dipoles :", 0) != 0 || at == std::string::npos) continue;
    ++solutions;
    total += std::stol(line.substr(at + 10, 5));
  }
  iterations = solutions > 0 ? static_cast<double>(total) / solutions : 0.0;
}

void BM_PolarRightHandSide(benchmark::State& state) {
  if (!ready(state)) return;
  const double unit = gradient_seconds();
  int solutions = 0;
  double iterations = 0.0;
  count_solutions(solutions, iterations);
  const int n = atom_table.atom_count;
  Array1<double> dydb(4 * n, 0.0);
  double seconds = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    gda1(annealing_run.beta_start, annealing_run.ode_state, dydb);
    seconds += seconds_since(start);
    benchmark::DoNotOptimize(dydb.data());
  }
  state.counters["gradients"] = seconds / static_cast<double>(state.iterations()) / unit;
  state.counters["solutions"] = solutions;
  state.counters["iterations"] = iterations;
  set_output_stream(nullptr);
}

void BM_PolarDiagonal(benchmark::State& state) {
  if (!ready(state)) return;
  const double unit = gradient_seconds();
  const bool response = state.range(0) == 1;
  Array1<double> diag(3 * atom_table.atom_count, 0.0);
  double seconds = 0.0;
  for (auto _ : state) {
    // The structure as the Hessian driver prepares it.
    mpolechiral();
    mpolerotate();
    induce();
    const Clock::time_point start = Clock::now();
    if (response) {
      empole2_begin();
      empole2_diagonal(diag);
      empole2_end();
    } else {
      add_own_block_diagonal(diag, empole2);
    }
    seconds += seconds_since(start);
  }
  state.counters["gradients"] = seconds / static_cast<double>(state.iterations()) / unit;
  set_output_stream(nullptr);
}

// Ends the integration after the steps asked for.
struct StepsDone {};

void BM_PolarAnnealingSteps(benchmark::State& state) {
  if (!ready(state)) return;
  const double unit = gradient_seconds();
  const int wanted = static_cast<int>(state.range(0));
  const AnnealingRun& run = annealing_run;
  const int n = atom_table.atom_count;
  long evaluations = 0;
  const DerivativeRoutine counted = [&evaluations](double beta, const Array1<double>& y, Array1<double>& dydb) {
    ++evaluations;
    gda1(beta, y, dydb);
  };
  const StepReport report = [wanted](int step, double, const Array1<double>&, const std::string&) {
    if (step >= wanted) throw StepsDone{};
  };
  double seconds = 0.0;
  long steps = 0;
  for (auto _ : state) {
    Array1<double> y = run.ode_state;
    int ok = 0, bad = 0;
    const Clock::time_point start = Clock::now();
    try {
      diffeq(4 * n, y, run.beta_start, run.beta_stop, 1.0e-8, 0.01, 0.0, ok, bad, counted, report,
             gda_scale_floor(n));
    } catch (const StepsDone&) {
    }
    seconds += seconds_since(start);
    steps += wanted;
  }
  const double per_step = seconds / static_cast<double>(steps);
  state.counters["s_per_step"] = per_step;
  state.counters["gradients_per_step"] = per_step / unit;
  state.counters["rhs_per_step"] = static_cast<double>(evaluations) / static_cast<double>(steps);
  set_output_stream(nullptr);
}

}  // namespace

BENCHMARK(BM_PolarGradient)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PolarRightHandSide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PolarDiagonal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PolarAnnealingSteps)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
