/*
 * Walks a text with a cursor and turns one item after another into a number or a string.
 * next_field() cuts out the next item, leaving its content in field_ for conversion and its
 * original spelling in written_ for messages. The read() overloads convert field_ through the two
 * parsers and assign the caller's variable only on success. The first failure sets stop_, and from
 * then on next_field() returns false at once, so later reads change nothing.
 */
#include "frame/list_read.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace varnos {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ends_value(char c) { return is_blank(c) || c == ','; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// An optional sign and at least one digit, nothing else.
bool integer_text(std::string_view f) {
  // A lone sign leaves i at the end of the text, so "-" fails the next test just as an empty text
  // does.
  std::size_t i = f.empty() || (f[0] != '+' && f[0] != '-') ? 0 : 1;
  if (i >= f.size()) return false;
  for (; i < f.size(); ++i)
    if (!is_digit(f[i])) return false;
  return true;
}

}  // namespace

bool parse_fortran_integer(std::string_view f, long long& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) neg = f[i++] == '-';
  if (i >= f.size()) return false;
  unsigned long long v = 0;
  for (; i < f.size(); ++i) {
    if (!is_digit(f[i])) return false;
    unsigned d = static_cast<unsigned>(f[i] - '0');
    // Tested before the multiplication, so that v never passes 2^63, the magnitude of LLONG_MIN.
    // With v = 922337203685477580, a final digit 8 is taken (the bound is that same number), while
    // 9 lowers the bound by one and is refused.
    if (v > (static_cast<unsigned long long>(LLONG_MAX) + 1 - d) / 10) return false;
    v = v * 10 + d;
  }
  if (!neg && v > static_cast<unsigned long long>(LLONG_MAX)) return false;
  // Negating in unsigned arithmetic lets the magnitude 2^63 become LLONG_MIN; it has no positive
  // long long to negate.
  value = neg ? static_cast<long long>(0ULL - v) : static_cast<long long>(v);
  return true;
}

bool parse_fortran_real(std::string_view f, double& value, bool& non_finite) {
  non_finite = false;
  std::size_t i = 0;
  // The number is rebuilt here in the form strtod() knows: "-1.5D+3" becomes "-1.5e+3", as
  // strtod() takes no D or Q exponent.
  std::string s;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) s += f[i++];
  std::string_view rest = f.substr(i);
  if (equals_nocase(rest, "inf") || equals_nocase(rest, "infinity") || equals_nocase(rest, "nan") ||
      (rest.size() > 4 && equals_nocase(rest.substr(0, 4), "nan(") && rest.back() == ')')) {
    non_finite = true;
    return false;
  }
  int mantissa_digits = 0;
  while (i < f.size() && is_digit(f[i])) {
    s += f[i++];
    ++mantissa_digits;
  }
  if (i < f.size() && f[i] == '.') {
    s += f[i++];
    while (i < f.size() && is_digit(f[i])) {
      s += f[i++];
      ++mantissa_digits;
    }
  }
  // The digits on both sides of the point count together, so ".5" and "5." pass but "." alone does
  // not.
  if (mantissa_digits == 0) return false;
  if (i < f.size()) {
    // An exponent needs its letter: "9-1" is no number (a mistyped "9e-1",
    // or a difference), so that it is refused rather than read as 0.9.
    char c = lower(f[i]);
    if (c != 'e' && c != 'd' && c != 'q') return false;
    ++i;
    s += 'e';
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) s += f[i++];
    int exp_digits = 0;
    while (i < f.size() && is_digit(f[i])) {
      s += f[i++];
      ++exp_digits;
    }
    if (exp_digits == 0 || i != f.size()) return false;
  }
  errno = 0;
  double v = std::strtod(s.c_str(), nullptr);
  // Overflow such as 1e999 comes back infinite and is refused; a number too small for a double
  // stays finite and is taken.
  if (!std::isfinite(v)) {
    non_finite = true;
    return false;
  }
  value = v;
  return true;
}

void ListReader::null_value() {
  field_ = written_ = ",";
  stop_ = Stop::Bad;
}

bool ListReader::next_field() {
  if (stop_ != Stop::None) return false;
  // The separator after the previous item: blanks, then at most one comma.
  bool comma = false;
  // Before the first item a comma is not skipped, so ",5" starts with a null value. A Continued
  // reader has first_ false and reads 5 from the same text.
  if (!first_) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      comma = true;
    }
  }
  first_ = false;
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) {
    // A comma that ends the text separates nothing from what it follows.
    if (comma) {
      null_value();
      return false;
    }
    stop_ = Stop::End;
    return false;
  }
  if (text_[pos_] == ',') {
    // A comma with no value before it: a leading comma or two in a row.
    null_value();
    return false;
  }
  field_.clear();
  const std::size_t begin = pos_;
  char q = text_[pos_];
  if (q == '\'' || q == '"') {
    // Quoted text; a doubled quote stands for one quote character.
    std::size_t k = pos_ + 1;
    bool closed = false;
    while (k < text_.size()) {
      if (text_[k] == q) {
        if (k + 1 < text_.size() && text_[k + 1] == q) {
          field_ += q;
          k += 2;
          continue;
        }
        closed = true;
        ++k;
        break;
      }
      field_ += text_[k++];
    }
    // pos_ stays on the opening quote, and all the remaining text is reported as the refused item.
    if (!closed) {
      written_.assign(text_.substr(begin));
      stop_ = Stop::Bad;
      return false;
    }
    pos_ = k;
    // The mark makes the numeric reads refuse '12' in quotes, and keeps integer_text() from taking
    // it for an out-of-range integer.
    field_.insert(field_.begin(), '\x01');  // marks a quoted item
  } else {
    std::size_t k = pos_;
    while (k < text_.size() && !ends_value(text_[k])) ++k;
    field_.assign(text_.substr(pos_, k - pos_));
    pos_ = k;
  }
  written_.assign(text_.substr(begin, pos_ - begin));
  return true;
}

bool ListReader::read(double& value) {
  if (!next_field()) return false;
  double v = 0.0;
  bool nf = false;
  if (field_.empty() || field_[0] == '\x01' || !parse_fortran_real(field_, v, nf)) {
    // A quoted item never reaches the parser, so nf is still false and the item counts as
    // malformed.
    non_finite_ = nf;
    stop_ = Stop::Bad;
    return false;
  }
  value = v;
  return true;
}

void ListReader::stop_on_bad_item() {
  stop_ = Stop::Bad;
  // Digits alone that could not be taken are an integer out of range.
  if (integer_text(field_)) {
    out_of_range_ = true;
    out_of_range_value_ = field_;
  }
}

bool ListReader::read(long long& value) {
  if (!next_field()) return false;
  long long v = 0;
  if (field_.empty() || field_[0] == '\x01' || !parse_fortran_integer(field_, v)) {
    stop_on_bad_item();
    return false;
  }
  value = v;
  return true;
}

bool ListReader::read(int& value) {
  long long v = value;
  if (!next_field()) return false;
  // The range is tested only after a successful parse: 2147483648 fits v but is refused here,
  // before the cast could change it.
  if (field_.empty() || field_[0] == '\x01' || !parse_fortran_integer(field_, v) || v < INT_MIN || v > INT_MAX) {
    stop_on_bad_item();
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

std::string ListReader::next_value() const {
  // The copy has its own cursor and stop state, so looking ahead leaves this reader where it was.
  // If this reader has already stopped on a bad item, the copy returns that item again.
  ListReader rest(*this);
  if (rest.next_field()) return rest.stopped_on();
  return rest.stop_ == Stop::Bad ? rest.stopped_on() : std::string();
}

std::string decimal_comma_value(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t start = 0;  // start of the current value
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote needs no case of its own: 'a''b' is passed over as two adjacent quoted
      // texts.
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return {};
      i = close;
      start = i + 1;
    } else if (is_blank(c)) {
      start = i + 1;
    } else if (c == ',') {
      const std::string_view before = text.substr(start, i - start);
      // In "-0,9" the part before the comma is "-0" and digits touch the comma, so it is joined;
      // "1.5,2" fails on the point.
      const bool joined = i > start && is_digit(text[i - 1]) && i + 1 < n && is_digit(text[i + 1]) &&
                          before.find_first_of(".eEdDqQ") == std::string_view::npos;
      if (joined) {
        // The value runs to the next blank, not the next comma, so "1,2,3" is returned whole.
        std::size_t end = i + 1;
        while (end < n && !is_blank(text[end])) ++end;
        return std::string(text.substr(start, end - start));
      }
      start = i + 1;
    }
  }
  return {};
}

std::string ListReader::stopped_on() const { return written_; }

bool ListReader::read(std::string& value) {
  if (!next_field()) return false;
  // An empty quoted text is the mark alone: it gives an empty string and still counts as a value
  // taken.
  if (!field_.empty() && field_[0] == '\x01')
    value = field_.substr(1);
  else
    value = field_;
  return true;
}

}  // namespace varnos
