#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forcefield/ff_input_support.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/parameter_file.h"
#include "frame/fatal.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "system/ff_settings.h"

namespace varnos {
namespace {

const char* const prompt = "\n Enter Potential Parameter File Name :  ";

class GetPrm : public ::testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void TearDown() override {
    reset_run_state();
    ffdefaults();
  }
  // The run's coordinate file is <base>.xyz; args are the positional arguments left.
  static void run_of(const std::string& base, const std::vector<std::string>& args = {},
                     const std::vector<std::string>& keys = {}) {
    file_names.base_name = base + ".xyz";
    file_names.base_name_length = static_cast<int>(base.size());
    testing::set_arguments(args);
    testing::set_key_lines(keys);
  }
};

TEST_F(GetPrm, FindsTheFileByBaseNameKeywordOrArgument) {
  testing::TempDir dir;
  testing::TempDir::write("mol.prm", "BOND 1 2 300.0 1.5\n");
  testing::TempDir::write("other.prm", "BOND 1 3 300.0 1.5\nBOND 1 4 300.0 1.5\n");
  testing::TempDir::write("my params.prm", "VDWTYPE BUCKINGHAM\n");

  run_of("mol");
  getprm();
  EXPECT_EQ(parameter_file.parameter_line_count, 1);
  EXPECT_EQ(parameter_file.parameter_lines(1).size(), 120u);

  // The positional argument names the file when the base name has none.
  run_of("solo", {"other"});
  getprm();
  EXPECT_EQ(parameter_file.parameter_line_count, 2);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 2);
  EXPECT_FALSE(command_line.argument_available(1));

  // A quoted PARAMETERS value may hold a blank; it wins over the base name.
  run_of("mol", {}, {"parameters \"my params.prm\""});
  getprm();
  EXPECT_EQ(vdw_settings.vdwtype, VdwForm::buckingham);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 0);
}

TEST_F(GetPrm, NoneMeansNoParameterFile) {
  testing::TempDir dir;
  testing::TempDir::write("mol.prm", "BOND 1 2 300.0 1.5\n");
  struct Case {
    std::string base;
    std::vector<std::string> args, keys;
    std::string answers, console;
    bool argument_left;
  };
  const std::vector<Case> cases = {
      {"mol", {"mol.prm"}, {"PARAMETERS none"}, "", "", true},  // no prompt, no argument taken
      {"nonesuch", {"mol.prm"}, {}, "", "", true},              // the base name starts with NONE
      {"solo", {"NONE"}, {}, "none\n", "\n GETPRM  --  Unable to Find the Parameter File NONE.prm\n" + std::string(prompt),
       false},  // an argument NONE is a file name
      {"solo", {}, {}, " none\nNONE extra\n",
       prompt + std::string("\n GETPRM  --  Unable to Find the Parameter File  none.prm\n") + prompt, false},
  };
  for (const Case& c : cases) {
    run_of(c.base, c.args, c.keys);
    testing::ConsoleCapture console(c.answers);
    ffkeyline("DIELECTRIC 4");
    getprm();
    EXPECT_EQ(console.text(), c.console) << c.base;
    EXPECT_EQ(parameter_file.parameter_line_count, 0) << c.base;
    EXPECT_EQ(charge_settings.dielectric, 1.0) << c.base;  // defaults restored all the same
    if (!c.args.empty()) {
      EXPECT_EQ(command_line.argument_available(1), c.argument_left) << c.base;
    }
  }
}

TEST_F(GetPrm, PromptsUntilAFileExistsAndStopsAtEndOfInput) {
  testing::TempDir dir;
  testing::TempDir::write("found.prm", "BOND 1 2 300.0 1.5\n");
  const std::string missing = "\n GETPRM  --  Unable to Find the Parameter File missing.prm\n";
  // Each name that was given and not found is named before the question; the
  // base name's file is looked for without saying so, and an empty answer
  // names nothing.
  struct Case {
    std::vector<std::string> args, keys;
    std::string answers, console;
  };
  const Case cases[] = {
      {{}, {}, "missing\n\nfound\n", prompt + missing + prompt + prompt},
      {{"missing"}, {}, "found\n", missing + prompt},
      {{"missing.prm"}, {"parameters missing"}, "found\n", missing + missing + prompt},
  };
  for (const Case& c : cases) {
    run_of("solo", c.args, c.keys);
    testing::ConsoleCapture console(c.answers);
    getprm();
    EXPECT_EQ(console.text(), c.console);
    EXPECT_EQ(parameter_file.parameter_line_count, 1);
  }
  run_of("solo");
  testing::ConsoleCapture console("missing\n");
  EXPECT_THROW(getprm(), FatalStop);
  EXPECT_TRUE(console.text().starts_with(prompt + missing + prompt +
                                         "\n GETPRM  --  End of Input while Reading the Parameter File Name\n"))
      << console.text();
}

TEST_F(GetPrm, AnAnswerNamingTheFileFoundWithoutAskingIsItsAnswer) {
  testing::TempDir dir;
  testing::TempDir::write("mol.prm", "BOND 1 2 300.0 1.5\n");
  testing::TempDir::write("other.prm", "BOND 1 3 300.0 1.5\nBOND 1 4 300.0 1.5\n");
  struct Case {
    std::string base;
    std::vector<std::string> args, keys;
    bool taken;
  };
  const Case cases[] = {
      {"mol", {"mol.prm", "5"}, {}, true},                     // the base name's file named again
      {"mol", {"mol", "5"}, {}, true},                         // without its extension
      {"mol", {"./mol.prm", "5"}, {}, true},                   // by another path
      {"solo", {"mol.prm", "5"}, {"parameters mol.prm"}, true},  // the keyword's file named again
      {"mol", {"5", "1"}, {}, false},                          // the next answer is another question's
      {"mol", {"other.prm", "5"}, {}, false},                  // another file answers no question here
  };
  for (const Case& c : cases) {
    run_of(c.base, c.args, c.keys);
    testing::ConsoleCapture console;
    getprm();
    EXPECT_EQ(console.text(), "") << c.args[0];
    EXPECT_EQ(parameter_file.parameter_line_count, 1) << c.args[0];
    EXPECT_EQ(command_line.argument_available(1), !c.taken) << c.args[0];
    EXPECT_TRUE(command_line.argument_available(2)) << c.args[0];
  }
}

TEST_F(GetPrm, FileThatCannotBeReadStopsTheRun) {
  testing::TempDir dir;
  std::filesystem::create_directory("folder.prm");
  run_of("solo", {"folder.prm"});
  testing::ConsoleCapture console;
  EXPECT_THROW(getprm(), FatalStop);
  EXPECT_TRUE(console.text().starts_with("\n GETPRM  --  Unable to Open the File folder.prm\n")) << console.text();
}

// Lines are stored as written: prose that no record reads may run past column
// 120, while a record that does is refused when it is read.
TEST_F(GetPrm, OnlyLinesThatAreReadAreRefusedPastColumn120) {
  testing::TempDir dir;
  const std::string prose =
      "This parameter set holds argon only, fitted to the second virial coefficient and to the liquid density near "
      "its boiling point (see reference)";
  ASSERT_EQ(prose.size(), 141u);
  testing::TempDir::write("mol.prm", prose + "\nvdw 1 3.405 0.238\n");
  run_of("mol");
  getprm();
  EXPECT_EQ(parameter_file.parameter_line_count, 2);
  EXPECT_EQ(parameter_line_as_written(1), prose);
  EXPECT_EQ(prm_vdw_types.prm_vdw_radius(1), 3.405);

  testing::TempDir::write("mol.prm", prose + "\nvdw 1 3.405" + std::string(112, ' ') + "0.238\n");
  testing::ConsoleCapture console;
  getprm();
  EXPECT_EQ(console.text(),
            "\n READPRM  --  VDW 0.238 Runs past Column 120 at Line 2; Only Columns through 120 are Read\n");
  EXPECT_TRUE(input_refused());
}

// A parameter file with refused values names each, in file order, and the
// refused settings of the keyword file after them; then the set-up stops with
// its closing line, before any later step reads tables that lack the refused
// records.  Refused keyword-file settings alone let the set-up go on, so that
// it names the refusals of later keywords too.
TEST_F(GetPrm, RefusedParameterValuesStopTheSetUpOnceTheSettingsAreRead) {
  testing::TempDir dir;
  testing::TempDir::write("mol.prm",
                          "vdwtype LENNARD-JONES\n"
                          "bond 1 2 abc 1.5\n"
                          "bond 1 3 300.0 1.5\n"
                          "angle 1 2 3 50.0\n"
                          "torsion 1 2 3 4 0.5\n"
                          "vdw 1 3.4 0.2\n");
  run_of("mol", {}, {"radiusrule arithmetric", "cutoff abc"});
  const std::string radius_rule =
      "\n FFKEYLINE  --  RADIUSRULE arithmetric is an Unknown Radius Rule at Keyword Line 1; Only ARITHMETIC, "
      "GEOMETRIC, CUBIC-MEAN and MMFF94 are Allowed\n";
  {
    testing::ConsoleCapture console;
    EXPECT_THROW(ffkeys(), FatalStop);
    const std::string expected = "\n READPRM  --  BOND abc is not a Finite Number at Line 2\n"
                                 "\n READPRM  --  ANGLE 1 2 3 50.0 Lacks a Required Value at Line 4\n"
                                 "\n READPRM  --  TORSION 1 2 3 4 0.5 Lacks a Required Value at Line 5\n" +
                                 radius_rule + "\n MECHANIC  --  Some Keyword or Parameter Values were Refused\n";
    EXPECT_EQ(console.text().substr(0, expected.size()), expected) << console.text();
    // The file was read to its end.
    EXPECT_EQ(prm_bond.prm_bond_key.stored(), 1);
    EXPECT_EQ(prm_vdw_types.prm_vdw_radius(1), 3.4);
  }
  reset_run_state();
  testing::TempDir::write("mol.prm", "bond 1 3 300.0 1.5\n");
  run_of("mol", {}, {"radiusrule arithmetric"});
  testing::ConsoleCapture console;
  ffkeys();
  EXPECT_EQ(console.text(), radius_rule);
  EXPECT_TRUE(input_refused());
}

// The PARAMETERS keyword names one file: a name with blanks is quoted.
TEST_F(GetPrm, AParametersLineWithTwoNamesStops) {
  run_of("mol", {}, {"parameters my params.prm"});
  testing::ConsoleCapture console;
  EXPECT_THROW(getprm(), FatalStop);
  EXPECT_TRUE(console.text().starts_with("\n GETPRM  --  PARAMETERS params.prm is an Extra Value at Keyword Line 1\n"))
      << console.text();
}

TEST_F(GetPrm, FileOfMaximumSize) {
  testing::TempDir dir;
  std::string text;
  for (int i = 1; i <= 24999; ++i) text += "c\n";
  testing::TempDir::write("mol.prm", text);
  run_of("mol");
  getprm();
  EXPECT_EQ(parameter_file.parameter_line_count, 24999);

  testing::TempDir::write("mol.prm", text + "c\n");
  testing::ConsoleCapture console;
  EXPECT_THROW(getprm(), FatalStop);
  EXPECT_TRUE(console.text().starts_with("\n GETPRM  --  Parameter File Too Large; Increase MAXPRM\n"))
      << console.text();
}

}  // namespace
}  // namespace varnos
