// One annealing trial as the program runs it.
//
// Argon clusters (the bundled argon force field, initial width 5, beta from
// 0.01 to 1e10) from a compact random start: atoms placed at random in a
// sphere at the density of liquid argon (0.021 per cubic Angstrom), no two
// closer than 3 Angstrom, by a fixed generator.  BM_ArgonTrial: the whole
// trial (integration and minimisation) with its steps; BM_ArgonRightHandSide:
// one right-hand side of the annealing equations at the start of the trial;
// BM_ArgonHessian: the minimisation phase's sparse Hessian at the start;
// BM_ArgonBasinTrial: the whole trial with the keyword BASIN 100 0.01 (a
// Gaussian well between every pair of atoms during the integration), on one
// thread, timed in process CPU time.
// Arguments: atoms, threads (0: every processor), and 1 to run the pair loops
// on those threads whatever their work (the measure of the work per thread
// at which threads pay).
//
// Extended alkane chains of our example force field: the time per
// Bulirsch-Stoer integration step (gradient and Hessian diagonal
// evaluations, status row and save included) and the time of the whole trial
// (integration and truncated-Newton minimisation), and the evaluations one
// step is made of.  Argument: atoms (3k + 2 for a chain of k carbons).
//
// The benchmark runs under the program's OpenMP environment.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <stdlib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anneal/annealing_table.h"
#include "anneal/bulirsch_stoer.h"
#include "anneal/gaussanneal.h"
#include "anneal/gda_equations.h"
#include "anneal/optimizer_settings.h"
#include "energy/energy.h"
#include "energy/hessian.h"
#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/ff_settings.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "vdw/vdw_loops.h"
#include "annealing_start.h"

namespace {

using namespace varnos;
using bench::report_stop;
using bench::start_annealing;

// Coordinate file of the extended chain C(k)H(2k+2): carbons first, then the
// hydrogens of each carbon in turn.
std::string alkane_chain(int k) {
  struct Atom {
    const char* name;
    int type;
    double x, y, z;
    std::vector<int> bonds;
  };
  std::vector<Atom> atoms;
  for (int i = 0; i < k; ++i) atoms.push_back({"C", 1, 1.2575 * i, (i % 2 ? -1 : 1) * 0.4437, 0.0, {}});
  for (int i = 0; i + 1 < k; ++i) {
    atoms[i].bonds.push_back(i + 2);
    atoms[i + 1].bonds.push_back(i + 1);
  }
  for (int i = 0; i < k; ++i) {
    const double s = i % 2 ? -1.0 : 1.0;
    std::vector<std::array<double, 3>> h = {{0.0, s * 0.629, 0.889}, {0.0, s * 0.629, -0.889}};
    if (i == 0) h.push_back({-1.028, s * 0.363, 0.0});
    if (i == k - 1) h.push_back({1.028, s * 0.363, 0.0});
    for (const auto& d : h) {
      atoms.push_back({"H", 2, atoms[i].x + d[0], atoms[i].y + d[1], atoms[i].z + d[2], {i + 1}});
      atoms[i].bonds.push_back(static_cast<int>(atoms.size()));
    }
  }
  // A general orientation away from the origin: no coordinate is exactly 0,
  // which would give that coordinate a vanishing error scale in the integrator.
  const double ca = std::cos(0.3), sa = std::sin(0.3), cb = std::cos(0.5), sb = std::sin(0.5), cc = std::cos(0.7),
               sc = std::sin(0.7);
  for (Atom& a : atoms) {
    double y = a.y * ca - a.z * sa, z = a.y * sa + a.z * ca;
    double x = a.x * cb + z * sb;
    z = -a.x * sb + z * cb;
    const double xr = x * cc - y * sc;
    y = x * sc + y * cc;
    a.x = xr + 1.1;
    a.y = y + 2.3;
    a.z = z + 0.7;
  }
  std::ostringstream s;
  char line[200];
  std::snprintf(line, sizeof line, "%6d  alkane chain\n", static_cast<int>(atoms.size()));
  s << line;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const Atom& a = atoms[i];
    std::snprintf(line, sizeof line, "%6d  %-3s%12.6f%12.6f%12.6f%6d", static_cast<int>(i + 1), a.name, a.x, a.y, a.z,
                  a.type);
    s << line;
    for (int b : a.bonds) {
      std::snprintf(line, sizeof line, "%6d", b);
      s << line;
    }
    s << '\n';
  }
  return s.str();
}

// Reads the chain and builds the annealing force field in a scratch
// directory, as the program does up to its questions.
void set_up_chain(int atoms) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "varnos_anneal_bench_XXXXXX").string();
  fs::current_path(::mkdtemp(dir.data()));
  std::ofstream("chain.xyz") << alkane_chain((atoms - 2) / 3);
  fs::copy_file(VARNOS_EXAMPLES_DIR "/alkane.prm", "alkane.prm");
  start_annealing({"gda", "chain.xyz", "alkane.prm", "100"}, 0);
  file_names.save_file_name = "chain.001";
  std::ofstream("chain.001");
}

// The argon cluster of n atoms (see above) as a coordinate file.
std::string argon_cluster(int n) {
  const double pi = 3.141592653589793, radius = std::cbrt(3.0 * n / (4.0 * pi * 0.021));
  long long seed = 20250611;
  std::vector<std::array<double, 3>> at;
  while (static_cast<int>(at.size()) < n) {
    std::array<double, 3> c;
    for (double& v : c) {
      seed = (seed * 16807) % 2147483647;
      v = (2.0 * static_cast<double>(seed) / 2147483647.0 - 1.0) * radius;
    }
    if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > radius * radius) continue;
    bool ok = true;
    for (const auto& a : at) {
      const double dx = a[0] - c[0], dy = a[1] - c[1], dz = a[2] - c[2];
      if (dx * dx + dy * dy + dz * dz < 9.0) {
        ok = false;
        break;
      }
    }
    if (ok) at.push_back(c);
  }
  std::ostringstream s;
  char line[200];
  std::snprintf(line, sizeof line, "%6d  Argon cluster, compact random start\n", n);
  s << line;
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%6d  Ar  %12.6f%12.6f%12.6f%6d\n", i + 1, at[i][0], at[i][1], at[i][2], 1);
    s << line;
  }
  return s.str();
}

// Reads the cluster and builds the annealing force field as the program
// does, with the parameter file and the initial width 5 answered on the
// command line, one trial, no random start and beta from 0.01 to 1e10, on
// the given number of threads (0: all), with the keyword lines given.
void set_up_argon(int atoms, int threads, const char* keywords = "") {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "varnos_anneal_bench_XXXXXX").string();
  fs::current_path(::mkdtemp(dir.data()));
  std::ofstream("cluster.xyz") << argon_cluster(atoms);
  std::ofstream("cluster.key") << keywords;
  fs::copy_file(VARNOS_EXAMPLES_DIR "/argon.prm", "argon.prm");
  start_annealing({"gda", "cluster.xyz", "argon.prm", "5"}, threads);
}

// Sets up the cluster; false, with the error reported, when the program stops.
bool argon_ready(benchmark::State& state, const char* keywords = "") {
  try {
    set_up_argon(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), keywords);
    return true;
  } catch (const FatalStop&) {
    report_stop(state);
    set_output_stream(nullptr);
    return false;
  }
}

void argon_trials(benchmark::State& state) {
  const Array1<double> x0 = atom_table.x, y0 = atom_table.y, z0 = atom_table.z;
  double steps = 0.0;
  for (auto _ : state) {
    atom_table.x = x0;
    atom_table.y = y0;
    atom_table.z = z0;
    try {
      annealing_trial(annealing_run, 1);
    } catch (const FatalStop&) {
      report_stop(state);
      break;
    }
    steps += annealing_run.steps_ok + annealing_run.steps_bad;
  }
  state.counters["steps"] = steps / static_cast<double>(state.iterations());
  state.counters["threads"] = openmp_settings.thread_count;
  set_output_stream(nullptr);
}

void BM_ArgonTrial(benchmark::State& state) {
  if (argon_ready(state)) argon_trials(state);
}

void BM_ArgonBasinTrial(benchmark::State& state) {
  if (argon_ready(state, "BASIN 100 0.01\n")) argon_trials(state);
}

// The saves' share of an argon trial: each iteration runs the trial twice,
// as the program does and with the per-step and per-iteration saves skipped
// (the trial file is still written at the trial's start and end), one after
// the other so that both meet the same load of the machine.  Counters: the
// mean time of each (ms) and the saves' share of the whole trial (%).  Each
// trial's file is removed after it, so that every trial claims the same name.
void BM_ArgonTrialSaves(benchmark::State& state) {
  if (!argon_ready(state)) return;
  using Clock = std::chrono::steady_clock;
  const Array1<double> x0 = atom_table.x, y0 = atom_table.y, z0 = atom_table.z;
  Clock::duration with_saves{}, without_saves{};
  for (auto _ : state) {
    for (const bool saves : {false, true}) {
      atom_table.x = x0;
      atom_table.y = y0;
      atom_table.z = z0;
      const Clock::time_point start = Clock::now();
      try {
        save_options.coordinate_type = saves ? "CARTESIAN" : "NONE";
        annealing_trial(annealing_run, 1);
      } catch (const FatalStop&) {
        report_stop(state);
        set_output_stream(nullptr);
        return;
      }
      (saves ? with_saves : without_saves) += Clock::now() - start;
      std::filesystem::remove(annealing_run.trial_file_name);
    }
  }
  save_options.coordinate_type = "CARTESIAN";
  const double iterations = static_cast<double>(state.iterations());
  const double with_ms = std::chrono::duration<double, std::milli>(with_saves).count() / iterations;
  const double without_ms = std::chrono::duration<double, std::milli>(without_saves).count() / iterations;
  state.counters["ms_with_saves"] = with_ms;
  state.counters["ms_without"] = without_ms;
  state.counters["saves_pct"] = 100.0 * (with_ms - without_ms) / with_ms;
  set_output_stream(nullptr);
}

// The annealing equations' state of the structure at hand: the centres, then
// the widths, width(i) for atom i.
template <class Width>
Array1<double> annealing_state(const Width& width) {
  const int n = atom_table.atom_count;
  Array1<double> y(4 * n, 0.0);
  for (int i = 1; i <= n; ++i) {
    y(3 * i - 2) = atom_table.x(i);
    y(3 * i - 1) = atom_table.y(i);
    y(3 * i) = atom_table.z(i);
    y(3 * n + i) = width(i);
  }
  return y;
}

// One right-hand side; the third argument 1 runs the pair loops on the given
// threads whatever their work (to measure where threads pay).
void BM_ArgonRightHandSide(benchmark::State& state) {
  if (!argon_ready(state)) return;
  const vdw::VdwThreadWork work = vdw::vdw_thread_work;
  if (state.range(2) == 1) vdw::vdw_thread_work.direct_pairs = 1.0;
  const Array1<double> y = annealing_state([](int i) { return annealing_run.m2_start(i); });
  Array1<double> dydb(y.size(), 0.0);
  for (auto _ : state) {
    gda1(annealing_run.beta_start, y, dydb);
    benchmark::DoNotOptimize(dydb.data());
  }
  vdw::vdw_thread_work = work;
  state.counters["threads"] = openmp_settings.thread_count;
  set_output_stream(nullptr);
}

// One right-hand side, on one thread, with every atom at the width given in
// hundredths of a square Angstrom by the second argument (the trial starts
// at 5 and ends near 0): the share of the smoothed pairs within the far
// distance falls with the width.
void BM_ArgonRightHandSideAtWidth(benchmark::State& state) {
  state.SetLabel("width " + std::to_string(0.01 * static_cast<double>(state.range(1))));
  try {
    set_up_argon(static_cast<int>(state.range(0)), 1);
  } catch (const FatalStop&) {
    report_stop(state);
    set_output_stream(nullptr);
    return;
  }
  const double width = 0.01 * static_cast<double>(state.range(1));
  const Array1<double> y = annealing_state([width](int) { return width; });
  Array1<double> dydb(y.size(), 0.0);
  for (auto _ : state) {
    gda1(annealing_run.beta_start, y, dydb);
    benchmark::DoNotOptimize(dydb.data());
  }
  set_output_stream(nullptr);
}

void BM_AnnealingIntegration(benchmark::State& state) {
  set_up_chain(static_cast<int>(state.range(0)));
  AnnealingRun& run = annealing_run;
  const int n = atom_table.atom_count;
  const Array1<double> x0 = atom_table.x, y0 = atom_table.y, z0 = atom_table.z;
  double steps = 0.0;
  for (auto _ : state) {
    Array1<double>& y = run.ode_state;
    for (int i = 1; i <= n; ++i) {
      y(3 * i - 2) = x0(i);
      y(3 * i - 1) = y0(i);
      y(3 * i) = z0(i);
      y(3 * n + i) = run.m2_start(i);
    }
    potential_smoothing.use_smoothing = true;
    term_switches.restrainterm = true;
    vdw_settings.vdwtype = VdwForm::gaussian;
    diffeq(4 * n, y, run.beta_start, run.beta_stop, 1.0e-8, 0.01, 0.0, run.steps_ok, run.steps_bad, gda1, gdastatus);
    steps += run.steps_ok + run.steps_bad;
  }
  state.counters["steps"] = steps / static_cast<double>(state.iterations());
  state.counters["s_per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  set_output_stream(nullptr);
}

void BM_AnnealingTrial(benchmark::State& state) {
  set_up_chain(static_cast<int>(state.range(0)));
  const Array1<double> x0 = atom_table.x, y0 = atom_table.y, z0 = atom_table.z;
  for (auto _ : state) {
    atom_table.x = x0;
    atom_table.y = y0;
    atom_table.z = z0;
    annealing_trial(annealing_run, 1);
  }
  set_output_stream(nullptr);
}

// The evaluations behind one right-hand side of the annealing equations and
// one status row, on the smoothed force field: second argument 0 the gradient,
// 1 the Hessian diagonal, 2 the energy.
void BM_EvaluationParts(benchmark::State& state) {
  set_up_chain(static_cast<int>(state.range(0)));
  const int n = atom_table.atom_count;
  potential_smoothing.use_smoothing = true;
  term_switches.restrainterm = true;
  vdw_settings.vdwtype = VdwForm::gaussian;
  Array2<double> g(3, n, 0.0);
  Array1<double> d(3 * n, 0.0);
  double e = 0.0;
  for (auto _ : state) {
    if (state.range(1) == 0) gradient(e, g);
    if (state.range(1) == 1) hessian_diagonal(d);
    if (state.range(1) == 2) e = energy();
  }
  set_output_stream(nullptr);
}

}  // namespace

// The sparse Hessian of the minimisation phase (Lennard-Jones, no smoothing)
// at the cluster's start, as the truncated-Newton minimiser forms it; the
// third argument 0 leaves the Lennard-Jones rows to the general scalar loops
// (vdw_thread_work.packed off), 1 takes the vector rows.
void BM_ArgonHessian(benchmark::State& state) {
  if (!argon_ready(state)) return;
  potential_smoothing.use_smoothing = false;
  term_switches.restrainterm = false;
  vdw_settings.vdwtype = VdwForm::lennard_jones;
  const vdw::VdwThreadWork work = vdw::vdw_thread_work;
  vdw::vdw_thread_work.packed = state.range(2) == 1;
  SparseHessian h;
  for (auto _ : state) {
    hessian(h);
    benchmark::DoNotOptimize(h.hessian_values.data());
  }
  vdw::vdw_thread_work = work;
  state.counters["threads"] = openmp_settings.thread_count;
  set_output_stream(nullptr);
}

BENCHMARK(BM_EvaluationParts)->Args({500, 0})->Args({500, 1})->Args({500, 2})->Args({1001, 0})->Args({1001, 1})->Args({2000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnealingIntegration)->Arg(125)->Arg(251)->Arg(500)->Arg(1001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnnealingTrial)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond);

void argon_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {13, 55, 147, 561, 2000})
    for (int t : {1, 0}) b->Args({n, t, 0});
}
void argon_sizes_forced_threads(benchmark::internal::Benchmark* b) {
  for (int n : {13, 55, 97, 147, 233, 309, 561})
    for (int t : {1, 2, 4, 8}) b->Args({n, t, 1});
}
// The 2,000-atom cluster on 2, 4 and 8 threads (the measure of how the
// threads scale, bench/threads_under_load.sh).
void argon_thread_counts(benchmark::internal::Benchmark* b) {
  for (int t : {2, 4, 8}) b->Args({2000, t, 0});
}
BENCHMARK(BM_ArgonRightHandSide)->Apply(argon_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArgonRightHandSide)->Apply(argon_thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArgonRightHandSide)->Apply(argon_sizes_forced_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArgonRightHandSideAtWidth)->Args({2000, 500})->Args({2000, 50})->Args({2000, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ArgonHessian)->Args({147, 1, 0})->Args({147, 1, 1})->Args({561, 1, 0})->Args({561, 1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArgonTrialSaves)->Args({13, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ArgonTrial)->Apply(argon_sizes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ArgonBasinTrial)->Args({13, 1, 0})->Args({19, 1, 0})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
