// The annealing program's questions: answers from the command line and from
// the prompts, defaults and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anneal/gaussanneal.h"
#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

// Sets the command line to the program name followed by args.
void command_line_of(std::vector<std::string> args) {
  // The reset comes before the capture, so that it cannot undo the arguments set below.
  reset_run_state();
  std::vector<char*> argv;
  std::string program = "gda";
  argv.push_back(program.data());
  // The pointers refer to strings owned by this function, args being its own copy; adding to args
  // after this loop could leave them dangling.
  for (std::string& a : args) argv.push_back(a.data());
  capture_command_line(static_cast<int>(argv.size()), argv.data());
}

// The prompts are compared character for character, so the leading newline and the trailing blanks
// are part of what is tested.
const std::string trials_prompt = "\n Enter Number of Annealing Trials [1] :  ";
const std::string random_prompt = "\n Use Randomized Initial Coordinates [N] :  ";
const std::string beta_prompt = "\n Enter Initial and Final Beta [0.01, 10**10] :  ";

TEST(AnnealingQuestionsTest, NumberOfTrials) {
  struct Case {
    std::vector<std::string> args;
    const char* input;
    int trials;
    bool prompted;
  };
  // A usable argument answers without a prompt. The argument 0 is passed over, the prompt appears,
  // and the blank line then gives the default of 1; a typed -4 also ends at 1, without a second
  // prompt.
  const Case cases[] = {
      {{"3"}, "", 3, false},
      {{"0"}, "\n", 1, true},        // below 1 counts as no answer
      {{}, "   12     \n", 12, true},
      {{}, " -4\n", 1, true},
      {{}, "         512345\n", 512345, true},  // the whole answer is read
      {{"+2"}, "", 2, false},
      {{"9999999"}, "", 9999999, false},
  };
  for (const Case& c : cases) {
    command_line_of(c.args);
    // The capture supplies the typed input, so it has to exist before the question is asked.
    testing::ConsoleCapture console(c.input);
    AnnealingRun run;
    ask_trial_count(run);
    EXPECT_EQ(run.trial_count, c.trials) << c.input;
    // Equality, not a search: the prompt must appear exactly once with nothing else written, or
    // the console must stay empty.
    EXPECT_EQ(console.text(), c.prompted ? trials_prompt : "") << c.input;
  }
}

TEST(AnnealingQuestionsTest, RandomStart) {
  struct Case {
    int trials;
    std::vector<std::string> args;
    std::string input;
    bool random;
    bool prompted;
  };
  // The first letter decides, in either case: "nope" counts as no and "yes" as yes. A blank line
  // gives the default, no.
  const Case cases[] = {
      {3, {}, "", true, false},  // several trials always start at random
      {1, {"y"}, "", true, false},
      {1, {"No"}, "", false, false},
      {1, {}, "  yes\n", true, true},
      {1, {}, "\n", false, true},
      {1, {}, "nope\n", false, true},
      {1, {"Y"}, "", true, false},
      {1, {}, std::string(125, ' ') + "y\n", true, true},  // the whole answer is read
  };
  for (const Case& c : cases) {
    command_line_of(c.args);
    testing::ConsoleCapture console(c.input);
    AnnealingRun run;
    // The count must be set before the question, because with 3 trials it is not asked at all.
    run.trial_count = c.trials;
    ask_random_start(run);
    EXPECT_EQ(run.random_start, c.random) << c.input;
    EXPECT_EQ(console.text(), c.prompted ? random_prompt : "") << c.input;
  }
}

// The random-start answer is a word of yes or no: one that begins with
// neither, more than one word, or a malformed value is refused with the
// question's name, on the command line and at the prompt.
TEST(AnnealingQuestionsTest, RandomStartAnswersThatAreNeitherYesNorNoStopTheRun) {
  const std::string neither = " is neither Yes nor No; Only Words Beginning with Y or N are Allowed";
  struct Case {
    std::vector<std::string> args;
    const char* input;
    std::string message;
  };
  // In "yes please" the first word would do by itself; the message names the second, which is one
  // too many.
  const Case cases[] = {
      {{"0.01"}, "", "Randomized Initial Coordinates 0.01" + neither},
      {{}, "maybe\n", "Randomized Initial Coordinates maybe" + neither},
      {{}, "yes please\n", "Randomized Initial Coordinates please is an Extra Value"},
      {{}, ",\n", "Randomized Initial Coordinates , is a Comma without a Value"},
  };
  for (const Case& c : cases) {
    command_line_of(c.args);
    testing::ConsoleCapture console(c.input);
    AnnealingRun run;
    // With more than one trial the question would be skipped and nothing would be refused.
    run.trial_count = 1;
    EXPECT_THROW(ask_random_start(run), FatalStop) << c.message;
    // A search rather than equality, since the console may also hold the prompt and the closing
    // text of the fatal stop.
    EXPECT_NE(console.text().find("\n GAUSSANNEAL  --  " + c.message + "\n"), std::string::npos) << console.text();
  }
}

TEST(AnnealingQuestionsTest, RangeOfTheAnnealingParameter) {
  struct Case {
    std::vector<std::string> args;
    const char* input;
    double start, stop;
    bool prompted;
  };
  // The two limits are settled separately. With the arguments -1 and 50, the prompt appears
  // because of -1, the blank line leaves the start at its default 0.01, and 50 is kept as the end.
  // A typed "-3 -4" falls back to both defaults instead of stopping the run. The last row shows a
  // comma as separator and a d exponent: 1.0d3 is 1000.
  const Case cases[] = {
      {{"0.1", "100"}, "", 0.1, 100.0, false},
      {{}, "\n", 0.01, 1.0e10, true},
      {{}, "5\n", 5.0, 1.0e10, true},
      {{"0.1"}, "\n", 0.1, 1.0e10, true},
      {{"-1", "50"}, "\n", 0.01, 50.0, true},
      {{}, "-3 -4\n", 0.01, 1.0e10, true},
      {{}, "0.5, 1.0d3\n", 0.5, 1000.0, true},
  };
  for (const Case& c : cases) {
    command_line_of(c.args);
    testing::ConsoleCapture console(c.input);
    AnnealingRun run;
    ask_beta_range(run);
    // The comparison is exact, so the text must be read to the same double as the literal in the
    // table.
    EXPECT_EQ(run.beta_start, c.start) << c.input;
    EXPECT_EQ(run.beta_stop, c.stop) << c.input;
    EXPECT_EQ(console.text(), c.prompted ? beta_prompt : "") << c.input;
  }
}

TEST(AnnealingQuestionsTest, RangeThatDoesNotRiseStopsTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* input;
    const char* message;
  };
  // The start must lie strictly below the end, so 5 and 5 are refused as well. The check follows
  // the filling in of defaults: "1e11" alone is compared with the default end of 1e10.
  const Case cases[] = {
      {{"1e10", "0.01"}, "", "Initial Beta of 1.0000E+10 is not Below the Final Beta of 1.0000E-02"},
      {{}, "2, 1\n", "Initial Beta of 2.0000E+00 is not Below the Final Beta of 1.0000E+00"},
      {{"5", "5"}, "", "Initial Beta of 5.0000E+00 is not Below the Final Beta of 5.0000E+00"},
      {{}, "1e11\n", "Initial Beta of 1.0000E+11 is not Below the Final Beta of 1.0000E+10"},  // default end
  };
  for (const Case& c : cases) {
    command_line_of(c.args);
    testing::ConsoleCapture console(c.input);
    AnnealingRun run;
    EXPECT_THROW(ask_beta_range(run), FatalStop) << c.input;
    EXPECT_NE(console.text().find(std::string("\n GAUSSANNEAL  --  ") + c.message + "\n"), std::string::npos)
        << console.text();
  }
}

// An answer, on the command line or typed, that is no number of its kind is
// refused with the question's name and the answer as written.
TEST(AnnealingQuestionsTest, AnswersThatAreNoNumberStopTheRun) {
  struct Case {
    bool trials;  // the trial count, else the range of beta
    std::vector<std::string> args;
    const char* input;
    const char* message;
  };
  // On the command line each limit has its own name in the message, while a typed line is named as
  // a whole, "Initial and Final Beta". The count 10000000 is the first one past the limit;
  // 3000000000, too large for a 32-bit integer, is still reported as out of range and not as a
  // malformed integer. Two commas in a row are an error, not a request for the default.
  const Case cases[] = {
      {true, {"1.5"}, "", "Number of Annealing Trials 1.5 is not an Integer"},
      {true, {"5x"}, "", "Number of Annealing Trials 5x is not an Integer"},
      {true, {"3*"}, "", "Number of Annealing Trials 3* is not an Integer"},
      {true, {}, "7 trials\n", "Number of Annealing Trials trials is an Extra Value"},
      {true, {}, ",\n", "Number of Annealing Trials , is a Comma without a Value"},
      // A trial file carries its trial number in at most seven digits.
      {true, {"10000000"}, "",
       "Number of Annealing Trials 10000000 out of Range; Only Trial Counts through 9999999 are Allowed"},
      {true, {}, "3000000000\n",
       "Number of Annealing Trials 3000000000 out of Range; Only Trial Counts through 9999999 are Allowed"},
      {false, {"abc", "7"}, "", "Initial Beta abc is not a Finite Number"},
      {false, {"1e-2", "1,5e3"}, "", "Final Beta 1,5e3 has a Decimal Comma"},
      {false, {"0.01", "nan"}, "", "Final Beta nan is not a Finite Number"},
      {false, {"/"}, "", "Initial Beta / is not a Finite Number"},
      {false, {}, "nan 3\n", "Initial and Final Beta nan is not a Finite Number"},
      {false, {}, "0.01 1e10 5\n", "Initial and Final Beta 5 is an Extra Value"},
      {false, {}, "1e-2,,1e10\n", "Initial and Final Beta , is a Comma without a Value"},
  };
  for (const Case& c : cases) {
    command_line_of(c.args);
    testing::ConsoleCapture console(c.input);
    AnnealingRun run;
    // The flag picks the one question asked per row, so a row's arguments are read from the first
    // one on by that question alone.
    EXPECT_THROW(c.trials ? ask_trial_count(run) : ask_beta_range(run), FatalStop) << c.message;
    EXPECT_NE(console.text().find(std::string("\n GAUSSANNEAL  --  ") + c.message + "\n"), std::string::npos)
        << console.text();
  }
}

// No input at all differs from a blank line: "\n" takes the default of one trial, as tested above,
// whereas here nothing can be read and the run stops.
TEST(AnnealingQuestionsTest, EndOfInputAtAPromptStopsTheRun) {
  // Without arguments the question has to turn to the prompt, where the empty input is met.
  command_line_of({});
  testing::ConsoleCapture console("");
  AnnealingRun run;
  EXPECT_THROW(ask_trial_count(run), FatalStop);
  EXPECT_NE(console.text().find(" GAUSSANNEAL  --  End of Input while Reading the Number of Annealing Trials\n"),
            std::string::npos);
}

}  // namespace
}  // namespace varnos
