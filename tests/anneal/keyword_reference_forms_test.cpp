// Every keyword and record kind of the keyword reference (docs/keywords.md),
// tried in the forms a user may write: each row's example (its last column)
// is written into a small molecule's keyword or parameter file, and the run's
// whole set-up reads it.  The clean example must be taken; each malformed form
// of it (a word, a quoted number, a letterless exponent, a decimal comma, a
// null value, an extra value, a missing required value, text across column
// 120, on every line of a record that spans several) must stop the set-up with
// a message that names the keyword or record, the value as written and the
// line; each valid form (signs, D and Q exponents, commas alone as separators,
// tabs, lower case) must read to the same model: the same annealing and
// minimisation energies and gradients, to the bit.  The cases are generated
// from the reference, so a row added later is tried without a new test.
//
// The notation of an example: one code span per line of the file; lines
// before the one that starts with the row's name set up what it needs (a cell
// for EWALD), lines after it continue its record (MULTIPOLE, TORTORS); values
// in square brackets may be left out; "..." ends a list that may go on.
// Integers are written without a point, reals with one, so that the kind of
// every value is known.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anneal/gaussanneal.h"
#include "energy/energy.h"
#include "frame/arrays.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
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
  bool optional = false;
};

struct ExampleLine {
  std::vector<Token> values;  // after the name, for the line that starts with it
  std::string name;           // the first word, for that line; empty for the others
  bool open_list = false;     // "..." ends its values
};

struct Row {
  std::vector<std::string> names;
  bool record = false;          // a parameter-file record kind
  bool keyword_file = true;     // read from the keyword file
  bool parameter_file = false;  // read from the parameter file
  bool free_text = false;       // its value is any text (ECHO)
  std::vector<std::string> context;  // lines before the keyword line
  ExampleLine line;                  // the keyword or record line
  std::vector<ExampleLine> continued;  // lines that continue the record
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
  bool optional = false;
  for (std::size_t k = from; k < words.size(); ++k) {
    std::string w = words[k];
    if (!w.empty() && w.front() == '[') {
      optional = true;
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
      line.values.push_back({w, kind_of(w), optional});
    if (closes) optional = false;
  }
  return line;
}

std::vector<Row> reference_rows() {
  std::ifstream page(VARNOS_KEYWORD_REFERENCE);
  std::vector<Row> rows;
  bool records = false, settings = false;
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
// One set-up of the fixture with given keyword and parameter files.

struct Outcome {
  bool stopped = false;
  std::string output;
  double annealing_energy = 0.0, energy = 0.0;
  std::vector<double> gradients;
};

std::string fixture(const char* name) { return testing::TempDir::read(std::string(VARNOS_TEST_DATA) + "/reference_forms/" + name); }

Outcome set_up(const std::string& keys, const std::string& parameters) {
  testing::TempDir::write("probe.xyz", fixture("probe.xyz"));
  testing::TempDir::write("probe.prm", parameters);
  testing::TempDir::write("probe.key", keys);
  Outcome outcome;
  testing::ConsoleCapture console;
  const char* argv[] = {"gda", "probe.xyz", "probe.prm", "5", nullptr};
  try {
    startup(4, const_cast<char**>(argv));
    setup_annealing_force_field();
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
    outcome.stopped = true;
  }
  close_all_units();
  outcome.output = console.text();
  return outcome;
}

// ---------------------------------------------------------------------------
// Forms of a line.

struct Form {
  std::string what;
  std::vector<std::string> lines;  // the example's lines (context, keyword line, continuation)
  std::size_t line = 0;            // which of them carries the form
  std::string value;               // a value the refusal must name, as written
};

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

// The malformed forms of one line; name is empty for a continuation line.
std::vector<std::pair<std::string, std::string>> malformed(const ExampleLine& l, const std::string& name,
                                                          std::vector<std::string>& named) {
  std::vector<std::pair<std::string, std::string>> forms;  // (what, line)
  named.clear();
  const std::vector<std::string> v = texts(l.values);
  auto with = [&](std::size_t k, const std::string& t, const std::string& what) {
    std::vector<std::string> w = v;
    w[k] = t;
    forms.emplace_back(what + " (value " + std::to_string(k + 1) + ")", joined(name, w));
    named.push_back(t);
  };
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Kind kind = l.values[k].kind;
    if (kind == Kind::word) continue;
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
  // Null values: a leading comma, two in a row, a comma that ends the line.
  if (!v.empty()) {
    std::vector<std::string> w = v;
    w[0] = ", " + w[0];
    forms.emplace_back("a leading comma", joined(name, w));
    named.push_back(",");
  }
  if (v.size() >= 2) {
    forms.emplace_back("two commas in a row", joined(name, v, ",,"));
    named.push_back(",");
  }
  forms.emplace_back("a comma that ends the line", joined(name, v) + " ,");
  named.push_back(",");
  // A value beyond the line's.
  if (!l.open_list) {
    const std::string extra = !v.empty() && l.values.back().kind == Kind::real ? "7.0" : "7";
    forms.emplace_back("an extra value", joined(name, v) + " " + extra);
    named.push_back(extra);
  }
  // A required value left out (with the optional ones after it).
  std::size_t last_required = v.size();
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!l.values[k].optional) last_required = k;
  if (last_required < v.size()) {
    const std::vector<std::string> w(v.begin(), v.begin() + static_cast<long>(last_required));
    forms.emplace_back("a missing required value", joined(name, w));
    named.push_back(w.empty() ? name : w.back());
  }
  // The last value written across column 120.
  {
    std::string head = joined(name, std::vector<std::string>(v.begin(), v.end() - (v.empty() ? 0 : 1)));
    const std::string last = v.empty() ? "7" : v.back();
    const std::size_t start = 120 - std::min<std::size_t>(last.size() / 2 + 1, last.size() - 1);
    if (head.size() + 1 < start) {
      head += std::string(start - head.size() - 1, ' ');
      forms.emplace_back("the last value across column 120", head + " " + last);
      named.push_back(last);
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
  }
  return forms;
}

// True when the output holds a message that names the keyword or record, the
// value as written (or, for a value too many or too few, whose place in the
// line another value may take, one of the line's values) and the line.
bool refused_with(const Outcome& o, const std::string& name, const std::vector<std::string>& values,
                  const std::string& where) {
  std::istringstream lines(o.output);
  std::string m;
  while (std::getline(lines, m)) {
    if (m.find("  --  ") == std::string::npos || m.find(where) == std::string::npos) continue;
    if (m.find(" " + name) == std::string::npos && m.find(name + " ") == std::string::npos) continue;
    for (const std::string& v : values)
      if (m.find(v) != std::string::npos) return true;
  }
  return false;
}

class KeywordReference : public ::testing::TestWithParam<Row> {};

TEST_P(KeywordReference, ValuesAreReadAsWrittenOrRefusedWithNameValueAndLine) {
  const Row& row = GetParam();
  ASSERT_TRUE(row.problem.empty()) << (row.names.empty() ? "a row" : row.names[0]) << " " << row.problem;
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
      const int first = in_keyword_file ? 1 : base_lines + 1;
      auto run = [&](const std::vector<std::string>& l) {
        std::string text;
        for (const std::string& s : l) text += s + "\n";
        return in_keyword_file ? set_up(text, base) : set_up("", base + text);
      };
      const std::string where_file = in_keyword_file ? "keyword file" : "parameter file";
      const Outcome clean = run(lines);
      ASSERT_FALSE(clean.stopped) << name << " in the " << where_file << ": the example is refused\n" << clean.output;

      // Each line that the keyword or record reads, in its forms.
      for (std::size_t k = at; k < lines.size(); ++k) {
        const ExampleLine& l = k == at ? row.line : row.continued[k - at - 1];
        const std::string line_name = k == at ? name : "";
        const std::string where =
            (in_keyword_file ? " at Keyword Line " : " at Line ") + std::to_string(first + static_cast<int>(k));
        if (!row.free_text) {
          std::vector<std::string> named;
          const auto forms = malformed(l, line_name, named);
          for (std::size_t f = 0; f < forms.size(); ++f) {
            std::vector<std::string> changed = lines;
            changed[k] = forms[f].second;
            const Outcome o = run(changed);
            std::vector<std::string> values = {named[f]};
            if (forms[f].first == "an extra value" || forms[f].first == "a missing required value")
              for (const std::string& w : words_of(forms[f].second)) values.push_back(w);
            EXPECT_TRUE(o.stopped && refused_with(o, upper_case(name), values, where))
                << name << " in the " << where_file << ", " << forms[f].first << ": \"" << forms[f].second
                << "\" is not refused with its name, the value " << named[f] << " and its line\n"
                << o.output.substr(o.output.find("####\n\n") == std::string::npos ? 0 : o.output.rfind("####\n\n"));
          }
        }
        for (const auto& [what, text] : valid(l, line_name)) {
          // A form must fit the columns that are read.
          if (text.size() > 120 || (row.free_text && what != "the name in lower case")) continue;
          std::vector<std::string> changed = lines;
          changed[k] = text;
          const Outcome o = run(changed);
          EXPECT_FALSE(o.stopped) << name << " in the " << where_file << ", " << what << ": \"" << text
                                  << "\" is refused\n"
                                  << o.output;
          if (o.stopped) continue;
          EXPECT_EQ(o.annealing_energy, clean.annealing_energy) << name << ", " << what << ": \"" << text << "\"";
          EXPECT_EQ(o.energy, clean.energy) << name << ", " << what << ": \"" << text << "\"";
          EXPECT_EQ(o.gradients, clean.gradients) << name << ", " << what << ": \"" << text << "\"";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, KeywordReference, ::testing::ValuesIn(reference_rows()), test_name);

}  // namespace
}  // namespace varnos
