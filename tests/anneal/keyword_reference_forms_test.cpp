// Every keyword and record kind of the keyword reference (docs/keywords.md),
// tried in the forms a user may write: each row's example (its last column)
// is written into a small molecule's keyword or parameter file, and the run's
// whole set-up reads it.  What a set-up shows is its outcome: the annealing
// and minimisation energies and gradients, and what the readers stored for
// the row's keyword or record (the observers below).
//  - The clean example must be taken.
//  - Each malformed form of it (a word, a quoted number, a letterless
//    exponent, a decimal comma, a null value, an extra value, a missing
//    required value, a word that the page does not list, text across column
//    120, on every line of a record that spans several) must stop the set-up
//    with a message that names the keyword or record, the value as written
//    and the line (its number followed by the end of the message or "; ").
//  - Each valid form (signs, D and Q exponents, commas as separators, a comma
//    after the name, tabs, lower case) must give the same outcome, to the
//    bit.
//  - The example with its bracketed values left out must be taken, and give
//    the outcome of the example with the page's defaults written in their
//    place: those its row gives after "left out:" (or "left out in the
//    keyword file:", "... parameter file:"), else for a record 0 for a
//    number.  A default said in words, and a word left out, has no written
//    form; a keyword row whose bracketed values have no default fails.
//  - A value whose range the page states in its Value or Fields column
//    ("integer from 1", "real above 0 and up to 10", "positive", "other than
//    0", "0 through 2") is tried at the first value outside each bound, which
//    must be refused as out of range.
//  - A record kind whose key rule reorders its classes (or turns a value
//    round with them) is tried written the other way round, which must give
//    the same outcome; where a file keeps the classes as written, the other
//    way round must give another one.
//  - Each value of the example changed to another valid value must change the
//    outcome, so that a reader that drops a value, stores it in another place
//    or reads it as another number fails its row.  A value that changes
//    neither the energies nor what an observer shows fails its row until it
//    runs on a host where it matters (the example's classes present in the
//    molecule, context lines that switch its term on) or its stored setting
//    is observed.
// The cases are generated from the reference, so a row added later is tried
// without a new test.
//
// The notation of an example: one code span per line of the file; lines
// before the one that starts with the row's name set up what it needs (a cell
// for EWALD), lines after it continue its record (MULTIPOLE, TORTORS); values
// in square brackets may be left out; "..." ends a list that may go on.
// Integers are written without a point, reals with one, so that the kind of
// every value is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "anneal/gaussanneal.h"
#include "anneal/minimizer.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "ewald/ewald_setup.h"
#include "forcefield/ksolv_setup.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/solvation_tables.h"
#include "frame/arrays.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/keyword_names.h"
#include "frame/random.h"
#include "frame/run_control.h"
#include "pisystem/pisystem.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace varnos {
namespace {

// ---------------------------------------------------------------------------
// The reference's rows.

enum class Kind { integer, real, word };

struct Token {
  std::string text;
  Kind kind = Kind::word;
  int group = 0;  // 0: required; k: in the k-th pair of square brackets of its line
};

struct ExampleLine {
  std::vector<Token> values;  // after the name, for the line that starts with it
  std::string name;           // the first word, for that line; empty for the others
  bool open_list = false;     // "..." ends its values
};

// What a row says its bracketed values are when left out, in one file.
struct LeftOut {
  bool stated = false;              // after "left out:"
  std::vector<std::string> values;  // the written values given there, in order
  bool in_words = false;            // an item in words follows them: the values after have no written form
};

struct Row {
  std::vector<std::string> names;
  bool record = false;          // a parameter-file record kind
  bool keyword_file = true;     // read from the keyword file
  bool parameter_file = false;  // read from the parameter file
  bool free_text = false;       // its value is any text (ECHO)
  std::vector<std::string> words;    // the words its Value column lists, where it lists them
  bool word_left_out = false;        // its Value column allows no word ("or none")
  LeftOut left_out_keyword, left_out_parameter;  // what its bracketed values are when left out, in each file
  std::vector<std::vector<std::string>> outside;  // for each value of its line, the first values outside its range
  std::vector<std::string> context;  // lines before the keyword line
  ExampleLine line;                  // the keyword or record line
  std::vector<ExampleLine> continued;  // lines that continue the record
  std::string meaning;                 // the Meaning column
  std::string problem;                 // what is wrong with the row itself
};

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string upper_case(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

std::vector<std::string> code_spans(const std::string& cell) {
  std::vector<std::string> spans;
  std::size_t a = cell.find('`');
  while (a != std::string::npos) {
    const std::size_t b = cell.find('`', a + 1);
    if (b == std::string::npos) break;
    spans.push_back(cell.substr(a + 1, b - a - 1));
    a = cell.find('`', b + 1);
  }
  return spans;
}

// Words of a line, a quoted text being one word with its quotes.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    if (line[i] == '"') {
      j = line.find('"', i + 1);
      j = j == std::string::npos ? line.size() : j + 1;
    }
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The words of a cell outside its code spans, commas left out.
std::vector<std::string> words_outside_spans(const std::string& cell) {
  std::string rest;
  bool in_span = false;
  for (const char c : cell) {
    if (c == '`') in_span = !in_span;
    else if (!in_span) rest += c == ',' ? ' ' : c;
  }
  return words_of(rest);
}

// The words that a Value cell lists ("`NONE`, `ONLY` or none", "as above"
// for the row above's), or none where it names something else ("file name,
// or `NONE`", "integer").
std::vector<std::string> listed_words(const std::string& cell, const std::vector<std::string>& above) {
  if (cell == "as above") return above;
  for (const std::string& w : words_outside_spans(cell))
    if (w != "or" && w != "none") return {};
  return code_spans(cell);
}

Kind kind_of(const std::string& t) {
  std::size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i >= t.size()) return Kind::word;
  bool digits = true;
  for (std::size_t k = i; k < t.size(); ++k) digits = digits && std::isdigit(static_cast<unsigned char>(t[k]));
  if (digits) return Kind::integer;
  std::istringstream in(t);
  double v = 0.0;
  in >> v;
  if (in && in.eof() && std::isdigit(static_cast<unsigned char>(t.back())) && t.find_first_of(".eE") != std::string::npos)
    return Kind::real;
  return Kind::word;
}

ExampleLine parse_values(const std::vector<std::string>& words, std::size_t from) {
  ExampleLine line;
  int groups = 0, group = 0;
  for (std::size_t k = from; k < words.size(); ++k) {
    std::string w = words[k];
    if (!w.empty() && w.front() == '[') {
      group = ++groups;
      w.erase(0, 1);
    }
    bool closes = false;
    if (!w.empty() && w.back() == ']') {
      closes = true;
      w.pop_back();
    }
    if (w == "...")
      line.open_list = true;
    else if (!w.empty())
      line.values.push_back({w, kind_of(w), group});
    if (closes) group = 0;
  }
  return line;
}

// A real written with a point, to twelve digits.
std::string real_text(double x) {
  std::ostringstream s;
  s << std::setprecision(12) << x;
  std::string r = s.str();
  if (r.find_first_of(".e") == std::string::npos) r += ".0";
  return r;
}

// Splits text at sep where it stands outside code spans and parentheses.
std::vector<std::string> top_level_parts(const std::string& text, char sep) {
  std::vector<std::string> parts(1);
  bool in_span = false;
  int depth = 0;
  for (const char c : text) {
    if (c == '`') in_span = !in_span;
    if (!in_span && c == '(') ++depth;
    if (!in_span && c == ')') --depth;
    if (!in_span && depth == 0 && c == sep) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  for (std::string& part : parts) part = trimmed(part);
  return parts;
}

// The items of a phrase on left-out values, from its start to the end of its
// sentence, clause or parenthesis.
void read_left_out_phrase(const std::string& rest, LeftOut& left_out) {
  std::size_t end = 0;
  bool in_span = false;
  int depth = 0;
  for (; end < rest.size(); ++end) {
    const char ch = rest[end];
    if (ch == '`') in_span = !in_span;
    if (in_span) continue;
    if (ch == '(') ++depth;
    if (ch == ')' && depth-- == 0) break;
    if (depth == 0 && (ch == ';' || (ch == '.' && (end + 1 == rest.size() || rest[end + 1] == ' ')))) break;
  }
  left_out = LeftOut{};
  left_out.stated = true;
  for (const std::string& item : top_level_parts(rest.substr(0, end), ',')) {
    const std::vector<std::string> spans = code_spans(item);
    if (spans.empty()) {
      left_out.in_words = true;
      break;
    }
    for (const std::string& span : spans)
      for (const std::string& w : words_of(span)) left_out.values.push_back(w);
  }
}

// What a row says its bracketed values are when left out: the phrase after
// "left out:" (both files), "left out in the keyword file:" or "left out in
// the parameter file:" in any cell but the example, to the end of its
// sentence, clause or parenthesis.  Its items are separated by commas; the
// words of an item's code spans are written values, in order; an item
// without one is said in words and ends the written values.
void read_left_out(const std::vector<std::string>& cells, Row& row) {
  for (std::size_t c = 0; c + 1 < cells.size(); ++c) {
    std::string lower = cells[c];
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (std::size_t at = lower.find("left out"); at != std::string::npos; at = lower.find("left out", at + 1)) {
      std::vector<LeftOut*> files;
      std::size_t from = at + 8;
      for (const auto& [phrase, file] : {std::pair<std::string, LeftOut*>{":", nullptr},
                                         {" in the keyword file:", &row.left_out_keyword},
                                         {" in the parameter file:", &row.left_out_parameter}}) {
        if (lower.compare(from, phrase.size(), phrase) != 0) continue;
        files = file ? std::vector<LeftOut*>{file} : std::vector<LeftOut*>{&row.left_out_keyword, &row.left_out_parameter};
        from += phrase.size();
        break;
      }
      for (LeftOut* file : files) read_left_out_phrase(cells[c].substr(from), *file);
    }
  }
}

// The values of a line in square brackets that its defaults stand for: all
// but a list that "..." ends, whose left-out form is an empty list.
std::vector<std::size_t> bracketed(const ExampleLine& l) {
  int list_group = 0;
  if (l.open_list)
    for (const Token& t : l.values) list_group = std::max(list_group, t.group);
  std::vector<std::size_t> places;
  for (std::size_t k = 0; k < l.values.size(); ++k)
    if (l.values[k].group != 0 && l.values[k].group != list_group) places.push_back(k);
  return places;
}

// The written default of each value of a line, where it has one.
std::vector<std::optional<std::string>> left_out_values(const Row& row, const ExampleLine& l, bool name_line,
                                                        bool keyword_file) {
  const LeftOut& given = keyword_file ? row.left_out_keyword : row.left_out_parameter;
  std::vector<std::optional<std::string>> d(l.values.size());
  std::size_t next = 0;
  for (const std::size_t k : bracketed(l)) {
    if (name_line && given.stated) {
      if (next < given.values.size()) d[k] = given.values[next++];
    } else if (row.record && l.values[k].kind != Kind::word) {
      d[k] = l.values[k].kind == Kind::integer ? "0" : "0.0";
    }
  }
  return d;
}

// A row's defaults against its brackets: as many written values as there
// are bracketed ones, or fewer followed by an item in words; a keyword row
// with bracketed values says them, but for a word that its Value column
// allows to leave out.
std::string left_out_problem(const Row& row) {
  const std::vector<std::size_t> places = bracketed(row.line);
  for (const LeftOut* given : {&row.left_out_keyword, &row.left_out_parameter}) {
    if (!given->stated) continue;
    if (given->values.size() > places.size() || (given->values.size() < places.size() && !given->in_words))
      return "gives " + std::to_string(given->values.size()) + " values after \"left out\" for the " +
             std::to_string(places.size()) + " values in square brackets of its example";
  }
  if (row.record || row.left_out_keyword.stated) return {};
  for (const std::size_t k : places)
    if (row.line.values[k].kind != Kind::word || !row.word_left_out)
      return "has values in square brackets but does not say after \"left out:\" what they are when left out";
  return {};
}

// A number written as a whole word ("5000", "0", "0.5").
bool number_word(const std::string& w, double& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  return end == w.c_str() + w.size() && std::isfinite(v);
}

// The bounds that the words of one item state, the loosest of each side:
// "positive", "negative", "from N", "above N", "to N", "through N", "up to
// N" (but "up to N things" or "up to three things", a count), "below N",
// "other than N", "at least N", "at most N".  A bound word without its
// number, and a word of comparison that the test does not read ("between",
// "within", ...), is a problem: a range said another way fails its row
// instead of going untried.
struct Bounds {
  std::vector<std::pair<double, bool>> lower, upper;  // each with whether it is open
  std::vector<double> excluded;
  bool any() const { return !lower.empty() || !upper.empty() || !excluded.empty(); }
};

Bounds bounds_of(const std::string& item, std::string& problem) {
  std::vector<std::string> w;
  for (std::string word : words_outside_spans(item)) {
    std::erase_if(word, [](char c) { return c == '(' || c == ')'; });
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!word.empty()) w.push_back(word);
  }
  Bounds b;
  auto number = [&](std::size_t j, double& v) { return j < w.size() && number_word(w[j], v); };
  auto needs = [&](std::size_t j, double& v, const std::string& phrase) {
    if (number(j, v)) return true;
    problem = "states a range in words the test does not read: \"" + phrase + "\" without a number in \"" + item + "\"";
    return false;
  };
  for (std::size_t i = 0; i < w.size(); ++i) {
    double v = 0.0;
    const std::string next = i + 1 < w.size() ? w[i + 1] : "";
    if (w[i] == "positive") b.lower.emplace_back(0.0, true);
    else if (w[i] == "negative") b.upper.emplace_back(0.0, true);
    else if ((w[i] == "from" || w[i] == "above") && needs(i + 1, v, w[i])) b.lower.emplace_back(v, w[i] == "above");
    else if ((w[i] == "through" || w[i] == "below") && needs(i + 1, v, w[i])) b.upper.emplace_back(v, w[i] == "below");
    else if (w[i] == "to" && i >= 2 && w[i - 2] == "from") {
      if (needs(i + 1, v, "from ... to")) b.upper.emplace_back(v, false);
    } else if (w[i] == "to" && number(i + 1, v)) {
      b.upper.emplace_back(v, false);
    } else if (w[i] == "up" && next == "to") {
      const bool last = i + 3 >= w.size() || w[i + 3] == "and" || w[i + 3] == "or";
      if (number(i + 2, v) && last) b.upper.emplace_back(v, false);
      else if (last) needs(i + 2, v, "up to");
      ++i;
    } else if (w[i] == "other" && next == "than") {
      if (needs(i + 2, v, "other than")) b.excluded.push_back(v);
      ++i;
    } else if (w[i] == "at" && (next == "least" || next == "most")) {
      if (needs(i + 2, v, "at " + next)) (next == "least" ? b.lower : b.upper).emplace_back(v, false);
      ++i;
    } else if (w[i] == "from" || w[i] == "above" || w[i] == "through" || w[i] == "below") {
      return b;  // its number is missing: the problem is set
    } else {
      for (const char* unread : {"between", "within", "than", "least", "most", "greater", "less", "larger", "smaller",
                                 "exceed", "exceeding", "beyond", "maximum", "minimum", "non-negative", "nonnegative"})
        if (w[i] == unread) {
          problem = "states a range in words the test does not read: \"" + w[i] + "\" in \"" + item + "\"";
          return b;
        }
    }
  }
  return b;
}

// The first values outside the bounds, written as a value of the kind.
std::vector<std::string> outside_of(const Bounds& b, Kind kind, std::string& problem) {
  std::vector<std::string> out;
  if (!b.any()) return out;
  if (kind == Kind::word) {
    problem = "states a range for a value that its example writes as a word";
    return out;
  }
  auto written = [&](double v) {
    if (kind == Kind::integer) {
      if (v != std::floor(v)) problem = "states a bound that is no integer for an integer value";
      return std::to_string(static_cast<long long>(v));
    }
    return real_text(v);
  };
  const double step = kind == Kind::integer ? 1.0 : 0.001;
  if (!b.lower.empty()) {
    const auto& [v, open] = *std::min_element(b.lower.begin(), b.lower.end(), [](const auto& x, const auto& y) {
      return x.first < y.first || (x.first == y.first && !x.second && y.second);
    });
    out.push_back(written(open ? v : v - step));
  }
  if (!b.upper.empty()) {
    const auto& [v, open] = *std::max_element(b.upper.begin(), b.upper.end(), [](const auto& x, const auto& y) {
      return x.first < y.first || (x.first == y.first && x.second && !y.second);
    });
    out.push_back(written(open ? v : v + step));
  }
  for (const double v : b.excluded) out.push_back(written(v));
  return out;
}

// The ranges that a Value or Fields cell states for the values of the line:
// its first layout (before a ";") split into items at commas; one item binds
// every value, else each item its value in order and the last one those
// left.  A range that the test cannot bind to a value is a problem.
std::vector<std::vector<std::string>> value_ranges(const std::string& cell, const ExampleLine& line,
                                                   std::string& problem) {
  std::vector<std::vector<std::string>> outside(line.values.size());
  const std::vector<std::string> layouts = top_level_parts(cell, ';');
  for (std::size_t a = 1; a < layouts.size(); ++a)
    for (const std::string& item : top_level_parts(layouts[a], ','))
      if (bounds_of(item, problem).any() && problem.empty())
        problem = "states a range in a second layout, which the test does not bind to values: \"" + item + "\"";
  const std::vector<std::string> items = top_level_parts(layouts[0], ',');
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Bounds b = bounds_of(items[i], problem);
    if (!b.any()) continue;
    if (line.values.empty() || (items.size() > 1 && items.size() > line.values.size())) {
      problem = "states a range in \"" + items[i] + "\", but its " + std::to_string(items.size()) +
                " items do not match the " + std::to_string(line.values.size()) + " values of its example";
      continue;
    }
    const std::size_t first = items.size() == 1 ? 0 : i;
    const std::size_t last = items.size() == 1 || i + 1 == items.size() ? line.values.size() : i + 1;
    for (std::size_t k = first; k < last; ++k) outside[k] = outside_of(b, line.values[k].kind, problem);
  }
  return outside;
}

std::vector<Row> reference_rows() {
  std::ifstream page(VARNOS_KEYWORD_REFERENCE);
  std::vector<Row> rows;
  bool records = false, settings = false, none_above = false;
  std::vector<std::string> words_above;
  std::string text;
  while (std::getline(page, text)) {
    if (text.rfind("## Parameter-file records", 0) == 0) records = true;
    if (text.rfind("### ", 0) == 0) settings = text.rfind("### Force-field settings", 0) == 0;
    if (text.rfind("|", 0) != 0) continue;
    const std::vector<std::string> cells = cells_of(text);
    if (cells.size() < 2 || cells[0].find('`') == std::string::npos) continue;
    Row row;
    for (const std::string& n : code_spans(cells[0])) row.names.push_back(n);
    row.record = records;
    row.parameter_file = records || settings;
    row.keyword_file = !records || (cells.size() > 3 && cells[3] == "yes");
    row.free_text = cells[1] == "text";
    if (cells.size() >= 2) row.meaning = cells[cells.size() - 2];
    if (!records) row.words = words_above = listed_words(cells[1], words_above);
    if (!records && cells[1] != "as above") {
      const std::vector<std::string> w = words_outside_spans(cells[1]);
      none_above = std::find(w.begin(), w.end(), "none") != w.end();
    }
    row.word_left_out = !records && none_above;
    const std::vector<std::string> spans = code_spans(cells.back());
    if (cells.size() < 6 || spans.empty()) {
      row.problem = "has no example in its last column";
      rows.push_back(row);
      continue;
    }
    std::size_t at = spans.size();
    for (std::size_t k = 0; k < spans.size() && at == spans.size(); ++k) {
      const std::vector<std::string> w = words_of(spans[k]);
      if (!w.empty() && upper_case(w[0]) == row.names[0]) at = k;
    }
    if (at == spans.size()) {
      row.problem = "has no example line that starts with " + row.names[0];
      rows.push_back(row);
      continue;
    }
    for (std::size_t k = 0; k < at; ++k) row.context.push_back(spans[k]);
    const std::vector<std::string> w = words_of(spans[at]);
    row.line = parse_values(w, 1);
    row.line.name = w[0];
    for (std::size_t k = at + 1; k < spans.size(); ++k) row.continued.push_back(parse_values(words_of(spans[k]), 0));
    read_left_out(cells, row);
    row.problem = left_out_problem(row);
    if (!row.free_text && cells[1] != "as above") row.outside = value_ranges(cells[1], row.line, row.problem);
    rows.push_back(row);
  }
  return rows;
}

void PrintTo(const Row& row, std::ostream* os) { *os << (row.names.empty() ? "a row" : row.names[0]); }

std::string test_name(const ::testing::TestParamInfo<Row>& info) {
  std::string name = info.param.names.empty() ? "Row" : info.param.names[0];
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + (info.param.record ? "_Record" : "_Keyword");
}

// ---------------------------------------------------------------------------
// What the readers stored, by keyword or record name.  Each observer formats
// the settings fields or the parameter table that its names write (a setting
// field by field, so that a value stored into its neighbour's field fails
// its row), so that a value read into another place, or not at all, changes
// what the row compares even where the fixture's energies do not depend on
// it.  A name may have several observers.

// The values of a table that differ from its preset, each after its place.
template <class T>
void entries(std::ostream& s, const T* p, long n, const T& preset = T{}) {
  for (long i = 0; i < n; ++i)
    if (!(p[i] == preset)) s << i << ':' << p[i] << ' ';
  s << "| ";
}

template <class T>
void show(std::ostream& s, const T& v) {
  if constexpr (std::is_enum_v<T>)
    s << static_cast<int>(v) << ' ';
  else if constexpr (std::is_arithmetic_v<T> || std::is_convertible_v<T, std::string_view>)
    s << v << ' ';
  else if constexpr (requires { v.v; })  // Fixed1, Fixed2
    entries(s, v.v, static_cast<long>(std::size(v.v)));
  else if constexpr (requires { v.has_value(); })
    v.has_value() ? show(s, *v) : void(s << "none ");
  else  // Array1, Array2, Array3, std::array
    entries(s, v.data(), static_cast<long>(v.size()));
}

// The values given, exact to the bit.
template <class... T>
std::string fields(const T&... v) {
  std::ostringstream s;
  s << std::setprecision(17);
  (show(s, v), ...);
  return s.str();
}

template <class T>
void column(std::ostream& s, const Array1<T>& a, int entry) {
  s << a(entry) << ' ';
}
template <class T>
void column(std::ostream& s, const Array2<T>& a, int entry) {
  for (long k = a.lower1(); k <= a.upper1(); ++k) s << a(k, entry) << ' ';
}

// The entries of a keyed list: each key with its values.
template <class... C>
std::string keyed(const KeyList& keys, const C&... columns) {
  std::ostringstream s;
  s << std::setprecision(17);
  for (int i = 1; i <= keys.stored(); ++i) {
    if (keys.blank(i)) continue;
    s << keys(i) << ' ';
    (column(s, columns, i), ...);
  }
  return s.str() + "| ";
}

// A hashed table, in the order of its keys.
template <class M>
std::string sorted(const M& table) {
  std::map<typename M::key_type, typename M::mapped_type> in_order(table.begin(), table.end());
  std::ostringstream s;
  s << std::setprecision(17);
  for (const auto& [key, value] : in_order) {
    s << key << ':';
    if constexpr (requires { value.first; })
      s << value.first << ',' << value.second << ' ';
    else
      s << value << ' ';
  }
  return s.str() + "| ";
}

// An MMFF94 table that the first MMFF record allocates: the entries that
// differ from the table's preset (MMFF_MISSING or 0).
template <class A>
std::string mmff_dense(const A& table, double preset = 0.0) {
  if (!prm_mmff.dense()) return "| ";
  std::ostringstream s;
  s << std::setprecision(17);
  using T = std::remove_cvref_t<decltype(*table.data())>;
  entries(s, table.data(), static_cast<long>(table.size()), static_cast<T>(preset));
  return s.str();
}

// An observer formats, after the set-up, what its names write: settings
// fields, parameter tables, or (for lines that the set-up only checks and
// their users read again later) what their reader returns when it reads
// them again; for PARAMETERS and ECHO the run's output.
using Observer = std::function<std::string(const std::string& output)>;

struct Observation {
  std::vector<std::string> names;
  Observer observe;
};

// The observer of settings fields, which live for the whole run.
template <class... T>
Observation setting(std::vector<std::string> names, const T&... v) {
  return {std::move(names), [&v...](const std::string&) { return fields(v...); }};
}

// The observer of what a reader returns, field by field.
template <class Reader, class Field>
Observation read_again(std::vector<std::string> names, Reader reader, Field field) {
  return {std::move(names), [reader, field](const std::string&) { return fields(field(reader())); }};
}

// The observer of a parameter table.
template <class Format>
Observation table(std::vector<std::string> names, Format format) {
  return {std::move(names), [format](const std::string&) { return format(); }};
}

const std::vector<Observation>& observations() {
  const CutoffSettings& c = cutoff_settings;
  const ValenceUnits& vu = valence_units;
  const AngleUnits& au = angle_units;
  const VdwSettings& vs = vdw_settings;
  const ChargeSettings& cs = charge_settings;
  const MpoleScales& ms = mpole_scales;
  const PolarScales& ps = polar_scales;
  const PolarSolverSettings& pss = polar_solver_settings;
  const PotentialSmoothing& sm = potential_smoothing;
  const PeriodicBox& box = periodic_box;
  const TermSwitches& ts = term_switches;
  const Restraints& r = restraints;
  const FreeEnergy& fe = free_energy;
  const PrmPi& pp = prm_pi;
  auto minimizer = [](auto field) { return [field](const std::string&) { return field(check_minimizer_keywords()); }; };
  static const std::vector<Observation> kObservations = {
      // Run control: the output (the parameter file named, the text), the
      // threads, the first number of the seeded random stream.
      {{"PARAMETERS", "ECHO"}, [](const std::string& output) { return output; }},
      setting({"OPENMP-THREADS"}, openmp_settings.thread_count),
      {{"RANDOMSEED"}, [](const std::string&) { return fields(varnos::random()); }},
      setting({"DIGITS"}, output_control.output_digits),
      setting({"VERBOSE"}, output_control.verbose),
      setting({"DEBUG"}, output_control.debug, output_control.verbose),
      setting({"EXIT-PAUSE"}, output_control.exit_pause),
      setting({"NOVERSION"}, save_options.no_version),
      setting({"SAVE-CYCLE"}, save_options.save_cycle),
      setting({"ARCHIVE"}, save_options.archive),
      setting({"SMOOTHING"}, sm.use_gda),
      setting({"DEFORM"}, sm.deform),
      setting({"DIFFUSE-VDW"}, sm.diffuse_vdw),
      setting({"DIFFUSE-CHARGE"}, sm.diffuse_charge),
      setting({"DIFFUSE-TORSION"}, sm.diffuse_torsion),
      // The minimiser reads its keywords at each trial; the set-up checks them.
      {{"FCTMIN"}, minimizer([](const MinimizerKeywords& k) { return fields(k.control.fctmin); })},
      {{"MAXITER"}, minimizer([](const MinimizerKeywords& k) { return fields(k.control.maxiter); })},
      {{"NEXTITER"}, minimizer([](const MinimizerKeywords& k) { return fields(k.control.nextiter); })},
      {{"NEWHESS"}, minimizer([](const MinimizerKeywords& k) { return fields(k.newhess); })},
      {{"SADDLEPOINT"}, minimizer([](const MinimizerKeywords& k) { return fields(k.negtest); })},
      {{"STEPMAX"}, minimizer([](const MinimizerKeywords& k) { return fields(k.search.stepmax); })},
      {{"STEPMIN"}, minimizer([](const MinimizerKeywords& k) { return fields(k.search.stepmin); })},
      {{"CAPPA"}, minimizer([](const MinimizerKeywords& k) { return fields(k.search.cappa); })},
      {{"SLOPEMAX"}, minimizer([](const MinimizerKeywords& k) { return fields(k.search.slopemax); })},
      {{"ANGMAX"}, minimizer([](const MinimizerKeywords& k) { return fields(k.search.angmax); })},
      {{"INTMAX"}, minimizer([](const MinimizerKeywords& k) { return fields(k.search.intmax); })},
      setting({"HESS-CUTOFF"}, hessian_rows.hessian_cutoff),
      // The cell.
      setting({"A-AXIS", "X-AXIS"}, box.use_periodic, box.box_length(1)),
      setting({"B-AXIS", "Y-AXIS"}, box.box_length(2)),
      setting({"C-AXIS", "Z-AXIS"}, box.box_length(3)),
      setting({"ALPHA"}, box.box_angle(1)),
      setting({"BETA"}, box.box_angle(2)),
      setting({"GAMMA"}, box.box_angle(3)),
      setting({"OCTAHEDRON"}, box.box_octahedron),
      setting({"NO-SYMMETRY"}, box.box_triclinic),
      setting({"POLYMER-CUTOFF"}, box.polymer_cutoff),
      // Cut-offs and lists (tapers below 1 are stored times their cut-offs).
      setting({"CUTOFF"}, c.vdw_cutoff, c.charge_cutoff, c.dipole_cutoff, c.mpole_cutoff, c.ewald_cutoff),
      setting({"VDW-CUTOFF"}, c.vdw_cutoff),
      setting({"CHG-CUTOFF"}, c.charge_cutoff),
      setting({"DPL-CUTOFF"}, c.dipole_cutoff),
      setting({"MPOLE-CUTOFF"}, c.mpole_cutoff),
      setting({"EWALD-CUTOFF"}, c.ewald_cutoff),
      setting({"USOLVE-CUTOFF"}, c.usolve_cutoff),
      setting({"TAPER", "TRUNCATE"}, c.vdw_taper, c.charge_taper, c.dipole_taper, c.mpole_taper),
      setting({"VDW-TAPER"}, c.vdw_taper),
      setting({"CHG-TAPER"}, c.charge_taper),
      setting({"DPL-TAPER"}, c.dipole_taper),
      setting({"MPOLE-TAPER"}, c.mpole_taper),
      setting({"NEIGHBOR-LIST"}, c.use_lists, c.use_vdw_list, c.use_charge_list, c.use_mpole_list),
      setting({"VDW-LIST"}, c.use_lists, c.use_vdw_list),
      setting({"CHG-LIST"}, c.use_lists, c.use_charge_list),
      setting({"MPOLE-LIST"}, c.use_lists, c.use_mpole_list),
      setting({"LIST-BUFFER"}, neighbor_lists.list_buffer),
      setting({"USOLVE-BUFFER"}, neighbor_lists.usolve_buffer),
      setting({"LIGHTS"}, c.use_lights),
      // Ewald summation (read under EWALD only).
      setting({"EWALD"}, c.use_ewald),
      setting({"EWALD-ALPHA"}, ewald_settings.ewald_alpha),
      setting({"PME-GRID"}, pme_state.pme_grid_size),
      setting({"PME-ORDER"}, pme_state.pme_order),
      setting({"EWALD-BOUNDARY"}, ewald_settings.ewald_boundary),
      // The transforms that FFT-PACKAGE selects: FFTW's, or (FFTPACK or no
      // word) the program's own.
      {{"FFT-PACKAGE"}, [](const std::string&) { return fields(ewald_settings.fft_package == "FFTW"); }},
      // Active atoms, groups, restraints.
      setting({"ACTIVE", "INACTIVE", "SPHERE"}, active_atoms.active_count, active_atoms.active_list),
      {{"GROUP", "GROUP-SELECT"},
       [](const std::string&) {
         const AtomGroups& g = atom_groups;
         std::string s = fields(g.group_count, g.atom_group);
         for (int i = 0; i <= g.group_count; ++i)
           for (int j = 0; j <= g.group_count; ++j) s += fields(g.group_weight(i, j));
         return s;
       }},
      setting({"GROUP-MOLECULE"}, atom_groups.use_groups, atom_groups.use_inter_groups),
      setting({"GROUP-INTRA"}, atom_groups.use_intra_groups),
      setting({"GROUP-INTER"}, atom_groups.use_inter_groups),
      setting({"RESTRAIN-POSITION"}, r.respos_count, r.respos_atom, r.respos_flags, r.respos_x, r.respos_y, r.respos_z,
              r.respos_values),
      setting({"RESTRAIN-DISTANCE"}, r.resdist_count, r.resdist_atoms, r.resdist_values),
      setting({"RESTRAIN-ANGLE"}, r.resangle_count, r.resangle_atoms, r.resangle_values),
      setting({"RESTRAIN-TORSION"}, r.restors_count, r.restors_atoms, r.restors_values),
      setting({"RESTRAIN-GROUPS"}, r.resgroup_count, r.resgroup_groups, r.resgroup_values),
      setting({"ENFORCE-CHIRALITY"}, r.chiral_count, r.chiral_atoms, r.chiral_values),
      setting({"BASIN"}, r.use_basin, r.basin_value1, r.basin_value2),
      setting({"WALL"}, r.use_wall, r.wall_value),
      // Force-field settings.
      setting({"BONDTERM"}, ts.bondterm),
      setting({"ANGLETERM"}, ts.angleterm),
      setting({"STRBNDTERM"}, ts.strbndterm),
      setting({"UREYTERM"}, ts.ureyterm),
      setting({"ANGANGTERM"}, ts.angangterm),
      setting({"OPBENDTERM"}, ts.opbendterm),
      setting({"OPDISTTERM"}, ts.opdistterm),
      setting({"IMPROPTERM"}, ts.impropterm),
      setting({"IMPTORSTERM"}, ts.imptorsterm),
      setting({"TORSIONTERM"}, ts.torsionterm),
      setting({"PITORSTERM"}, ts.pitorsterm),
      setting({"STRTORTERM"}, ts.strtorterm),
      setting({"TORTORTERM"}, ts.tortorterm),
      setting({"VDWTERM"}, ts.vdwterm),
      setting({"CHARGETERM"}, ts.chargeterm),
      setting({"CHGDPLTERM"}, ts.chgdplterm),
      setting({"DIPOLETERM"}, ts.dipoleterm),
      setting({"MPOLETERM"}, ts.mpoleterm),
      setting({"POLARIZETERM"}, ts.polarizeterm),
      setting({"RXNFIELDTERM"}, ts.rxnfieldterm),
      setting({"SOLVATETERM"}, ts.solvateterm),
      setting({"METALTERM"}, ts.metalterm),
      setting({"RESTRAINTERM"}, ts.restrainterm),
      setting({"EXTRATERM"}, ts.extraterm),
      setting({"FORCEFIELD"}, forcefield_name.forcefield),
      setting({"BONDTYPE"}, vu.bondtype),
      setting({"BONDUNIT"}, vu.bondunit),
      setting({"BOND-CUBIC"}, vu.bond_cubic),
      setting({"BOND-QUARTIC"}, vu.bond_quartic),
      setting({"UREYUNIT"}, vu.ureyunit),
      setting({"UREY-CUBIC"}, vu.urey_cubic),
      setting({"UREY-QUARTIC"}, vu.urey_quartic),
      setting({"IMPROPUNIT"}, vu.impropunit),
      setting({"IMPTORUNIT"}, vu.imptorunit),
      setting({"TORSIONUNIT"}, vu.torsionunit),
      setting({"PITORSUNIT"}, vu.pitorsunit),
      setting({"STRTORUNIT"}, vu.strtorunit),
      setting({"TORTORUNIT"}, vu.tortorunit),
      setting({"ANGLEUNIT"}, au.angleunit),
      setting({"ANGLE-CUBIC"}, au.angle_cubic),
      setting({"ANGLE-QUARTIC"}, au.angle_quartic),
      setting({"ANGLE-PENTIC"}, au.angle_pentic),
      setting({"ANGLE-SEXTIC"}, au.angle_sextic),
      setting({"STRBNDUNIT"}, au.strbndunit),
      setting({"OPBENDTYPE"}, au.opbendtype),
      setting({"OPBENDUNIT"}, au.opbendunit),
      setting({"OPBEND-CUBIC"}, au.opbend_cubic),
      setting({"OPBEND-QUARTIC"}, au.opbend_quartic),
      setting({"OPBEND-PENTIC"}, au.opbend_pentic),
      setting({"OPBEND-SEXTIC"}, au.opbend_sextic),
      setting({"OPDISTUNIT"}, au.opdistunit),
      setting({"OPDIST-CUBIC"}, au.opdist_cubic),
      setting({"OPDIST-QUARTIC"}, au.opdist_quartic),
      setting({"OPDIST-PENTIC"}, au.opdist_pentic),
      setting({"OPDIST-SEXTIC"}, au.opdist_sextic),
      setting({"ANGANGUNIT"}, au.angangunit),
      setting({"VDWTYPE"}, vs.vdwtype),
      setting({"GAUSSTYPE"}, vs.gausstype, vs.gauss_term_count, vs.gauss_terms),
      setting({"VDWINDEX"}, vs.vdwindex),
      setting({"RADIUSTYPE"}, vs.radiustype),
      setting({"RADIUSSIZE"}, vs.radiussize),
      setting({"RADIUSRULE"}, vs.radiusrule),
      setting({"EPSILONRULE"}, vs.epsilonrule),
      setting({"A-EXPTERM"}, vs.a_expterm),
      setting({"B-EXPTERM"}, vs.b_expterm),
      setting({"C-EXPTERM"}, vs.c_expterm),
      setting({"GAMMA-HALGREN"}, vs.gamma_halgren),
      setting({"DELTA-HALGREN"}, vs.delta_halgren),
      setting({"VDW-12-SCALE"}, vs.vdw_12_scale),
      setting({"VDW-13-SCALE"}, vs.vdw_13_scale),
      setting({"VDW-14-SCALE"}, vs.vdw_14_scale),
      setting({"VDW-15-SCALE"}, vs.vdw_15_scale),
      setting({"VDW-CORRECTION"}, vs.vdw_correction),
      setting({"ELECTRIC"}, cs.electric),
      setting({"DIELECTRIC"}, cs.dielectric),
      setting({"CHG-BUFFER"}, cs.chg_buffer),
      setting({"CHG-12-SCALE"}, cs.chg_12_scale),
      setting({"CHG-13-SCALE"}, cs.chg_13_scale),
      setting({"CHG-14-SCALE"}, cs.chg_14_scale),
      setting({"CHG-15-SCALE"}, cs.chg_15_scale),
      setting({"NEIGHBOR-GROUPS"}, cs.neighbor_groups),
      setting({"NEUTRAL-GROUPS"}, cs.neutral_groups),
      setting({"MPOLE-12-SCALE"}, ms.mpole_12_scale),
      setting({"MPOLE-13-SCALE"}, ms.mpole_13_scale),
      setting({"MPOLE-14-SCALE"}, ms.mpole_14_scale),
      setting({"MPOLE-15-SCALE"}, ms.mpole_15_scale),
      setting({"POLAR-12-SCALE"}, ps.polar_12_scale),
      setting({"POLAR-13-SCALE"}, ps.polar_13_scale),
      setting({"POLAR-14-SCALE"}, ps.polar_14_scale),
      setting({"POLAR-15-SCALE"}, ps.polar_15_scale),
      setting({"POLAR-14-INTRA"}, ps.polar_14_intra),
      setting({"DIRECT-11-SCALE"}, ps.direct_11_scale),
      setting({"DIRECT-12-SCALE"}, ps.direct_12_scale),
      setting({"DIRECT-13-SCALE"}, ps.direct_13_scale),
      setting({"DIRECT-14-SCALE"}, ps.direct_14_scale),
      setting({"MUTUAL-11-SCALE"}, ps.mutual_11_scale),
      setting({"MUTUAL-12-SCALE"}, ps.mutual_12_scale),
      setting({"MUTUAL-13-SCALE"}, ps.mutual_13_scale),
      setting({"MUTUAL-14-SCALE"}, ps.mutual_14_scale),
      setting({"POLARIZATION"}, pss.polarization_type),
      setting({"POLAR-ITER"}, pss.polar_iter),
      setting({"POLAR-EPS"}, pss.polar_eps),
      setting({"USOLVE-DIAG"}, pss.usolve_diag),
      setting({"REACTIONFIELD"}, reaction_field.reactionfield_radius, reaction_field.reactionfield_dielectric,
              reaction_field.reactionfield_terms),
      // Implicit solvation; the models' own keywords are read by their set-ups.
      setting({"SOLVATE"}, solvation_settings.solvation_type),
      setting({"BORN-RADIUS"}, solvation_settings.born_radius_type),
      setting({"DIELECTRIC-OFFSET"}, solvation_settings.dielectric_offset),
      setting({"GKR"}, solvation_atoms.type_solvation_radius),
      read_again({"GKC"}, read_kirkwood_keywords, [](const KirkwoodKeywords& k) { return k.gk_mixing; }),
      read_again({"GK-RADIUS"}, read_kirkwood_keywords, [](const KirkwoodKeywords& k) { return k.radius_set; }),
      read_again({"SOLVENT-PRESSURE"}, read_nonpolar_keywords,
                 [](const NonpolarKeywords& k) { return k.solvent_pressure; }),
      read_again({"SURFACE-TENSION"}, read_nonpolar_keywords, [](const NonpolarKeywords& k) { return k.surface_tension; }),
      read_again({"MG-AUTO", "MG-MANUAL"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.solution; }),
      read_again({"APBS-GRID"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.grid_sizes; }),
      read_again({"DIME"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.dime; }),
      read_again({"AGRID"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.agrid; }),
      read_again({"CGRID"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.cgrid; }),
      read_again({"FGRID"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.fgrid; }),
      read_again({"GCENT"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.gcent; }),
      read_again({"CGCENT"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.cgcent; }),
      read_again({"FGCENT"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.fgcent; }),
      read_again({"PB-RADIUS"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.radius_set; }),
      read_again({"PDIE"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.pdie; }),
      read_again({"SDIE"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.sdie; }),
      read_again({"SRAD"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.srad; }),
      read_again({"SWIN"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.swin; }),
      read_again({"SDENS"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.sdens; }),
      read_again({"SMIN"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.smin; }),
      read_again({"SRFM"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.surface_method; }),
      read_again({"BCFL"}, read_poisson_keywords, [](const PoissonKeywords& k) { return k.boundary; }),
      {{"ION"}, [](const std::string&) {
         std::string s;
         for (const PoissonKeywords::Ion& ion : read_poisson_keywords().ions)
           s += fields(ion.charge, ion.concentration, ion.radius);
         return s;
       }},
      // Pi-system, free-energy coupling.
      setting({"PISYSTEM"}, pi_system.is_pi_atom),
      setting({"MUTATE", "LIGAND"}, fe.mutate_count, fe.mutate_atom, fe.mutate_type0, fe.mutate_class0,
              fe.mutate_type1, fe.mutate_class1, fe.mutated),
      setting({"VDW-LAMBDA"}, fe.vdw_lambda),
      setting({"ELE-LAMBDA"}, fe.ele_lambda),
      setting({"LAMBDA"}, fe.lambda),
      // Parameter-file records, by the table they fill.
      setting({"ATOM"}, prm_atom_types.type_class, prm_atom_types.type_symbol, prm_atom_types.type_description,
              prm_atom_types.type_atomic_number, prm_atom_types.type_mass, prm_atom_types.type_valence),
      setting({"BIOTYPE"}, prm_biotypes.biotype_type),
      setting({"VDW", "MMFFVDW"}, prm_vdw_types.prm_vdw_radius, prm_vdw_types.prm_vdw_epsilon,
              prm_vdw_types.prm_vdw_reduction),
      setting({"VDW14"}, prm_vdw_types.prm_vdw14_radius, prm_vdw_types.prm_vdw14_epsilon),
      table({"VDWPR"}, [] { return keyed(prm_vdw_pairs.prm_vdwpr_key, prm_vdw_pairs.prm_vdwpr_radius, prm_vdw_pairs.prm_vdwpr_epsilon); }),
      table({"HBOND"}, [] { return keyed(prm_vdw_pairs.prm_hbond_key, prm_vdw_pairs.prm_hbond_radius, prm_vdw_pairs.prm_hbond_epsilon); }),
      table({"BOND"}, [] { return keyed(prm_bond.prm_bond_key, prm_bond.prm_bond_k, prm_bond.prm_bond_length); }),
      table({"BOND5"}, [] { return keyed(prm_bond.prm_bond5_key, prm_bond.prm_bond5_k, prm_bond.prm_bond5_length); }),
      table({"BOND4"}, [] { return keyed(prm_bond.prm_bond4_key, prm_bond.prm_bond4_k, prm_bond.prm_bond4_length); }),
      table({"BOND3"}, [] { return keyed(prm_bond.prm_bond3_key, prm_bond.prm_bond3_k, prm_bond.prm_bond3_length); }),
      table({"ELECTNEG"}, [] { return keyed(prm_bond.prm_electneg_key, prm_bond.prm_electneg_value); }),
      table({"ANGLE"}, [] { return keyed(prm_angle.prm_angle_key, prm_angle.prm_angle_k, prm_angle.prm_angle_ideal); }),
      table({"ANGLE5"}, [] { return keyed(prm_angle.prm_angle5_key, prm_angle.prm_angle5_k, prm_angle.prm_angle5_ideal); }),
      table({"ANGLE4"}, [] { return keyed(prm_angle.prm_angle4_key, prm_angle.prm_angle4_k, prm_angle.prm_angle4_ideal); }),
      table({"ANGLE3"}, [] { return keyed(prm_angle.prm_angle3_key, prm_angle.prm_angle3_k, prm_angle.prm_angle3_ideal); }),
      table({"ANGLEF"}, [] { return keyed(prm_angle.prm_anglef_key, prm_angle.prm_anglef_k, prm_angle.prm_anglef_values); }),
      table({"OPBEND", "MMFFOPBEND"}, [] { return keyed(prm_angle.prm_opbend_key, prm_angle.prm_opbend_k); }),
      table({"STRBND"}, [] { return keyed(prm_strbnd.prm_strbnd_key, prm_strbnd.prm_strbnd_k); }),
      table({"UREYBRAD"}, [] { return keyed(prm_urey.prm_urey_key, prm_urey.prm_urey_k, prm_urey.prm_urey_distance); }),
      setting({"ANGANG"}, prm_angang.prm_angang_k),
      table({"OPDIST"}, [] { return keyed(prm_opdist.prm_opdist_key, prm_opdist.prm_opdist_k); }),
      table({"IMPROPER"},
            [] { return keyed(prm_improper.prm_improper_key, prm_improper.prm_improper_k, prm_improper.prm_improper_ideal); }),
      table({"TORSION", "MMFFTORSION"},
            [] {
              const PrmTorsion& t = prm_torsion;
              return keyed(t.prm_torsion_key, t.prm_torsion_fold1, t.prm_torsion_fold2, t.prm_torsion_fold3,
                           t.prm_torsion_fold4, t.prm_torsion_fold5, t.prm_torsion_fold6);
            }),
      table({"TORSION5"},
            [] {
              const PrmTorsion& t = prm_torsion;
              return keyed(t.prm_torsion5_key, t.prm_torsion5_fold1, t.prm_torsion5_fold2, t.prm_torsion5_fold3,
                           t.prm_torsion5_fold4, t.prm_torsion5_fold5, t.prm_torsion5_fold6);
            }),
      table({"TORSION4"},
            [] {
              const PrmTorsion& t = prm_torsion;
              return keyed(t.prm_torsion4_key, t.prm_torsion4_fold1, t.prm_torsion4_fold2, t.prm_torsion4_fold3,
                           t.prm_torsion4_fold4, t.prm_torsion4_fold5, t.prm_torsion4_fold6);
            }),
      table({"IMPTORS"},
            [] {
              const PrmTorsion& t = prm_torsion;
              return keyed(t.prm_imptors_key, t.prm_imptors_fold1, t.prm_imptors_fold2, t.prm_imptors_fold3);
            }),
      table({"PITORS"}, [] { return keyed(prm_pitors.prm_pitors_key, prm_pitors.prm_pitors_k); }),
      table({"STRTORS"}, [] { return keyed(prm_strtors.prm_strtors_key, prm_strtors.prm_strtors_values); }),
      table({"TORTORS"},
            [] {
              const PrmTortor& t = prm_tortor;
              return keyed(t.prm_tortor_key, t.prm_tortor_nx, t.prm_tortor_ny, t.prm_tortor_x, t.prm_tortor_y,
                           t.prm_tortor_energy);
            }),
      setting({"CHARGE"}, prm_charge.type_charge),
      table({"DIPOLE"}, [] { return keyed(prm_dipole.prm_dipole_key, prm_dipole.prm_dipole_moment, prm_dipole.prm_dipole_position); }),
      table({"DIPOLE5"}, [] { return keyed(prm_dipole.prm_dipole5_key, prm_dipole.prm_dipole5_moment, prm_dipole.prm_dipole5_position); }),
      table({"DIPOLE4"}, [] { return keyed(prm_dipole.prm_dipole4_key, prm_dipole.prm_dipole4_moment, prm_dipole.prm_dipole4_position); }),
      table({"DIPOLE3"}, [] { return keyed(prm_dipole.prm_dipole3_key, prm_dipole.prm_dipole3_moment, prm_dipole.prm_dipole3_position); }),
      table({"MULTIPOLE"},
            [] { return keyed(prm_mpole.prm_mpole_key, prm_mpole.prm_mpole_values, prm_mpole.prm_mpole_frame_kind); }),
      setting({"POLARIZE"}, prm_polarize.prm_polarize_alpha, prm_polarize.prm_polarize_damp,
              prm_polarize.prm_polarize_group_types),
      setting({"PIATOM"}, pp.prm_piatom_electrons, pp.prm_piatom_ionization, pp.prm_piatom_repulsion),
      table({"PIBOND"}, [] { return keyed(prm_pi.prm_pibond_key, prm_pi.prm_pibond_dforce, prm_pi.prm_pibond_dlength); }),
      table({"PIBOND5"}, [] { return keyed(prm_pi.prm_pibond5_key, prm_pi.prm_pibond5_dforce, prm_pi.prm_pibond5_dlength); }),
      table({"PIBOND4"}, [] { return keyed(prm_pi.prm_pibond4_key, prm_pi.prm_pibond4_dforce, prm_pi.prm_pibond4_dlength); }),
      // The MMFF94 tables, and the pi-bond pairs of MMFF-PIBOND.
      table({"MMFF-PIBOND"},
            [] {
              const PrmMmff& m = prm_mmff;
              return fields(m.mmff_pibond_count, m.mmff_pibond_first, m.mmff_pibond_second);
            }),
      table({"MMFFVDW"},
            [] {
              const PrmMmff& m = prm_mmff;
              return m.dense() ? fields(m.mmff_vdw_n, m.mmff_vdw_a, m.mmff_vdw_alpha, m.mmff_vdw_da) : "";
            }),
      table({"MMFFBOND"},
            [] {
              return mmff_dense(prm_mmff.mmff_bond_k, MMFF_MISSING) + mmff_dense(prm_mmff.mmff_bond_length, MMFF_MISSING);
            }),
      table({"MMFFBCI"}, [] { return mmff_dense(prm_mmff.mmff_bci, MMFF_MISSING); }),
      table({"MMFFBONDER"}, [] { return mmff_dense(prm_mmff.mmff_bonder_length) + mmff_dense(prm_mmff.mmff_bonder_k); }),
      table({"MMFFCOVRAD"}, [] { return mmff_dense(prm_mmff.mmff_covrad) + mmff_dense(prm_mmff.mmff_electroneg); }),
      table({"MMFFPBCI"}, [] { return mmff_dense(prm_mmff.mmff_pbci) + mmff_dense(prm_mmff.mmff_pbci_adjust); }),
      table({"MMFFDEFSTBN"}, [] { return mmff_dense(prm_mmff.mmff_defstbn1) + mmff_dense(prm_mmff.mmff_defstbn2); }),
      table({"MMFFEQUIV"}, [] { return mmff_dense(prm_mmff.mmff_equiv, MMFF_MISSING); }),
      table({"MMFFPROP"}, [] { return mmff_dense(prm_mmff.mmff_prop); }),
      table({"MMFFANGLE"}, [] { return sorted(prm_mmff.mmff_angle); }),
      table({"MMFFSTRBND"}, [] { return sorted(prm_mmff.mmff_strbnd); }),
      table({"MMFFAROM"}, [] { return sorted(prm_mmff.mmff_arom); }),
      table({"MMFFTORSION"},
            [] {
              PrmMmff& m = prm_mmff;
              std::string s;
              for (const int type : {1, 2})
                s += keyed(m.torsion_key(type), m.torsion_fold(type, 1), m.torsion_fold(type, 2),
                           m.torsion_fold(type, 3));
              return s;
            }),
  };
  return kObservations;
}

// What the observers of a name show; empty for a name without one.
std::string observed(const std::string& name, const std::string& output) {
  const std::string n = upper_case(name);
  std::string s;
  for (const Observation& o : observations())
    for (const std::string& m : o.names)
      if (m == n) s += o.observe(output);
  return s;
}

// ---------------------------------------------------------------------------
// One set-up of the fixture with given keyword and parameter files.

struct Outcome {
  bool refused = false;  // the set-up stopped
  bool failed = false;   // the energies could not be evaluated (induced dipoles not converged)
  std::string output;
  double annealing_energy = 0.0, energy = 0.0;
  std::vector<double> gradients;
  std::string stored;  // what the row's observer shows
};

bool same(const Outcome& a, const Outcome& b) {
  return a.failed == b.failed && a.annealing_energy == b.annealing_energy && a.energy == b.energy &&
         a.gradients == b.gradients && a.stored == b.stored;
}

std::string fixture(const char* name) { return testing::TempDir::read(std::string(VARNOS_TEST_DATA) + "/reference_forms/" + name); }

Outcome set_up(const std::string& keys, const std::string& parameters, const std::string& name) {
  testing::TempDir::write("probe.xyz", fixture("probe.xyz"));
  testing::TempDir::write("probe.prm", parameters);
  testing::TempDir::write("probe.key", keys);
  Outcome outcome;
  testing::ConsoleCapture console;
  const char* argv[] = {"gda", "probe.xyz", "probe.prm", "5", nullptr};
  try {
    startup(4, const_cast<char**>(argv));
    setup_annealing_force_field();
  } catch (const FatalStop&) {
    outcome.refused = true;
  }
  if (!outcome.refused) {
    try {
      const int n = atom_table.atom_count;
      for (const bool annealing : {true, false}) {
        set_annealing_phase(annealing);
        Array2<double> g(3, n);
        double e = 0.0;
        gradient(e, g);
        (annealing ? outcome.annealing_energy : outcome.energy) = e;
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= 3; ++j) outcome.gradients.push_back(g(j, i));
      }
    } catch (const FatalStop&) {
      outcome.failed = true;
    }
    outcome.stored = observed(name, console.text());
  }
  close_all_units();
  outcome.output = console.text();
  return outcome;
}

// The tail of a set-up's output: its messages after the banner.
std::string messages(const Outcome& o) {
  const std::size_t at = o.output.rfind("####\n\n");
  return at == std::string::npos ? o.output : o.output.substr(at);
}

// ---------------------------------------------------------------------------
// Forms of a line.

std::string joined(const std::string& name, const std::vector<std::string>& values, const std::string& sep = " ") {
  std::string s = name;
  for (std::size_t k = 0; k < values.size(); ++k) s += (k == 0 && !name.empty() ? " " : (k == 0 ? "" : sep)) + values[k];
  return s;
}

std::vector<std::string> texts(const std::vector<Token>& values) {
  std::vector<std::string> t;
  for (const Token& v : values) t.push_back(v.text);
  return t;
}

// A malformed form of a line and what its refusal must say: the value as
// written right after the name, or (for a value too many or too few, whose
// wording the reader chooses) the whole of the sentence before the line.
struct Malformed {
  std::string what;
  std::string text;
  std::string value;   // named right after the name
  std::string phrase;  // or: " NAME ... fault", ending where the line is named
};

// The malformed forms of one line; name is empty for a continuation line,
// record is the name that the refusal names.
std::vector<Malformed> malformed(const ExampleLine& l, const std::string& name, const std::string& record,
                                 const std::vector<std::string>& words) {
  std::vector<Malformed> forms;
  const std::vector<std::string> v = texts(l.values);
  auto with = [&](std::size_t k, const std::string& t, const std::string& what) {
    std::vector<std::string> w = v;
    w[k] = t;
    forms.push_back({what + " (value " + std::to_string(k + 1) + ")", joined(name, w), t, ""});
  };
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Kind kind = l.values[k].kind;
    if (kind == Kind::word) {
      // A word that the page does not list.
      for (const std::string& w : words)
        if (upper_case(v[k]) == w) {
          with(k, "Nosuch", "an unknown word");
          break;
        }
      continue;
    }
    with(k, "abc", "a word");
    with(k, "\"" + v[k] + "\"", "a quoted number");
    with(k, "nan", "nan");
    with(k, v[k] + (kind == Kind::real ? "-1" : "+1"), "an exponent without its letter");
    if (kind == Kind::integer) {
      with(k, v[k] + ".5", "a real for an integer");
      with(k, v[k] + ",5", "a decimal comma");
    } else if (const std::size_t p = v[k].find('.');
               p != std::string::npos && p > 0 && std::isdigit(static_cast<unsigned char>(v[k][p - 1])) &&
               p + 1 < v[k].size() && std::isdigit(static_cast<unsigned char>(v[k][p + 1]))) {
      std::string c = v[k];
      c[p] = ',';
      with(k, c, "a decimal comma");
    }
  }
  // Null values: two commas after the name (one joins the name to its first
  // value), a leading comma of a line that continues a record, two commas in
  // a row, a comma that ends the line.
  if (!v.empty()) {
    std::vector<std::string> w = v;
    w[0] = (name.empty() ? ", " : ",, ") + w[0];
    forms.push_back({name.empty() ? "a leading comma" : "two commas after the name", joined(name, w), ",", ""});
  }
  if (v.size() >= 2) forms.push_back({"two commas in a row", joined(name, v, ",,"), ",", ""});
  forms.push_back({"a comma that ends the line", joined(name, v) + " ,", ",", ""});
  // A value beyond the line's.
  if (!l.open_list) {
    const std::string extra = !v.empty() && l.values.back().kind == Kind::real ? "7.0" : "7";
    forms.push_back({"an extra value", joined(name, v) + " " + extra, "", " " + record + " " + extra + " is an Extra Value"});
  }
  // A required value left out (with the optional ones after it).
  std::size_t last_required = v.size();
  for (std::size_t k = 0; k < v.size(); ++k)
    if (l.values[k].group == 0) last_required = k;
  if (last_required < v.size()) {
    const std::vector<std::string> w(v.begin(), v.begin() + static_cast<long>(last_required));
    forms.push_back({"a missing required value", joined(name, w), "",
                     " " + joined(record, w) + " Lacks a Required Value"});
  }
  // The last value written across column 120.
  {
    std::string head = joined(name, std::vector<std::string>(v.begin(), v.end() - (v.empty() ? 0 : 1)));
    const std::string last = v.empty() ? "7" : v.back();
    const std::size_t start = 120 - std::min<std::size_t>(last.size() / 2 + 1, last.size() - 1);
    if (head.size() + 1 < start) {
      head += std::string(start - head.size() - 1, ' ');
      forms.push_back({"the last value across column 120", head + " " + last, last, ""});
    }
  }
  return forms;
}

// The valid forms of one line, which must read as the example does.
std::vector<std::pair<std::string, std::string>> valid(const ExampleLine& l, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> forms;
  const std::vector<std::string> v = texts(l.values);
  auto with = [&](std::size_t k, const std::string& t, const std::string& what) {
    std::vector<std::string> w = v;
    w[k] = t;
    forms.emplace_back(what + " (value " + std::to_string(k + 1) + ")", joined(name, w));
  };
  bool quoted = false;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Kind kind = l.values[k].kind;
    quoted = quoted || v[k].find('"') != std::string::npos;
    if (kind != Kind::word && v[k][0] != '-' && v[k][0] != '+') with(k, "+" + v[k], "a plus sign");
    if (kind == Kind::real && v[k].find_first_of("eEdDqQ") == std::string::npos) {
      with(k, v[k] + "D0", "a D exponent");
      with(k, v[k] + "q+00", "a Q exponent");
    }
  }
  if (v.size() >= 2 && !quoted) forms.emplace_back("commas alone as separators", joined(name, v, ","));
  if (v.size() >= 2) forms.emplace_back("commas with blanks", joined(name, v, " , "));
  forms.emplace_back("tabs", joined(name, v, "\t"));
  if (!name.empty()) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    forms.emplace_back("the name in lower case", joined(lower, v));
    if (!v.empty()) {
      forms.emplace_back("a comma after the name", name + " , " + joined("", v));
      forms.emplace_back("a comma joined to the name", name + "," + joined("", v));
      forms.emplace_back("a comma joined to the name, a blank after it", name + ", " + joined("", v));
    }
  }
  return forms;
}

// The line with its bracketed values left out, group by group from the
// last, and the same line with the written defaults of the values left out
// in their place, as far as they go (empty where none is written).
struct Shortened {
  std::string what, text, filled;
};
std::vector<Shortened> shortened(const ExampleLine& l, const std::string& name,
                                 const std::vector<std::optional<std::string>>& defaults) {
  std::vector<Shortened> forms;
  int groups = 0;
  for (const Token& t : l.values) groups = std::max(groups, t.group);
  for (int g = groups; g >= 1; --g) {
    std::vector<std::string> w;
    std::size_t k = 0;
    for (; k < l.values.size() && (l.values[k].group == 0 || l.values[k].group < g); ++k) w.push_back(l.values[k].text);
    const std::size_t kept = w.size();
    for (; k < l.values.size() && defaults[k]; ++k) w.push_back(*defaults[k]);
    forms.push_back({"bracketed group " + std::to_string(g) + " and those after it left out",
                     joined(name, std::vector<std::string>(w.begin(), w.begin() + static_cast<long>(kept))),
                     w.size() > kept ? joined(name, w) : ""});
  }
  return forms;
}

// True when a message of the output refuses the line named by where (the
// line number followed by the message's end or by "; "), and names the
// keyword or record with the value as written after it, or says the phrase
// right before the line.
bool refused_with(const Outcome& o, const std::string& name, const Malformed& form, const std::string& where) {
  std::istringstream lines(o.output);
  std::string m;
  while (std::getline(lines, m)) {
    if (m.find("  --  ") == std::string::npos) continue;
    for (std::size_t p = m.find(where); p != std::string::npos; p = m.find(where, p + 1)) {
      const std::size_t after = p + where.size();
      if (after != m.size() && m[after] != ';') continue;
      if (!form.phrase.empty()) {
        if (p >= form.phrase.size() && m.compare(p - form.phrase.size(), form.phrase.size(), form.phrase) == 0)
          return true;
        continue;
      }
      const std::string named = " " + name + " " + form.value + " ";
      const std::size_t a = m.find(named);
      if (a != std::string::npos && a + named.size() <= p + 1) return true;
    }
  }
  return false;
}

// Other valid values for a value of an example, in the order they are tried:
// nearby integers, reals scaled and shifted, the other words the page lists
// (none where it lists one), another text or name.
std::vector<std::string> other_values(const Token& t, const std::vector<std::string>& words) {
  std::vector<std::string> c;
  if (t.kind == Kind::integer) {
    const long long v = std::stoll(t.text);
    for (const long long d : {1, -1, 2, -2, 3, -3, 4, -4, 5, -5}) c.push_back(std::to_string(v + d));
  } else if (t.kind == Kind::real) {
    const double v = std::stod(t.text);
    for (const double x : {v * 1.25, v + 0.5, v - 0.5, v * 0.8, v + 2.0, v - 2.0})
      if (x != v) c.push_back(real_text(x));
  } else {
    bool listed = false;
    for (const std::string& w : words) {
      if (w == upper_case(t.text)) listed = true;
      else c.push_back(w);
    }
    if (!listed && t.text.front() == '"') c.push_back("\"Other Text\"");
    if (!listed && t.text.front() != '"') {
      // A name, symbol or letter: its first letter the next in the alphabet.
      std::string w = t.text;
      char& first = w[0];
      if (std::isalpha(static_cast<unsigned char>(first)))
        first = first == 'z' ? 'a' : first == 'Z' ? 'A' : static_cast<char>(first + 1);
      else
        w = "X" + w;
      c.push_back(w);
    }
  }
  return c;
}

// Values whose change the outcome cannot show, each with its reason (a
// value that the readers take and do not keep, as the page says or as the
// record's layout has it, or that no other value can replace alone): the
// row's name, the line of the example (0 for the line with the name, k for
// the k-th line that continues it) and the places of the values on it.
constexpr std::size_t kEveryLine = 1000;  // every line that continues the record
struct Unobservable {
  const char* name;
  std::size_t line;
  std::vector<std::size_t> values;
  const char* why;
};
const Unobservable kUnobservable[] = {
    {"METAL", 0, {1}, "the page: read and ignored"},
    {"BIOTYPE", 0, {2, 3}, "the page: not used; the atom name and description are read as words, not kept"},
    {"MMFFPROP", 0, {2}, "the atomic number of a type comes from its ATOM record; read as an integer, not kept"},
    {"MMFFAROM", 0, {2}, "the aromatic type's symbolic number; read as an integer, not kept"},
    // A grid's sizes and angles fix its shape: one of them changed alone
    // leaves lines out of their place, which the record refuses.
    {"TORTORS", 0, {6, 7}, "the grid sizes must match the grid lines"},
    {"TORTORS", kEveryLine, {1, 2}, "the grid angles must lie on the regular grid"},
};

bool unobservable(const std::string& name, std::size_t line, std::size_t value) {
  for (const Unobservable& u : kUnobservable)
    if (upper_case(name) == u.name && (line == u.line || (line > 0 && u.line == kEveryLine)) &&
        std::find(u.values.begin(), u.values.end(), value) != u.values.end())
      return true;
  return false;
}

// Lines whose count of values chooses their layout (the first line of
// MULTIPOLE, SPHERE) or whose values come in groups (MMFF-PIBOND's pairs,
// the parameter file's IMPTORS triples, which may run to six): a value more
// or a value less is read in another layout and refused by its rule.  The
// sentence that each such form must give before the line; "{values}" stands
// for the values of the form as written.
struct OtherLayout {
  const char* name;
  const char* file;  // "keyword file", "parameter file" or "" for both
  const char* what;
  const char* phrase;
};
const OtherLayout kOtherLayouts[] = {
    {"MULTIPOLE", "", "an extra value", " MULTIPOLE -0.45 is not an Integer"},
    {"MULTIPOLE", "", "a missing required value", " MULTIPOLE 1 is a Charge without a Decimal Point"},
    {"SPHERE", "", "a missing required value", " SPHERE 1.5 is not an Integer"},
    {"MMFF-PIBOND", "", "an extra value", " MMFF-PIBOND {values} Lacks a Required Value"},
    {"IMPTORS", "parameter file", "an extra value", " IMPTORS {values} Lacks a Required Value"},
};

// A record written the other way round, by the key rule of its kind in a
// file: value k of the other form is value order[k] of the example (counted
// from 1; the values after those of `order` stay in place), then the values
// at the places `negated` take the other sign and the fractions at the
// places `complemented` become 1 - f.  `same` says whether the file reads the
// other form as the same record (its key rule reorders the classes, or turns
// the values round with them) or as another (it keeps the classes as
// written, and looks them up in the order of its rule).
struct OtherWayRound {
  std::vector<std::string> names;
  const char* file;  // "keyword file", "parameter file" or "" for both
  std::vector<std::size_t> order, negated, complemented;
  bool same;
};
const OtherWayRound kOtherWayRound[] = {
    // A pair of classes either way round.
    {{"BOND", "BOND5", "BOND4", "BOND3", "VDWPR", "HBOND", "PITORS", "PIBOND", "PIBOND5", "PIBOND4", "MMFFBOND",
      "MMFFBONDER"},
     "", {2, 1}, {}, {}, true},
    // The end classes of an angle either way round; stretch-bend constants
    // (and the default ones of the periodic-table rows) follow their bonds.
    {{"ANGLE", "ANGLE5", "ANGLE4", "ANGLE3", "ANGLEF", "UREYBRAD", "MMFFANGLE"}, "", {3, 2, 1}, {}, {}, true},
    {{"STRBND", "MMFFSTRBND", "MMFFDEFSTBN"}, "", {3, 2, 1, 5, 4}, {}, {}, true},
    // A torsion either way round.
    {{"TORSION", "TORSION5", "TORSION4", "STRTORS", "MMFFTORSION"}, "", {4, 3, 2, 1}, {}, {}, true},
    // A bond charge increment seen from the other class.
    {{"MMFFBCI"}, "", {2, 1}, {3}, {}, true},
    {{"MMFFOPBEND"}, "", {1, 2, 4, 3}, {}, {}, true},
    // The kinds that the two files key differently.
    {{"ELECTNEG"}, "parameter file", {3, 2, 1}, {}, {}, true},
    {{"ELECTNEG"}, "keyword file", {3, 2, 1}, {}, {}, false},
    {{"OPBEND"}, "keyword file", {1, 2, 4, 3}, {}, {}, true},
    {{"OPBEND"}, "parameter file", {1, 2, 4, 3}, {}, {}, false},
    {{"OPDIST"}, "keyword file", {1, 4, 3, 2}, {}, {}, true},
    {{"OPDIST"}, "parameter file", {1, 4, 3, 2}, {}, {}, false},
    {{"DIPOLE", "DIPOLE5", "DIPOLE4", "DIPOLE3"}, "keyword file", {2, 1}, {3}, {4}, true},
    {{"DIPOLE", "DIPOLE5", "DIPOLE4", "DIPOLE3"}, "keyword file", {2, 1}, {}, {}, false},
    {{"DIPOLE", "DIPOLE5", "DIPOLE4", "DIPOLE3"}, "parameter file", {2, 1}, {}, {}, true},
    {{"DIPOLE", "DIPOLE5", "DIPOLE4", "DIPOLE3"}, "parameter file", {2, 1}, {3}, {4}, false},
};

bool other_way_round_of(const OtherWayRound& r, const std::string& name, const std::string& file) {
  return std::find(r.names.begin(), r.names.end(), upper_case(name)) != r.names.end() &&
         (*r.file == '\0' || file == r.file);
}

// The example, made one whose other way round is written differently where
// it is not (the classes that trade places all equal: the last of them one
// more; two reals that trade places equal: the second a quarter more; a
// value turned round to itself: 0 becomes 0.5, a fraction 0.5, or one whose
// 1 - f does not turn back to it exactly, 0.25), and its other way round.
std::pair<std::vector<std::string>, std::vector<std::string>> both_ways(const ExampleLine& l, const OtherWayRound& r) {
  std::size_t needed = r.order.size();
  for (const std::size_t n : r.negated) needed = std::max(needed, n);
  for (const std::size_t n : r.complemented) needed = std::max(needed, n);
  if (l.values.size() < needed) return {};
  std::vector<std::string> one = texts(l.values);
  bool classes_differ = false;
  std::size_t last_class = 0;
  for (std::size_t k = 0; k < r.order.size(); ++k) {
    const std::size_t j = r.order[k] - 1;
    if (j == k) continue;
    if (l.values[k].kind == Kind::integer) {
      classes_differ = classes_differ || one[k] != one[j];
      last_class = std::max(last_class, k);
    } else if (k < j && std::stod(one[k]) == std::stod(one[j])) {
      const double x = std::stod(one[j]);
      one[j] = real_text(x == 0.0 ? 0.5 : x * 1.25);
    }
  }
  if (!classes_differ) one[last_class] = std::to_string(std::stoll(one[last_class]) + 1);
  for (const std::size_t n : r.negated)
    if (std::stod(one[n - 1]) == 0.0) one[n - 1] = "0.5";
  for (const std::size_t n : r.complemented) {
    const double f = std::stod(one[n - 1]);
    if (f == 0.5 || 1.0 - (1.0 - f) != f) one[n - 1] = "0.25";
  }
  std::vector<std::string> other = one;
  for (std::size_t k = 0; k < r.order.size(); ++k) other[k] = one[r.order[k] - 1];
  for (const std::size_t n : r.negated) other[n - 1] = one[n - 1][0] == '-' ? one[n - 1].substr(1) : "-" + one[n - 1];
  for (const std::size_t n : r.complemented) other[n - 1] = real_text(1.0 - std::stod(one[n - 1]));
  return {one, other};
}

// True when the output refuses the value as out of range on the line named by
// where (followed by the end of the message or by "; ").
bool refused_out_of_range(const Outcome& o, const std::string& name, const std::string& value, const std::string& where) {
  const std::string said = " " + name + " " + value + " out of Range" + where;
  for (std::size_t p = o.output.find(said); p != std::string::npos; p = o.output.find(said, p + 1)) {
    const std::size_t after = p + said.size();
    if (after == o.output.size() || o.output[after] == '\n' || o.output[after] == ';') return true;
  }
  return false;
}

// True when a line of the file text starts with the keyword or record name.
bool holds_kind(const std::string& file, const std::string& name) {
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> w = words_of(line);
    if (!w.empty() && upper_case(w[0]) == upper_case(name)) return true;
  }
  return false;
}

class KeywordReference : public ::testing::TestWithParam<Row> {};

TEST_P(KeywordReference, ValuesAreReadAsWrittenOrRefusedWithNameValueAndLine) {
  const Row& row = GetParam();
  ASSERT_TRUE(row.problem.empty()) << (row.names.empty() ? "a row" : row.names[0]) << " " << row.problem;
  for (const std::string& name : row.names) {
    const bool keyword_rule = std::any_of(std::begin(kOtherWayRound), std::end(kOtherWayRound), [&](const auto& r) {
      return *r.file != '\0' && other_way_round_of(r, name, "keyword file");
    });
    const bool parameter_rule = std::any_of(std::begin(kOtherWayRound), std::end(kOtherWayRound), [&](const auto& r) {
      return *r.file != '\0' && other_way_round_of(r, name, "parameter file");
    });
    const bool says_both = row.meaning.find("keyword file") != std::string::npos &&
                           row.meaning.find("parameter file") != std::string::npos;
    EXPECT_TRUE(says_both || !(keyword_rule && parameter_rule))
        << name << ": the two files key it by different rules, and its row does not say each file's";
  }
  testing::TempDir dir;
  const std::string base = fixture("probe.prm");
  int base_lines = 0;
  for (const char c : base) base_lines += c == '\n';

  for (const std::string& name : row.names) {
    for (const bool in_keyword_file : {true, false}) {
      if (in_keyword_file ? !row.keyword_file : !row.parameter_file) continue;
      // The example's lines, then the file texts around them.
      std::vector<std::string> lines = row.context;
      const std::size_t at = lines.size();
      lines.push_back(joined(name, texts(row.line.values)));
      for (const ExampleLine& c : row.continued) lines.push_back(joined("", texts(c.values)));
      // A record of a kind that the fixture's parameter file holds stands
      // both before and after the fixture's records: a keyed table takes the
      // first record of a key, an indexed table the last, and the example
      // must be the one that counts.
      const bool twice = !in_keyword_file && row.record && holds_kind(base, name);
      const int first = in_keyword_file || twice ? 1 : base_lines + 1;
      auto file_of = [&](std::size_t k, const std::string& text) {
        std::string file;
        for (std::size_t j = 0; j < lines.size(); ++j) file += (j == k ? text : lines[j]) + "\n";
        return file;
      };
      // The example with line k written as text; a malformed text only in
      // the first copy, whose line the refusal must name.
      auto run = [&](std::size_t k, const std::string& text, bool malformed = false) {
        const std::string changed = file_of(k, text);
        if (in_keyword_file) return set_up(changed, base, name);
        if (!twice) return set_up("", base + changed, name);
        return set_up("", changed + base + (malformed ? file_of(lines.size(), "") : changed), name);
      };
      const std::string where_file = in_keyword_file ? "keyword file" : "parameter file";
      const Outcome clean = run(lines.size(), "");
      ASSERT_FALSE(clean.refused || clean.failed)
          << name << " in the " << where_file << ": the example is refused\n" << clean.output;

      // Each line that the keyword or record reads, in its forms.
      for (std::size_t k = at; k < lines.size(); ++k) {
        const ExampleLine& l = k == at ? row.line : row.continued[k - at - 1];
        const std::string line_name = k == at ? name : "";
        const std::string where =
            (in_keyword_file ? " at Keyword Line " : " at Line ") + std::to_string(first + static_cast<int>(k));
        const std::string said = name + " in the " + where_file + (k == at ? "" : ", line " + std::to_string(k - at + 1));
        if (!row.free_text) {
          for (Malformed form : malformed(l, line_name, upper_case(name), row.words)) {
            for (const OtherLayout& other : kOtherLayouts) {
              if (k != at || row.names[0] != other.name || form.what != other.what) continue;
              if (*other.file != '\0' && where_file != other.file) continue;
              form.phrase = other.phrase;
              const std::size_t p = form.phrase.find("{values}");
              if (p != std::string::npos) form.phrase.replace(p, 8, form.text.substr(line_name.size() + 1));
            }
            const Outcome o = run(k, form.text, true);
            EXPECT_TRUE(o.refused && refused_with(o, upper_case(name), form, where))
                << said << ", " << form.what << ": \"" << form.text << "\" is not refused with "
                << (form.phrase.empty() ? "its name, the value " + form.value + " and its line"
                                        : "\"" + form.phrase + where + "\"")
                << "\n"
                << messages(o);
          }
        }
        for (const auto& [what, text] : valid(l, line_name)) {
          // A form must fit the columns that are read.
          if (text.size() > 120 || (row.free_text && what != "the name in lower case")) continue;
          const Outcome o = run(k, text);
          EXPECT_FALSE(o.refused) << said << ", " << what << ": \"" << text << "\" is refused\n" << messages(o);
          if (o.refused) continue;
          EXPECT_EQ(o.failed, clean.failed) << said << ", " << what << ": \"" << text << "\"";
          EXPECT_EQ(o.annealing_energy, clean.annealing_energy) << said << ", " << what << ": \"" << text << "\"";
          EXPECT_EQ(o.energy, clean.energy) << said << ", " << what << ": \"" << text << "\"";
          EXPECT_EQ(o.gradients, clean.gradients) << said << ", " << what << ": \"" << text << "\"";
          EXPECT_EQ(o.stored, clean.stored) << said << ", " << what << ": \"" << text << "\"";
        }
        for (const Shortened& form : shortened(l, line_name, left_out_values(row, l, k == at, in_keyword_file))) {
          const Outcome o = run(k, form.text);
          EXPECT_FALSE(o.refused) << said << ", " << form.what << ": \"" << form.text << "\" is refused\n"
                                  << messages(o);
          if (o.refused || form.filled.empty()) continue;
          const Outcome f = run(k, form.filled);
          EXPECT_TRUE(!f.refused && same(f, o))
              << said << ", " << form.what << ": \"" << form.text << "\" is not the same as \"" << form.filled
              << "\", the page's defaults written in their place\n"
              << messages(o) << messages(f);
        }
        // Each bound that the page states, at the first value outside it.
        for (std::size_t v = 0; k == at && v < row.outside.size(); ++v) {
          for (const std::string& out : row.outside[v]) {
            std::vector<std::string> w = texts(l.values);
            w[v] = out;
            const std::string text = joined(line_name, w);
            const Outcome o = run(k, text, true);
            EXPECT_TRUE(o.refused && refused_out_of_range(o, upper_case(name), out, where))
                << said << ", value " << v + 1 << " outside the range that the page states: \"" << text
                << "\" is not refused with \" " << upper_case(name) << " " << out << " out of Range" << where
                << "\"\n"
                << messages(o);
          }
        }
        // Each value changed to another valid value changes the outcome (a
        // word that is the only one its keyword allows has no other value).
        for (std::size_t v = 0; v < l.values.size(); ++v) {
          if (unobservable(name, k - at, v + 1)) continue;
          const std::vector<std::string> others = other_values(l.values[v], row.words);
          if (others.empty()) continue;
          std::string tried, taken;
          bool changed = false;
          for (const std::string& other : others) {
            std::vector<std::string> w = texts(l.values);
            w[v] = other;
            const std::string text = joined(line_name, w);
            tried += " \"" + text + "\"";
            const Outcome o = run(k, text);
            if (o.refused) continue;
            taken = text;
            changed = !same(o, clean);
            break;
          }
          const std::string value = said + ", value " + std::to_string(v + 1) + " (" + l.values[v].text + ")";
          EXPECT_FALSE(taken.empty()) << value << ": no other value of it is taken, tried" << tried;
          EXPECT_TRUE(taken.empty() || changed)
              << value << " changes nothing the test observes (tried \"" << taken
              << "\"): run it on a host where it matters or observe what it stores";
        }
      }
      // The record written the other way round, by its kind's key rule in this file.
      for (const OtherWayRound& r : kOtherWayRound) {
        if (!other_way_round_of(r, name, where_file)) continue;
        const auto [one, other] = both_ways(row.line, r);
        if (one.empty()) {
          ADD_FAILURE() << name << ": its example has too few values to be written the other way round";
          continue;
        }
        const std::string a = joined(name, one), b = joined(name, other);
        const Outcome oa = one == texts(row.line.values) ? clean : run(at, a), ob = run(at, b);
        EXPECT_FALSE(oa.refused || ob.refused) << name << " in the " << where_file << ": \"" << a << "\" or \"" << b
                                               << "\" is refused\n" << messages(oa) << messages(ob);
        if (oa.refused || ob.refused) continue;
        EXPECT_EQ(same(oa, ob), r.same)
            << name << " in the " << where_file << ": \"" << b << "\", written the other way round, "
            << (r.same ? "is not read as \"" + a + "\"" : "is read as \"" + a + "\", though the file keeps its classes as written");
      }
    }
  }
}

// The example, with its bracketed values and without them, is a line of the
// form that the table of names gives each of the row's names, by which a line
// that no reader took is told from prose.
TEST_P(KeywordReference, ExampleFitsTheFormOfItsName) {
  const Row& row = GetParam();
  ASSERT_TRUE(row.problem.empty()) << (row.names.empty() ? "a row" : row.names[0]) << " " << row.problem;
  std::vector<Token> given;
  for (const Token& t : row.line.values)
    if (t.group == 0) given.push_back(t);
  for (const std::string& name : row.names) {
    const KnownName* n = known_name(name);
    ASSERT_NE(n, nullptr) << name;
    const auto fits = [n, &name](const std::vector<Token>& values) {
      const std::string line = joined("", texts(values));
      EXPECT_TRUE(fits_values(*n, line)) << name << " " << line << " fits no form " << n->values;
    };
    fits(row.line.values);
    fits(given);
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, KeywordReference, ::testing::ValuesIn(reference_rows()), test_name);

}  // namespace
}  // namespace varnos
