#include "frame/line_values.h"

#include <algorithm>
#include <limits>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "frame/text_input.h"

namespace varnos {

namespace {

// The lines of the keyword and the parameter file that readers have taken,
// and the message each refused line was given (a line read by several readers
// is refused once for one fault).
struct LineMarks {
  std::vector<char> taken[2];
  std::vector<std::string> refused[2];
};
LineMarks line_marks;

const RunReset kRunReset([] { line_marks = LineMarks{}; });

// The slot of a file's marks; -1 for lines that are not kept (coordinate
// file, answers).
int marks_of(ValueLine::File file) {
  switch (file) {
    case ValueLine::File::keyword: return 0;
    case ValueLine::File::parameter: return 1;
    default: return -1;
  }
}

char& mark(std::vector<char>& marks, int number) {
  const std::size_t k = static_cast<std::size_t>(std::max(number, 0));
  if (marks.size() <= k) marks.resize(k + 1, 0);
  return marks[k];
}

// Returns whether the line was refused before with this message, and notes
// the message.
bool refused_before(const ValueLine& line, const std::string& message) {
  const int slot = marks_of(line.file);
  if (slot < 0) return false;
  std::vector<std::string>& m = line_marks.refused[slot];
  const std::size_t k = static_cast<std::size_t>(std::max(line.number, 0));
  if (m.size() <= k) m.resize(k + 1);
  const bool before = m[k] == message;
  m[k] = message;
  return before;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ends_value(char c) { return is_blank(c) || c == ','; }

// An optional sign and digits only: the part of a number before a decimal
// comma.
bool integer_text(std::string_view f) {
  std::size_t i = !f.empty() && (f[0] == '+' || f[0] == '-') ? 1 : 0;
  if (i >= f.size()) return false;
  for (; i < f.size(); ++i)
    if (!is_digit(f[i])) return false;
  return true;
}

// The range within the limits of the variable's type.
ValueRange within(ValueRange range, double low, double high) {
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

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// True when the values of a text are separated by commas alone: it holds a
// comma and no blank between its first and last character.
bool separated_by_commas(std::string_view text) {
  const std::string_view t = trimmed(text);
  return t.find(',') != std::string_view::npos && t.find_first_of(" \t") == std::string_view::npos;
}

}  // namespace

std::string ValueLine::where() const {
  switch (file) {
    case File::keyword: return " at Keyword Line " + std::to_string(number);
    case File::parameter:
    case File::coordinate: return " at Line " + std::to_string(number);
    case File::answer: break;
  }
  return {};
}

bool ValueRange::contains(double v) const {
  const bool above_low = low_open ? v > low : v >= low;
  const bool below_high = high_open ? v < high : v <= high;
  return above_low && below_high;
}

std::string ValueRange::statement() const {
  std::string text = "Only " + what;
  if (low != -HUGE_VAL) text += (low_open ? " above " : " from ") + fmt::shortest(low);
  if (high != HUGE_VAL) text += (high_open ? " below " : " through ") + fmt::shortest(high);
  if (!unit.empty()) text += " " + unit;
  return text + " are Allowed";
}

ValueRange ValueRange::named(std::string noun) const {
  ValueRange r = *this;
  r.what = std::move(noun);
  return r;
}

ValueRange values_from(double low) { return ValueRange(low, false, HUGE_VAL, false); }
ValueRange values_above(double low) { return ValueRange(low, true, HUGE_VAL, false); }
ValueRange values_between(double low, double high) { return ValueRange(low, false, high, false); }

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

void mark_input_refused() { output_control.input_refused = true; }
bool input_refused() { return output_control.input_refused; }

bool line_taken(ValueLine line) {
  const int slot = marks_of(line.file);
  if (slot < 0) return false;
  const std::vector<char>& m = line_marks.taken[slot];
  return line.number >= 0 && static_cast<std::size_t>(line.number) < m.size() &&
         m[static_cast<std::size_t>(line.number)] != 0;
}

bool file_refused(ValueLine::File file) {
  const int slot = marks_of(file);
  if (slot < 0) return false;
  const std::vector<std::string>& m = line_marks.refused[slot];
  return std::any_of(m.begin(), m.end(), [](const std::string& message) { return !message.empty(); });
}

void forget_line_marks(ValueLine::File file) {
  const int slot = marks_of(file);
  if (slot < 0) return;
  line_marks.taken[slot].clear();
  line_marks.refused[slot].clear();
}

bool numbers_only_line(std::string_view text) {
  ListReader reader(text);
  std::string item;
  int n = 0;
  while (reader.read(item)) {
    // A number: a sign, digits and a point, with an exponent or a decimal
    // comma at most; an item that starts like one and holds a digit.
    if (item.empty() || !(is_digit(item[0]) || item[0] == '+' || item[0] == '-' || item[0] == '.')) return false;
    if (item.find_first_of("0123456789") == std::string::npos) return false;
    for (const char c : item)
      if (!(is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D' ||
            c == 'q' || c == 'Q'))
        return false;
    ++n;
  }
  // Null values between numbers ("1,,2") still make a line of numbers.
  return n > 0 && (reader.stop() == ListReader::Stop::End || reader.stopped_on() == ",");
}

LineValues RecordLines::first(int k) const { return LineValues(routine, ValueLine{file, k}, line(k), on_refusal); }

LineValues RecordLines::continuation(std::string_view name, int k) const {
  return LineValues(routine, name, ValueLine{file, k}, line(k), on_refusal);
}

bool RecordLines::untaken_number_line(int k) const {
  if (line_taken(ValueLine{file, k})) return false;
  const std::string_view text = line(k);
  return numbers_only_line(text.substr(0, std::min<std::size_t>(text.size(), LINE_LENGTH)));
}

int RecordLines::pass_over(std::string_view name, int from, int to) const {
  int last = std::min(to, count);
  while (last < count && numbers_only_line(line(last + 1).substr(0, LINE_LENGTH))) ++last;
  for (int k = std::max(from, 1); k <= last; ++k)
    if (untaken_number_line(k)) continuation(name, k).rest();
  return last;
}

void RecordLines::refuse_untaken_number_lines() const {
  for (int k = 1; k <= count; ++k) {
    if (!untaken_number_line(k)) continue;
    // The line above that holds more than numbers: the record that was meant
    // to take this one, misspelt, or cut short by the numbers it gives.
    std::string detail;
    for (int j = k - 1; j >= 1; --j) {
      const std::string_view above = line(j);
      if (trimmed(above).empty() || numbers_only_line(above)) continue;
      detail = "Line " + std::to_string(j) + " before It Begins with " + first_word(above).written.substr(0, 20);
      break;
    }
    LineValues values = continuation("Line of Numbers", k);
    values.refuse(values.values_text(), "Follows No Record that Reads It", detail);
  }
}

std::string value_beyond_last_column(std::string_view line) {
  const std::size_t n = static_cast<std::size_t>(LINE_LENGTH);
  if (line.size() <= n) return {};
  std::size_t start = line.find_first_not_of(" \t\r", n);
  if (start == std::string_view::npos) return {};
  // A value that starts before the column and runs across it is named whole.
  if (start == n)
    while (start > 0 && !ends_value(line[start - 1])) --start;
  std::size_t end = start;
  while (end < line.size() && !ends_value(line[end])) ++end;
  if (end == start) ++end;  // a comma
  return std::string(line.substr(start, end - start));
}

LineValues::LineValues(std::string_view routine, int keyword_line, OnRefusal on_refusal)
    : LineValues(routine, ValueLine{ValueLine::File::keyword, keyword_line}, key_line_as_written(keyword_line),
                 on_refusal) {}

LineValues::LineValues(std::string_view routine, ValueLine where, std::string_view line, OnRefusal on_refusal)
    : routine_(routine), line_(where), on_refusal_(on_refusal), reader_(std::string_view()) {
  const FirstWord first = first_word(line.substr(0, std::min<std::size_t>(line.size(), LINE_LENGTH)));
  name_ = first.keyword;
  start(line, first.values_from);
}

LineValues::LineValues(std::string_view routine, std::string_view name, ValueLine where, std::string_view line,
                       OnRefusal on_refusal)
    : routine_(routine), name_(name), line_(where), on_refusal_(on_refusal), reader_(std::string_view()) {
  start(line, 0);
}

void LineValues::start(std::string_view line, std::size_t values_from_column) {
  const bool answer = line_.file == ValueLine::File::answer;
  const std::size_t last = answer ? line.size() : std::min<std::size_t>(line.size(), LINE_LENGTH);
  text_ = std::string(line.substr(std::min(values_from_column, last), last - std::min(values_from_column, last)));
  reader_ = ListReader(text_);
  comma_separated_ = separated_by_commas(text_);
  if (!answer) beyond_ = value_beyond_last_column(line);
}

bool LineValues::take() {
  if (taken_line_) return !refused_;
  taken_line_ = true;
  const int slot = marks_of(line_.file);
  if (slot >= 0) mark(line_marks.taken[slot], line_.number) = 1;
  if (!beyond_.empty())
    refuse(beyond_, "Runs past Column " + std::to_string(LINE_LENGTH),
           "Only Columns through " + std::to_string(LINE_LENGTH) + " are Read");
  return !refused_;
}

std::string LineValues::values_text() const { return std::string(trimmed(text_)); }

void LineValues::refuse(std::string_view value, std::string_view problem, std::string_view detail) {
  if (!taken_line_) take();
  if (refused_) return;
  refused_ = true;
  std::string text = " " + routine_ + "  --  " + name_;
  if (!value.empty()) text += " " + std::string(value);
  text += " " + std::string(problem) + line_.where();
  if (!detail.empty()) text += "; " + std::string(detail);
  // The value as written may hold a character that shows as nothing, or a
  // control character that would move the cursor over the message.
  text = visible_text(text);
  if (!refused_before(line_, text)) write_message(text);
  if (on_refusal_ == OnRefusal::stop_now) fatalstop();
  mark_input_refused();
}

void LineValues::refuse_missing(std::string_view detail) {
  refuse(values_text(), "Lacks a Required Value", detail);
}

void LineValues::refuse_unreadable(const char* kind) {
  const std::string written = reader_.stopped_on();
  if (written == ",")
    refuse(written, "is a Comma without a Value");
  else
    refuse(written, std::string("is not ") + kind);
}

bool LineValues::in_range(double v, std::string_view written, const ValueRange& range) {
  if (range.contains(v)) return true;
  // "EWALD-ALPHA 0,4": the first of two values that a comma joins, where
  // they are the line's only two, is rather a number with a decimal comma.
  const std::string whole = values_text();
  if (taken_ == 0 && comma_separated_ && std::count(whole.begin(), whole.end(), ',') == 1 &&
      decimal_comma_value(whole) == whole && whole.compare(0, written.size(), written) == 0) {
    refuse(whole, "has a Decimal Comma");
    return false;
  }
  refuse(written, "out of Range", range.statement());
  return false;
}

bool LineValues::ended(Presence presence) {
  if (reader_.stop() == ListReader::Stop::End && presence == Presence::required) refuse_missing();
  return false;
}

bool LineValues::decimal_comma_after() {
  if (comma_separated_) return false;
  const std::string written = reader_.stopped_on();
  const std::size_t pos = reader_.position();
  if (!integer_text(written) || pos + 1 >= text_.size() || text_[pos] != ',' || !is_digit(text_[pos + 1]))
    return false;
  std::size_t end = pos + 1;
  while (end < text_.size() && !ends_value(text_[end])) ++end;
  refuse(std::string_view(text_).substr(pos - written.size(), end - pos + written.size()), "has a Decimal Comma");
  return true;
}

template <class T>
bool LineValues::read_integer(T& value, const ValueRange& range, Presence presence) {
  if (!take()) return false;
  // An int holds the 32-bit range, which the sentence then names; a long
  // long is read in 64 bits and named by the caller's range alone.
  const ValueRange limits = sizeof(T) == sizeof(int) ? within(range, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())
                                                     : range;
  T v = value;
  if (!reader_.read(v)) {
    if (reader_.out_of_range())
      refuse(reader_.out_of_range_value(), "out of Range", limits.statement());
    else if (reader_.stop() == ListReader::Stop::Bad)
      refuse_unreadable("an Integer");
    return ended(presence);
  }
  if (decimal_comma_after()) return false;
  if (!in_range(static_cast<double>(v), reader_.stopped_on(), limits)) return false;
  ++taken_;
  value = v;
  return true;
}

bool LineValues::integer(int& value, const ValueRange& range, Presence presence) {
  return read_integer(value, range, presence);
}
bool LineValues::integer(long long& value, const ValueRange& range, Presence presence) {
  return read_integer(value, range, presence);
}

bool LineValues::real(double& value, const ValueRange& range, Presence presence) {
  if (!take()) return false;
  double v = value;
  if (!reader_.read(v)) {
    if (reader_.stop() == ListReader::Stop::Bad) refuse_unreadable("a Finite Number");
    return ended(presence);
  }
  if (decimal_comma_after()) return false;
  if (!in_range(v, reader_.stopped_on(), range)) return false;
  ++taken_;
  value = v;
  return true;
}

bool LineValues::text(std::string& value, Presence presence) {
  if (!take()) return false;
  std::string w;
  if (!reader_.read(w)) {
    // A null value, or an unclosed quote.
    if (reader_.stop() == ListReader::Stop::Bad) refuse_unreadable("a Word");
    return ended(presence);
  }
  ++taken_;
  value = w;
  return true;
}

bool LineValues::word(std::string& value, Presence presence) {
  std::string w;
  if (!text(w, presence)) return false;
  uppercase(w);
  value = w;
  return true;
}

bool LineValues::word(std::string& value, const std::vector<std::string_view>& words, std::string_view what,
                      Presence presence) {
  std::string w;
  if (!word(w)) {
    if (!refused_ && presence == Presence::required) refuse_missing(words_statement(words));
    return false;
  }
  for (const std::string_view known : words) {
    if (w == known) {
      value = w;
      return true;
    }
  }
  refuse(reader_.stopped_on(), "is an Unknown " + std::string(what), words_statement(words));
  return false;
}

std::string LineValues::rest() {
  if (!take()) return {};
  const std::size_t from = std::min(reader_.position(), text_.size());
  std::string r(trimmed(std::string_view(text_).substr(from)));
  reader_ = ListReader(std::string_view());
  return r;
}

std::string LineValues::next_value() const { return refused_ ? std::string() : reader_.next_value(); }

void LineValues::end() {
  if (!take()) return;
  const std::string extra = reader_.next_value();
  if (extra.empty()) return;
  if (extra == ",") {
    refuse(extra, "is a Comma without a Value");
    return;
  }
  // "CUTOFF 9,5": one value joined by a comma to another, where the line
  // holds one; a decimal comma rather than two values.
  const std::string whole = values_text();
  if (taken_ == 1 && comma_separated_ && decimal_comma_value(whole) == whole) {
    refuse(whole, "has a Decimal Comma");
    return;
  }
  refuse(extra, "is an Extra Value");
}

}  // namespace varnos
