// Routines of a higher subsystem that lower code calls through a pointer:
// the higher subsystem registers its routine when the program starts
// (register_subsystems(), called by every program before startup), so that
// lower folders never name code above them, and no linker can drop a
// registration the way it drops an unreferenced object with a static
// initialiser.  A call without a registered routine, or a second and
// different registration, is a fault of the program and stops it with a
// message naming the routine.
#pragma once

#include <string_view>
#include <utility>

namespace varnos {

// Writes " <ROUTINE>  --  No Routine Registered for <what>; the Program must
// Call register_subsystems() at its Start" and stops.
[[noreturn]] void routine_not_registered(std::string_view routine, std::string_view what);
// Writes " <ROUTINE>  --  Two Different Routines Registered for <what>" and stops.
[[noreturn]] void routine_registered_twice(std::string_view routine, std::string_view what);

template <class F>
class RegisteredRoutine {
 public:
  // routine: the caller's routine name in messages; what: what the routine does.
  constexpr RegisteredRoutine(const char* routine, const char* what) : routine_(routine), what_(what) {}

  // Registers f; the same routine again is harmless, another one stops.
  void register_routine(F f) {
    if (f_ != nullptr && f_ != f) routine_registered_twice(routine_, what_);
    f_ = f;
  }
  bool registered() const { return f_ != nullptr; }

  // Calls the registered routine.
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    if (f_ == nullptr) routine_not_registered(routine_, what_);
    return f_(std::forward<A>(args)...);
  }

 private:
  F f_ = nullptr;
  const char* routine_;
  const char* what_;
};

}  // namespace varnos
