// The recoverable stop: thrown with its message inside a scope (nested scopes
// count), the message and the fatal stop everywhere else.
#include "frame/recoverable_stop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/fatal.h"
#include "frame/io.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

const std::string kMessage = " BSSTEP  --  Underflow of Step Size";

// What recoverable_stop() raised: the kind of stop and its message or status.
std::string raised() {
  try {
    recoverable_stop(kMessage);
  } catch (const RecoverableStop& stop) {
    return "recoverable:" + stop.message;
  } catch (const FatalStop& stop) {
    return "fatal:" + std::to_string(stop.status);
  }
}

TEST(RecoverableStop, ThrownInsideAScopeFatalOutside) {
  testing::ConsoleCapture console;
  std::optional<RecoverableScope> outer(std::in_place);
  { RecoverableScope inner; }
  // The inner scope has closed; the outer one still holds.
  EXPECT_EQ(raised(), "recoverable:" + kMessage);
  EXPECT_EQ(console.text(), "");

  outer.reset();
  EXPECT_EQ(raised(), "fatal:1");
  EXPECT_EQ(console.text(),
            "\n" + kMessage + "\n\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

// Written by the routine run before the fatal stop.
void note_before_fatal_stop() { write_line(" NOTE"); }

TEST(RecoverableStop, FatalEndingAndItsRoutineOnlyWhereTheStopIsFatal) {
  const std::string message = " INDUCE  --  Induced Dipoles not Converged in 3 Iterations (POLAR-ITER)";
  testing::ConsoleCapture console;
  {
    RecoverableScope scope;
    try {
      recoverable_stop(message, "; the Run Stops", note_before_fatal_stop);
    } catch (const RecoverableStop& stop) {
      EXPECT_EQ(stop.message, message);
    }
  }
  EXPECT_EQ(console.text(), "");
  EXPECT_THROW(recoverable_stop(message, "; the Run Stops", note_before_fatal_stop), FatalStop);
  EXPECT_EQ(console.text(), "\n" + message + "; the Run Stops\n NOTE\n"
                            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

}  // namespace
}  // namespace varnos
