// Free-format ("list-directed") reading of values from a text, the way every
// parameter record, keyword value and coordinate line is read:
//  - values are separated by blanks, tabs or a comma (with optional blanks);
//  - a slash ends the list: the values after it keep their presets;
//  - an empty value (two commas in a row, or a leading comma) keeps its preset;
//  - "r*value" repeats a value r times, "r*" gives r empty values;
//  - the read stops at the first value that cannot be read or at the end of
//    the text; the values read before it stay, the others keep their presets.
// Integers are read in 64 bits and are unreadable outside the 32-bit range
// when read into an int; such a value is flagged by out_of_range(), so that a
// reader can reject it like any other number outside its table.  Reals accept
// the E, D and Q exponent letters and the Fortran form without a letter
// ("1.5-3").  "Inf", "NaN" and numbers beyond the double range are unreadable
// and flagged by non_finite().
// A text value is an undelimited word or a string in single or double quotes
// (a doubled quote stands for one quote).
#pragma once

#include <string>
#include <string_view>

namespace varnos {

class ListReader {
 public:
  enum class Stop { None, Slash, End, Bad };

  explicit ListReader(std::string_view text) : text_(text) {}

  // Each read returns true when the item was taken (a value or an empty value
  // that keeps the preset) and false when the list had already ended (slash,
  // end of text) or the value was unreadable; the variable is then unchanged.
  bool read(double& value);
  bool read(int& value);
  bool read(long long& value);
  bool read(std::string& value);

  // Reads the items in order and returns how many were taken.
  template <class... Ts>
  int read_all(Ts&... values) {
    int n = 0;
    ((read(values) ? ++n : n), ...);
    return n;
  }

  Stop stop() const { return stop_; }
  // True while no value was unreadable and the text did not run out: the
  // Fortran read would have ended without its error or end-of-file branch.
  bool ok() const { return stop_ == Stop::None || stop_ == Stop::Slash; }
  // True when the read stopped on a value such as "inf", "nan" or 1e999.
  bool non_finite() const { return non_finite_; }
  // True when the read stopped on an integer too large in magnitude for the
  // variable (outside the 32-bit range for an int, the 64-bit range for a
  // long long); out_of_range_value() is that integer as written.
  bool out_of_range() const { return out_of_range_; }
  const std::string& out_of_range_value() const { return out_of_range_value_; }
  // True when the read stopped on a value that is no number of the kind read
  // and neither of the two above ("abc", "1.5" for an integer, an unclosed
  // quote); stopped_on() is that value as written.
  bool malformed() const { return stop_ == Stop::Bad && !non_finite_ && !out_of_range_; }
  // The item on which the read stopped or, after a value was taken, that
  // value as written (empty for an empty value).
  std::string stopped_on() const;
  std::string_view text() const { return text_; }
  // Position in the text after the last item taken (0-based).
  std::size_t position() const { return pos_; }
  // The next value of the list as written, left unread; empty when the list
  // ends (end of text, a slash or an unreadable item) before another value.
  std::string next_value() const;

 private:
  // Finds the next item: returns false when the list ends (sets stop_);
  // otherwise sets field_ (empty for a null value).
  bool next_field();
  bool take_repeat();
  // Ends the read on the current item, which could not be taken.
  void stop_on_bad_item();

  std::string_view text_;
  std::size_t pos_ = 0;
  Stop stop_ = Stop::None;
  bool non_finite_ = false;
  bool out_of_range_ = false;
  std::string out_of_range_value_;
  bool first_ = true;          // no separator consumed yet
  bool null_field_ = false;    // the current item is empty
  std::string field_;          // the current item's text
  long long repeat_left_ = 0;  // remaining repeats of a repeated item
  std::string repeat_field_;
  bool repeat_null_ = false;
};

// The first value of a text that is written with a decimal comma: digits, a
// comma and digits with no blank between them, where the part before the
// comma is no number with a point or an exponent of its own ("3,4050" or
// "-0,9", but not "1.5,2").  The list reads such a text as two values; the
// readers of numbers refuse it.  Quoted text is passed over; empty when none.
std::string decimal_comma_value(std::string_view text);

// Parses one whole field as a number (no separators); used by the reader and
// by fixed-column readers.  False when the text is not a number of that kind.
bool parse_fortran_real(std::string_view field, double& value, bool& non_finite);
bool parse_fortran_integer(std::string_view field, long long& value);

}  // namespace varnos
