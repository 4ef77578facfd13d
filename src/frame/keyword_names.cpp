#include "frame/keyword_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/io.h"
#include "frame/list_read.h"
#include "frame/sizes.h"
#include "frame/text.h"

namespace varnos {

namespace {

// A keyword of the keyword file alone; a force-field setting, which both
// files read; a record of both files; a record of the parameter file alone.
constexpr KnownName keyword(std::string_view name) { return {name, NameKind::keyword, true, false}; }
constexpr KnownName setting(std::string_view name) { return {name, NameKind::keyword, true, true}; }
constexpr KnownName record(std::string_view name) { return {name, NameKind::record, true, true}; }
constexpr KnownName parameter_record(std::string_view name) { return {name, NameKind::record, false, true}; }

constexpr KnownName kKnownNames[] = {
    // Run control and output
    keyword("PARAMETERS"), keyword("OPENMP-THREADS"), keyword("RANDOMSEED"), keyword("DIGITS"), keyword("VERBOSE"),
    keyword("DEBUG"), keyword("EXIT-PAUSE"), keyword("NOVERSION"), keyword("SAVE-CYCLE"), keyword("ARCHIVE"),
    // Annealing and potential smoothing
    keyword("SMOOTHING"), keyword("DEFORM"), keyword("DIFFUSE-VDW"), keyword("DIFFUSE-CHARGE"),
    keyword("DIFFUSE-TORSION"),
    // Final minimisation of each trial
    keyword("MAXITER"), keyword("FCTMIN"), keyword("NEXTITER"), keyword("NEWHESS"), keyword("HESS-CUTOFF"),
    keyword("SADDLEPOINT"), keyword("STEPMAX"), keyword("STEPMIN"), keyword("CAPPA"), keyword("SLOPEMAX"),
    keyword("ANGMAX"), keyword("INTMAX"),
    // Periodic cell
    keyword("A-AXIS"), keyword("X-AXIS"), keyword("B-AXIS"), keyword("Y-AXIS"), keyword("C-AXIS"), keyword("Z-AXIS"),
    keyword("ALPHA"), keyword("BETA"), keyword("GAMMA"), keyword("OCTAHEDRON"), keyword("NO-SYMMETRY"),
    keyword("POLYMER-CUTOFF"),
    // Cut-offs and neighbour lists
    keyword("CUTOFF"), keyword("VDW-CUTOFF"), keyword("CHG-CUTOFF"), keyword("DPL-CUTOFF"), keyword("MPOLE-CUTOFF"),
    keyword("EWALD-CUTOFF"), keyword("USOLVE-CUTOFF"), keyword("TAPER"), keyword("VDW-TAPER"), keyword("CHG-TAPER"),
    keyword("DPL-TAPER"), keyword("MPOLE-TAPER"), keyword("TRUNCATE"), keyword("NEIGHBOR-LIST"), keyword("VDW-LIST"),
    keyword("CHG-LIST"), keyword("MPOLE-LIST"), keyword("LIST-BUFFER"), keyword("USOLVE-BUFFER"), keyword("LIGHTS"),
    // Ewald summation
    keyword("EWALD"), keyword("EWALD-ALPHA"), keyword("PME-GRID"), keyword("PME-ORDER"), keyword("EWALD-BOUNDARY"),
    keyword("FFT-PACKAGE"),
    // Active atoms and groups
    keyword("ACTIVE"), keyword("INACTIVE"), keyword("SPHERE"), keyword("GROUP"), keyword("GROUP-MOLECULE"),
    keyword("GROUP-SELECT"), keyword("GROUP-INTRA"), keyword("GROUP-INTER"),
    // Restraints
    keyword("RESTRAIN-POSITION"), keyword("RESTRAIN-DISTANCE"), keyword("RESTRAIN-ANGLE"),
    keyword("RESTRAIN-TORSION"), keyword("RESTRAIN-GROUPS"), keyword("ENFORCE-CHIRALITY"), keyword("BASIN"),
    keyword("WALL"),
    // Force-field settings
    setting("BONDTERM"), setting("ANGLETERM"), setting("STRBNDTERM"), setting("UREYTERM"), setting("ANGANGTERM"),
    setting("OPBENDTERM"), setting("OPDISTTERM"), setting("IMPROPTERM"), setting("IMPTORSTERM"),
    setting("TORSIONTERM"), setting("PITORSTERM"), setting("STRTORTERM"), setting("TORTORTERM"), setting("VDWTERM"),
    setting("CHARGETERM"), setting("CHGDPLTERM"), setting("DIPOLETERM"), setting("MPOLETERM"),
    setting("POLARIZETERM"), setting("RXNFIELDTERM"), setting("SOLVATETERM"), setting("METALTERM"),
    setting("RESTRAINTERM"), setting("EXTRATERM"), setting("FORCEFIELD"), setting("BONDTYPE"), setting("BONDUNIT"),
    setting("BOND-CUBIC"), setting("BOND-QUARTIC"), setting("ANGLEUNIT"), setting("ANGLE-CUBIC"),
    setting("ANGLE-QUARTIC"), setting("ANGLE-PENTIC"), setting("ANGLE-SEXTIC"), setting("STRBNDUNIT"),
    setting("UREYUNIT"), setting("UREY-CUBIC"), setting("UREY-QUARTIC"), setting("OPBENDTYPE"), setting("OPBENDUNIT"),
    setting("OPBEND-CUBIC"), setting("OPBEND-QUARTIC"), setting("OPBEND-PENTIC"), setting("OPBEND-SEXTIC"),
    setting("OPDISTUNIT"), setting("OPDIST-CUBIC"), setting("OPDIST-QUARTIC"), setting("OPDIST-PENTIC"),
    setting("OPDIST-SEXTIC"), setting("ANGANGUNIT"), setting("IMPROPUNIT"), setting("IMPTORUNIT"),
    setting("TORSIONUNIT"), setting("PITORSUNIT"), setting("STRTORUNIT"), setting("TORTORUNIT"), setting("VDWTYPE"),
    setting("GAUSSTYPE"), setting("VDWINDEX"), setting("RADIUSTYPE"), setting("RADIUSSIZE"), setting("RADIUSRULE"),
    setting("EPSILONRULE"), setting("A-EXPTERM"), setting("B-EXPTERM"), setting("C-EXPTERM"),
    setting("GAMMA-HALGREN"), setting("DELTA-HALGREN"), setting("VDW-12-SCALE"), setting("VDW-13-SCALE"),
    setting("VDW-14-SCALE"), setting("VDW-15-SCALE"), setting("VDW-CORRECTION"), setting("ELECTRIC"),
    setting("DIELECTRIC"), setting("CHG-BUFFER"), setting("CHG-12-SCALE"), setting("CHG-13-SCALE"),
    setting("CHG-14-SCALE"), setting("CHG-15-SCALE"), setting("NEIGHBOR-GROUPS"), setting("NEUTRAL-GROUPS"),
    setting("MPOLE-12-SCALE"), setting("MPOLE-13-SCALE"), setting("MPOLE-14-SCALE"), setting("MPOLE-15-SCALE"),
    setting("POLARIZATION"), setting("POLAR-ITER"), setting("POLAR-EPS"), setting("USOLVE-DIAG"),
    setting("POLAR-12-SCALE"), setting("POLAR-13-SCALE"), setting("POLAR-14-SCALE"), setting("POLAR-15-SCALE"),
    setting("POLAR-14-INTRA"), setting("DIRECT-11-SCALE"), setting("DIRECT-12-SCALE"), setting("DIRECT-13-SCALE"),
    setting("DIRECT-14-SCALE"), setting("MUTUAL-11-SCALE"), setting("MUTUAL-12-SCALE"), setting("MUTUAL-13-SCALE"),
    setting("MUTUAL-14-SCALE"), setting("REACTIONFIELD"),
    // Implicit solvation
    keyword("SOLVATE"), keyword("BORN-RADIUS"), keyword("DIELECTRIC-OFFSET"), keyword("GKR"), keyword("GKC"),
    keyword("GK-RADIUS"), keyword("SOLVENT-PRESSURE"), keyword("SURFACE-TENSION"), keyword("MG-AUTO"),
    keyword("MG-MANUAL"), keyword("APBS-GRID"), keyword("DIME"), keyword("AGRID"), keyword("CGRID"), keyword("FGRID"),
    keyword("GCENT"), keyword("CGCENT"), keyword("FGCENT"), keyword("PB-RADIUS"), keyword("PDIE"), keyword("SDIE"),
    keyword("SRAD"), keyword("SWIN"), keyword("SDENS"), keyword("SMIN"), keyword("SRFM"), keyword("BCFL"),
    keyword("ION"),
    // Pi-system
    keyword("PISYSTEM"),
    // Free-energy coupling
    keyword("MUTATE"), keyword("LIGAND"), keyword("VDW-LAMBDA"), keyword("ELE-LAMBDA"), keyword("LAMBDA"),
    // MMFF94
    keyword("MMFF-PIBOND"),
    // Records
    record("ATOM"), parameter_record("BIOTYPE"), parameter_record("METAL"), record("ECHO"), record("VDW"),
    record("VDW14"), record("VDWPR"), record("HBOND"), record("BOND"), record("BOND5"), record("BOND4"),
    record("BOND3"), record("ELECTNEG"), record("ANGLE"), record("ANGLE5"), record("ANGLE4"), record("ANGLE3"),
    record("ANGLEF"), record("STRBND"), record("UREYBRAD"), record("ANGANG"), record("OPBEND"), record("OPDIST"),
    record("IMPROPER"), record("IMPTORS"), record("TORSION"), record("TORSION5"), record("TORSION4"),
    record("PITORS"), record("STRTORS"), record("TORTORS"), record("CHARGE"), record("DIPOLE"), record("DIPOLE5"),
    record("DIPOLE4"), record("DIPOLE3"), record("MULTIPOLE"), record("POLARIZE"), record("PIATOM"), record("PIBOND"),
    record("PIBOND5"), record("PIBOND4"), parameter_record("MMFFVDW"), parameter_record("MMFFBOND"),
    parameter_record("MMFFBONDER"), parameter_record("MMFFANGLE"), parameter_record("MMFFSTRBND"),
    parameter_record("MMFFOPBEND"), parameter_record("MMFFTORSION"), parameter_record("MMFFBCI"),
    parameter_record("MMFFPBCI"), parameter_record("MMFFEQUIV"), parameter_record("MMFFDEFSTBN"),
    parameter_record("MMFFCOVRAD"), parameter_record("MMFFPROP"), parameter_record("MMFFAROM")
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// A character that goes on with a word: a letter, a digit, a hyphen or an
// underscore.  Any other joins a name to text that is no part of it.
bool continues_word(char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_'; }

const char* noun(NameKind kind) { return kind == NameKind::keyword ? "Keyword" : "Record"; }

// The longest name that the word begins with and that punctuation follows.
const KnownName* joined_name(std::string_view word) {
  const KnownName* joined = nullptr;
  for (const KnownName& n : kKnownNames) {
    if (word.size() <= n.name.size() || word.substr(0, n.name.size()) != n.name) continue;
    if (continues_word(word[n.name.size()])) continue;
    if (joined == nullptr || n.name.size() > joined->name.size()) joined = &n;
  }
  return joined;
}

// The largest distance at which a word is taken for a misspelt name.
int largest_misspelling(std::string_view name) {
  const int length = static_cast<int>(name.size());
  return std::min(length <= 4 ? 1 : 2, length / 3);
}

// The name that the file reads nearest to an unknown word, or nullptr when
// none lies near enough.
const KnownName* nearest_name(std::string_view word, ValueLine::File file) {
  const KnownName* nearest = nullptr;
  int best = 0;
  for (const KnownName& n : kKnownNames) {
    if (!n.read_from(file)) continue;
    const int d = edit_distance(word, n.name);
    if (d > largest_misspelling(n.name) || (nearest != nullptr && d >= best)) continue;
    nearest = &n;
    best = d;
  }
  return nearest;
}

// True when the first value of a text reads as a number.
bool number_first(std::string_view values) {
  ListReader reader(values);
  double v = 0.0;
  return reader.read(v);
}

}  // namespace

bool KnownName::read_from(ValueLine::File file) const {
  return file == ValueLine::File::keyword ? keyword_file : file == ValueLine::File::parameter && parameter_file;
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
    const KnownName* joined = nullptr;  // a refusal: the name the word begins with
    std::string verdict;  // a warning: what becomes of the line
    std::string detail;   // a warning: the nearest name, if any
  };
  std::vector<Finding> findings;
  for (int k = 1; k <= lines.count; ++k) {
    if (line_taken(ValueLine{lines.file, k})) continue;
    const std::string_view line = lines.line(k);
    const std::string_view text = line.substr(0, std::min<std::size_t>(line.size(), LINE_LENGTH));
    const FirstWord first = first_word(text);
    if (first.written.empty() || !is_letter(first.written[0])) continue;
    Finding f;
    f.line = k;
    f.written = std::string(first.written);
    f.word = upper(first.written);
    const KnownName* name = known_name(f.word);
    if (name == nullptr) name = joined_name(f.word);
    if (name != nullptr && !name->read_from(lines.file)) {
      f.verdict =
          std::string(" Takes Effect Only in the ") + (keyword_file ? "Parameter" : "Keyword") + " File and is Ignored";
    } else if (name != nullptr && name->name != f.word) {
      f.joined = name;
    } else if (name == nullptr && number_first(text.substr(first.values_from))) {
      const KnownName* nearest = nearest_name(f.word, lines.file);
      if (nearest == nullptr) continue;
      const std::string kind = noun(nearest->kind);
      f.verdict = " is No " + kind + " and is Ignored";
      f.detail = "; the Nearest " + kind + " is " + std::string(nearest->name);
    } else {
      continue;
    }
    findings.push_back(std::move(f));
  }

  // The lines of each warned word; a word's warning is written at its first
  // line, which then takes the count.
  std::map<std::string, int> warned_lines;
  for (const Finding& f : findings)
    if (f.joined == nullptr) ++warned_lines[f.word];
  for (const Finding& f : findings) {
    const ValueLine where{lines.file, f.line};
    if (f.joined != nullptr) {
      const std::string kind = noun(f.joined->kind);
      const std::string_view line = lines.line(f.line);
      LineValues(lines.routine, f.written, where, line.substr(0, std::min<std::size_t>(line.size(), LINE_LENGTH)),
                 OnRefusal::stop_after_setup)
          .refuse({}, "Joins the " + kind + " " + std::string(f.joined->name) + " to Other Text",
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
    write_message(text + f.detail);
  }
}

}  // namespace varnos
