/*
 * Feeds short texts to ListReader and checks what it reads, where it stops and what it leaves
 * untouched. A reader moves through its text from left to right, and the type of the variable it
 * is given decides which items are readable. At the end of the text or at a bad item the remaining
 * variables keep their presets; stop() tells the two apart, and further queries name the item or
 * the kind of fault.
 */
#include "frame/list_read.h"

#include <gtest/gtest.h>

#include "frame/line_values.h"

namespace varnos {
namespace {

TEST(ListReaderTest, BlanksTabsAndOneCommaSeparate) {
  int i = 5;
  double a = 1.0, b = -1.0;
  ListReader r("  3 ,\t7.5,-2");
  EXPECT_EQ(r.read_all(i, a, b), 3);
  EXPECT_EQ(i, 3);
  EXPECT_DOUBLE_EQ(a, 7.5);
  EXPECT_DOUBLE_EQ(b, -2.0);
  double c = 4.0;
  EXPECT_FALSE(r.read(c));  // the text ran out: the preset stays, nothing is refused
  EXPECT_EQ(r.stop(), ListReader::Stop::End);
  EXPECT_FALSE(r.malformed());
  EXPECT_DOUBLE_EQ(c, 4.0);
}

// Null values, repeat counts, a slash and an exponent without its letter are
// no values: the read stops on them, refused, naming the item as written;
// the values before it stay and the one asked for keeps its preset.
TEST(ListReaderTest, FortranListFormsAreRefused) {
  struct Case {
    const char* text;
    int taken;         // values read before the refusal
    const char* item;  // stopped_on()
  };
  // An item is refused whole: 9/ does not yield a 9 first, nor 2*1.5 a 1.5. In "1," the comma
  // promises a value that does not come, so the second read stops as Bad and not as End.
  const Case cases[] = {
      {",", 0, ","},          {", 5", 0, ","},        {"1,,3", 1, ","},      {"1 , , 3", 1, ","},
      {"1 2 ,", 2, ","},      {"1,", 1, ","},         {"3*", 0, "3*"},       {"2*1.5 4", 0, "2*1.5"},
      {"1 3*", 1, "3*"},      {"/", 0, "/"},          {"1 / 2", 1, "/"},     {"9/", 0, "9/"},
      {"9-1", 0, "9-1"},      {"9+1", 0, "9+1"},      {"5.64-2", 0, "5.64-2"}, {"1 1.5-3", 1, "1.5-3"},
      {"1.0e", 0, "1.0e"},    {"'2.5'", 0, "'2.5'"},  {"1 \"x", 1, "\"x"},
  };
  for (const Case& c : cases) {
    double v[3] = {-7.0, -7.0, -7.0};
    ListReader r(c.text);
    EXPECT_EQ(r.read_all(v[0], v[1], v[2]), c.taken) << c.text;
    EXPECT_EQ(r.stop(), ListReader::Stop::Bad) << c.text;
    EXPECT_TRUE(r.malformed()) << c.text;
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.stopped_on(), c.item) << c.text;
    // The count taken is also the index of the variable whose read failed, so it must stay below
    // 3, the size of v. For "1,,3" that is v[1], still -7.
    EXPECT_DOUBLE_EQ(v[c.taken], -7.0) << c.text;
  }
}

TEST(ListReaderTest, NumberForms) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"1.0d-3", 1.0e-3}, {"1.0D+3", 1.0e3}, {"2E2", 200.0}, {"-.5", -0.5},
                        {"5.", 5.0},        {"+7", 7.0},       {"1q1", 10.0},  {"3e-0", 3.0}};
  for (const Case& c : cases) {
    double v = 0.0;
    ListReader r(c.text);
    EXPECT_TRUE(r.read(v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
}

TEST(ListReaderTest, ContinuedListTakesALeadingCommaAsItsSeparator) {
  double a = 0.0, b = 0.0;
  // With Continued, one leading comma closes a value that came before this text. Without the tag
  // ", 5" is refused at once, and a second comma is refused even with it.
  ListReader r(", 1.5, 2", ListReader::Continued{});
  EXPECT_EQ(r.read_all(a, b), 2);
  EXPECT_DOUBLE_EQ(b, 2.0);
  ListReader twice(",, 1.5", ListReader::Continued{});
  EXPECT_FALSE(twice.read(a));
  EXPECT_EQ(twice.stopped_on(), ",");
}

TEST(ListReaderTest, NextValueNamesWhatFollowsTheFields) {
  struct Case {
    const char* text;
    const char* next;
  };
  // Reading the 1 succeeds even when a bare comma or slash comes next; next_value() lets the
  // caller notice it. Trailing blanks count as nothing left.
  const Case cases[] = {{"1 2", "2"}, {"1", ""}, {"1   ", ""}, {"1,", ","}, {"1 ,,", ","}, {"1 /", "/"}};
  for (const Case& c : cases) {
    int v = 0;
    ListReader r(c.text);
    EXPECT_TRUE(r.read(v)) << c.text;
    EXPECT_EQ(r.next_value(), c.next) << c.text;
  }
}

TEST(ListReaderTest, StopsAtFirstBadFieldKeepingEarlierValues) {
  double x = 0, y = 0, z = 9;
  int type = 4;
  ListReader r("1.5 2.0d0 abc 7");
  // The read for z fails at abc, and type keeps its 4 although the 7 further on is a readable
  // integer.
  EXPECT_EQ(r.read_all(x, y, z, type), 2);
  EXPECT_DOUBLE_EQ(x, 1.5);
  EXPECT_DOUBLE_EQ(y, 2.0);
  EXPECT_DOUBLE_EQ(z, 9.0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(r.stop(), ListReader::Stop::Bad);
  EXPECT_FALSE(r.ok());
}

TEST(ListReaderTest, EndOfTextKeepsThePresets) {
  double v[5] = {0, 0, 0, 0, -1};
  ListReader r("1.5,1.5 3e2\t1.5e-1");
  EXPECT_EQ(r.read_all(v[0], v[1], v[2], v[3], v[4]), 4);
  EXPECT_DOUBLE_EQ(v[0], 1.5);
  EXPECT_DOUBLE_EQ(v[1], 1.5);
  EXPECT_DOUBLE_EQ(v[2], 300.0);
  EXPECT_DOUBLE_EQ(v[3], 0.15);
  EXPECT_DOUBLE_EQ(v[4], -1.0);
  EXPECT_EQ(r.stop(), ListReader::Stop::End);
}

TEST(ListReaderTest, IntegerRulesAndRange) {
  struct Case {
    const char* text;
    bool readable;
    int value;
  };
  // 2147483647 is the largest 32-bit int, and one more is refused instead of wrapping round. 1.0
  // and 1e3 are refused although their values are whole: only digits with an optional sign make an
  // integer.
  const Case cases[] = {{"12", true, 12},         {"-7", true, -7},          {"+3", true, 3},
                        {"1.0", false, 0},        {"1e3", false, 0},         {"2147483647", true, 2147483647},
                        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
                        {"'5'", false, 0}};
  for (const auto& c : cases) {
    int v = 0;
    ListReader r(c.text);
    EXPECT_EQ(r.read(v), c.readable) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(ListReaderTest, IntegersTooLargeAreFlaggedWithTheirText) {
  struct Case {
    const char* text;
    bool out_of_range;
    const char* value;
  };
  // Only digits that are too many for the variable are out of range; other
  // unreadable items are not.
  const Case cases[] = {{"1 2147483648 3", true, "2147483648"},
                        {"-2147483649", true, "-2147483649"},
                        {"1, 99999999999999999999", true, "99999999999999999999"},
                        {"1 1.0", false, ""},
                        {"1 abc", false, ""},
                        {"1 -", false, ""},
                        {"1 2147483647", false, ""}};
  for (const auto& c : cases) {
    int a = 0, b = 0, d = 0;
    ListReader r(c.text);
    r.read_all(a, b, d);
    EXPECT_EQ(r.out_of_range(), c.out_of_range) << c.text;
    EXPECT_EQ(r.out_of_range_value(), c.value) << c.text;
  }
  // The limit follows the variable's type: 99999999999 is too large for int but fits long long,
  // whose maximum is one below the second item.
  long long big = 0;
  ListReader wide("99999999999 9223372036854775808");
  EXPECT_TRUE(wide.read(big));
  EXPECT_EQ(big, 99999999999LL);
  EXPECT_FALSE(wide.read(big));
  EXPECT_EQ(wide.out_of_range_value(), "9223372036854775808");
}

TEST(ListReaderTest, NonFiniteRealsAreUnreadableAndFlagged) {
  // 1e999 is written as an ordinary number but exceeds the largest double, about 1.8e308, so it is
  // flagged like the infinities.
  for (const char* text : {"inf", "-Infinity", "NaN", "1e999"}) {
    double v = 2.0;
    ListReader r(text);
    EXPECT_FALSE(r.read(v)) << text;
    EXPECT_TRUE(r.non_finite()) << text;
    EXPECT_DOUBLE_EQ(v, 2.0);
  }
  double v = 0;
  ListReader r("x1");
  EXPECT_FALSE(r.read(v));
  EXPECT_FALSE(r.non_finite());
}

TEST(ListReaderTest, TextValues) {
  std::string a = "keep", b, c;
  // Quotes keep blanks inside one item and are dropped from the value; a doubled quote within them
  // stands for a single one.
  ListReader r("  word 'it''s here' \"q\"");
  EXPECT_EQ(r.read_all(a, b, c), 3);
  EXPECT_EQ(a, "word");
  EXPECT_EQ(b, "it's here");
  EXPECT_EQ(c, "q");
}

}  // namespace
}  // namespace varnos
