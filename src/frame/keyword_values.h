// The one reader of the numbers that keywords and the settings of the
// parameter file carry.  A value is read as a number of a kind (an integer or
// a real) within a range.  A value that is absent keeps its preset; a value
// that is no number of its kind (a word, "1.5" for an integer, "inf", "nan",
// a decimal comma as in "9,5", "9-1", a null value, "3*", "/") or lies
// outside its range is refused with one
// message that names the reader, the keyword, the value as written and the
// line:
//   " CUTOFFKEYS  --  CUTOFF abc is not a Finite Number at Keyword Line 3"
//   " GETKEY  --  OPENMP-THREADS 0 out of Range at Keyword Line 1; Only Values
//    from 1 are Allowed"
//   " READPRM  --  BOND-QUARTIC 2.3333x is not a Finite Number at Line 12"
// A word from a fixed set (a form, a rule, a package) is read by the same
// reader and refused when it is none of them:
//   " FFKEYLINE  --  BONDTYPE MORS is an Unknown Bond Stretching Type at
//    Keyword Line 2; Only HARMONIC and MORSE are Allowed"
// A refusal either stops the run at once or marks the input as refused, so
// that the set-up reports every refused value before it stops (mechanic()
// ends with the line that names this cause).
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/list_read.h"

namespace varnos {

// The line a value is written on: a line of the keyword file, of the
// parameter file (whose own reader, READPRM, names it as "Line n"), or the
// answer to a question or a command-line argument (which has no line).
struct ValueLine {
  enum class File { keyword, parameter, answer };
  File file = File::keyword;
  int number = 0;
  // " at Keyword Line 7", " at Line 7", or nothing for an answer.
  std::string where() const;
};

// What a refused value does to the run.
enum class OnRefusal {
  stop_now,          // the message, then the fatal stop
  stop_after_setup,  // the message and input_refused; the set-up stops at its end
};

// The values a setting accepts: bounds that are open or closed, and the
// sentence that states them ("Only Values above 0 through 10 are Allowed").
struct ValueRange {
  ValueRange() = default;
  ValueRange(double low, bool low_open, double high, bool high_open, std::string what = "Values",
             std::string unit = {})
      : low(low), high(high), low_open(low_open), high_open(high_open), what(std::move(what)), unit(std::move(unit)) {}

  double low = -HUGE_VAL, high = HUGE_VAL;
  bool low_open = false, high_open = false;
  std::string what = "Values";  // the noun of the sentence ("Edges", "Angles")
  std::string unit;             // a unit after the last bound ("Angstroms")

  bool contains(double v) const;
  std::string statement() const;
};
ValueRange values_from(double low);       // low and above
ValueRange values_above(double low);      // above low
ValueRange values_between(double low, double high);  // low through high

// The sentence that names the words a keyword accepts: "Only MUTUAL and
// DIRECT are Allowed", "Only VACUUM is Allowed".
std::string words_statement(const std::vector<std::string_view>& words);

// What is wrong with the values of a keyword-file record once its fields are
// read up to position end (0-based) of its text, for the record's refusal
// ("Unreadable Value 0,5", "Extra Value 7"); empty when nothing is.  A comma
// between two digits with no blank beside it is a decimal comma when the
// record separates its values by blanks ("1 0,5 0.0"); where they are all
// separated by commas ("2,5") it is a separator, and a value beyond the
// fields is refused as an extra value.
std::string record_values_fault(std::string_view text, std::size_t end);

// Marks the input as refused (the set-up stops once it has read everything)
// and sets nothing else; input_refused() tells whether any value was.
void mark_input_refused();
bool input_refused();

// The number values of one keyword line (or parameter-file setting), read in
// order.  Each read returns true when a value was taken, false when the list
// of values has ended (the variable keeps its preset) or the value was refused
// (after its message); once one value is refused, every later read returns
// false without a message.
class KeywordValues {
 public:
  // The values of keyword-file line `line` (its text after the keyword).
  KeywordValues(std::string_view routine, int line, OnRefusal on_refusal);
  // The values in value_text, written after keyword on the given line.
  KeywordValues(std::string_view routine, std::string_view keyword, std::string_view value_text, ValueLine line,
                OnRefusal on_refusal);

  bool integer(int& value, const ValueRange& range = {});
  bool integer(long long& value, const ValueRange& range = {});
  bool real(double& value, const ValueRange& range = {});
  // The next value as a word, upper-cased; false when the list has ended.
  bool word(std::string& value);
  // The next value as a word of the set, upper-cased ("mutual" is MUTUAL);
  // a word that is none of them is refused as an unknown `what` ("Bond
  // Stretching Type").  An absent word is refused too, unless it is
  // optional: then false is returned and the variable keeps its preset.
  bool word(std::string& value, const std::vector<std::string_view>& words, std::string_view what,
            bool optional = false);
  // Refuses a value that follows those read ("DIGITS 8 5", "SAVE-CYCLE abc").
  void no_more_values();
  bool refused() const { return refused_; }

  // Refuses the line for a reason of the caller's: " <routine>  --  <KEYWORD>
  // <value> <problem> at <line>; <detail>" (the detail only when given).
  void refuse(std::string_view value, std::string_view problem, std::string_view detail = {});

 private:
  template <class T>
  bool read_integer(T& value, const ValueRange& range);
  void refuse_unreadable(const char* kind);
  bool in_range(double v, std::string_view written, const ValueRange& range);

  std::string routine_, keyword_, text_;
  ValueLine line_;
  OnRefusal on_refusal_;
  ListReader reader_;
  bool refused_ = false;
};

}  // namespace varnos
