/*
 * Turns a failure into an exception while a scope is open, and otherwise into a message followed
 * by the fatal stop.
 */
#include "frame/recoverable_stop.h"

#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

namespace {
// A count rather than a flag, so that closing an inner scope leaves the outer one in force.
int open_scopes = 0;
}  // namespace

RecoverableScope::RecoverableScope() { ++open_scopes; }
RecoverableScope::~RecoverableScope() { --open_scopes; }

[[noreturn]] void recoverable_stop(const std::string& message) { recoverable_stop(message, "", nullptr); }

[[noreturn]] void recoverable_stop(const std::string& message, const std::string& fatal_ending,
                                   void (*before_fatal_stop)()) {
  if (open_scopes > 0) throw RecoverableStop{message};
  write_message(message + fatal_ending);
  if (before_fatal_stop != nullptr) before_fatal_stop();
  fatalstop();
}

}  // namespace varnos
