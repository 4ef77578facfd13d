// The program's entry: runs the annealing program and turns its stop into the
// process exit status.
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/coordinates.h"
#include "system/topology.h"

int main(int argc, char** argv) {
  varnos::prepare_openmp_environment(argv);
  try {
    varnos::startup(argc, argv);
    varnos::getxyz();
    varnos::attach();
    varnos::activeatoms();
    varnos::bonds();
    varnos::angles();
    varnos::torsions();
    varnos::bitors();
    varnos::rings();
    varnos::endrun();
    varnos::flush_output();
    return 0;
  } catch (const varnos::FatalStop& stop) {
    varnos::flush_output();
    return stop.status;
  }
}
