// Every keyword and record name that the readers of the keyword file and of
// the parameter file take, which file reads each, and the forms its values
// take.  A line whose first word is none of them is prose, but the first
// words of the lines that no reader took are checked against these names, so
// that a setting that cannot take effect where it stands, or one written so
// that it reads as no keyword, is not passed over without a word.  A name is
// named only when the line would be a valid line of it, so that prose which
// happens to begin with a name ("Charge: neutral", "Bonds 2 and 3 are
// constrained") stays a comment:
//  - a word that joins a name the file reads to punctuation or to digits
//    ("CUTOFF=9.0", "cutoff: 9.0", "cutoff5.0", "vdwtype=GAUSSIAN") is
//    refused, naming the word as written and the name, when the line with a
//    blank in place of that punctuation (or before those digits) would be a
//    valid line of the name; hyphens, digits and underscores continue a
//    name, so "VDW-CUTOFF" and "VDW14" are names of their own;
//  - a word that is a name the file reads but for characters that do not
//    show ("cut<U+00AD>off", "<U+0001>cutoff", see shown_word()) is refused,
//    naming the word with those characters made visible and the name, when
//    the rest of the line is a valid line of the name;
//  - a name that only the other file reads draws a warning that it takes
//    effect only there, and is ignored;
//  - an unknown word draws a warning naming the nearest name that the file
//    reads, when it lies within one letter of a name of up to four letters
//    or two of a longer one (a transposition counts as one), and within a
//    third of the name's length.
// Each word is judged as it shows: without the characters that show as
// blank space or as nothing wherever they stand in it, and without control
// characters and the bytes of a UTF-8 sequence cut short before it; a word
// that then begins with no letter (a digit, a sign, a quote, "#") is prose.
// A line is valid for a name when its values have the kinds, the count and,
// for a word, one of the words that the name's form gives; ranges are not
// checked.  A trailing comment (text that begins with "#" or "!" after a
// blank or a tab) is left off before the line is judged, so "cutoff=5.0 # Angstrom"
// is refused as "cutoff=5.0" is.  A warning is written once for each word,
// at its first line, with the count of the later lines that begin with the
// same word.
// The reference page, this table and the names that the readers compare are
// kept equal by a test of the source, and every example of the page fits its
// name's form.
#pragma once

#include <string_view>

#include "frame/line_values.h"

namespace varnos {

enum class NameKind { keyword, record };

struct KnownName {
  std::string_view name;
  NameKind kind;
  bool keyword_file;    // the keyword file reads it
  bool parameter_file;  // the parameter file reads it
  // The forms of its values: "i" an integer, "r" any number, "w" any value,
  // "{A|B}" one of the words, "t" any text; "[...]" may be left out,
  // "(...)" groups, "..." repeats the item before it any number of times,
  // and " / " separates whole forms ("r r r r / i r").
  std::string_view values;

  bool read_from(ValueLine::File file) const;
};

// The name written in full (upper case), or nullptr when it is none.
const KnownName* known_name(std::string_view name);

// True when a line's values (the text after its first word) are a valid
// line of the name: the kinds, the count and the words of one of its forms.
bool fits_values(const KnownName& name, std::string_view values);

// The number of single-letter insertions, deletions, substitutions and
// transpositions of two adjacent letters that turn one word into the other.
int edit_distance(std::string_view a, std::string_view b);

// Checks the first word of every line of the file that no reader has taken,
// as said above: a refusal stops the set-up at its end; a warning names the
// line and lets the run go on.
void check_line_names(const RecordLines& lines);

}  // namespace varnos
