#include "frame/run_control.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anneal/optimizer_settings.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/random.h"
#include "guilink/gui_link.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"

namespace varnos {
namespace {

// Captures a command line given as the arguments after the program name.
void set_command_line(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"gda"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  capture_command_line(static_cast<int>(argv.size()), argv.data());
}

// All positional answers that nextarg hands out, in order.
std::vector<std::string> positional_answers() {
  std::vector<std::string> answers;
  for (;;) {
    std::string text;
    bool exist = false;
    nextarg(text, exist);
    if (!exist) {
      EXPECT_EQ(text, "");
      return answers;
    }
    answers.push_back(text);
  }
}

const std::string kFatalLines = "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n";

class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    set_command_line({});
    close_all_units();
  }
  void TearDown() override {
    close_all_units();
    reset_run_state();
    set_command_line({});
  }
};

TEST_F(RunControlTest, OptionsHideThemselvesAndTheNextArgument) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {{"mol.xyz", "-k", "run.key", "3"}, {"mol.xyz", "3"}},
      {{"-V", "mol.xyz"}, {}},                          // "-V" hides the file name too
      {{"mol.xyz", "-D"}, {"mol.xyz"}},                 // an option in the last position
      {{"-keyfile", "a.key", "b"}, {"b"}},              // only the first two characters count
      {{"-5", "-.5", "-", "--x"}, {"-5", "-.5", "-", "--x"}},  // no letter after the hyphen
      {{"x", "-V", "-D", "y", "z"}, {"x", "z"}},
  };
  for (const auto& c : cases) {
    set_command_line(c.args);
    EXPECT_EQ(positional_answers(), c.answers) << c.args.size() << " arguments starting " << c.args[0];
  }
}

TEST_F(RunControlTest, AtMostTwentyArgumentsOfAtMost120Characters) {
  std::vector<std::string> args;
  for (int i = 1; i <= 25; ++i) args.push_back("arg" + std::to_string(i));
  args[1] = std::string(120, 'a') + "0123456789";
  set_command_line(args);
  EXPECT_EQ(command_line.argument_count, 20);
  const auto answers = positional_answers();
  ASSERT_EQ(answers.size(), 20u);
  EXPECT_EQ(answers[1], std::string(120, 'a'));
  EXPECT_EQ(answers[19], "arg20");
}

TEST_F(RunControlTest, BannerLayout) {
  testing::ConsoleCapture console;
  banner();
  std::vector<std::string> lines;
  std::string text = console.text();
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(5, ' ') + std::string(70, '#'));
  EXPECT_EQ(lines[2], std::string(3, ' ') + std::string(74, '#'));
  EXPECT_EQ(lines[3], "  ###" + std::string(70, ' ') + "###");
  EXPECT_EQ(lines[4].substr(0, 16), " ###" + std::string(12, ' '));
  EXPECT_EQ(lines[4].substr(16, 13), "VARNOS  ---  ");
  EXPECT_NE(lines[4][16 + 13], ' ');
  EXPECT_EQ(lines[4].substr(64), std::string(12, ' ') + "###");
  EXPECT_EQ(lines[5], " ##" + std::string(74, ' ') + "##");
  EXPECT_EQ(lines[7], lines[5]);
  // Release and notice lines: text in the stated columns between the frames.
  struct Framed {
    int line, left, width, right;
    std::string frame;
  };
  for (const Framed& f : {Framed{6, 24, 26, 24, "##"}, Framed{8, 15, 44, 15, "##"}, Framed{9, 27, 19, 26, "###"}}) {
    const std::string& l = lines[f.line];
    const std::size_t head = 1 + f.frame.size();
    ASSERT_EQ(l.size(), head + f.left + f.width + f.right + f.frame.size()) << l;
    EXPECT_EQ(l.substr(0, head + f.left), " " + f.frame + std::string(f.left, ' '));
    EXPECT_NE(l[head + f.left], ' ');
    EXPECT_NE(l[head + f.left + f.width - 1], ' ');
    EXPECT_EQ(l.substr(head + f.left + f.width), std::string(f.right, ' ') + f.frame);
  }
  EXPECT_EQ(lines[10], lines[3]);
  EXPECT_EQ(lines[11], lines[2]);
  EXPECT_EQ(lines[12], lines[1]);
  EXPECT_EQ(lines[13], "");
}

TEST_F(RunControlTest, StartupConditionOfTheRunState) {
  periodic_box.use_periodic = true;
  periodic_box.box_length(1) = 20.0;
  potential_smoothing.use_gda = true;
  gui_link.gui_in_use = true;
  optimizer_control.maxiter = 7;
  output_control.print_interval = 3;
  save_options.coordinate_type = "CARTESIAN";
  testing::ConsoleCapture console;
  std::vector<std::string> storage = {"gda", "-V", "mol.xyz", "2"};
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  startup(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(openmp_settings.processor_count, omp_get_num_procs());
  EXPECT_EQ(openmp_settings.thread_count, openmp_settings.processor_count);
  EXPECT_EQ(omp_get_max_threads(), openmp_settings.thread_count);
  EXPECT_GT(omp_get_max_active_levels(), 1);
  EXPECT_EQ(io_units.output_unit, 6);
  EXPECT_EQ(io_units.input_unit, 5);
  EXPECT_EQ(command_line.argument_count, 3);
  EXPECT_FALSE(periodic_box.use_periodic);
  EXPECT_EQ(periodic_box.box_length(1), 0.0);
  EXPECT_FALSE(potential_smoothing.use_gda);
  EXPECT_FALSE(gui_link.gui_in_use);
  EXPECT_EQ(optimizer_control.maxiter, 0);
  EXPECT_EQ(output_control.print_interval, -1);
  EXPECT_EQ(output_control.save_interval, -1);
  EXPECT_FALSE(output_control.verbose);  // the options act only once the keywords are read
  EXPECT_EQ(save_options.coordinate_type, "NONE");
  for (int list = 1; list <= 4; ++list) EXPECT_TRUE(neighbor_lists.list_rebuild_needed(list));
  EXPECT_EQ(console.text().substr(0, 7), "\n     #");
}

TEST_F(RunControlTest, KeywordFileOfTheNewestVersion) {
  testing::TempDir dir;
  testing::TempDir::write("molecule.key", "DIGITS 6\n");
  testing::TempDir::write("molecule.key_2", "digits 8\nverbose\n");
  testing::TempDir::write("varnos.key", "DEBUG\n");
  setbasename("molecule.xyz");
  EXPECT_EQ(file_names.base_name, "molecule.xyz");
  EXPECT_EQ(file_names.base_name_length, 8);
  EXPECT_EQ(key_file.key_line_count, 2);
  EXPECT_EQ(key_file.key_lines(1), "digits 8" + std::string(112, ' '));
  EXPECT_EQ(output_control.output_digits, 8);
  EXPECT_TRUE(output_control.verbose);
  EXPECT_FALSE(output_control.debug);
}

TEST_F(RunControlTest, DefaultKeywordFileLookup) {
  testing::TempDir dir;
  std::filesystem::create_directory("dir");
  testing::TempDir::write("varnos.key", "DEBUG\n");
  // A directory part: only that directory's varnos.key is a candidate.
  setbasename("dir/molecule.xyz");
  EXPECT_EQ(file_names.directory_length, 4);
  EXPECT_EQ(key_file.key_line_count, 0);
  EXPECT_FALSE(output_control.debug);
  testing::TempDir::write("dir/varnos.key", "ARCHIVE\n");
  setbasename("dir/molecule.xyz");
  EXPECT_EQ(key_file.key_line_count, 1);
  EXPECT_TRUE(save_options.archive);
  // No directory part: varnos.key of the current directory.
  setbasename("molecule.xyz");
  EXPECT_TRUE(output_control.debug);
  EXPECT_TRUE(output_control.verbose);
  EXPECT_FALSE(save_options.archive);  // each reading starts from the defaults
}

TEST_F(RunControlTest, KeywordFileNamedOnTheCommandLine) {
  testing::TempDir dir;
  testing::TempDir::write("first.key", "SAVE-CYCLE\n");
  testing::TempDir::write("second.key", "NOVERSION\n");
  testing::TempDir::write("molecule.key", "EXIT-PAUSE\n");

  set_command_line({"molecule.xyz", "-k", "first", "-K", "second.key"});
  setbasename("molecule.xyz");
  EXPECT_TRUE(save_options.no_version);  // the last "-k" names the file read
  EXPECT_FALSE(save_options.save_cycle);

  set_command_line({"molecule.xyz", "-k"});  // names nothing: the default file is read
  setbasename("molecule.xyz");
  EXPECT_TRUE(output_control.exit_pause);

  set_command_line({"molecule.xyz", "-k", "missing", "-k", "second.key"});
  testing::ConsoleCapture console;
  try {
    setbasename("molecule.xyz");
    FAIL() << "a missing keyword file did not stop the run";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status, 1);
  }
  EXPECT_EQ(console.text(), "\n GETKEY  --  Keyfile Specified on Command Line was not Found\n" + kFatalLines);
}

TEST_F(RunControlTest, EchoLinesAndThreadCount) {
  testing::TempDir dir;
  testing::TempDir::write("m.key",
                          "echo Hello\n"
                          "ECHO\t  Two words  \n"
                          "OPENMP-THREADS 3\n"
                          "Echo\n"
                          "echoes are not echo lines\n");
  const int threads_before = omp_get_max_threads();
  testing::ConsoleCapture console;
  setbasename("m.xyz");
  EXPECT_EQ(console.text(), "\n Hello\n\t  Two words\n\n");
  EXPECT_EQ(openmp_settings.thread_count, 3);
  EXPECT_EQ(omp_get_max_threads(), 3);
  omp_set_num_threads(threads_before);
}

// An ECHO line is read to column 120 like every line of the keyword file: one
// with text past it is refused, as in the parameter file, echoes nothing, and
// the set-up goes on to stop at its end (the reading of the control keywords
// keeps the mark).  Text up to the column is echoed as written.
TEST_F(RunControlTest, EchoLinePastColumn120IsRefused) {
  testing::TempDir dir;
  const std::string long_text(110, 'x');
  testing::TempDir::write("m.key", "ECHO  " + long_text + " tail and more\n" + "echo Hello\n" + "echo " + long_text +
                                       "   \n" + "ECHO " + std::string(112, ' ') + "  second\n");
  testing::ConsoleCapture console;
  EXPECT_NO_THROW(setbasename("m.xyz"));
  EXPECT_EQ(console.text(),
            "\n GETKEY  --  ECHO tail Runs past Column 120 at Keyword Line 1; Only Columns through 120 are Read\n"
            "\n Hello\n " + long_text + "\n"
            "\n GETKEY  --  ECHO second Runs past Column 120 at Keyword Line 4; Only Columns through 120 are Read\n");
  EXPECT_TRUE(input_refused());
}

TEST_F(RunControlTest, ControlSwitchesFromKeywordsAndOptions) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    bool verbose, debug;
    int digits;
  };
  const Case cases[] = {
      {{"m.xyz", "-v"}, "", true, false, 4},  // lower case, last position
      {{"-d", "m.xyz"}, "", true, true, 4},
      {{"m.xyz"}, "DEBUG\n", true, true, 4},
      {{"m.xyz"}, "DIGITS 7\n", false, false, 7},
      {{"m.xyz"}, "DIGITS 10\n", false, false, 10},                    // the largest allowed
      {{"m.xyz"}, "DIGITS-X 9\n", false, false, 4},
  };
  for (const auto& c : cases) {
    testing::TempDir::write("m.key", c.keys);
    set_command_line(c.args);
    setbasename("m.xyz");
    EXPECT_EQ(output_control.verbose, c.verbose) << c.keys;
    EXPECT_EQ(output_control.debug, c.debug) << c.keys;
    EXPECT_EQ(output_control.output_digits, c.digits) << c.keys;
  }
}

// A refused DIGITS value is named and the digits before it stay; the set-up
// goes on, to stop at its end.
TEST_F(RunControlTest, RefusedDigitsAreNamedAndKeepTheDigitsBefore) {
  testing::TempDir dir;
  for (const char* value : {"11", "2147483648", "-99999999999", "-1"}) {
    testing::TempDir::write("m.key", std::string("DIGITS ") + value + "\n");
    testing::ConsoleCapture console;
    EXPECT_NO_THROW(setbasename("m.xyz")) << value;
    EXPECT_EQ(console.text(), std::string("\n CONTROLKEYS  --  DIGITS ") + value +
                                  " out of Range at Keyword Line 1; Only Values from 0 through 10 are Allowed\n");
    EXPECT_TRUE(input_refused()) << value;
    EXPECT_EQ(output_control.output_digits, 4) << value;
  }
  for (const char* value : {"abc", "8.5", "nan"}) {
    testing::TempDir::write("m.key", std::string("VERBOSE\nDIGITS ") + value + "\n");
    testing::ConsoleCapture console;
    EXPECT_NO_THROW(setbasename("m.xyz")) << value;
    EXPECT_EQ(console.text(), std::string("\n CONTROLKEYS  --  DIGITS ") + value +
                                  " is not an Integer at Keyword Line 2\n");
    EXPECT_TRUE(output_control.verbose) << value;
    EXPECT_EQ(output_control.output_digits, 4) << value;
  }
  // A DIGITS line without its value, or with one too many, sets nothing a
  // user meant: the digits of the line before stay.
  testing::TempDir::write("m.key", "DIGITS 7\nDIGITS\nDIGITS 8 5\n");
  testing::ConsoleCapture console;
  EXPECT_NO_THROW(setbasename("m.xyz"));
  EXPECT_EQ(console.text(), "\n CONTROLKEYS  --  DIGITS Lacks a Required Value at Keyword Line 2\n"
                            "\n CONTROLKEYS  --  DIGITS 5 is an Extra Value at Keyword Line 3\n");
  EXPECT_EQ(output_control.output_digits, 7);
}

// Every refused control keyword and thread count of one file is named, in
// file order within each reader, and a refused line does nothing: a switch
// written with a value is not switched on, and the value before a refused one
// stays.  The refused mark lasts to the end of the set-up and starts afresh
// when a keyword file is read again.
TEST_F(RunControlTest, EveryRefusedControlKeywordIsNamedAndDoesNothing) {
  testing::TempDir dir;
  const OpenmpSettings settings_before = openmp_settings;
  openmp_settings.thread_count = 2;
  testing::TempDir::write("m.key",
                          "RANDOMSEED 7\n"
                          "VERBOSE on\n"
                          "OPENMP-THREADS 0\n"
                          "DIGITS 11\n"
                          "ARCHIVE\n"
                          "RANDOMSEED 0\n"
                          "SAVE-CYCLE ,\n"
                          "DEBUG 1\n"
                          "OPENMP-THREADS 3 4\n"
                          "EXIT-PAUSE\n"
                          "NOVERSION yes\n");
  testing::ConsoleCapture console;
  EXPECT_NO_THROW(setbasename("m.xyz"));
  const std::string range = " out of Range at Keyword Line ";
  EXPECT_EQ(console.text(),
            "\n GETKEY  --  OPENMP-THREADS 0" + range + "3; Only Values from 1 through 2147483647 are Allowed\n"
            "\n GETKEY  --  OPENMP-THREADS 4 is an Extra Value at Keyword Line 9\n"
            "\n CONTROLKEYS  --  VERBOSE on is an Extra Value at Keyword Line 2\n"
            "\n CONTROLKEYS  --  DIGITS 11" + range + "4; Only Values from 0 through 10 are Allowed\n"
            "\n CONTROLKEYS  --  RANDOMSEED 0" + range + "6; Only Values from 1 through 2147483647 are Allowed\n"
            "\n CONTROLKEYS  --  SAVE-CYCLE , is a Comma without a Value at Keyword Line 7\n"
            "\n CONTROLKEYS  --  DEBUG 1 is an Extra Value at Keyword Line 8\n"
            "\n CONTROLKEYS  --  NOVERSION yes is an Extra Value at Keyword Line 11\n");
  EXPECT_TRUE(input_refused());
  EXPECT_EQ(openmp_settings.thread_count, 2);
  EXPECT_EQ(output_control.output_digits, 4);
  EXPECT_EQ(random_state.keyword_seed, 7);
  EXPECT_FALSE(output_control.verbose);
  EXPECT_FALSE(output_control.debug);
  EXPECT_FALSE(save_options.save_cycle);
  EXPECT_FALSE(save_options.no_version);
  EXPECT_TRUE(save_options.archive);
  EXPECT_TRUE(output_control.exit_pause);

  testing::TempDir::write("m.key", "VERBOSE\n");
  setbasename("m.xyz");
  EXPECT_FALSE(input_refused());
  EXPECT_TRUE(output_control.verbose);
  openmp_settings = settings_before;
  omp_set_num_threads(settings_before.thread_count);
}

TEST_F(RunControlTest, ThreadCountAboveFourPerProcessorIsReduced) {
  testing::TempDir dir;
  const int threads_before = omp_get_max_threads();
  const OpenmpSettings settings_before = openmp_settings;
  openmp_settings.processor_count = 2;
  struct Case {
    const char* value;
    int threads;
    const char* message;
  };
  const Case cases[] = {
      {"8", 8, ""},
      {"9", 8, "\n GETKEY  --  OPENMP-THREADS 9 Exceeds the Limit of 8 (4 per Processor); Using 8 Threads\n"},
      {"+2147483647", 8,
       "\n GETKEY  --  OPENMP-THREADS +2147483647 Exceeds the Limit of 8 (4 per Processor); Using 8 Threads\n"},
  };
  for (const Case& c : cases) {
    testing::TempDir::write("m.key", std::string("OPENMP-THREADS ") + c.value + "\n");
    testing::ConsoleCapture console;
    setbasename("m.xyz");
    EXPECT_EQ(console.text(), c.message) << c.value;
    EXPECT_EQ(openmp_settings.thread_count, c.threads) << c.value;
    EXPECT_EQ(omp_get_max_threads(), c.threads) << c.value;
  }
  openmp_settings = settings_before;
  omp_set_num_threads(threads_before);
}

// Keyword values that would change the run without a word are refused while
// the keyword file is read: a thread count below one, and a random seed that
// cannot be taken (the run would draw from the clock instead).  Each is named,
// the count or seed before it stays, and the set-up stops at its end.
TEST_F(RunControlTest, ThreadCountsBelowOneAndUnusableSeedsAreRefused) {
  testing::TempDir dir;
  const OpenmpSettings settings_before = openmp_settings;
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"OPENMP-THREADS 0\n",
       " GETKEY  --  OPENMP-THREADS 0 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are "
       "Allowed"},
      {"ECHO\nopenmp-threads -5\n",
       " GETKEY  --  OPENMP-THREADS -5 out of Range at Keyword Line 2; Only Values from 1 through 2147483647 are "
       "Allowed"},
      {"OPENMP-THREADS -99999999999999999999\n",
       " GETKEY  --  OPENMP-THREADS -99999999999999999999 out of Range at Keyword Line 1; Only Values from 1 "
       "through 2147483647 are Allowed"},
      // A count beyond 32 bits is refused as every integer is, not taken as
      // the largest count.
      {"OPENMP-THREADS 2147483648\n",
       " GETKEY  --  OPENMP-THREADS 2147483648 out of Range at Keyword Line 1; Only Values from 1 through "
       "2147483647 are Allowed"},
      {"OPENMP-THREADS 99999999999999999999\n",
       " GETKEY  --  OPENMP-THREADS 99999999999999999999 out of Range at Keyword Line 1; Only Values from 1 "
       "through 2147483647 are Allowed"},
      {"OPENMP-THREADS x\n", " GETKEY  --  OPENMP-THREADS x is not an Integer at Keyword Line 1"},
      {"OPENMP-THREADS nan\n", " GETKEY  --  OPENMP-THREADS nan is not an Integer at Keyword Line 1"},
      {"OPENMP-THREADS 1.5\n", " GETKEY  --  OPENMP-THREADS 1.5 is not an Integer at Keyword Line 1"},
      {"OPENMP-THREADS 2 3\n", " GETKEY  --  OPENMP-THREADS 3 is an Extra Value at Keyword Line 1"},
      {"RANDOMSEED 2147483648\n",
       " CONTROLKEYS  --  RANDOMSEED 2147483648 out of Range at Keyword Line 1; Only Values from 1 through "
       "2147483647 are Allowed"},
      // The generator would take every seed below 1 as 1: the same trials.
      {"RANDOMSEED 0\n",
       " CONTROLKEYS  --  RANDOMSEED 0 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are "
       "Allowed"},
      {"RANDOMSEED -1\n",
       " CONTROLKEYS  --  RANDOMSEED -1 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are "
       "Allowed"},
      {"RANDOMSEED 7\nRANDOMSEED abc\n", " CONTROLKEYS  --  RANDOMSEED abc is not an Integer at Keyword Line 2"},
      {"RANDOMSEED 12.5\n", " CONTROLKEYS  --  RANDOMSEED 12.5 is not an Integer at Keyword Line 1"},
      {"RANDOMSEED\n", " CONTROLKEYS  --  RANDOMSEED Lacks a Required Value at Keyword Line 1"},
  };
  for (const Case& c : cases) {
    testing::TempDir::write("m.key", c.keys);
    openmp_settings.thread_count = 2;
    testing::ConsoleCapture console;
    EXPECT_NO_THROW(setbasename("m.xyz")) << c.keys;
    const std::string text = console.text();
    EXPECT_EQ(text.substr(text.find("\n ")), "\n" + std::string(c.message) + "\n") << c.keys;
    EXPECT_TRUE(input_refused()) << c.keys;
    EXPECT_EQ(openmp_settings.thread_count, 2) << c.keys;
    EXPECT_EQ(random_state.keyword_seed, std::string(c.keys).rfind("RANDOMSEED 7", 0) == 0 ? 7 : 0) << c.keys;
  }
  // The whole range of seeds from 1 is accepted.
  for (const char* seed : {"2147483647", "1"}) {
    testing::TempDir::write("m.key", std::string("RANDOMSEED ") + seed + "\n");
    testing::ConsoleCapture console;
    setbasename("m.xyz");
    EXPECT_EQ(console.text(), "") << seed;
  }
  openmp_settings = settings_before;
  omp_set_num_threads(settings_before.thread_count);
}

TEST_F(RunControlTest, KeywordLinesReadAsEditorsAndConversionsWriteThem) {
  // Byte-order marks at the starts of lines (two at the start of the file,
  // one before a later line, as files joined by cat give) and lines that end
  // in CR CR LF (a file converted twice) read as the plain lines do.
  testing::TempDir dir;
  const std::string mark = "\xEF\xBB\xBF";
  const std::string texts[] = {
      "DIGITS 8\nVERBOSE\n",
      mark + mark + "DIGITS 8\n" + mark + "VERBOSE\n",
      "DIGITS 8\r\r\nVERBOSE\r\r\n",
      mark + "DIGITS 8\r\r\n" + mark + "VERBOSE\r\r\n",
  };
  for (const std::string& text : texts) {
    testing::TempDir::write("m.key", text);
    testing::ConsoleCapture console;
    setbasename("m.xyz");
    EXPECT_EQ(console.text(), "") << text;
    EXPECT_EQ(key_file.key_line_count, 2) << text;
    EXPECT_EQ(key_line_as_written(1), "DIGITS 8") << text;
    EXPECT_EQ(output_control.output_digits, 8) << text;
    EXPECT_TRUE(output_control.verbose) << text;
  }
}

TEST_F(RunControlTest, KeywordFileThatCannotBeReadStopsTheRun) {
  testing::TempDir dir;
  std::filesystem::create_directory("m.key");
  testing::ConsoleCapture console;
  EXPECT_THROW(setbasename("m.xyz"), FatalStop);
  EXPECT_EQ(console.text(), "\n GETKEY  --  Unable to Open the File m.key\n" + kFatalLines);
}

TEST_F(RunControlTest, KeywordFileCapacity) {
  testing::TempDir dir;
  std::string lines;
  for (int i = 1; i < 24999; ++i) lines += "comment line\n";
  testing::TempDir::write("big.key", lines + "VERBOSE\n");
  setbasename("big.xyz");
  EXPECT_EQ(key_file.key_line_count, 24999);
  EXPECT_TRUE(output_control.verbose);

  testing::TempDir::write("big.key", lines + "VERBOSE\nONE MORE\n");
  testing::ConsoleCapture console;
  EXPECT_THROW(setbasename("big.xyz"), FatalStop);
  EXPECT_EQ(console.text(), "\n GETKEY  --  Keyfile Too Large; Increase MAXKEY\n" + kFatalLines);
}

TEST_F(RunControlTest, RunEnd) {
  {
    testing::ConsoleCapture console("unused\n");
    endrun();
    EXPECT_EQ(console.text(), "");  // a run without DEBUG ends silently
  }
  output_control.debug = true;
  output_control.exit_pause = true;
  {
    testing::ConsoleCapture console("first\nsecond\n");
    endrun();
    EXPECT_EQ(console.text(), "\n VARNOS is Exiting following Normal Termination of the Program\n\n");
    std::string rest;
    ASSERT_TRUE(read_input_line(rest));  // the pause took exactly one line
    EXPECT_EQ(rest, "second");
  }
  {
    testing::ConsoleCapture console("");  // end of input simply ends the pause
    EXPECT_NO_THROW(endrun());
  }
}

}  // namespace
}  // namespace varnos
