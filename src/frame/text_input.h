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
// space or as nothing is passed over, decided by Unicode's own properties
// rather than by a list of the characters met so far:
//  - a White_Space character (but the line feed and the carriage return,
//    which end lines) becomes a blank: the no-break space pasted from a web
//    page or a word processor, the other space separators, the line and
//    paragraph separators, the next-line control, a form feed or a vertical
//    tab;
//  - a Default_Ignorable_Code_Point is dropped: the zero-width spaces and
//    joiners, the soft hyphen that word processors leave, the direction
//    marks, embeddings and isolates that systems put around copied text,
//    variation selectors, fillers, tags, and the UTF-8 byte-order mark that
//    an editor writes at the start of a file and that files joined by cat
//    carry to the starts of later lines.
// A byte that begins no well-formed UTF-8 sequence is its Latin-1 character
// (the single byte 0xA0 of a Latin-1 file is its no-break space).  Left in
// place any of these characters would glue onto the first word, and a
// keyword, record or atom count would go unread without a word.  Past the
// first word they are text, which the readers refuse as any other stray
// character; a refusal shows them through visible_text().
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
// the text already taken from it and that are not yet read.  Those lines wait
// with the stream itself: a stream moved by other means than return_to()
// (a seekg of its own) still returns them first, the lines of where it was.
struct TextPlace {
  std::istream::pos_type position = std::istream::pos_type(-1);
  std::vector<std::string> later_lines;
};
// The place of the next line; its position is -1 where no line follows or
// the stream cannot tell it.
TextPlace text_place(std::istream& in);
// Returns the stream to a place that text_place() gave, clearing its state
// and putting back the lines that waited there, no more and no fewer.
void return_to(std::istream& in, const TextPlace& place);

// How a character shows in an editor, by its Unicode properties.
enum class Shows {
  text,     // anything else, letters of any script and control characters among them
  blank,    // White_Space but the line feed and the carriage return
  nothing,  // Default_Ignorable_Code_Point
};
Shows how_shown(char32_t code);

// The text of a message, with every character that would not show in it as
// what it is written in a visible form: each control character but the tab
// (the C0 controls, DEL, and the C1 controls U+0080-U+009F, in UTF-8 or as
// single bytes, among them the CSI that terminals act on), and each
// character that shows as blank space or as nothing but the blank and the
// tab.  The carriage return, line feed, form feed and vertical tab are shown
// as "<CR>", "<LF>", "<FF>" and "<VT>", the others by their code: "<U+00A0>",
// "<U+00AD>", "<U+200E>", "<U+E0041>" (a lone byte by its Latin-1 character,
// "<U+0085>" for 0x85).  Other characters, letters of any script among them,
// and bytes that are no character of UTF-8, stay as written.
std::string visible_text(std::string_view text);

// The first word of a line as a reader sees it on the screen: without the
// characters that show as blank space or as nothing, wherever they stand in
// it, and without what stands before its first visible character that no
// editor shows as one: control characters but the tab (C1 ones also as single
// bytes), and the bytes of a UTF-8 sequence cut short ("\xE2\x80" of a
// three-byte character that lost its last byte).  "cut<U+00AD>off" and
// "<U+0001>cutoff" are "cutoff" as shown.
std::string shown_word(std::string_view word);

}  // namespace varnos
