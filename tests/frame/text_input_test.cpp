// The rule by which every text input file is read a line at a time: the marks
// and carriage returns that editors and conversions add are no part of the
// text, and a file in a wide encoding, or holding a NUL byte, is refused with
// its name.
#include "frame/text_input.h"

#include <gtest/gtest.h>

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

TEST(TextInput, MarksAtLineStartsAndCarriageReturnsAtLineEndsAreNoPartOfTheText) {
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
      {"a carriage return within a line is text", "a\rb\r\n", {"a\rb"}},
      {"a last line without its end", "digits 8\n" + kMark + "verbose\r", {"digits 8", "verbose"}},
      {"Latin-1 and UTF-8 letters", "echo \xE9t\xC3\xA9\n", {"echo \xE9t\xC3\xA9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.what;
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
