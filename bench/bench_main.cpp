// The entry of every benchmark program: the program's OpenMP environment
// (idle threads sleep at once, worker stacks as in a run), then the
// benchmarks, whose heading names the vector instructions the pair loops ran.
#include <benchmark/benchmark.h>

#include "anneal/subsystems.h"
#include "frame/run_control.h"
#include "frame/vector_clones.h"

int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  varnos::register_subsystems();
  benchmark::AddCustomContext("vector_path", varnos::vector_path_name(varnos::vector_path()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
