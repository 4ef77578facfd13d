// The one rule by which the keyword, parameter and coordinate files are read,
// a line at a time, whatever editor or conversion wrote them.
//
// A line ends at a line feed or at a carriage return.  Carriage returns
// before a line feed (CR LF from Windows, CR CR LF from a file converted
// twice) or before the end of the file end one line with it; any other
// carriage return ends a line of its own (classic Mac OS files, or a line
// mangled by a converter), as editors show such a file.
//
// Before the first word of a line, every character that shows as blank
// space or as nothing is passed over as blanks are: the no-break space
// pasted from a web page or a word processor (in UTF-8, or as the single
// byte of a Latin-1 file), the other Unicode space separators, the
// zero-width spaces and joiners, a form feed or a vertical tab, and the
// UTF-8 byte-order mark that an editor writes at the start of a file and
// that files joined by cat carry to the starts of later lines.  Left in
// place any of them would glue onto the first word, and a keyword, record
// or atom count would go unread without a word.  Past the first word they
// are text, which the readers refuse as any other stray character; a
// refusal shows them through visible_text().
//
// A file in UTF-16 or UTF-32 (some editors call it "Unicode") reads as no
// text at all, its characters split by NUL bytes, and a file that holds a
// NUL byte is no text file either: both are refused, naming the file, rather
// than read as a file of unknown words.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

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
// without its end, and with the blank space and invisible characters before
// its first word passed over as said above (each one that shows as blank
// space becomes a blank, one that shows as nothing is dropped, so that the
// columns count as they show); false at the end of the file.  A line that
// shows the file to be no plain text or UTF-8 stops the run:
//   " GETKEY  --  Keyword File argon13.key is Encoded in UTF-16; Save It as
//    Plain Text or UTF-8"
// when the first line begins with a UTF-16 byte-order mark ("UTF-32" for a
// UTF-32 one), and
//   " GETKEY  --  Keyword File argon13.key Holds a NUL Byte at Line 1; Save It
//    as Plain Text or UTF-8"
// for a line holding a NUL byte (UTF-16 text without a mark, or a damaged
// file).
bool read_text_line(std::istream& in, std::string& line, const TextFile& file, int line_number);

// Where a reader stands in a file, to come back to after reading ahead: the
// position in the stream and the lines that lone carriage returns split from
// the text already taken from it and that are not yet read.
struct TextPlace {
  std::istream::pos_type position = std::istream::pos_type(-1);
  std::vector<std::string> later_lines;
};
// The place of the next line; its position is -1 where no line follows or
// the stream cannot tell it.
TextPlace text_place(std::istream& in);
// Returns the stream to a place that text_place() gave, clearing its state.
void return_to(std::istream& in, const TextPlace& place);

// The text of a message with every character that shows as blank space or
// as nothing, and every control character but the tab, in a visible form:
// "<CR>", "<LF>", "<FF>", "<VT>", else "<U+00A0>" with the character's code
// (a lone byte 0xA0, the no-break space of a Latin-1 file, included).  Other
// characters, letters of any script among them, stay as they are.
std::string visible_text(std::string_view text);

}  // namespace varnos
