// The program's entry: runs the annealing program and turns its stop into the
// process exit status.
#include <cstdio>
#include <iostream>

#include "anneal/gaussanneal.h"
#include "anneal/subsystems.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"

int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  // Every line, table rows included, leaves the program when it is written,
  // also into a file or a pipe, so that a run that is killed keeps what it
  // printed.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  int status = 0;
  try {
    varnos::register_subsystems();
    status = varnos::gaussanneal(argc, argv);
  } catch (const varnos::FatalStop& stop) {
    status = stop.status;
  }
  // Output that could not be written (a full device, a closed pipe) is lost
  // work: the run does not end as a success.
  varnos::flush_output();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout.good()) {
    std::fputs(" VARNOS  --  Unable to Write the Output; the Run's Listing is Incomplete\n", stderr);
    if (status == 0) status = 1;
  }
  return status;
}
