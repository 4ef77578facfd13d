#include "frame/keyword_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/io.h"
#include "frame/list_read.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "frame/text_input.h"

namespace varnos {

namespace {

// A keyword of the keyword file alone; a force-field setting, which both
// files read; a record of both files; a record of the parameter file alone.
constexpr KnownName keyword(std::string_view name, std::string_view values) {
  return {name, NameKind::keyword, true, false, values};
}
constexpr KnownName setting(std::string_view name, std::string_view values) {
  return {name, NameKind::keyword, true, true, values};
}
constexpr KnownName record(std::string_view name, std::string_view values) {
  return {name, NameKind::record, true, true, values};
}
constexpr KnownName parameter_record(std::string_view name, std::string_view values) {
  return {name, NameKind::record, false, true, values};
}

constexpr KnownName kKnownNames[] = {
    // Run control and output
    keyword("PARAMETERS", "w"), keyword("OPENMP-THREADS", "i"), keyword("RANDOMSEED", "i"), keyword("DIGITS", "i"), keyword("VERBOSE", ""),
    keyword("DEBUG", ""), keyword("EXIT-PAUSE", ""), keyword("NOVERSION", ""), keyword("SAVE-CYCLE", ""), keyword("ARCHIVE", ""),
    // Annealing and potential smoothing
    keyword("SMOOTHING", "w"), keyword("DEFORM", "[r]"), keyword("DIFFUSE-VDW", "r"), keyword("DIFFUSE-CHARGE", "r"),
    keyword("DIFFUSE-TORSION", "r"),
    // Final minimisation of each trial
    keyword("MAXITER", "i"), keyword("FCTMIN", "r"), keyword("NEXTITER", "i"), keyword("NEWHESS", "i"), keyword("HESS-CUTOFF", "r"),
    keyword("SADDLEPOINT", ""), keyword("STEPMAX", "r"), keyword("STEPMIN", "r"), keyword("CAPPA", "r"), keyword("SLOPEMAX", "r"),
    keyword("ANGMAX", "r"), keyword("INTMAX", "i"),
    // Periodic cell
    keyword("A-AXIS", "r"), keyword("X-AXIS", "r"), keyword("B-AXIS", "r"), keyword("Y-AXIS", "r"), keyword("C-AXIS", "r"), keyword("Z-AXIS", "r"),
    keyword("ALPHA", "r"), keyword("BETA", "r"), keyword("GAMMA", "r"), keyword("OCTAHEDRON", ""), keyword("NO-SYMMETRY", ""),
    keyword("POLYMER-CUTOFF", "r"),
    // Cut-offs and neighbour lists
    keyword("CUTOFF", "r"), keyword("VDW-CUTOFF", "r"), keyword("CHG-CUTOFF", "r"), keyword("DPL-CUTOFF", "r"), keyword("MPOLE-CUTOFF", "r"),
    keyword("EWALD-CUTOFF", "r"), keyword("USOLVE-CUTOFF", "r"), keyword("TAPER", "r"), keyword("VDW-TAPER", "r"), keyword("CHG-TAPER", "r"),
    keyword("DPL-TAPER", "r"), keyword("MPOLE-TAPER", "r"), keyword("TRUNCATE", ""), keyword("NEIGHBOR-LIST", ""), keyword("VDW-LIST", ""),
    keyword("CHG-LIST", ""), keyword("MPOLE-LIST", ""), keyword("LIST-BUFFER", "r"), keyword("USOLVE-BUFFER", "r"), keyword("LIGHTS", ""),
    // Ewald summation
    keyword("EWALD", ""), keyword("EWALD-ALPHA", "r"), keyword("PME-GRID", "i [i [i]]"), keyword("PME-ORDER", "i"), keyword("EWALD-BOUNDARY", "[{VACUUM}]"),
    keyword("FFT-PACKAGE", "[{FFTW|FFTPACK}]"),
    // Active atoms and groups
    keyword("ACTIVE", "i..."), keyword("INACTIVE", "i..."), keyword("SPHERE", "r r r r / i r"), keyword("GROUP", "i i i..."), keyword("GROUP-MOLECULE", ""),
    keyword("GROUP-SELECT", "i i [r]"), keyword("GROUP-INTRA", ""), keyword("GROUP-INTER", ""),
    // Restraints
    keyword("RESTRAIN-POSITION", "i r r r [r [r]] / i {X|Y|Z} r [r [r]]"), keyword("RESTRAIN-DISTANCE", "i i [r [r [r]]]"), keyword("RESTRAIN-ANGLE", "i i i [r [r [r]]]"),
    keyword("RESTRAIN-TORSION", "i i i i [r [r [r]]]"), keyword("RESTRAIN-GROUPS", "i i [r [r [r]]]"), keyword("ENFORCE-CHIRALITY", ""), keyword("BASIN", "r r"),
    keyword("WALL", "r"),
    // Force-field settings
    setting("BONDTERM", "[{NONE|ONLY}]"), setting("ANGLETERM", "[{NONE|ONLY}]"), setting("STRBNDTERM", "[{NONE|ONLY}]"), setting("UREYTERM", "[{NONE|ONLY}]"), setting("ANGANGTERM", "[{NONE|ONLY}]"),
    setting("OPBENDTERM", "[{NONE|ONLY}]"), setting("OPDISTTERM", "[{NONE|ONLY}]"), setting("IMPROPTERM", "[{NONE|ONLY}]"), setting("IMPTORSTERM", "[{NONE|ONLY}]"),
    setting("TORSIONTERM", "[{NONE|ONLY}]"), setting("PITORSTERM", "[{NONE|ONLY}]"), setting("STRTORTERM", "[{NONE|ONLY}]"), setting("TORTORTERM", "[{NONE|ONLY}]"), setting("VDWTERM", "[{NONE|ONLY}]"),
    setting("CHARGETERM", "[{NONE|ONLY}]"), setting("CHGDPLTERM", "[{NONE|ONLY}]"), setting("DIPOLETERM", "[{NONE|ONLY}]"), setting("MPOLETERM", "[{NONE|ONLY}]"),
    setting("POLARIZETERM", "[{NONE|ONLY}]"), setting("RXNFIELDTERM", "[{NONE|ONLY}]"), setting("SOLVATETERM", "[{NONE|ONLY}]"), setting("METALTERM", "[{NONE|ONLY}]"),
    setting("RESTRAINTERM", "[{NONE|ONLY}]"), setting("EXTRATERM", "[{NONE|ONLY}]"), setting("FORCEFIELD", "w"), setting("BONDTYPE", "{HARMONIC|MORSE}"), setting("BONDUNIT", "r"),
    setting("BOND-CUBIC", "r"), setting("BOND-QUARTIC", "r"), setting("ANGLEUNIT", "r"), setting("ANGLE-CUBIC", "r"),
    setting("ANGLE-QUARTIC", "r"), setting("ANGLE-PENTIC", "r"), setting("ANGLE-SEXTIC", "r"), setting("STRBNDUNIT", "r"),
    setting("UREYUNIT", "r"), setting("UREY-CUBIC", "r"), setting("UREY-QUARTIC", "r"), setting("OPBENDTYPE", "{W-D-C|ALLINGER}"), setting("OPBENDUNIT", "r"),
    setting("OPBEND-CUBIC", "r"), setting("OPBEND-QUARTIC", "r"), setting("OPBEND-PENTIC", "r"), setting("OPBEND-SEXTIC", "r"),
    setting("OPDISTUNIT", "r"), setting("OPDIST-CUBIC", "r"), setting("OPDIST-QUARTIC", "r"), setting("OPDIST-PENTIC", "r"),
    setting("OPDIST-SEXTIC", "r"), setting("ANGANGUNIT", "r"), setting("IMPROPUNIT", "r"), setting("IMPTORUNIT", "r"),
    setting("TORSIONUNIT", "r"), setting("PITORSUNIT", "r"), setting("STRTORUNIT", "r"), setting("TORTORUNIT", "r"), setting("VDWTYPE", "{LENNARD-JONES|BUCKINGHAM|MM3-HBOND|BUFFERED-14-7|GAUSSIAN}"),
    setting("GAUSSTYPE", "{LJ-4|LJ-2|MM3-2|MM2-2|IN-PLACE|NONE}"), setting("VDWINDEX", "{CLASS|TYPE}"), setting("RADIUSTYPE", "{R-MIN|SIGMA}"), setting("RADIUSSIZE", "{RADIUS|DIAMETER}"), setting("RADIUSRULE", "{ARITHMETIC|GEOMETRIC|CUBIC-MEAN|MMFF94}"),
    setting("EPSILONRULE", "{GEOMETRIC|ARITHMETIC|HARMONIC|HHG|MMFF94}"), setting("A-EXPTERM", "r"), setting("B-EXPTERM", "r"), setting("C-EXPTERM", "r"),
    setting("GAMMA-HALGREN", "r"), setting("DELTA-HALGREN", "r"), setting("VDW-12-SCALE", "r"), setting("VDW-13-SCALE", "r"),
    setting("VDW-14-SCALE", "r"), setting("VDW-15-SCALE", "r"), setting("VDW-CORRECTION", ""), setting("ELECTRIC", "r"),
    setting("DIELECTRIC", "r"), setting("CHG-BUFFER", "r"), setting("CHG-12-SCALE", "r"), setting("CHG-13-SCALE", "r"),
    setting("CHG-14-SCALE", "r"), setting("CHG-15-SCALE", "r"), setting("NEIGHBOR-GROUPS", ""), setting("NEUTRAL-GROUPS", ""),
    setting("MPOLE-12-SCALE", "r"), setting("MPOLE-13-SCALE", "r"), setting("MPOLE-14-SCALE", "r"), setting("MPOLE-15-SCALE", "r"),
    setting("POLARIZATION", "{MUTUAL|DIRECT}"), setting("POLAR-ITER", "i"), setting("POLAR-EPS", "r"), setting("USOLVE-DIAG", "r"),
    setting("POLAR-12-SCALE", "r"), setting("POLAR-13-SCALE", "r"), setting("POLAR-14-SCALE", "r"), setting("POLAR-15-SCALE", "r"),
    setting("POLAR-14-INTRA", "r"), setting("DIRECT-11-SCALE", "r"), setting("DIRECT-12-SCALE", "r"), setting("DIRECT-13-SCALE", "r"),
    setting("DIRECT-14-SCALE", "r"), setting("MUTUAL-11-SCALE", "r"), setting("MUTUAL-12-SCALE", "r"), setting("MUTUAL-13-SCALE", "r"),
    setting("MUTUAL-14-SCALE", "r"), setting("REACTIONFIELD", "[r [r [i]]]"),
    // Implicit solvation
    keyword("SOLVATE", "[{ASP|SASA|GBSA|STILL|HCT|OBC|ACE|ONION|GB-HPMF|GK|GK-HPMF|PB|PB-HPMF}]"), keyword("BORN-RADIUS", "{ONION|STILL|HCT|OBC|ACE|GRYCUK|PERFECT}"), keyword("DIELECTRIC-OFFSET", "r"), keyword("GKR", "i r"), keyword("GKC", "r"),
    keyword("GK-RADIUS", "{BONDI|TOMASI|VDW|MACROMODEL|AMOEBA}"), keyword("SOLVENT-PRESSURE", "r"), keyword("SURFACE-TENSION", "r"), keyword("MG-AUTO", ""),
    keyword("MG-MANUAL", ""), keyword("APBS-GRID", "i [i [i]]"), keyword("DIME", "i i i"), keyword("AGRID", "r r r"), keyword("CGRID", "r r r"), keyword("FGRID", "r r r"),
    keyword("GCENT", "r r r"), keyword("CGCENT", "r r r"), keyword("FGCENT", "r r r"), keyword("PB-RADIUS", "{BONDI|TOMASI|VDW|MACROMODEL}"), keyword("PDIE", "r"), keyword("SDIE", "r"),
    keyword("SRAD", "r"), keyword("SWIN", "r"), keyword("SDENS", "r"), keyword("SMIN", "r"), keyword("SRFM", "{MOL|SMOL|SPL2|SPL4}"), keyword("BCFL", "{ZERO|MDH|SDH}"),
    keyword("ION", "[i [r [r]]]"),
    // Pi-system
    keyword("PISYSTEM", "i..."),
    // Free-energy coupling
    keyword("MUTATE", "i i i"), keyword("LIGAND", "i..."), keyword("VDW-LAMBDA", "r"), keyword("ELE-LAMBDA", "r"), keyword("LAMBDA", "r"),
    // MMFF94
    keyword("MMFF-PIBOND", "i i (i i)..."),
    // Records
    record("ATOM", "i [i [w [w [i [r [i]]]]]]"), parameter_record("BIOTYPE", "i [w [w [i]]]"), parameter_record("METAL", "[i]"), record("ECHO", "t"), record("VDW", "i [r [r [r]]]"),
    record("VDW14", "i [r [r]]"), record("VDWPR", "i i r r"), record("HBOND", "i i r r"), record("BOND", "i i r r"), record("BOND5", "i i r r"), record("BOND4", "i i r r"),
    record("BOND3", "i i r r"), record("ELECTNEG", "i i i r"), record("ANGLE", "i i i r r [r [r]]"), record("ANGLE5", "i i i r r [r [r]]"), record("ANGLE4", "i i i r r [r [r]]"), record("ANGLE3", "i i i r r [r [r]]"),
    record("ANGLEF", "i i i r r [r]"), record("STRBND", "i i i r [r]"), record("UREYBRAD", "i i i r r"), record("ANGANG", "i r r r"), record("OPBEND", "i i i i r"), record("OPDIST", "i i i i r"),
    record("IMPROPER", "i i i i r [r]"), record("IMPTORS", "i i i i (r r i)..."), record("TORSION", "i i i i (r r i)..."), record("TORSION5", "i i i i (r r i)..."), record("TORSION4", "i i i i (r r i)..."),
    record("PITORS", "i i r"), record("STRTORS", "i i i i r r r"), record("TORTORS", "i i i i i i i"), record("CHARGE", "i r"), record("DIPOLE", "i i r [r]"), record("DIPOLE5", "i i r [r]"),
    record("DIPOLE4", "i i r [r]"), record("DIPOLE3", "i i r [r]"), record("MULTIPOLE", "i [i [i [i]]] r"), record("POLARIZE", "i r [r i...]"), record("PIATOM", "i r r r"), record("PIBOND", "i i r r"),
    record("PIBOND5", "i i r r"), record("PIBOND4", "i i r r"), parameter_record("MMFFVDW", "i r r r r [w]"), parameter_record("MMFFBOND", "i i r r i"),
    parameter_record("MMFFBONDER", "i i r r"), parameter_record("MMFFANGLE", "i i i r r i"), parameter_record("MMFFSTRBND", "i i i r r i"),
    parameter_record("MMFFOPBEND", "i i i i r"), parameter_record("MMFFTORSION", "i i i i r r i r r i r r i i"), parameter_record("MMFFBCI", "i i r i"),
    parameter_record("MMFFPBCI", "i r r"), parameter_record("MMFFEQUIV", "i i i i i i"), parameter_record("MMFFDEFSTBN", "i i i r r"),
    parameter_record("MMFFCOVRAD", "i r r"), parameter_record("MMFFPROP", "i i i i i i i i i"), parameter_record("MMFFAROM", "i i i i i i")
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// A character that goes on with a name: a letter, a digit, a hyphen or an
// underscore.
bool continues_name(char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_'; }

const char* noun(NameKind kind) { return kind == NameKind::keyword ? "Keyword" : "Record"; }

// ---------------------------------------------------------------------------
// The values of a line against the forms of its keyword or record.

enum class ValueKind { integer, real, word };

struct Value {
  std::string written;  // as written, quotes included
  ValueKind kind = ValueKind::word;
};

// The values of a text, as the line reader separates them; false when the
// text holds a null value or an unclosed quote, which no line of any keyword
// may hold.
bool split_values(std::string_view text, std::vector<Value>& values) {
  ListReader reader(text);
  std::string item;
  while (reader.read(item)) {
    Value v;
    v.written = reader.stopped_on();
    long long integer = 0;
    double real = 0.0;
    bool non_finite = false;
    if (v.written.front() == '"' || v.written.front() == '\'') {
      v.kind = ValueKind::word;
    } else if (parse_fortran_integer(v.written, integer)) {
      v.kind = ValueKind::integer;
    } else if (parse_fortran_real(v.written, real, non_finite) && !non_finite) {
      v.kind = ValueKind::real;
    }
    values.push_back(std::move(v));
  }
  return reader.stop() == ListReader::Stop::End;
}

// Matches the values against a form: "i" an integer, "r" any number, "w"
// any value, "{A|B}" one of the words (in any case), "t" whatever follows;
// "[...]" may be left out, "(...)" groups, "..." after an item repeats it
// any number of times (none included), and " / " separates whole forms.
// The matcher keeps every count of values that the form read so far can
// take, so that optional and repeated items need no lookahead.
class FormMatcher {
 public:
  FormMatcher(std::string_view form, const std::vector<Value>& values) : form_(form), values_(values) {}

  bool whole() {
    pos_ = 0;
    const std::vector<std::size_t> ends = alternatives({0});
    return std::find(ends.begin(), ends.end(), values_.size()) != ends.end();
  }

 private:
  using Ends = std::vector<std::size_t>;

  void blanks() {
    while (pos_ < form_.size() && form_[pos_] == ' ') ++pos_;
  }
  bool at(std::string_view text) const { return form_.substr(pos_, text.size()) == text; }

  static Ends merged(Ends a, const Ends& b) {
    for (const std::size_t e : b)
      if (std::find(a.begin(), a.end(), e) == a.end()) a.push_back(e);
    return a;
  }

  Ends alternatives(const Ends& starts) {
    Ends ends = sequence(starts);
    while (pos_ < form_.size() && form_[pos_] == '/') {
      ++pos_;
      ends = merged(ends, sequence(starts));
    }
    return ends;
  }

  Ends sequence(Ends at_now) {
    for (blanks(); pos_ < form_.size() && form_[pos_] != ']' && form_[pos_] != ')' && form_[pos_] != '/'; blanks())
      at_now = item(at_now);
    return at_now;
  }

  // One item and its repetition.
  Ends item(const Ends& starts) {
    const std::size_t from = pos_;
    Ends ends = once(starts);
    if (!at("...")) return ends;
    const std::size_t after = pos_ + 3;
    Ends all = merged(starts, ends), last = ends;
    while (!last.empty()) {
      pos_ = from;
      Ends next;
      for (const std::size_t e : once(last))
        if (std::find(all.begin(), all.end(), e) == all.end()) next.push_back(e);
      all = merged(all, next);
      last = next;
    }
    pos_ = after;
    return all;
  }

  Ends once(const Ends& starts) {
    const char c = form_[pos_];
    if (c == '[' || c == '(') {
      ++pos_;
      Ends inner = sequence(starts);
      ++pos_;  // the closing bracket
      return c == '[' ? merged(starts, inner) : inner;
    }
    if (c == '{') {
      const std::size_t close = form_.find('}', pos_);
      const std::string_view words = form_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return single(starts, [words](const Value& v) { return listed(words, upper(v.written)); });
    }
    ++pos_;
    if (c == 't') return {values_.size()};
    if (c == 'i') return single(starts, [](const Value& v) { return v.kind == ValueKind::integer; });
    if (c == 'r') return single(starts, [](const Value& v) { return v.kind != ValueKind::word; });
    return single(starts, [](const Value&) { return true; });
  }

  template <class Fits>
  Ends single(const Ends& starts, Fits fits) const {
    Ends ends;
    for (const std::size_t k : starts)
      if (k < values_.size() && fits(values_[k])) ends.push_back(k + 1);
    return ends;
  }

  static bool listed(std::string_view words, const std::string& word) {
    for (std::size_t a = 0; a <= words.size();) {
      const std::size_t b = std::min(words.find('|', a), words.size());
      if (words.substr(a, b - a) == word) return true;
      a = b + 1;
    }
    return false;
  }

  std::string_view form_;
  const std::vector<Value>& values_;
  std::size_t pos_ = 0;
};

bool matches(const KnownName& name, const std::vector<Value>& values) {
  return name.values == "t" || FormMatcher(name.values, values).whole();
}

// The text that a name's values start with when the name is joined to more
// of the first word: digits and a number's sign or point stay (a blank goes
// before them, "cutoff5.0"), other punctuation stands for a blank
// ("cutoff=9.0", "Charge:").
std::string_view joined_values(std::string_view rest) {
  std::size_t k = 0;
  auto starts_number = [&rest](std::size_t at) {
    return at < rest.size() &&
           (is_digit(rest[at]) || ((rest[at] == '-' || rest[at] == '+' || rest[at] == '.') && at + 1 < rest.size() &&
                                   (is_digit(rest[at + 1]) || rest[at + 1] == '.')));
  };
  while (k < rest.size() && !starts_number(k) && !is_letter(rest[k])) ++k;
  return rest.substr(k);
}

// The end of a line's values before a trailing comment ("cutoff=5.0 #
// Angstrom"): the first value, as the line reader separates them from the
// offset `from` on, that begins with "#" or "!" after a blank or a tab; the
// line's length when it has none.
std::size_t before_trailing_comment(std::string_view line, std::size_t from) {
  ListReader values(line.substr(from));
  std::string item;
  while (values.read(item)) {
    const std::string written = values.stopped_on();
    const std::size_t start = from + values.position() - written.size();
    if ((written[0] == '#' || written[0] == '!') && start > 0 && (line[start - 1] == ' ' || line[start - 1] == '\t'))
      return start;
  }
  return line.size();
}

// Why a line's first word draws a message, if it does.
struct NameFinding {
  const KnownName* name = nullptr;  // the name the line would be a line of
  bool joined = false;              // the word joins that name to other text
  bool hidden = false;              // the word is that name with characters that do not show
};

// What the first word of a line that no reader took says of it, judged on
// the word as it shows (`written` without the characters that do not show).
// A name is named only when the line would be a valid line of it: the word as
// the name, the name with a blank in place of the punctuation that joins it
// to other text (or before the digits that follow it), or the misspelt word
// as its nearest name, with the rest of the line as its values.  Prose that
// happens to begin with a name ("Charge: neutral", "Version 2.1 of the key
// file") fits no form and stays a comment.
NameFinding find_name(std::string_view written, bool hides, std::string_view values_text, ValueLine::File file) {
  const std::string word = upper(written);
  // Free text (ECHO) fits any line, so no line tells it from prose.
  auto fits = [](const KnownName& n, std::string_view head, std::string_view tail) {
    if (n.values == "t") return false;
    std::vector<Value> values;
    if (!split_values(head, values) || !split_values(tail, values)) return false;
    return matches(n, values);
  };
  NameFinding f;
  if (const KnownName* exact = known_name(word)) {
    // Taken by no reader: a name that only the other file reads, or one
    // that characters which do not show hide from the reader.
    if ((!exact->read_from(file) || hides) && fits(*exact, {}, values_text)) {
      f.name = exact;
      f.hidden = exact->read_from(file);
    }
    return f;
  }
  // The longest name that the word begins with, joined to punctuation or to
  // digits, whose line the rest would be.
  for (const KnownName& n : kKnownNames) {
    if (word.size() <= n.name.size() || word.compare(0, n.name.size(), n.name) != 0) continue;
    if (is_letter(word[n.name.size()])) continue;
    if (f.name != nullptr && n.name.size() <= f.name->name.size()) continue;
    if (fits(n, joined_values(std::string_view(written).substr(n.name.size())), values_text)) f.name = &n;
  }
  if (f.name != nullptr) {
    f.joined = true;
    return f;
  }
  // A misspelt name of this file: the nearest one whose line it would be.
  std::size_t end = 0;
  while (end < word.size() && continues_name(word[end])) ++end;
  const std::string_view base = std::string_view(word).substr(0, end);
  const std::string_view head = joined_values(std::string_view(written).substr(end));
  int best = 0;
  for (const KnownName& n : kKnownNames) {
    if (!n.read_from(file)) continue;
    const int d = edit_distance(base, n.name);
    const int length = static_cast<int>(n.name.size());
    if (d > std::min(length <= 4 ? 1 : 2, length / 3) || (f.name != nullptr && d >= best)) continue;
    if (!fits(n, head, values_text)) continue;
    f.name = &n;
    best = d;
  }
  return f;
}

}  // namespace

bool KnownName::read_from(ValueLine::File file) const {
  return file == ValueLine::File::keyword ? keyword_file : file == ValueLine::File::parameter && parameter_file;
}

bool fits_values(const KnownName& name, std::string_view values) {
  std::vector<Value> split;
  return split_values(values, split) && matches(name, split);
}

const KnownName* known_name(std::string_view name) {
  for (const KnownName& n : kKnownNames)
    if (n.name == name) return &n;
  return nullptr;
}

int edit_distance(std::string_view a, std::string_view b) {
  // Rows of the optimal string alignment distance: the row before the last,
  // the last and the current one.
  const std::size_t m = b.size();
  std::vector<int> before(m + 1), last(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) last[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[m];
}

void check_line_names(const RecordLines& lines) {
  const bool keyword_file = lines.file == ValueLine::File::keyword;
  // What each checked line draws, in line order.  A warning is written once
  // for each word, at its first line, with the count of the later lines that
  // begin with the same word: a force field converted from elsewhere may hold
  // a hundred records of a kind that this program does not read.
  struct Finding {
    int line = 0;
    std::string written;  // the first word as written
    std::string word;     // upper-cased
    const KnownName* refused = nullptr;  // a refusal: the name the word joins to other text or hides
    bool hidden = false;                 // the word hides characters in that name
    std::string verdict;  // a warning: what becomes of the line
    std::string detail;   // a warning: the nearest name, if any
  };
  std::vector<Finding> findings;
  for (int k = 1; k <= lines.count; ++k) {
    if (line_taken(ValueLine{lines.file, k})) continue;
    const std::string_view line = lines.line(k);
    const std::string_view text = line.substr(0, std::min<std::size_t>(line.size(), LINE_LENGTH));
    const FirstWord first = first_word(text);
    // The word as it shows: "cut<U+00AD>off" and "<U+0001>cutoff" mean
    // CUTOFF as plainly as "cutoff" does.
    const std::string shown = shown_word(first.written);
    if (shown.empty() || !is_letter(shown[0])) continue;
    // A trailing comment is no part of the setting that the line means:
    // "cutoff=5.0 # Angstrom" is judged as "cutoff=5.0" is.
    const std::size_t values_end = before_trailing_comment(text, first.values_from);
    const NameFinding found = find_name(shown, shown != first.written,
                                        text.substr(first.values_from, values_end - first.values_from), lines.file);
    if (found.name == nullptr) continue;
    Finding f;
    f.line = k;
    f.written = first.written;
    f.word = upper(first.written);
    if (!found.name->read_from(lines.file)) {
      f.verdict =
          std::string(" Takes Effect Only in the ") + (keyword_file ? "Parameter" : "Keyword") + " File and is Ignored";
    } else if (found.joined || found.hidden) {
      f.refused = found.name;
      f.hidden = found.hidden;
    } else {
      const std::string kind = noun(found.name->kind);
      f.verdict = " is No " + kind + " and is Ignored";
      f.detail = "; the Nearest " + kind + " is " + std::string(found.name->name);
    }
    findings.push_back(std::move(f));
  }

  // The lines of each warned word; a word's warning is written at its first
  // line, which then takes the count.
  std::map<std::string, int> warned_lines;
  for (const Finding& f : findings)
    if (f.refused == nullptr) ++warned_lines[f.word];
  for (const Finding& f : findings) {
    const ValueLine where{lines.file, f.line};
    if (f.refused != nullptr) {
      const std::string kind = noun(f.refused->kind);
      const std::string_view line = lines.line(f.line);
      LineValues values(lines.routine, f.written, where, line.substr(0, std::min<std::size_t>(line.size(), LINE_LENGTH)),
                        OnRefusal::stop_after_setup);
      if (f.hidden)
        values.refuse({}, "Hides Characters in the " + kind + " " + std::string(f.refused->name),
                      "Retype the " + kind + " without Them");
      else
        values.refuse({}, "Joins the " + kind + " " + std::string(f.refused->name) + " to Other Text",
                      "Only a Blank, a Tab or a Comma may Follow a " + kind);
      continue;
    }
    int& count = warned_lines[f.word];
    if (count == 0) continue;  // warned at an earlier line
    const int later = count - 1;
    count = 0;
    std::string text = " " + lines.routine + "  --  Warning, " + f.written + where.where() + f.verdict;
    if (later > 0)
      text += later == 1 ? std::string(", as is 1 Later Line that Begins with It")
                         : ", as are " + std::to_string(later) + " Later Lines that Begin with It";
    write_message(visible_text(text + f.detail));
  }
}

}  // namespace varnos
