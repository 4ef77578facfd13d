#include "frame/text.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

TEST(TextRoutinesTest, TrimLengthAndFirstCharacter) {
  EXPECT_EQ(trimlen(std::string("abc\0def", 7)), 3);
  EXPECT_EQ(trimlen("abc \t\r\n"), 3);
  EXPECT_EQ(trimlen("   "), 0);
  EXPECT_EQ(trimlen(""), 0);
  EXPECT_EQ(trimlen("ab\xe9 "), 3);  // codes above 127 are visible
  EXPECT_EQ(firstchar("  \tx "), 4);
  EXPECT_EQ(firstchar(" \t "), 0);
  EXPECT_EQ(firstchar("\xb5"), 1);
}

TEST(TextRoutinesTest, CaseConversionTouchesOnlyAsciiLetters) {
  std::string s = "Vdw-Cutoff 9.0 \xe9z";
  uppercase(s);
  EXPECT_EQ(s, "VDW-CUTOFF 9.0 \xe9Z");
  lowercase(s);
  EXPECT_EQ(s, "vdw-cutoff 9.0 \xe9z");
  EXPECT_EQ(upper("a-z_A"), "A-Z_A");
}

TEST(TextRoutinesTest, NumberReadsShortNumeralStrings) {
  output_control.debug = false;
  struct Case {
    std::string text;
    int value;
    std::string output;
  };
  const Case cases[] = {
      {"  123", 123, ""},
      {"12a", 0, ""},
      {"-5", 0, ""},  // no sign is allowed
      {"", 0, ""},
      {"0000000042", 42, ""},
      {"2147483647", 2147483647, ""},
      {"2147483648", 0, ""},  // beyond 32 bits: unreadable
      {"12345678901", 0, " NUMBER  --  Input Text String is Too Long\n"},
  };
  for (const auto& c : cases) {
    testing::ConsoleCapture console;
    EXPECT_EQ(number(c.text), c.value) << c.text;
    EXPECT_EQ(console.text(), c.output) << c.text;
  }
  output_control.debug = true;
  {
    testing::ConsoleCapture console;
    EXPECT_EQ(number("12a"), 0);
    EXPECT_EQ(console.text(), "\n NUMBER  --  Non-Numeric Characters Found in Numeral String\n");
  }
  output_control.debug = false;
}

TEST(TextRoutinesTest, IntToTextFieldRules) {
  struct Case {
    int number;
    int text_length;
    int size_in;
    std::string text;
    int size_out;
    int number_out;
  };
  const Case cases[] = {
      {5, 3, 3, "005", 3, 5},
      {42, 4, 0, "  42", 2, 42},   // right-justified after blanks
      {12345, 3, 0, "345", 3, 12345},
      {-7, 4, 2, "07", 2, 7},      // left-justified; the caller's number loses its sign
      {0, 4, 0, "   0", 1, 0},
      {12, 4, 4, "0012", 4, 12},   // a class key
      {7, 3, 1, "7", 1, 7},
  };
  for (const auto& c : cases) {
    int n = c.number;
    int size = c.size_in;
    EXPECT_EQ(inttotext(n, c.text_length, size), c.text) << c.number;
    EXPECT_EQ(size, c.size_out) << c.number;
    EXPECT_EQ(n, c.number_out) << c.number;
  }
}

// The first word ends at a blank, a tab or a comma; one comma after it is a
// separator, as a blank would be, where a value follows it.
TEST(TextRoutinesTest, KeywordAndValueSplitAKeywordLine) {
  struct Case {
    std::string line;
    std::string written, keyword, value;
    std::size_t values_from;
  };
  const Case cases[] = {
      {"  randomseed\t 42  ", "randomseed", "RANDOMSEED", "\t 42  ", 12},
      {"a-very-long-keyword-indeed 1", "a-very-long-keyword-indeed", "A-VERY-LONG-KEYWORD-", " 1", 26},
      {"", "", "", "", 0},
      {"CUTOFF,5.0", "CUTOFF", "CUTOFF", " 5.0", 7},
      {"cutoff , 5.0", "cutoff", "CUTOFF", "   5.0", 8},
      {"BOND,\t1 2", "BOND", "BOND", " \t1 2", 5},
      {"ECHO, two words", "ECHO", "ECHO", "  two words", 5},
      // A comma that no value follows stays in the values, to be refused.
      {"CUTOFF ,", "CUTOFF", "CUTOFF", " ,", 6},
      {"CUTOFF,,5.0", "CUTOFF", "CUTOFF", ",,5.0", 6},
      {"CUTOFF, ,5.0", "CUTOFF", "CUTOFF", ", ,5.0", 6},
      // Other punctuation belongs to the word.
      {"CUTOFF=9.0 x", "CUTOFF=9.0", "CUTOFF=9.0", " x", 10},
      {"bond'\t1", "bond'", "BOND'", "\t1", 5},
      {", 5", ",", ",", " 5", 1},
  };
  for (const Case& c : cases) {
    const FirstWord w = first_word(c.line);
    EXPECT_EQ(w.written, c.written) << c.line;
    EXPECT_EQ(w.keyword, c.keyword) << c.line;
    EXPECT_EQ(w.values_from, c.values_from) << c.line;
    std::string keyword, value;
    keyword_and_value(c.line, keyword, value);
    EXPECT_EQ(keyword, c.keyword) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

}  // namespace
}  // namespace varnos
