/*
 * Stops a run by flushing output and throwing FatalStop. Failures inside a parallel region take a
 * detour: threads store a message under one mutex, and raise_pending_failure later prints it and
 * throws from outside the region.
 */
#include "frame/fatal.h"

#include <mutex>

#include "frame/io.h"

namespace varnos {

[[noreturn]] void fatalstop(int status) {
  write_message(" VARNOS is Unable to Continue; Terminating the Current Calculation");
  write_line("");
  flush_output();
  throw FatalStop{status};
}

namespace {
std::mutex failure_mutex;
bool failure_pending = false;
std::string failure_message;
}  // namespace

void record_parallel_failure(const std::string& message) {
  std::lock_guard<std::mutex> lock(failure_mutex);
  if (!failure_pending) {
    failure_pending = true;
    failure_message = message;
  }
}

bool parallel_failure_pending() {
  std::lock_guard<std::mutex> lock(failure_mutex);
  return failure_pending;
}

void raise_pending_failure() {
  std::string message;
  {
    std::lock_guard<std::mutex> lock(failure_mutex);
    if (!failure_pending) return;
    // Clearing the flag and taking the message before the throw keeps a later run in this process
    // from meeting the same failure again.
    failure_pending = false;
    message.swap(failure_message);
  }
  out() << message;
  fatalstop();
}

[[noreturn]] void requested_stop() {
  flush_output();
  throw FatalStop{0};
}

}  // namespace varnos
