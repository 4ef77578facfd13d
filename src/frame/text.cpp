#include "frame/text.h"

#include <cstdint>

#include "frame/io.h"
#include "frame/run_control.h"

namespace varnos {

namespace {

// Character at 1-based position pos of the text.
inline char at(std::string_view text, int pos) { return text[static_cast<std::size_t>(pos - 1)]; }
inline int length_of(std::string_view text) { return static_cast<int>(text.size()); }

inline bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters after which a word begun by a letter ends and the scan moves past them.
inline bool is_list_separator(char c) { return c == '\t' || c == ',' || c == ':' || c == ';'; }

// A result text: the item cut to the result's width, stored without trailing blanks.
std::string result_text(std::string_view item, int width) {
  if (width < 0) width = 0;
  if (length_of(item) > width) item = item.substr(0, static_cast<std::size_t>(width));
  std::size_t end = item.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(item.substr(0, end + 1));
}

}  // namespace

std::string nextword(std::string_view text, int& next, int width) {
  const int length = length_of(text);
  int start = next < 1 ? 1 : next;
  while (start <= length && is_blank_or_tab(at(text, start))) ++start;
  if (start > length) return {};
  int stop = start;
  while (stop <= length && !is_blank_or_tab(at(text, stop))) ++stop;
  next = stop;  // the blank or tab that ended the word, or L + 1
  return result_text(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(stop - start)),
                     width);
}

std::string nextalpha(std::string_view text, int& next, int width) {
  const int length = length_of(text);
  int start = next < 1 ? 1 : next;
  while (start <= length && !is_letter(at(text, start))) ++start;
  if (start > length) {
    if (next >= 1 && next <= length && is_list_separator(at(text, next))) ++next;
    return {};
  }
  int stop = start;
  while (stop <= length && at(text, stop) != ' ' && !is_list_separator(at(text, stop))) ++stop;
  std::string word =
      result_text(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(stop - start)), width);
  next = stop;
  if (stop <= length && is_list_separator(at(text, stop))) ++next;
  return word;
}

int nextint(std::string_view text, int& next) {
  const int last = trimlen(text);
  int pos = next < 1 ? 1 : next;
  while (pos <= last && is_blank_or_tab(at(text, pos))) ++pos;
  bool negative = false;
  if (pos <= last && at(text, pos) == '-') {
    negative = true;
    ++pos;
  }
  const int first_digit = pos;
  std::int64_t value = 0;
  int digits = 0;
  while (pos <= last && is_digit(at(text, pos))) {
    if (digits < 10) value = value * 10 + (at(text, pos) - '0');
    ++digits;
    ++pos;
  }
  if (pos == first_digit) return 0;  // no digits (also a lone or doubled "-")
  if (pos <= last) {
    const char c = at(text, pos);
    if (!(is_blank_or_tab(c) || c == ',' || c == ':' || c == ';' || c == '_')) return 0;
  }
  if (negative) value = -value;
  // A value outside the 32-bit range is taken as the nearest 32-bit value,
  // never wrapped: the caller's range check then rejects it like any other
  // number too large for its table.
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  next = pos;
  return static_cast<int>(value);
}

std::string nextquote(std::string_view text, int& next, int width) {
  const int length = length_of(text);
  int open = next < 1 ? 1 : next;
  while (open <= length && at(text, open) != '"') ++open;
  if (open > length) return {};
  int close = open + 1;
  while (close <= length && at(text, close) != '"') ++close;
  if (close > length) return {};
  next = close + 1;
  return result_text(text.substr(static_cast<std::size_t>(open), static_cast<std::size_t>(close - open - 1)), width);
}

int firstchar(std::string_view text) {
  for (int i = 1; i <= length_of(text); ++i) {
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
  std::int64_t value = number;
  if (value < 0) {
    value = -value;
    number = value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
  }
  int digits = 1;
  for (std::int64_t v = value / 10; v > 0; v /= 10) ++digits;
  int used = digits < text_length ? digits : text_length;
  const bool left_justified = size > 0;
  if (left_justified) {
    if (size > used) used = size;
  } else if (used < 1) {
    used = 1;
  }
  if (used > text_length) used = text_length;
  size = used;

  std::string numeral(static_cast<std::size_t>(used > 0 ? used : 0), '0');
  std::int64_t v = value;
  for (int i = used - 1; i >= 0; --i) {
    numeral[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (left_justified) return numeral;  // trailing blanks are not stored
  return std::string(static_cast<std::size_t>(text_length - used), ' ') + numeral;
}

void keyword_and_value(std::string_view line, std::string& keyword, std::string& value) {
  int next = 1;
  keyword = upper(nextword(line, next, 20));
  value = std::string(line.substr(static_cast<std::size_t>(next - 1)));
}

}  // namespace varnos
