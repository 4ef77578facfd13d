// The program's entry: runs the annealing program and turns its stop into the
// process exit status.
#include <cstdio>

#include "anneal/gaussanneal.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"

int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  // Every line, table rows included, leaves the program when it is written,
  // also into a file or a pipe, so that a run that is killed keeps what it
  // printed.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    const int status = varnos::gaussanneal(argc, argv);
    varnos::flush_output();
    return status;
  } catch (const varnos::FatalStop& stop) {
    varnos::flush_output();
    return stop.status;
  }
}
