#include "system/smoothing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/ff_input_support.h"
#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/atoms.h"

namespace varnos {
namespace {

const std::string width_prompt = "\n Enter the Initial Mean Squared Gaussian Width [200.0] :  ";

// Three atoms, smoothing and GDA on as the annealing program sets them, the
// given keyword lines and positional arguments still unused.
void annealing_run(const std::vector<std::string>& keys, const std::vector<std::string>& args = {}) {
  reset_run_state();
  atom_table.atom_count = 3;
  potential_smoothing.use_smoothing = true;
  potential_smoothing.use_gda = true;
  testing::set_arguments(args);
  testing::set_key_lines(keys);
}

TEST(SmoothKeys, WidthFromPromptKeywordOrArgument) {
  struct Case {
    std::vector<std::string> keys, args;
    std::string answers, console;
    double deform;
  };
  const std::vector<Case> cases = {
      {{}, {}, "\n", width_prompt, 200.0},
      {{}, {}, "35.5\n", width_prompt, 35.5},
      {{"DEFORM 50"}, {}, "", "", 50.0},
      {{"deform"}, {}, "\n", width_prompt, 200.0},  // no number: still asked for
      {{}, {"150"}, "", "", 150.0},
      {{"DEFORM inf"}, {}, "", "\n SMOOTHKEYS  --  DEFORM inf is not a Finite Number at Keyword Line 1\n", 0.0},
      {{"DEFORM 5x"}, {"80"}, "", "\n SMOOTHKEYS  --  DEFORM 5x is not a Finite Number at Keyword Line 1\n", 0.0},
      {{"DEFORM -5"}, {}, "",
       "\n SMOOTHKEYS  --  DEFORM -5 out of Range at Keyword Line 1; Only Values above 0 are Allowed\n", 0.0},
  };
  for (const Case& c : cases) {
    annealing_run(c.keys, c.args);
    testing::ConsoleCapture console(c.answers);
    smoothkeys();
    EXPECT_EQ(console.text(), c.console);
    EXPECT_EQ(potential_smoothing.deform, c.deform) << c.answers;
    ASSERT_EQ(potential_smoothing.m2.size(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(potential_smoothing.m2(i), c.deform);
    EXPECT_EQ(potential_smoothing.diffuse_torsion, 0.0225);
    // A refused keyword stops the set-up at its end, without the question.
    EXPECT_EQ(output_control.input_refused, c.console.find("SMOOTHKEYS") != std::string::npos) << c.console;
  }
  reset_run_state();
}

// A width given as an argument or an answer is refused when it is read: one
// that is not positive, or an argument or answer that is no number.
TEST(SmoothKeys, WidthsThatAreNotPositiveStopTheRun) {
  const std::string what = "\n SMOOTHKEYS  --  Initial Mean Squared Gaussian Width ";
  const struct {
    std::vector<std::string> args;
    std::string answers, console;
  } cases[] = {
      {{"-5"}, "", what + "-5 out of Range; Only Values above 0 are Allowed\n"},
      {{}, "0\n", width_prompt + what + "0 out of Range; Only Values above 0 are Allowed\n"},
      {{}, "-5\n", width_prompt + what + "-5 out of Range; Only Values above 0 are Allowed\n"},
      {{}, "wide\n", width_prompt + what + "wide is not a Finite Number\n"},
      {{}, "20 30\n", width_prompt + what + "30 is an Extra Value\n"},
      // An argument is the answer: one that is no number is refused, not
      // passed over to the question; so are the list forms that are no number.
      {{"abc"}, "", what + "abc is not a Finite Number\n"},
      {{","}, "", what + ", is a Comma without a Value\n"},
      {{}, "/\n", width_prompt + what + "/ is not a Finite Number\n"},
      {{}, "3*\n", width_prompt + what + "3* is not a Finite Number\n"},
      {{"2,5"}, "", what + "2,5 has a Decimal Comma\n"},
  };
  for (const auto& c : cases) {
    annealing_run({}, c.args);
    testing::ConsoleCapture console(c.answers);
    EXPECT_THROW(smoothkeys(), FatalStop) << c.console;
    EXPECT_EQ(console.text().substr(0, c.console.size()), c.console);
  }
  reset_run_state();
}

TEST(SmoothKeys, SmoothingMethodChoosesThePrompt) {
  struct Case {
    std::string line, prompt;
    bool dem, gda, tophat, stophat;
  };
  const std::string parameter = "\n Enter the Potential Surface Smoothing Parameter [0.0] :  ";
  const std::string length = "\n Enter Length Scale for Potential Surface Averaging [0.0] :  ";
  const Case cases[] = {
      {"SMOOTHING dem", parameter, true, false, false, false},
      {"SMOOTHING", parameter, false, false, false, false},
      {"SMOOTHING STOPHAT", length, false, false, false, true},
      {"SMOOTHING tophat", length, false, false, true, false},
      {"SMOOTHING GDA", width_prompt, false, true, false, false},
  };
  for (const Case& c : cases) {
    annealing_run({"SMOOTHING TOPHAT", c.line, "DIFFUSE-VDW 0.5"});
    // The line whose method smoothkeys takes: the last SMOOTHING line.
    EXPECT_EQ(smoothing_keyword_line(), 2) << c.line;
    testing::ConsoleCapture console("\n");
    smoothkeys();
    EXPECT_EQ(console.text(), c.prompt) << c.line;
    const PotentialSmoothing& s = potential_smoothing;
    EXPECT_TRUE(s.use_smoothing);
    EXPECT_EQ(s.use_dem, c.dem) << c.line;
    EXPECT_EQ(s.use_gda, c.gda) << c.line;
    EXPECT_EQ(s.use_tophat, c.tophat) << c.line;
    EXPECT_EQ(s.use_stophat, c.stophat) << c.line;
    EXPECT_EQ(s.diffuse_vdw, 0.5);
    // The widths are filled only under GDA.
    if (!c.gda) {
      EXPECT_TRUE(s.m2.size() == 0 || s.m2(1) == 0.0) << c.line;
    }
  }
  reset_run_state();
}

// A word that names no method, or a value after the method, is refused with
// its line; the method of the line before stays.
TEST(SmoothKeys, UnknownMethodsAndValuesAfterTheMethodAreRefused) {
  const std::string allowed = "; Only DEM, GDA, TOPHAT and STOPHAT are Allowed\n";
  const struct {
    std::string line, console;
  } cases[] = {
      {"SMOOTHING GDA x", "\n SMOOTHKEYS  --  SMOOTHING x is an Extra Value at Keyword Line 2\n"},
      {"SMOOTHING gauss", "\n SMOOTHKEYS  --  SMOOTHING gauss is an Unknown Smoothing Method at Keyword Line 2" + allowed},
      {"SMOOTHING 5 GDA", "\n SMOOTHKEYS  --  SMOOTHING 5 is an Unknown Smoothing Method at Keyword Line 2" + allowed},
  };
  for (const auto& c : cases) {
    annealing_run({"SMOOTHING TOPHAT", c.line});
    testing::ConsoleCapture console("\n");
    smoothkeys();
    EXPECT_EQ(console.text().substr(0, c.console.size()), c.console);
    EXPECT_TRUE(output_control.input_refused) << c.line;
    EXPECT_TRUE(potential_smoothing.use_tophat) << c.line;
    EXPECT_FALSE(potential_smoothing.use_gda) << c.line;
  }
  reset_run_state();
}

TEST(SmoothKeys, NoSmoothingKeywordNamesNoMethod) {
  annealing_run({"DEFORM 5"});
  EXPECT_EQ(smoothing_keyword_line(), 0);
  reset_run_state();
}

}  // namespace
}  // namespace varnos
