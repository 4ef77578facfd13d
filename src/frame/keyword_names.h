// Every keyword and record name that the readers of the keyword file and of
// the parameter file take, and which file reads each.  A line whose first
// word is none of them is prose, but the first words of the lines that no
// reader took are checked against these names, so that a keyword that cannot
// take effect where it stands, or one written so that it reads as no keyword,
// is not passed over without a word:
//  - a word that begins with a name the file reads and goes on with
//    punctuation ("CUTOFF=9.0", "BOND'") is refused, naming the word as
//    written and the name (the longest name it begins with; hyphens, digits
//    and underscores continue a word, so "VDW-CUTOFF" and "VDW14" are names
//    of their own and "VDW-TYPE" is no name);
//  - a name that only the other file reads draws a warning that it takes
//    effect only there, and is ignored;
//  - an unknown word followed by a number draws a warning naming the
//    nearest name that the file reads, when it lies within one letter of a
//    name of up to four letters or two of a longer one (a transposition
//    counts as one), and within a third of the name's length.
// A warning is written once for each word, at its first line, with the count
// of the later lines that begin with the same word.
// The reference page, this table and the names that the readers compare are
// kept equal by a test of the source.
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

  bool read_from(ValueLine::File file) const;
};

// The name written in full (upper case), or nullptr when it is none.
const KnownName* known_name(std::string_view name);

// The number of single-letter insertions, deletions, substitutions and
// transpositions of two adjacent letters that turn one word into the other.
int edit_distance(std::string_view a, std::string_view b);

// Checks the first word of every line of the file that no reader has taken,
// as said above: a refusal stops the set-up at its end; a warning names the
// line and lets the run go on.
void check_line_names(const RecordLines& lines);

}  // namespace varnos
