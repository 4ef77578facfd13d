// The one reader of the values of an input line: a keyword line or a record
// of the keyword file, a setting or a record of the parameter file (each line
// of a record that spans several), a line of the coordinate file, and the
// answer to a question.  Whatever the line, a value is read as written or
// refused, and the refusal names the reader, the keyword or record, the value
// as written and the line, in one layout:
//   " <ROUTINE>  --  <NAME> <value> <problem> at <line>; <detail>"
// for example
//   " CUTOFFKEYS  --  CUTOFF abc is not a Finite Number at Keyword Line 3"
//   " READPRM  --  VDW 3,4050 has a Decimal Comma at Line 12"
//   " KBOND  --  BOND , is a Comma without a Value at Keyword Line 7"
//   " READPRM  --  MULTIPOLE 0.3 is an Extra Value at Line 68"
//   " GETKEY  --  OPENMP-THREADS 0 out of Range at Keyword Line 1; Only
//    Values from 1 are Allowed"
//   " GAUSSANNEAL  --  Number of Annealing Trials 1.5 is not an Integer"
// The rule, the same for every line:
//  - values are separated by blanks or tabs, or by one comma with or without
//    blanks beside it; so is the name from the first value of a line that
//    begins with one (first_word() finds the name);
//  - a value that is no number of its kind is refused: a word, a quoted
//    number, "inf", "nan", a number beyond the double range, "1.5" or "1e3"
//    for an integer, an exponent without its letter ("9-1"), a repeat count
//    ("3*"), a slash;
//  - a comma with no value before it (a leading comma, two in a row) or one
//    that ends the line is refused;
//  - a comma between two digits with no blank beside it ("3,4050") is a
//    decimal comma, refused, where the line separates its values by blanks,
//    and where it joins the one value that the line holds to a value beyond
//    it ("CUTOFF 9,5"); in a line of several values that commas alone
//    separate ("BASIN 2,5") it separates them;
//  - a value beyond those that the line holds is refused, and so is a
//    missing value that the reader requires; values missing at the end of a
//    line otherwise keep their presets;
//  - lines are read to column 120: a line that is read and has text past
//    that column is refused with the value written across or beyond it.
// Lines of the keyword and parameter files are marked when a reader takes
// them, so that lines which no reader takes (comments, prose) are never
// refused for their length, and a line made only of numbers that no record
// took (the values of a misspelt record) can be refused afterwards.
// A refusal either stops the run at once or marks the input as refused, so
// that the set-up reports every refused value before it stops; a line is
// refused once however many readers read it.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/list_read.h"

namespace varnos {

// The line a value is written on.
struct ValueLine {
  enum class File { keyword, parameter, coordinate, answer };
  File file = File::keyword;
  int number = 0;
  // " at Keyword Line 7" (keyword file), " at Line 7" (parameter and
  // coordinate file), or nothing for an answer.
  std::string where() const;
};

// What a refused value does to the run.
enum class OnRefusal {
  stop_now,          // the message, then the fatal stop
  stop_after_setup,  // the message and input_refused; the set-up stops at its end
};

// Whether a value may be left out (it then keeps its preset).
enum class Presence { optional, required };

// The values a setting accepts: bounds that are open or closed, and the
// sentence that states them ("Only Values above 0 through 10 are Allowed").
struct ValueRange {
  ValueRange() = default;
  ValueRange(double low, bool low_open, double high, bool high_open, std::string what = "Values",
             std::string unit = {})
      : low(low), high(high), low_open(low_open), high_open(high_open), what(std::move(what)), unit(std::move(unit)) {}

  double low = -HUGE_VAL, high = HUGE_VAL;
  bool low_open = false, high_open = false;
  std::string what = "Values";  // the noun of the sentence ("Edges", "Atom Numbers")
  std::string unit;             // a unit after the last bound ("Angstroms")

  bool contains(double v) const;
  std::string statement() const;
  // The same bounds under another noun.
  ValueRange named(std::string noun) const;
};
ValueRange values_from(double low);                  // low and above
ValueRange values_above(double low);                 // above low
ValueRange values_between(double low, double high);  // low through high

// The sentence that names the words a value may be: "Only MUTUAL and DIRECT
// are Allowed", "Only VACUUM is Allowed".
std::string words_statement(const std::vector<std::string_view>& words);

// Marks the input as refused (the set-up stops once it has read everything);
// input_refused() tells whether any value was.
void mark_input_refused();
bool input_refused();

// The lines of the keyword or parameter file that a reader has taken, kept
// from the reading of the file on; line_taken() is false for a line no
// reader has taken yet.  forget_line_marks() starts a file's marks afresh
// (when the file is read).
bool line_taken(ValueLine line);
void forget_line_marks(ValueLine::File file);
// True when a line of the keyword or parameter file was refused since the
// file's marks were last forgotten.
bool file_refused(ValueLine::File file);

// True for a line whose every value is a number (at least one): the values
// of a record that spans several lines, which no other line holds.  Prose
// that starts with a number ("3 waters") is no such line.
bool numbers_only_line(std::string_view text);

// The value written across or beyond column 120 of a line; empty when the
// line has no text past that column (blanks, tabs and a carriage return are
// no text).
std::string value_beyond_last_column(std::string_view line);

// The values of one line, read in order.  The line is taken by its first
// read (or end(), rest(), refuse()), not by the constructor, so a reader may
// set up the values of every line and read only those of its keywords.  Each read returns true when a value
// was taken and false when the line's values have ended (the variable keeps
// its preset) or the value was refused (after its message); once a value is
// refused, every later read returns false without a message.
class LineValues {
 public:
  // Keyword-file line `keyword_line`: its first word is the name, the rest
  // its values.
  LineValues(std::string_view routine, int keyword_line, OnRefusal on_refusal);
  // A line as written (not cut at column 120) whose first word is the name.
  LineValues(std::string_view routine, ValueLine where, std::string_view line, OnRefusal on_refusal);
  // A line as written whose whole text is values of the named keyword,
  // record or question: a line that continues a record, a line of the
  // coordinate file (named after its atom), an answer.
  LineValues(std::string_view routine, std::string_view name, ValueLine where, std::string_view line,
             OnRefusal on_refusal);

  // The keyword or record name (upper-cased), or the name given.
  const std::string& name() const { return name_; }
  const ValueLine& line() const { return line_; }

  bool integer(int& value, const ValueRange& range = {}, Presence presence = Presence::optional);
  bool integer(long long& value, const ValueRange& range = {}, Presence presence = Presence::optional);
  bool real(double& value, const ValueRange& range = {}, Presence presence = Presence::optional);
  // The next value as a word, upper-cased.
  bool word(std::string& value, Presence presence = Presence::optional);
  // The next value as a word of the set, upper-cased ("mutual" is MUTUAL);
  // a word that is none of them is refused as an unknown `what` ("Bond
  // Stretching Type").  An absent word is refused when it is required.
  bool word(std::string& value, const std::vector<std::string_view>& words, std::string_view what,
            Presence presence = Presence::required);
  // The next value as written (a quoted one without its quotes; a doubled
  // quote stands for one).
  bool text(std::string& value, Presence presence = Presence::optional);
  // The rest of the line as written, without the blanks around it; nothing
  // is read after it.
  std::string rest();

  // Refuses a value that follows those read ("DIGITS 8 5", "WALL 6 ,").
  void end();
  // The next value as written, left unread ("," for a null value); empty at
  // the end of the line.
  std::string next_value() const;
  // The number of values taken so far.
  int count() const { return taken_; }
  // The last value taken, as written.
  std::string written() const { return reader_.stopped_on(); }
  // The line's values as written (to column 120), without the blanks around
  // them.
  std::string values_text() const;

  bool refused() const { return refused_; }
  // Refuses the line for a reason of the caller's: " <routine>  --  <NAME>
  // <value> <problem> at <line>; <detail>" (the value and the detail only
  // when given).
  void refuse(std::string_view value, std::string_view problem, std::string_view detail = {});
  // Refuses the line for a value that is required and missing.
  void refuse_missing(std::string_view detail = {});

 private:
  void start(std::string_view line, std::size_t values_from_column);
  // Takes the line when it is first read: marks it taken and refuses it when
  // it runs past column 120.  False once the line is refused.
  bool take();
  template <class T>
  bool read_integer(T& value, const ValueRange& range, Presence presence);
  // After a number was taken: true when it is joined to the next value by a
  // comma that can only be a decimal comma (then refused).
  bool decimal_comma_after();
  bool ended(Presence presence);
  void refuse_unreadable(const char* kind);
  bool in_range(double v, std::string_view written, const ValueRange& range);

  std::string routine_, name_, text_;
  ValueLine line_;
  OnRefusal on_refusal_;
  ListReader reader_;
  std::string beyond_;            // the value written past column 120, if any
  bool taken_line_ = false;       // a read has taken the line
  bool comma_separated_ = false;  // the values are separated by commas alone
  int taken_ = 0;
  bool refused_ = false;
};

// The lines of the keyword or the parameter file, for the records that span
// several lines (MULTIPOLE, TORTORS) and for the lines that no record took:
// the parameter file, whose reader stops at a refused value, or the keyword
// file, whose refused records stop the set-up at its end.
struct RecordLines {
  std::string routine;  // READPRM, KMPOLE, KTORTOR, MECHANIC
  ValueLine::File file = ValueLine::File::parameter;
  int count = 0;                              // lines in the file
  std::function<std::string_view(int)> line;  // line k (1..count) as written
  OnRefusal on_refusal = OnRefusal::stop_now;

  // The values of line k, the record's first line: its first word names it.
  LineValues first(int k) const;
  // The values of line k, whose whole text continues the named record.
  LineValues continuation(std::string_view name, int k) const;
  // Takes the lines of numbers among lines from..to, and those that follow
  // line `to` with no other line between, without reading their values: the
  // rest of a record that was refused, which are then not refused a second
  // time as lines that no record took.  Returns the last of those lines (or
  // `to`, within the file, when no line of numbers follows it).
  int pass_over(std::string_view name, int from, int to) const;
  // Refuses every line that no reader has taken and that holds only numbers:
  // its record, misspelt or cut short, took none of them.
  void refuse_untaken_number_lines() const;

 private:
  // True for line k when no reader has taken it and its read columns hold
  // only numbers.
  bool untaken_number_line(int k) const;
};

}  // namespace varnos
