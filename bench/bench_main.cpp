// The entry of every benchmark program: the program's OpenMP environment
// (idle threads sleep at once, worker stacks as in a run), then the
// benchmarks.
#include <benchmark/benchmark.h>

#include "frame/run_control.h"

int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
