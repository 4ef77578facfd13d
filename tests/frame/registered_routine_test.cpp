#include "frame/registered_routine.h"

#include <gtest/gtest.h>

#include "../support/console_capture.h"
#include "frame/fatal.h"

namespace varnos {
namespace {

int first() { return 1; }
int second() { return 2; }

// A registered routine is called through the pointer; the same routine may be
// registered again, another one stops the program with the caller's name and
// what the routine does, as does a call before any registration.
TEST(RegisteredRoutine, CallsOnceRegisteredAndStopsOnMissingOrConflictingRoutines) {
  RegisteredRoutine<int (*)()> routine{"CALLER", "the Test Routine"};
  EXPECT_FALSE(routine.registered());
  {
    testing::ConsoleCapture console;
    EXPECT_THROW(routine(), FatalStop);
    EXPECT_NE(console.text().find(" CALLER  --  No Routine Registered for the Test Routine; the Program must Call "
                                  "register_subsystems() at its Start\n"),
              std::string::npos)
        << console.text();
  }
  routine.register_routine(first);
  routine.register_routine(first);
  EXPECT_TRUE(routine.registered());
  EXPECT_EQ(routine(), 1);
  {
    testing::ConsoleCapture console;
    EXPECT_THROW(routine.register_routine(second), FatalStop);
    EXPECT_NE(console.text().find(" CALLER  --  Two Different Routines Registered for the Test Routine\n"),
              std::string::npos)
        << console.text();
  }
  EXPECT_EQ(routine(), 1);
}

}  // namespace
}  // namespace varnos
