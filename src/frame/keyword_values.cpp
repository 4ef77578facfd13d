/*
 * Reads the values of one keyword line in order and refuses the ones that do not fit, with a
 * sentence naming the routine, the keyword, the value and the line. A KeywordValues object walks a
 * single reader along the text after the keyword, so callers ask for values in the order they are
 * written and call no_more_values() last. The first refusal is the only one reported: after it
 * each reading call returns false and leaves the caller's variable as it was. A refusal either
 * stops at once or sets a flag shared through output_control, which input_refused() reports.
 */
#include "frame/keyword_values.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/text.h"

namespace varnos {

namespace {

// A bound as the shortest decimal that reads back to it ("10", "0.5",
// "1000000").
std::string bound_text(double v) {
  // Fixed notation can need about 330 characters for the smallest doubles, hence the large buffer.
  // to_chars writes no terminating null, so the string is cut at result.ptr.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

// The range within the limits of the variable's type.
ValueRange within(ValueRange range, double low, double high) {
  // A type limit replaces only a looser bound, and is closed because the type can hold the limit
  // itself. For an int, "above 0" keeps its open low bound and gains "through 2147483647".
  if (range.low < low) {
    range.low = low;
    range.low_open = false;
  }
  if (range.high > high) {
    range.high = high;
    range.high_open = false;
  }
  return range;
}

}  // namespace

std::string ValueLine::where() const {
  if (file == File::answer) return {};
  return (file == File::keyword ? " at Keyword Line " : " at Line ") + std::to_string(number);
}

// A NaN fails both comparisons, so it lies outside even a range without bounds.
bool ValueRange::contains(double v) const {
  const bool above_low = low_open ? v > low : v >= low;
  const bool below_high = high_open ? v < high : v <= high;
  return above_low && below_high;
}

// An infinite bound is left out of the sentence. An open low of 0 and a closed high of 10 give
// "above 0 through 10".
std::string ValueRange::statement() const {
  std::string text = "Only " + what;
  if (low != -HUGE_VAL) text += (low_open ? " above " : " from ") + bound_text(low);
  if (high != HUGE_VAL) text += (high_open ? " below " : " through ") + bound_text(high);
  if (!unit.empty()) text += " " + unit;
  return text + " are Allowed";
}

// Three words A, B, C give "Only A, B and C are Allowed".
std::string words_statement(const std::vector<std::string_view>& words) {
  std::string text = "Only ";
  std::size_t k = 0;
  for (const std::string_view w : words) {
    if (k > 0) text += k + 1 == words.size() ? " and " : ", ";
    text += w;
    ++k;
  }
  return text + (words.size() == 1 ? " is Allowed" : " are Allowed");
}

ValueRange values_from(double low) { return ValueRange(low, false, HUGE_VAL, false); }
ValueRange values_above(double low) { return ValueRange(low, true, HUGE_VAL, false); }
ValueRange values_between(double low, double high) { return ValueRange(low, false, high, false); }

// Returns an empty string when nothing is wrong. The decimal comma is looked for in the whole text
// first, since a number split at its comma would otherwise be reported as an extra value. An end
// of 0 means no value was taken, so the rest is read as a fresh list rather than a continued one.
std::string record_values_fault(std::string_view text, std::size_t end) {
  const std::string joined = decimal_comma_among_blanks(text);
  if (!joined.empty()) return "Unreadable Value " + joined;
  const std::string_view rest = text.substr(std::min(end, text.size()));
  const std::string extra = end == 0 ? ListReader(rest).next_value() : ListReader(rest, ListReader::Continued{}).next_value();
  if (extra.empty()) return {};
  return (extra == "," ? "Unreadable Value " : "Extra Value ") + extra;
}

void mark_input_refused() { output_control.input_refused = true; }
bool input_refused() { return output_control.input_refused; }

// The reader starts on an empty view because text_ is filled only in the body. It must then be set
// on text_ itself, as real() uses its position as an index into that string.
KeywordValues::KeywordValues(std::string_view routine, int line, OnRefusal on_refusal)
    : routine_(routine), line_{ValueLine::File::keyword, line}, on_refusal_(on_refusal), reader_(std::string_view()) {
  keyword_and_value(key_file.key_lines(line), keyword_, text_);
  reader_ = ListReader(text_);
}

KeywordValues::KeywordValues(std::string_view routine, std::string_view keyword, std::string_view value_text,
                             ValueLine line, OnRefusal on_refusal)
    : routine_(routine),
      keyword_(keyword),
      text_(value_text),
      line_(line),
      on_refusal_(on_refusal),
      reader_(std::string_view()) {
  reader_ = ListReader(text_);
}

void KeywordValues::refuse(std::string_view value, std::string_view problem, std::string_view detail) {
  if (refused_) return;
  refused_ = true;
  std::string text = " " + routine_ + "  --  " + keyword_;
  if (!value.empty()) text += " " + std::string(value);
  text += " " + std::string(problem) + line_.where();
  if (!detail.empty()) text += "; " + std::string(detail);
  write_message(text);
  if (on_refusal_ == OnRefusal::stop_now) fatalstop();
  mark_input_refused();
}

void KeywordValues::refuse_unreadable(const char* kind) {
  refuse(reader_.stopped_on(), std::string("is not ") + kind);
}

bool KeywordValues::in_range(double v, std::string_view written, const ValueRange& range) {
  if (range.contains(v)) return true;
  refuse(written, "out of Range", range.statement());
  return false;
}

// False means either a refusal or simply no value left, which is silent here. Overflow is tested
// before Stop::Bad so that a number too large is answered with the allowed range, not called a
// non-integer.
template <class T>
bool KeywordValues::read_integer(T& value, const ValueRange& range) {
  if (refused_) return false;
  // An int holds the 32-bit range, which the sentence then names; a long
  // long is read in 64 bits and named by the caller's range alone.
  const ValueRange limits = sizeof(T) == sizeof(int) ? within(range, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())
                                                     : range;
  // Reading goes into a copy, stored back only once the range check has passed.
  T v = value;
  if (!reader_.read(v)) {
    if (reader_.out_of_range())
      refuse(reader_.out_of_range_value(), "out of Range", limits.statement());
    else if (reader_.stop() == ListReader::Stop::Bad)
      refuse_unreadable("an Integer");
    return false;
  }
  const std::string written = reader_.stopped_on();
  if (!in_range(static_cast<double>(v), written, limits)) return false;
  value = v;
  return true;
}

bool KeywordValues::integer(int& value, const ValueRange& range) { return read_integer(value, range); }
bool KeywordValues::integer(long long& value, const ValueRange& range) { return read_integer(value, range); }

bool KeywordValues::real(double& value, const ValueRange& range) {
  if (refused_) return false;
  double v = value;
  if (!reader_.read(v)) {
    if (reader_.stop() == ListReader::Stop::Bad) refuse_unreadable("a Finite Number");
    return false;
  }
  // Stepping back from the reader's position by the length of the value gives the text from its
  // first character on. For "9,5" the value is "9" and the position 1, so rest is "9,5".
  const std::string written = reader_.stopped_on();
  // "9,5" would be read as 9 and then 5: a number with a decimal comma.
  const std::string_view rest = std::string_view(text_).substr(reader_.position() - written.size());
  const std::string joined = decimal_comma_value(rest);
  // The match must start at this value, so a decimal comma further along is not blamed on it.
  // Testing before the range check makes the message quote "9,5", not "9".
  if (!joined.empty() && rest.substr(0, joined.size()) == joined) {
    refuse(joined, "is not a Finite Number");
    return false;
  }
  if (!in_range(v, written, range)) return false;
  value = v;
  return true;
}

bool KeywordValues::word(std::string& value) {
  if (refused_) return false;
  std::string w;
  if (!reader_.read(w) || w.empty()) {
    // An unclosed quote is no word.
    if (reader_.stop() == ListReader::Stop::Bad) refuse(reader_.stopped_on(), "is not a Word");
    return false;
  }
  // Callers get upper case, so the words they compare with must be upper case too.
  uppercase(w);
  value = w;
  return true;
}

// A missing word is refused unless it is optional, whereas an unknown one is refused either way.
bool KeywordValues::word(std::string& value, const std::vector<std::string_view>& words, std::string_view what,
                         bool optional) {
  std::string w;
  if (!word(w)) {
    if (!refused_ && !optional) refuse("", "without a Value", words_statement(words));
    return false;
  }
  for (const std::string_view known : words) {
    if (w == known) {
      value = w;
      return true;
    }
  }
  refuse(w, "is an Unknown " + std::string(what), words_statement(words));
  return false;
}

void KeywordValues::no_more_values() {
  if (refused_) return;
  const std::string extra = reader_.next_value();
  if (!extra.empty()) refuse(extra, "is an Extra Value");
}

}  // namespace varnos
