// The one rule by which the keyword, parameter and coordinate files are read,
// a line at a time, whatever editor or conversion wrote them.
//
// A UTF-8 byte-order mark is no part of the text wherever a line begins with
// one: an editor writes one at the start of a file saved "UTF-8 with BOM", and
// files joined by cat carry theirs to the starts of later lines.  Left in
// place it would glue onto the first word, and a keyword, record or atom count
// would go unread without a word.  Carriage returns that end a line are no
// part of it either: CR LF ends the lines of a file written on Windows, CR CR
// LF those of one converted twice.
//
// A file in UTF-16 or UTF-32 (some editors call it "Unicode") reads as no text
// at all, its characters split by NUL bytes, and a file that holds a NUL byte
// is no text file either: both are refused, naming the file, rather than read
// as a file of unknown words.
#pragma once

#include <istream>
#include <string>
#include <string_view>

namespace varnos {

// A text file as a refusal names it: the routine that reads it, the kind of
// file ("Keyword File") and its name (empty when the reader was handed an open
// channel without it).
struct TextFile {
  std::string_view routine;
  std::string_view kind;
  std::string_view name;
};

// Reads the next line, the line_number-th that the reader reads from the file,
// without its end (the line feed and the carriage returns before it) and
// without the UTF-8 byte-order marks at its start; false at the end of the
// file.  A line that shows the file to be no plain text or UTF-8 stops the
// run:
//   " GETKEY  --  Keyword File argon13.key is Encoded in UTF-16; Save It as
//    Plain Text or UTF-8"
// when the first line begins with a UTF-16 byte-order mark ("UTF-32" for a
// UTF-32 one), and
//   " GETKEY  --  Keyword File argon13.key Holds a NUL Byte at Line 1; Save It
//    as Plain Text or UTF-8"
// for a line holding a NUL byte (UTF-16 text without a mark, or a damaged
// file).
bool read_text_line(std::istream& in, std::string& line, const TextFile& file, int line_number);

}  // namespace varnos
