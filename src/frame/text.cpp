/*
 * Turns lines and numerals into positions, words and integers, and integers back into digits. The
 * trimming and number routines count characters from 1, while the word splitter works in 0-based
 * offsets. A line goes through first_word, which upper-cases its keyword through upper, and
 * keyword_and_value then cuts the value at the offsets found there. Bad numerals yield 0 rather
 * than stopping the run.
 */
#include "frame/text.h"

#include <algorithm>
#include <cstdint>

#include "frame/io.h"
#include "frame/run_control.h"

namespace varnos {

namespace {

// Character at 1-based position pos of the text.
inline char at(std::string_view text, int pos) { return text[static_cast<std::size_t>(pos - 1)]; }
inline int length_of(std::string_view text) { return static_cast<int>(text.size()); }

inline bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters that end the first word of a line.
inline bool is_word_end(char c) { return is_blank_or_tab(c) || c == ','; }

}  // namespace

int firstchar(std::string_view text) {
  for (int i = 1; i <= length_of(text); ++i) {
    // The cast keeps bytes from 0x80 up visible; as a signed char they would be negative and pass
    // for blanks.
    if (static_cast<unsigned char>(at(text, i)) > 32) return i;
  }
  return 0;
}

int trimlen(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  int length = length_of(text);
  while (length > 0 && static_cast<unsigned char>(at(text, length)) <= 32) --length;
  return length;
}

// Changes ASCII letters only, whatever the locale, so UTF-8 bytes and the length stay as they
// were.
void uppercase(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void lowercase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string upper(std::string_view text) {
  std::string result(text);
  uppercase(result);
  return result;
}

int number(std::string_view text) {
  // Leading blanks are not trimmed here, so they count towards the ten characters.
  const int length = trimlen(text);
  if (length > 10) {
    write_line(" NUMBER  --  Input Text String is Too Long");
    return 0;
  }
  int pos = 1;
  while (pos <= length && at(text, pos) == ' ') ++pos;
  std::int64_t value = 0;
  for (; pos <= length; ++pos) {
    const char c = at(text, pos);
    if (!is_digit(c)) {
      // A sign, a decimal point or an inner blank ends up here too, and the caller cannot tell
      // this 0 from a numeral zero.
      if (output_control.debug) write_message(" NUMBER  --  Non-Numeric Characters Found in Numeral String");
      return 0;
    }
    value = value * 10 + (c - '0');
  }
  // Ten digits can exceed the 32-bit range: such a numeral is unreadable.
  if (value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

std::string inttotext(int& number, int text_length, int& size) {
  // Widened first, because the smallest int has no positive counterpart in 32 bits.
  std::int64_t value = number;
  if (value < 0) {
    value = -value;
    number = value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
  }
  int digits = 1;
  for (std::int64_t v = value / 10; v > 0; v /= 10) ++digits;
  int used = digits < text_length ? digits : text_length;
  // Must be read before size is overwritten below. A caller that reuses its size variable has to
  // set it to 0 again for right-justified output.
  const bool left_justified = size > 0;
  if (left_justified) {
    if (size > used) used = size;
  } else if (used < 1) {
    used = 1;
  }
  if (used > text_length) used = text_length;
  size = used;

  std::string numeral(static_cast<std::size_t>(used > 0 ? used : 0), '0');
  // Filled from the last digit backwards: 42 with size 4 in 6 characters gives "0042", and 12345
  // in 3 characters gives "345".
  std::int64_t v = value;
  for (int i = used - 1; i >= 0; --i) {
    numeral[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (left_justified) return numeral;  // trailing blanks are not stored
  return std::string(static_cast<std::size_t>(text_length - used), ' ') + numeral;
}

FirstWord first_word(std::string_view line) {
  FirstWord w;
  // On a blank line the search finds nothing, and the minimum makes start the line's size, which
  // substr accepts.
  const std::size_t start = std::min(line.find_first_not_of(" \t"), line.size());
  std::size_t end = start;
  // A comma that begins the line begins its word as well.
  if (end < line.size() && line[end] == ',') ++end;
  while (end < line.size() && !is_word_end(line[end])) ++end;
  w.written = std::string(line.substr(start, end - start));
  w.keyword = upper(w.written.substr(0, 20));
  w.end = w.values_from = end;
  if (w.written.empty()) return w;
  const std::size_t comma = line.find_first_not_of(" \t\r", end);
  if (comma == std::string_view::npos || line[comma] != ',') return w;
  const std::size_t value = line.find_first_not_of(" \t\r", comma + 1);
  if (value != std::string_view::npos && line[value] != ',') w.values_from = comma + 1;
  return w;
}

void keyword_and_value(std::string_view line, std::string& keyword, std::string& value) {
  const FirstWord w = first_word(line);
  keyword = w.keyword;
  value = std::string(line.substr(w.end));
  // Blanks the comma at its place within value: "CUTOFF , 9.0" has end 6 and values_from 8, so
  // index 1.
  if (w.values_from > w.end) value[w.values_from - 1 - w.end] = ' ';
}

}  // namespace varnos
