#include "frame/recoverable_stop.h"

#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

namespace {
int open_scopes = 0;
}  // namespace

RecoverableScope::RecoverableScope() { ++open_scopes; }
RecoverableScope::~RecoverableScope() { --open_scopes; }

[[noreturn]] void recoverable_stop(const std::string& message) {
  if (open_scopes > 0) throw RecoverableStop{message};
  write_message(message);
  fatalstop();
}

}  // namespace varnos
