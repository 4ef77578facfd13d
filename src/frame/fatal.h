// The single way in which the program gives up: the caller writes its own
// message, then fatalstop() writes the termination lines and unwinds to main,
// which ends the process with the status carried by FatalStop.
#pragma once

#include <string>

namespace varnos {

struct FatalStop {
  int status = 1;  // process exit status: 1 for a failure, 0 for a requested end
};

// Writes an empty line, " VARNOS is Unable to Continue; Terminating the Current
// Calculation" and an empty line, then throws FatalStop{status}.
[[noreturn]] void fatalstop(int status = 1);

// Records a failure met inside an OpenMP parallel region, where no exception
// may escape; the first message recorded wins.  After the region the caller
// runs raise_pending_failure(), which writes the message and stops the run.
void record_parallel_failure(const std::string& message);
bool parallel_failure_pending();
void raise_pending_failure();

// Ends the run at the user's request, with status 0: nothing failed, so no
// termination lines follow the caller's message.  Unwinds to main as
// FatalStop does.
[[noreturn]] void requested_stop();

}  // namespace varnos
