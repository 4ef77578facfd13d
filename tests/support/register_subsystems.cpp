// The test program connects the subsystems before any test runs, as every
// program does before its start-up.
#include "anneal/subsystems.h"

namespace {

[[maybe_unused]] const bool kSubsystemsRegistered = (varnos::register_subsystems(), true);

}  // namespace
