// What the annealing benchmarks share: the program's start up to its
// questions, with the output kept in a string, and the report of a stop.
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>

#include <sstream>
#include <string>
#include <vector>

#include "anneal/gaussanneal.h"
#include "anneal/optimizer_settings.h"
#include "forcefield/mechanic.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/smoothing.h"

namespace varnos::bench {

// Everything the program writes while a benchmark runs.
inline std::ostringstream& discarded_output() {
  static std::ostringstream text;
  return text;
}

// Starts the program with the command line args in the current directory
// and builds the annealing force field as the program does up to its
// questions, on the given number of threads (0: every processor); the run
// anneals from beta 0.01 to 1e10 from the widths the smoothing set-up gave.
inline void start_annealing(std::vector<std::string> args, int threads) {
  set_output_stream(&discarded_output());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  startup(static_cast<int>(argv.size()), argv.data());
  reset_optimizer_state();
  getxyz();
  potential_smoothing.use_smoothing = true;
  potential_smoothing.use_gda = true;
  mechanic();
  openmp_settings.thread_count = threads > 0 ? threads : openmp_settings.processor_count;
  omp_set_num_threads(openmp_settings.thread_count);
  AnnealingRun& run = annealing_run;
  run = AnnealingRun{};
  const int n = atom_table.atom_count;
  run.m2_start.assign(n, potential_smoothing.m2(1));
  run.ode_state.assign(4 * n, 0.0);
  run.beta_start = 0.01;
  run.beta_stop = 1.0e10;
}

// A stop of the program ends the benchmark with the last lines it wrote.
inline void report_stop(benchmark::State& state) {
  const std::string text = discarded_output().str();
  state.SkipWithError(text.substr(text.size() > 400 ? text.size() - 400 : 0).c_str());
}

}  // namespace varnos::bench
