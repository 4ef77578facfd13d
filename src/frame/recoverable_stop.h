// A failure that ends only the piece of work under way, where the caller can
// go on without it: an annealing trial whose integration or geometry cannot go
// on ends its annealing early and the run goes on.  Only code that can recover
// opens a RecoverableScope around the work; everywhere else the same failure
// is the fatal stop, with the same message and exit status.  Like the fatal
// stop, it is never raised inside an OpenMP parallel region.
#pragma once

#include <string>

namespace varnos {

struct RecoverableStop {
  std::string message;  // the routine's message line, not yet written
};

// While an object of this type lives, recoverable_stop() throws.
class RecoverableScope {
 public:
  RecoverableScope();
  ~RecoverableScope();
  RecoverableScope(const RecoverableScope&) = delete;
  RecoverableScope& operator=(const RecoverableScope&) = delete;
};

// Inside a RecoverableScope: throws RecoverableStop{message}, and the catcher
// writes the message.  Elsewhere: writes the message and makes the fatal stop.
[[noreturn]] void recoverable_stop(const std::string& message);
// As above; where the stop is fatal, the message line ends with fatal_ending
// (what the run does then) and before_fatal_stop (when given) runs after it
// is written, before the fatal stop.
[[noreturn]] void recoverable_stop(const std::string& message, const std::string& fatal_ending,
                                   void (*before_fatal_stop)());

}  // namespace varnos
