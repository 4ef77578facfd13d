// Free-format ("list-directed") reading of values from a text, the way every
// parameter record, keyword value and coordinate line is read:
//  - values are separated by blanks or tabs, or by one comma (with optional
//    blanks around it);
//  - the read stops at the end of the text: the values not reached keep
//    their presets (a record or keyword may leave its last values out);
//  - the read stops, refused, at the first item that is no value of its
//    kind: a word where a number is read, "1.5" for an integer, a null value
//    (a leading comma, two commas in a row, a comma that ends the text), a
//    repeat count ("3*", "3*1.5") or a slash, which are all no numbers here;
//    the values read before it stay, the others keep their presets.
// Integers are read in 64 bits and are unreadable outside the 32-bit range
// when read into an int; such a value is flagged by out_of_range(), so that a
// reader can reject it like any other number outside its table.  Reals are
// an optional sign, digits with an optional point (".5", "5." and "5.0"),
// and an optional exponent that starts with its letter E, D or Q ("1.0d-3");
// an exponent without its letter ("1.5-3", "9+1") is no number.  "Inf",
// "NaN" and numbers beyond the double range are unreadable and flagged by
// non_finite().
// A text value is an undelimited word or a string in single or double quotes
// (a doubled quote stands for one quote).
//
// What a caller checks after its reads:
//  - stop() == Stop::Bad (ok() false, not at the end of the text): the read
//    was refused on an item; exactly one of non_finite(), out_of_range() and
//    malformed() tells why, and stopped_on() (or out_of_range_value()) gives
//    the item as written ("," for a null value);
//  - next_value() non-empty once every field is read: a value beyond the
//    fields (or, refused in the same way, a null value after them);
//  - decimal_comma_value(text) non-empty: a number written with a decimal
//    comma, which the list reads as two values.
#pragma once

#include <string>
#include <string_view>

namespace varnos {

class ListReader {
 public:
  enum class Stop { None, End, Bad };

  explicit ListReader(std::string_view text) : text_(text) {}
  // The rest of a list after a value read by other means (a word, a quoted
  // name): a comma at its start is the separator after that value.
  struct Continued {};
  ListReader(std::string_view text, Continued) : text_(text), first_(false) {}

  // Each read returns true when a value was taken and false when the list
  // had already ended (end of text) or the item was refused; the variable is
  // then unchanged.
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
  // True while no item was refused and the text did not run out: every value
  // asked for was taken.
  bool ok() const { return stop_ == Stop::None; }
  // True when the read stopped on a value such as "inf", "nan" or 1e999.
  bool non_finite() const { return non_finite_; }
  // True when the read stopped on an integer too large in magnitude for the
  // variable (outside the 32-bit range for an int, the 64-bit range for a
  // long long); out_of_range_value() is that integer as written.
  bool out_of_range() const { return out_of_range_; }
  const std::string& out_of_range_value() const { return out_of_range_value_; }
  // True when the read stopped on an item that is no value of the kind read
  // and neither of the two above ("abc", "1.5" for an integer, "9-1", "3*",
  // "/", a null value, an unclosed quote); stopped_on() is that item as
  // written.
  bool malformed() const { return stop_ == Stop::Bad && !non_finite_ && !out_of_range_; }
  // The item on which the read stopped or, after a value was taken, that
  // value, as written (with its quotes; "," for a null value).
  std::string stopped_on() const;
  std::string_view text() const { return text_; }
  // Position in the text after the last item taken (0-based).
  std::size_t position() const { return pos_; }
  // The next item of the list as written, left unread ("," for a null
  // value); empty when the text ends before another item.
  std::string next_value() const;

 private:
  // Finds the next item: returns false when the list ends or the item is a
  // null value (sets stop_); otherwise sets field_.
  bool next_field();
  void null_value();
  // Ends the read on the current item, which could not be taken.
  void stop_on_bad_item();

  std::string_view text_;
  std::size_t pos_ = 0;
  Stop stop_ = Stop::None;
  bool non_finite_ = false;
  bool out_of_range_ = false;
  std::string out_of_range_value_;
  bool first_ = true;  // no value read yet: no separator is due
  std::string field_;    // the current item's text (a quoted one marked, without its quotes)
  std::string written_;  // the current item as written
};

// The first value of a text that is written with a decimal comma: digits, a
// comma and digits with no blank between them, where the part before the
// comma is no number with a point or an exponent of its own ("3,4050" or
// "-0,9", but not "1.5,2").  The list reads such a text as two values; the
// line reader refuses it where the line separates its values by blanks
// (frame/line_values.h).  Quoted text is passed over; empty when none.
std::string decimal_comma_value(std::string_view text);

// Parses one whole field as a number (no separators); used by the reader and
// by fixed-column readers.  False when the text is not a number of that kind.
bool parse_fortran_real(std::string_view field, double& value, bool& non_finite);
bool parse_fortran_integer(std::string_view field, long long& value);

}  // namespace varnos
