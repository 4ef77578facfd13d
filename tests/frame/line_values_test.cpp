/*
 * Runs short input lines through LineValues and checks that the values come back as written or
 * that the line is refused with one exact message. A reader gets a program name, a line's place
 * and its text; typed reads then take values from left to right, and end() judges what is left
 * over. A refusal shows in the captured console, in the reader's refused() and in the run-wide
 * input_refused(). That last mark outlives a reader, so the tests call reset_run_state() before
 * they build one.
 */
#include "frame/line_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

// Reads the values of a keyword-file line in the kinds given ('i' integer,
// 'r' real, 'w' word; upper case: required) and then its end; returns the
// message written, or the values read joined by blanks when none was.
std::string read_line(const std::string& line, const std::string& kinds) {
  reset_run_state();
  testing::ConsoleCapture console;
  LineValues values("TEST", ValueLine{ValueLine::File::keyword, 3}, line, OnRefusal::stop_after_setup);
  std::string read;
  for (const char k : kinds) {
    const Presence p = std::isupper(static_cast<unsigned char>(k)) ? Presence::required : Presence::optional;
    bool taken = false;
    std::string value;
    switch (std::tolower(static_cast<unsigned char>(k))) {
      case 'i': {
        int v = 0;
        taken = values.integer(v, {}, p);
        value = std::to_string(v);
        break;
      }
      case 'r': {
        double v = 0.0;
        taken = values.real(v, {}, p);
        // Seventeen significant digits tell any two doubles apart, so comparing the text compares
        // the values exactly; 0.2 therefore appears as 0.20000000000000001 in the table.
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        value = text;
        break;
      }
      default:
        taken = values.word(value, p);
    }
    // A read that returns false adds nothing: "BASIN 2" read as "Rr" yields just 2. The loop goes
    // on after a refusal, so later reads must not write a second message.
    if (taken) read += (read.empty() ? "" : " ") + value;
  }
  // Leftovers come to light only here: in "CUTOFF 9 5" the 9 is read and end() refuses the 5.
  values.end();
  const std::string text = console.text();
  EXPECT_EQ(values.refused(), !text.empty()) << line;
  EXPECT_EQ(input_refused(), !text.empty()) << line;
  if (text.empty()) return read;
  // One message: an empty line, then the message.
  EXPECT_EQ(text.rfind("\n", 0), 0u) << line;
  // Drops the line feed and blank in front and the line feed at the end: of n characters, n - 3
  // are kept from index 2. A second message would stay in the result and fail the comparison.
  return text.substr(2, text.size() - 3);
}

TEST(LineValues, EveryValueIsReadAsWrittenOrRefusedWithNameValueAndLine) {
  struct Case {
    const char* line;
    const char* kinds;
    const char* result;  // values read, or the message
  };
  // The name fills columns 1 to 6 and the blanks run to 118, so 9.125 covers columns 119 to 123.
  // The message must name the whole value, not just the part before the limit.
  const std::string beyond = "CUTOFF" + std::string(112, ' ') + "9.125";
  const std::string prose_beyond = std::string(120, ' ') + "x";
  // A comma between numbers is judged by the reads asked for. "BASIN 2,5" serves two reads, while
  // "CUTOFF 9,5" has one read and a joined leftover, hence a decimal comma. In "BASIN 1 0,5" the
  // blank shows that the comma belongs inside 0,5; in "BASIN 2,5,7" commas separate throughout, so
  // 7 is merely extra.
  const Case cases[] = {
      // Separators, signs and exponent letters.
      {"BASIN 2 5", "rr", "2 5"},
      {"basin 2,5", "rr", "2 5"},
      {"BASIN 2 , 5", "rr", "2 5"},
      {"BASIN\t+2\t5d0", "rr", "2 5"},
      {"BASIN 2Q0 0.5D1", "rr", "2 5"},
      {"BASIN .5 5.", "rr", "0.5 5"},
      {"GROUP 3,6,7", "iii", "3 6 7"},
      {"GROUP +2 1 -3", "iii", "2 1 -3"},
      {"RESTRAIN-POSITION 1 0.5 0.2 0.1 10.0 1e-1", "irrrrr", "1 0.5 0.20000000000000001 0.10000000000000001 10 0.10000000000000001"},
      {"SOLVATE gk", "w", "GK"},
      {"CUTOFF", "r", ""},
      {"CUTOFF 9   ", "r", "9"},
      // Values that are no numbers of their kind.
      {"CUTOFF abc", "r", "TEST  --  CUTOFF abc is not a Finite Number at Keyword Line 3"},
      {"CUTOFF 5x", "r", "TEST  --  CUTOFF 5x is not a Finite Number at Keyword Line 3"},
      {"CUTOFF \"9\"", "r", "TEST  --  CUTOFF \"9\" is not a Finite Number at Keyword Line 3"},
      {"CUTOFF inf", "r", "TEST  --  CUTOFF inf is not a Finite Number at Keyword Line 3"},
      {"CUTOFF NaN", "r", "TEST  --  CUTOFF NaN is not a Finite Number at Keyword Line 3"},
      {"CUTOFF 1e999", "r", "TEST  --  CUTOFF 1e999 is not a Finite Number at Keyword Line 3"},
      {"CUTOFF 5.64-2", "r", "TEST  --  CUTOFF 5.64-2 is not a Finite Number at Keyword Line 3"},
      {"CUTOFF 9+1", "r", "TEST  --  CUTOFF 9+1 is not a Finite Number at Keyword Line 3"},
      {"CUTOFF 3*1.5", "r", "TEST  --  CUTOFF 3*1.5 is not a Finite Number at Keyword Line 3"},
      {"CUTOFF /", "r", "TEST  --  CUTOFF / is not a Finite Number at Keyword Line 3"},
      {"DIGITS 1.5", "i", "TEST  --  DIGITS 1.5 is not an Integer at Keyword Line 3"},
      {"DIGITS 1e3", "i", "TEST  --  DIGITS 1e3 is not an Integer at Keyword Line 3"},
      {"DIGITS 3000000000", "i",
       "TEST  --  DIGITS 3000000000 out of Range at Keyword Line 3; Only Values from -2147483648 through 2147483647 "
       "are Allowed"},
      {"SOLVATE 'gk", "w", "TEST  --  SOLVATE 'gk is not a Word at Keyword Line 3"},
      // Commas without a value.
      {"CUTOFF 9,", "r", "TEST  --  CUTOFF , is a Comma without a Value at Keyword Line 3"},
      {"CUTOFF 9 ,", "r", "TEST  --  CUTOFF , is a Comma without a Value at Keyword Line 3"},
      {"CUTOFF ,,9", "r", "TEST  --  CUTOFF , is a Comma without a Value at Keyword Line 3"},
      {"CUTOFF,", "r", "TEST  --  CUTOFF , is a Comma without a Value at Keyword Line 3"},
      {"BASIN 2,,5", "rr", "TEST  --  BASIN , is a Comma without a Value at Keyword Line 3"},
      {"SOLVATE , ,GK", "w", "TEST  --  SOLVATE , is a Comma without a Value at Keyword Line 3"},
      // One comma after the name separates it from the values, as a blank.
      {"CUTOFF ,9", "r", "9"},
      {"CUTOFF,9", "r", "9"},
      {"SOLVATE ,GK", "w", "GK"},
      {"BASIN, 2 5", "rr", "2 5"},
      {"BASIN,2,5", "rr", "2 5"},
      {"CUTOFF,9,5", "r", "TEST  --  CUTOFF 9,5 has a Decimal Comma at Keyword Line 3"},
      // Decimal commas: among blanks, or joining the one value of a line to
      // another.
      {"CUTOFF 9,5", "r", "TEST  --  CUTOFF 9,5 has a Decimal Comma at Keyword Line 3"},
      {"WALL -6,5", "r", "TEST  --  WALL -6,5 has a Decimal Comma at Keyword Line 3"},
      {"BASIN 1 0,5", "rr", "TEST  --  BASIN 0,5 has a Decimal Comma at Keyword Line 3"},
      {"BASIN 0,5 1", "rr", "TEST  --  BASIN 0,5 has a Decimal Comma at Keyword Line 3"},
      {"BASIN 1.5,2", "rr", "1.5 2"},
      // Values beyond the line's and values it lacks.
      {"CUTOFF 9 5", "r", "TEST  --  CUTOFF 5 is an Extra Value at Keyword Line 3"},
      {"VERBOSE x", "", "TEST  --  VERBOSE x is an Extra Value at Keyword Line 3"},
      {"BASIN 2,5,7", "rr", "TEST  --  BASIN 7 is an Extra Value at Keyword Line 3"},
      {"BASIN 2", "RR", "TEST  --  BASIN 2 Lacks a Required Value at Keyword Line 3"},
      {"BASIN", "RR", "TEST  --  BASIN Lacks a Required Value at Keyword Line 3"},
      {"BASIN 2", "Rr", "2"},
      // Text past column 120, named by the value written across it.
      {beyond.c_str(), "r",
       "TEST  --  CUTOFF 9.125 Runs past Column 120 at Keyword Line 3; Only Columns through 120 are Read"},
      {prose_beyond.c_str(), "",
       "TEST  --   x Runs past Column 120 at Keyword Line 3; Only Columns through 120 are Read"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_line(c.line, c.kinds), c.result) << c.line;
}

TEST(LineValues, RangesAndWordSetsNameWhatTheyAllow) {
  reset_run_state();
  testing::ConsoleCapture console;
  int order = 5;
  LineValues values("KEWALD", ValueLine{ValueLine::File::parameter, 8}, "PME-ORDER 11", OnRefusal::stop_after_setup);
  EXPECT_FALSE(values.integer(order, values_between(3, 10)));
  EXPECT_EQ(order, 5);
  EXPECT_EQ(console.text(),
            "\n KEWALD  --  PME-ORDER 11 out of Range at Line 8; Only Values from 3 through 10 are Allowed\n");
  console.clear();
  // A value out of range that a comma joins to the line's only other value
  // is a number with a decimal comma; two values in range are two values.
  double alpha = 0.4, depth = 0.0, width = 0.0;
  LineValues joined("KEWALD", ValueLine{ValueLine::File::keyword, 2}, "EWALD-ALPHA 0,4", OnRefusal::stop_after_setup);
  // values_above(0.0) leaves out 0 itself, so the first number of 0,4 fails the range; a plain
  // range message would hide the likelier mistake, 0.4 written with a comma.
  EXPECT_FALSE(joined.real(alpha, values_above(0.0)));
  EXPECT_EQ(console.text(), "\n KEWALD  --  EWALD-ALPHA 0,4 has a Decimal Comma at Keyword Line 2\n");
  console.clear();
  LineValues two("KGEOM", ValueLine{ValueLine::File::keyword, 3}, "BASIN 2,5", OnRefusal::stop_after_setup);
  EXPECT_TRUE(two.real(depth, values_above(0.0)) && two.real(width, values_above(0.0)));
  EXPECT_EQ(console.text(), "");
  std::string form = "MUTUAL";
  // An answer has no line number, so its name is passed apart from its text and the message gives
  // no place. With stop_now the refusal throws at the read itself.
  LineValues answer("GAUSSANNEAL", "Polarization", ValueLine{ValueLine::File::answer}, "mutal", OnRefusal::stop_now);
  EXPECT_THROW(answer.word(form, {"MUTUAL", "DIRECT"}, "Polarization Type"), FatalStop);
  EXPECT_EQ(form, "MUTUAL");
  EXPECT_EQ(console.text().rfind("\n GAUSSANNEAL  --  Polarization mutal is an Unknown Polarization Type; Only "
                                 "MUTUAL and DIRECT are Allowed\n",
                                 0),
            0u);
}

TEST(LineValues, LinesAreTakenByTheirFirstReadAndRefusedOnceForOneFault) {
  reset_run_state();
  testing::ConsoleCapture console;
  const std::string long_line = "CUTOFF 9" + std::string(120, ' ') + "x";
  const ValueLine line{ValueLine::File::parameter, 4};
  {
    // Building a reader and letting it go without a read or end() neither marks the line as taken
    // nor reports its overlong text.
    LineValues untouched("READPRM", line, long_line, OnRefusal::stop_after_setup);
  }
  EXPECT_FALSE(line_taken(line));
  EXPECT_EQ(console.text(), "");
  // Both readers must fail, although the 9 stands within the limit and is readable, because the x
  // lies in column 129. The message for their common line may appear only once.
  for (int reader = 0; reader < 2; ++reader) {
    LineValues values("READPRM", line, long_line, OnRefusal::stop_after_setup);
    double v = 0.0;
    EXPECT_FALSE(values.real(v));
  }
  EXPECT_TRUE(line_taken(line));
  EXPECT_EQ(console.text(),
            "\n READPRM  --  CUTOFF x Runs past Column 120 at Line 4; Only Columns through 120 are Read\n");
  forget_line_marks(ValueLine::File::parameter);
  EXPECT_FALSE(line_taken(line));
}

TEST(LineValues, LinesOfNumbersThatNoRecordTookAreRefused) {
  struct Case {
    const char* text;
    bool numbers;
  };
  // A line counts when its items are numbers from first to last, with commas and d exponents
  // allowed; a word or a leading # rules it out, and so does having no item at all.
  const Case cases[] = {{"0.0 0.0 0.1", true}, {" -180.0, -180.0, 0.5d0", true}, {"1", true},
                        {"3 waters in a box", false}, {"", false}, {"  ", false}, {"MULTIPOLE 1 2 3 0.5", false},
                        {"0,5 1", true}, {"# 1 2 3", false}};
  for (const Case& c : cases) EXPECT_EQ(numbers_only_line(c.text), c.numbers) << c.text;

  reset_run_state();
  testing::ConsoleCapture console;
  const std::vector<std::string> lines = {"multipol 1 -2 -2 0.0", "0.0 0.0 0.1", "2 waters", "", "1.5"};
  auto line = [&lines](int k) -> std::string_view { return lines[static_cast<std::size_t>(k - 1)]; };
  LineValues("READPRM", ValueLine{ValueLine::File::parameter, 5}, lines[4], OnRefusal::stop_after_setup).end();
  RecordLines{"READPRM", ValueLine::File::parameter, 5, line, OnRefusal::stop_after_setup}
      .refuse_untaken_number_lines();
  EXPECT_EQ(console.text(),
            "\n READPRM  --  Line of Numbers 0.0 0.0 0.1 Follows No Record that Reads It at Line 2; Line 1 before It "
            "Begins with multipol\n");
  EXPECT_TRUE(input_refused());
}

}  // namespace
}  // namespace varnos
