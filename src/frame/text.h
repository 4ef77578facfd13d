// Scanners and small text routines on which every parser of the program rests.
// Positions are 1-based as in the input lines; a text's length L is its size.
// A scan that finds nothing returns an empty result and leaves next unchanged.
#pragma once

#include <string>
#include <string_view>

namespace varnos {

// Position of the first character whose code exceeds 32, 0 when none.
int firstchar(std::string_view text);
// Length without trailing blanks and control characters (cut at a NUL first).
int trimlen(std::string_view text);
void uppercase(std::string& text);
void lowercase(std::string& text);
std::string upper(std::string_view text);
// A numeral string of at most 10 characters as an integer, 0 on any error.
int number(std::string_view text);
// An integer as decimal digits in a text of text_length characters: with
// size > 0 at least size digits (leading zeros), left-justified (returned
// without trailing blanks); with size 0 right-justified after blanks (the full
// text_length returned).  Only the last digits that fit are kept; number is
// replaced by its absolute value, size by the number of digits written.
std::string inttotext(int& number, int text_length, int& size);
// The first word of a keyword-file or parameter-file line, which names its
// keyword or record.  It ends at a blank, a tab or a comma; one comma after
// it, with or without blanks beside it, separates it from the values as a
// blank would, but only where a value follows that comma ("CUTOFF, 9.0" is
// "CUTOFF 9.0", while in "CUTOFF ," and "CUTOFF,,9.0" the comma stays a
// comma without a value).
struct FirstWord {
  std::string written;          // the word as written
  std::string keyword;          // the word upper-cased, first 20 characters
  std::size_t end = 0;          // the offset of the character after the word
  std::size_t values_from = 0;  // the offset of the values: after the separating comma, if any
};
FirstWord first_word(std::string_view line);
// The rest of a keyword line after its first word: the keyword (upper-cased,
// first 20 characters) and the value text from the character that ended the
// keyword on, a comma that separates them read as a blank.
void keyword_and_value(std::string_view line, std::string& keyword, std::string& value);

}  // namespace varnos
