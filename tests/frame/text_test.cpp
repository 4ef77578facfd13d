#include "frame/text.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

struct WordCase {
  std::string text;
  int next_in;
  int width;
  std::string word;
  int next_out;
};

TEST(TextScannerTest, NextWordTakesBlankOrTabDelimitedWords) {
  const WordCase cases[] = {
      {"ATOM\t1", 1, 20, "ATOM", 5},                  // the tab that ended the word
      {"  VDW-CUTOFF  9.0", 1, 20, "VDW-CUTOFF", 13},  // leading blanks skipped
      {"  VDW-CUTOFF  9.0", 13, 20, "9.0", 18},        // the word ends the text: L + 1
      {"word", 1, 20, "word", 5},
      {"abc   ", 4, 20, "", 4},                        // only blanks remain: next unchanged
      {"", 1, 20, "", 1},
      {"PARAMETERS-FILE-NAME-TOO-LONG x", 1, 20, "PARAMETERS-FILE-NAME", 30},  // cut to the width
      {"a,b;c d", 1, 20, "a,b;c", 6},                  // punctuation belongs to the word
  };
  for (const auto& c : cases) {
    int next = c.next_in;
    EXPECT_EQ(nextword(c.text, next, c.width), c.word) << '"' << c.text << '"';
    EXPECT_EQ(next, c.next_out) << '"' << c.text << '"';
  }
}

TEST(TextScannerTest, NextAlphaSkipsToWordsStartingWithALetter) {
  const WordCase cases[] = {
      {"12 C3,H", 1, 20, "C3", 7},    // next moves past the comma
      {"12 C3,H", 7, 20, "H", 8},
      {"12 C3 H", 1, 20, "C3", 6},    // a blank ends the word and next stays on it
      {"x:y", 1, 20, "x", 3},
      {"1;2", 2, 20, "", 3},          // no letter: next moves past a separator at next
      {"1 2", 2, 20, "", 2},          // ... but not past a blank
      {"Ca2+;", 1, 3, "Ca2", 6},      // digits and signs may follow the first letter
  };
  for (const auto& c : cases) {
    int next = c.next_in;
    EXPECT_EQ(nextalpha(c.text, next, c.width), c.word) << '"' << c.text << "\" from " << c.next_in;
    EXPECT_EQ(next, c.next_out) << '"' << c.text << "\" from " << c.next_in;
  }
}

TEST(TextScannerTest, NextIntAcceptsOnlyWholeIntegers) {
  struct Case {
    std::string text;
    int next_in;
    int number;
    int next_out;
  };
  const Case cases[] = {
      {"  -12, 3", 1, -12, 6},         // next at the comma
      {"  -12, 3", 6, 0, 6},           // the comma is no integer
      {"  -12, 3", 7, 3, 9},           // digits to the end: position after the last
      {"- 12", 1, 0, 1},               // "-" not followed by a digit
      {"1-2", 1, 0, 1},                // "-" after the digits
      {"--3", 1, 0, 1},
      {"7_", 1, 7, 2},
      {"12a", 1, 0, 1},
      {"1.5", 1, 0, 1},
      {"\t42;", 1, 42, 4},
      {"8:9", 1, 8, 2},
      {"55   ", 1, 55, 3},             // trailing blanks lie outside the scanned part
      {"12345678901", 1, 1234567890, 12},  // only the first ten digits count
      {"2147483647", 1, 2147483647, 11},
      {"-2147483648", 1, -2147483648, 12},
      {"2147483648 5", 1, 2147483647, 11},  // beyond 32 bits: the nearest 32-bit value, not wrapped
      {"9999999999", 1, 2147483647, 11},
      {"-9999999999", 1, -2147483648, 12},
      {"", 1, 0, 1},
      {"   ", 1, 0, 1},
  };
  for (const auto& c : cases) {
    int next = c.next_in;
    EXPECT_EQ(nextint(c.text, next), c.number) << '"' << c.text << "\" from " << c.next_in;
    EXPECT_EQ(next, c.next_out) << '"' << c.text << "\" from " << c.next_in;
  }
}

TEST(TextScannerTest, NextQuoteTakesTheTextBetweenDoubleQuotes) {
  const WordCase cases[] = {
      {R"(TITLE "Water Box" 3)", 1, 120, "Water Box", 18},
      {R"(a "" b)", 1, 120, "", 5},          // an empty string is found
      {R"(only "one quote)", 1, 120, "", 1},  // no closing quote: next unchanged
      {R"(no quotes)", 1, 120, "", 1},
      {R"("abcdef")", 1, 3, "abc", 9},
      {R"("x" "y")", 4, 120, "y", 8},
  };
  for (const auto& c : cases) {
    int next = c.next_in;
    EXPECT_EQ(nextquote(c.text, next, c.width), c.word) << c.text;
    EXPECT_EQ(next, c.next_out) << c.text;
  }
}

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

TEST(TextRoutinesTest, KeywordAndValueSplitAKeywordLine) {
  std::string keyword, value;
  keyword_and_value("  randomseed\t 42  ", keyword, value);
  EXPECT_EQ(keyword, "RANDOMSEED");
  EXPECT_EQ(value, "\t 42  ");
  keyword_and_value("a-very-long-keyword-indeed 1", keyword, value);
  EXPECT_EQ(keyword, "A-VERY-LONG-KEYWORD-");
  EXPECT_EQ(value, " 1");
  keyword_and_value("", keyword, value);
  EXPECT_EQ(keyword, "");
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace varnos
