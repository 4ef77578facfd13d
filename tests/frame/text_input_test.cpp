// The rule by which every text input file is read a line at a time: the marks,
// invisible characters and line ends that editors, conversions and pasting
// add are no part of the text, a lone carriage return ends a line as a line
// feed does, and a file in a wide encoding, or holding a NUL byte, is refused
// with its name.  Messages show the characters that show as nothing.
#include "frame/text_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "frame/fatal.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

const TextFile kKeywordFile{"GETKEY", "Keyword File", "argon13.key"};
const std::string kMark = "\xEF\xBB\xBF";
const std::string kFatalLines = "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n";

// Every line of the text, read under the rule.
std::vector<std::string> lines_of(const std::string& text, const TextFile& file = kKeywordFile) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  while (read_text_line(in, line, file, static_cast<int>(lines.size()) + 1)) lines.push_back(line);
  return lines;
}

// What reading the text wrote before the fatal stop; "" when it read through.
std::string refusal(const std::string& text, const TextFile& file = kKeywordFile) {
  testing::ConsoleCapture console;
  try {
    lines_of(text, file);
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status, 1);
    return console.text();
  }
  return "";
}

TEST(TextInput, MarksAtLineStartsAndLineEndsAreNoPartOfTheText) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a mark at the start of the file", kMark + "cutoff 5.0\nverbose\n", {"cutoff 5.0", "verbose"}},
      {"a mark at the start of a later line (files joined by cat)",
       "openmp-threads 1\n" + kMark + "cutoff 5.0\n",
       {"openmp-threads 1", "cutoff 5.0"}},
      {"a doubled mark at the start", kMark + kMark + "vdwtype GAUSSIAN\n", {"vdwtype GAUSSIAN"}},
      {"a mark alone, and a mark before a blank line", kMark + "\n" + kMark + "   \n", {"", "   "}},
      {"a mark within a line is text", "echo a" + kMark + "b\n", {"echo a" + kMark + "b"}},
      {"CR LF and CR CR LF line ends", "verbose\r\r\ncutoff 5.0\r\n\r\r\n", {"verbose", "cutoff 5.0", ""}},
      {"a mark and a CR CR LF end on one line", kMark + "verbose\r\r\n", {"verbose"}},
      {"a last line without its end", "digits 8\n" + kMark + "verbose\r", {"digits 8", "verbose"}},
      {"Latin-1 and UTF-8 letters", "echo \xE9t\xC3\xA9\n", {"echo \xE9t\xC3\xA9"}},
      // A carriage return that no line feed follows ends a line, as editors
      // show the file: classic Mac OS line ends, a comment line ended by a
      // lone CR, LF CR line ends.  Returns before a line feed or the end of
      // the file end one line.
      {"CR line ends, the first line a comment", "# key file\rcutoff 5.0\ropenmp-threads 1\r",
       {"# key file", "cutoff 5.0", "openmp-threads 1"}},
      {"LF CR line ends", "openmp-threads 1\n\rcutoff 5.0\n", {"openmp-threads 1", "", "cutoff 5.0"}},
      {"a carriage return within a line", "a\rb\r\n", {"a", "b"}},
      {"two lone returns end a line and an empty one", "a\r\rb\r\r\r", {"a", "", "b"}},
      {"three returns before a line feed end one line", "a\r\r\r\nb\n", {"a", "b"}},
      {"CR, LF and CR CR LF ends in one file", "a\rb\nc\r\nd\r\r\ne", {"a", "b", "c", "d", "e"}},
      {"a mark after a lone return", "a\r" + kMark + "b\r", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.what;
}

// Before the first word, the characters that show as blank space become
// blanks and those that show as nothing are dropped, mixed with blanks and
// tabs in any order; past the first word they stay as written.
TEST(TextInput, BlankSpaceAndInvisibleCharactersBeforeTheFirstWordArePassedOver) {
  struct Case {
    const char* what;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {"a no-break space in UTF-8", "\xC2\xA0" "cutoff 5.0", " cutoff 5.0"},
      {"a no-break space of a Latin-1 file", "\xA0" "cutoff 5.0", " cutoff 5.0"},
      {"a zero-width space", "\xE2\x80\x8B" "cutoff 5.0", "cutoff 5.0"},
      {"zero-width non-joiner, joiner and word joiner", "\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0" "wall 2.0",
       "wall 2.0"},
      {"a form feed and a vertical tab", "\f\vcutoff 5.0", "  cutoff 5.0"},
      {"a mark after blanks", "  " + kMark + "cutoff 5.0", "  cutoff 5.0"},
      {"blanks, tabs and the other space separators",
       " \t\xE2\x80\x83\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80\xE1\x9A\x80\xE2\x80\x8A" "vdwtype GAUSSIAN",
       " \t      vdwtype GAUSSIAN"},
      {"a line of invisible characters alone", "\xC2\xA0\xE2\x80\x8B\t", " \t"},
      {"a letter whose last byte is 0xA0 (a with grave accent)", "\xC3\xA0 la carte", "\xC3\xA0 la carte"},
      {"a no-break space after the first word", "cutoff\xC2\xA0" "5.0 \xE2\x80\x8B", "cutoff\xC2\xA0" "5.0 \xE2\x80\x8B"},
      {"a broken UTF-8 sequence", "\xE2\x80" "cutoff", "\xE2\x80" "cutoff"},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text + "\n"), std::vector<std::string>{c.line}) << c.what;
}

// A character in UTF-8.
std::string utf8(char32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (code >> 18));
    bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

std::string code_name(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(code));
  return name;
}

// The first and the last character of every range of Unicode's White_Space
// (but LF and CR) and Default_Ignorable_Code_Point, and the characters just
// outside each range, which are text.
const std::pair<char32_t, Shows> kRangeEdges[] = {
    // White_Space: 0009-000D (the tab stays a tab), 0020, 0085, 00A0, 1680,
    // 2000-200A, 2028-2029, 202F, 205F, 3000.
    {0x000B, Shows::blank}, {0x000C, Shows::blank}, {0x0085, Shows::blank}, {0x00A0, Shows::blank},
    {0x1680, Shows::blank}, {0x2000, Shows::blank}, {0x200A, Shows::blank}, {0x2028, Shows::blank},
    {0x2029, Shows::blank}, {0x202F, Shows::blank}, {0x205F, Shows::blank}, {0x3000, Shows::blank},
    // Default_Ignorable_Code_Point.
    {0x00AD, Shows::nothing}, {0x034F, Shows::nothing}, {0x061C, Shows::nothing}, {0x115F, Shows::nothing},
    {0x1160, Shows::nothing}, {0x17B4, Shows::nothing}, {0x17B5, Shows::nothing}, {0x180B, Shows::nothing},
    {0x180F, Shows::nothing}, {0x200B, Shows::nothing}, {0x200F, Shows::nothing}, {0x202A, Shows::nothing},
    {0x202E, Shows::nothing}, {0x2060, Shows::nothing}, {0x206F, Shows::nothing}, {0x3164, Shows::nothing},
    {0xFE00, Shows::nothing}, {0xFE0F, Shows::nothing}, {0xFEFF, Shows::nothing}, {0xFFA0, Shows::nothing},
    {0xFFF0, Shows::nothing}, {0xFFF8, Shows::nothing}, {0x1BCA0, Shows::nothing}, {0x1BCA3, Shows::nothing},
    {0x1D173, Shows::nothing}, {0x1D17A, Shows::nothing}, {0xE0000, Shows::nothing}, {0xE0FFF, Shows::nothing},
    // Just outside: a hyphen, signs, letters, marks and unassigned codes.
    {0x0021, Shows::text}, {0x00A1, Shows::text}, {0x00AC, Shows::text}, {0x00AE, Shows::text},
    {0x034E, Shows::text}, {0x0350, Shows::text}, {0x061B, Shows::text}, {0x061D, Shows::text},
    {0x115E, Shows::text}, {0x1161, Shows::text}, {0x167F, Shows::text}, {0x1681, Shows::text},
    {0x17B3, Shows::text}, {0x17B6, Shows::text}, {0x180A, Shows::text}, {0x1810, Shows::text},
    {0x1FFF, Shows::text}, {0x2010, Shows::text}, {0x2027, Shows::text}, {0x2030, Shows::text},
    {0x205E, Shows::text}, {0x2070, Shows::text}, {0x2FFF, Shows::text}, {0x3001, Shows::text},
    {0x3163, Shows::text}, {0x3165, Shows::text}, {0xFDFF, Shows::text}, {0xFE10, Shows::text},
    {0xFEFE, Shows::text}, {0xFF00, Shows::text}, {0xFF9F, Shows::text}, {0xFFA1, Shows::text},
    {0xFFEF, Shows::text}, {0xFFF9, Shows::text}, {0x1BC9F, Shows::text}, {0x1BCA4, Shows::text},
    {0x1D172, Shows::text}, {0x1D17B, Shows::text}, {0xDFFFF, Shows::text}, {0xE1000, Shows::text},
};

// Before the first word a White_Space character becomes a blank and a
// Default_Ignorable_Code_Point is dropped; a character just outside their
// ranges, or a control character, stays as the text it is.  A message shows
// each of the first two kinds, and each control character, by its code.
TEST(TextInput, CharactersAreDecidedByTheirUnicodeProperties) {
  for (const auto& [code, shows] : kRangeEdges) {
    SCOPED_TRACE(code_name(code));
    EXPECT_EQ(how_shown(code), shows);
    const std::string character = utf8(code);
    const std::string line = character + "cutoff 5.0";
    const std::string read = shows == Shows::blank ? " cutoff 5.0" : shows == Shows::nothing ? "cutoff 5.0" : line;
    EXPECT_EQ(lines_of(line + "\n"), std::vector<std::string>{read});
    const std::string shown = code == 0x0B ? "<VT>" : code == 0x0C ? "<FF>" : code_name(code);
    EXPECT_EQ(visible_text("x" + character + "y"), "x" + (shows == Shows::text ? character : shown) + "y");
  }
  // Control characters just outside the ranges stay before the first word,
  // and messages show them; C1 controls as lone bytes too.  A lone byte is
  // its Latin-1 character: 0x85 the next-line control, 0xAD the soft hyphen.
  struct Case {
    std::string character;
    std::string read;
    std::string shown;
  };
  const Case cases[] = {
      {"\x08", "\x08" "cutoff 5.0", "<U+0008>"},   {"\x0E", "\x0E" "cutoff 5.0", "<U+000E>"},
      {"\x1F", "\x1F" "cutoff 5.0", "<U+001F>"},   {"\x7F", "\x7F" "cutoff 5.0", "<U+007F>"},
      {utf8(0x84), utf8(0x84) + "cutoff 5.0", "<U+0084>"}, {utf8(0x86), utf8(0x86) + "cutoff 5.0", "<U+0086>"},
      {utf8(0x9B), utf8(0x9B) + "cutoff 5.0", "<U+009B>"}, {utf8(0x9F), utf8(0x9F) + "cutoff 5.0", "<U+009F>"},
      {"\x9B", "\x9B" "cutoff 5.0", "<U+009B>"},   {"\x85", " cutoff 5.0", "<U+0085>"},
      {"\xAD", "cutoff 5.0", "<U+00AD>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_of(c.character + "cutoff 5.0\n"), std::vector<std::string>{c.read}) << c.shown;
    EXPECT_EQ(visible_text(c.character), c.shown);
  }
}

// The first word as it shows: characters that show as blank space or as
// nothing are left off wherever they stand, control characters and the bytes
// of a cut-short UTF-8 sequence only before its first visible character.
TEST(TextInput, AWordAsItShowsLeavesOffWhatDoesNotShow) {
  const std::pair<std::string, std::string> cases[] = {
      {"cut\xC2\xAD" "off", "cutoff"},
      {"cut\xE2\x80\x8B" "off", "cutoff"},
      {"\xE2\x80\x8E" "cutoff\xE2\x80\xAC", "cutoff"},
      {"cutoff\xC2\xA0" "5.0", "cutoff5.0"},
      {"\x01" "cutoff", "cutoff"},
      {"\x1B\x7F" "cutoff", "cutoff"},
      {"\xC2\x9B" "cutoff", "cutoff"},
      {"\x9B" "cutoff", "cutoff"},
      {"\xE2\x80" "cutoff", "cutoff"},
      {"\xF0\x9F\x98" "cutoff", "cutoff"},
      {"\xCE" "cutoff", "\xCE" "cutoff"},  // a lone lead byte is its Latin-1 letter
      {"\xE9" "tat", "\xE9" "tat"},
      {"cuttoff\xC2\x9B" "5.0", "cuttoff\xC2\x9B" "5.0"},
      {"cut\x01" "off", "cut\x01" "off"},
      {"cut\xE2\x80" "off", "cut\xE2\x80" "off"},
      {"\xC3\xA0" "la", "\xC3\xA0" "la"},
      {"-cutoff", "-cutoff"},
      {"\x01\xC2\xAD", ""},
  };
  for (const auto& [word, shown] : cases) EXPECT_EQ(shown_word(word), shown) << visible_text(word);
}

TEST(TextInput, MessagesShowCharactersThatShowAsNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"cutoff\xC2\xA0" "5.0", "cutoff<U+00A0>5.0"},
      {"cutoff\xA0" "5.0", "cutoff<U+00A0>5.0"},
      {"5.0\xE2\x80\x8B", "5.0<U+200B>"},
      {"a\rb\nc\fd\ve\x01" "f\x7F", "a<CR>b<LF>c<FF>d<VT>e<U+0001>f<U+007F>"},
      {"\xEF\xBB\xBF" "x\xE3\x80\x80y", "<U+FEFF>x<U+3000>y"},
      // Tabs, letters of any script and bytes of no encoding stay.
      {"a\tb \xC3\xA0 \xE9t\xE9 \xCE\xB1", "a\tb \xC3\xA0 \xE9t\xE9 \xCE\xB1"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(visible_text(text), shown) << text;
}

TEST(TextInput, WideEncodingsAndNulBytesStopTheRunNamingTheFile) {
  using namespace std::string_literals;
  const std::string wide = "; Save It as Plain Text or UTF-8\n" + kFatalLines;
  struct Case {
    const char* what;
    std::string text;
    TextFile file;
    std::string message;
  };
  const TextFile parameter_file{"GETPRM", "Parameter File", "argon.prm"};
  const TextFile coordinate_file{"READXYZ", "Coordinate File", "dir/argon13.xyz"};
  const TextFile open_channel{"READXYZ", "Coordinate File", ""};
  const Case cases[] = {
      {"UTF-16 LE with its mark", "\xFF\xFEv\0e\0r\0b\0o\0s\0e\0\n\0"s, kKeywordFile,
       "\n GETKEY  --  Keyword File argon13.key is Encoded in UTF-16" + wide},
      {"UTF-16 BE with its mark", "\xFE\xFF\0v\0e\0r\0b\0o\0s\0e\0\n"s, parameter_file,
       "\n GETPRM  --  Parameter File argon.prm is Encoded in UTF-16" + wide},
      {"UTF-16 BE with its mark, no line end", "\xFE\xFF\0""1"s, coordinate_file,
       "\n READXYZ  --  Coordinate File dir/argon13.xyz is Encoded in UTF-16" + wide},
      {"UTF-32 LE with its mark", "\xFF\xFE\0\0v\0\0\0\n\0\0\0"s, kKeywordFile,
       "\n GETKEY  --  Keyword File argon13.key is Encoded in UTF-32" + wide},
      {"UTF-32 BE with its mark", "\0\0\xFE\xFF\0\0\0v\0\0\0\n"s, kKeywordFile,
       "\n GETKEY  --  Keyword File argon13.key is Encoded in UTF-32" + wide},
      {"UTF-16 LE without a mark", "v\0e\0r\0b\0o\0s\0e\0\n\0"s, kKeywordFile,
       "\n GETKEY  --  Keyword File argon13.key Holds a NUL Byte at Line 1" + wide},
      {"UTF-16 BE without a mark", "\0v\0e\0r\0b\0o\0s\0e\0\n"s, kKeywordFile,
       "\n GETKEY  --  Keyword File argon13.key Holds a NUL Byte at Line 1" + wide},
      {"a NUL byte after two lines of text", "verbose\n\ncutoff\0 5.0\n"s, parameter_file,
       "\n GETPRM  --  Parameter File argon.prm Holds a NUL Byte at Line 3" + wide},
      {"a UTF-16 file joined after a UTF-8 one", "verbose\n\xFF\xFEv\0\n\0"s, kKeywordFile,
       "\n GETKEY  --  Keyword File argon13.key Holds a NUL Byte at Line 2" + wide},
      {"a NUL byte after a UTF-8 mark", kMark + "\0\n"s, open_channel,
       "\n READXYZ  --  Coordinate File Holds a NUL Byte at Line 1" + wide},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.text, c.file), c.message) << c.what;
  // Bytes of the marks that are not where a mark stands are text.
  EXPECT_EQ(refusal("echo \xFF\xFE\n\xFE\xFF\n"), "");
}

}  // namespace
}  // namespace varnos
