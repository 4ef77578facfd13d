// Test support: every shared table back in its start-up state, as a new run
// of the program finds it, so that a test never sees what an earlier one left.
#pragma once

#include "frame/io.h"
#include "frame/run_control.h"

namespace varnos::testing {

// The run's own reset (every subsystem restores its tables through its hook),
// with every channel closed and the command line of a bare start.  The thread
// count is left alone: tests that compare thread counts set it themselves.
inline void reset_shared_tables() {
  close_all_units();
  char program[] = "gda";
  char* argv[] = {program, nullptr};
  capture_command_line(1, argv);
  reset_run_state();
}

}  // namespace varnos::testing
