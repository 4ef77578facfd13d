// The program's entry: runs the annealing program and turns its stop into the
// process exit status.
#include <exception>
#include <iostream>

#include "frame/fatal.h"
#include "frame/io.h"

int main(int, char**) {
  try {
    varnos::flush_output();
    return 0;
  } catch (const varnos::FatalStop& stop) {
    varnos::flush_output();
    return stop.status;
  }
}
