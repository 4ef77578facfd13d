#include "forcefield/parameter_file.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/torsion_folds.h"
#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/list_read.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/sorting.h"
#include "frame/text.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"

namespace varnos {

ParameterFile parameter_file;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  parameter_file = ParameterFile{};
});

}  // namespace

namespace {

// A line as stored: cut or blank-padded to exactly LINE_LENGTH characters.
std::string stored_line(std::string text) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  text.resize(LINE_LENGTH, ' ');
  return text;
}

// Resolves a candidate name as an input file ("old"): a name with an
// extension is kept, one without gets ".prm" unless the bare name exists.
bool complete_and_test(std::string& name) {
  defaultext(name, "prm", "old");
  return file_exists(name);
}

std::string trailing_trimmed(std::string_view text) {
  return std::string(text.substr(0, static_cast<std::size_t>(trimlen(text))));
}

// Says which name was looked for in vain before the question is asked.
void not_found(const std::string& name) { write_message(" GETPRM  --  Unable to Find the Parameter File " + name); }

}  // namespace

std::string_view parameter_line_as_written(int i) {
  if (i < 1 || i > parameter_file.parameter_line_count) return {};
  // Lines stored without their written form (by a test) read as stored.
  if (parameter_file.parameter_written.size() != parameter_file.parameter_lines.size())
    return parameter_file.parameter_lines(i);
  return parameter_file.parameter_written(i);
}

void ffdefaults() {
  reset_ff_settings();
  reset_parameter_tables();
  solvation_settings.solvation_type.clear();
  solvation_settings.born_radius_type.clear();
}

void getprm() {
  // The base name with ".prm", unless a PARAMETERS keyword names the file.
  std::string name = file_names.base_name.substr(
                         0, static_cast<std::size_t>(std::max(0, file_names.base_name_length))) +
                     ".prm";
  bool named = false;
  for (int i = 1; i <= key_file.key_line_count; ++i) {
    const std::string& line = key_file.key_lines(i);
    int next = 1;
    const std::string keyword = upper(nextword(line, next, 20));
    if (keyword != "PARAMETERS") continue;
    const std::string value = line.substr(static_cast<std::size_t>(next - 1));
    int position = 1;
    std::string given = nextquote(value, position, LINE_LENGTH);
    if (given.empty()) {
      position = 1;
      given = nextword(value, position, LINE_LENGTH);
    }
    name = given;
    named = true;
  }

  bool exists = complete_and_test(name);
  bool use_file = true;
  if (exists) {
    // The file was found without asking; a positional answer that names it
    // all the same (as "gda m.xyz m.prm ..." beside m.prm) is its answer, so
    // that the answers after it keep their places.
    std::string argument;
    bool given = false;
    peekarg(argument, given);
    if (given) {
      std::string answer = trailing_trimmed(argument);
      if (complete_and_test(answer) && same_file(answer, name)) nextarg(argument, given);
    }
  } else if (upper(name.substr(0, 4)) == "NONE") {
    use_file = false;
  } else {
    if (named) not_found(name);
    std::string argument;
    bool given = false;
    check_file_name_length("GETPRM", next_argument_length());
    nextarg(argument, given);
    if (given) {
      name = trailing_trimmed(argument);
      exists = complete_and_test(name);
      if (!exists) not_found(name);
    }
    while (!exists) {
      write_line("");
      write_prompt(" Enter Potential Parameter File Name :  ");
      std::string answer = read_answer("GETPRM", "Parameter File Name");
      check_file_name_length("GETPRM", trailing_trimmed(answer).size());
      if (upper(answer.substr(0, 4)) == "NONE" && (answer.size() == 4 || answer[4] == ' ')) {
        use_file = false;
        break;
      }
      name = trailing_trimmed(answer);
      const bool answered = !name.empty();
      exists = complete_and_test(name);
      if (!exists && answered) not_found(name);
    }
  }

  ffdefaults();
  parameter_file.parameter_line_count = 0;
  parameter_file.parameter_lines.release();
  parameter_file.parameter_written.release();
  forget_line_marks(ValueLine::File::parameter);
  if (!use_file) return;

  const int unit = freeunit();
  if (!open_unit(unit, name, FileMode::Read)) {
    write_message(" GETPRM  --  Unable to Open the File " + name);
    fatalstop();
  }
  std::fstream& file = unit_stream(unit);
  std::vector<std::string> lines, written;
  std::string text;
  while (std::getline(file, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    check_keyword_line_width(text, "GETPRM", "Line " + std::to_string(lines.size() + 1));
    lines.push_back(stored_line(text));
    written.push_back(text);
    if (static_cast<int>(lines.size()) >= MAXPRM) {
      close_unit(unit);
      write_message(" GETPRM  --  Parameter File Too Large; Increase MAXPRM");
      fatalstop();
    }
  }
  close_unit(unit);
  const int count = static_cast<int>(lines.size());
  parameter_file.parameter_lines.allocate(1, count);
  parameter_file.parameter_written.allocate(1, count);
  for (int i = 1; i <= count; ++i) {
    parameter_file.parameter_lines(i) = std::move(lines[static_cast<std::size_t>(i - 1)]);
    parameter_file.parameter_written(i) = std::move(written[static_cast<std::size_t>(i - 1)]);
  }
  parameter_file.parameter_line_count = count;
  readprm();
}

// ---------------------------------------------------------------------------
// Records.

namespace {

// The record being parsed, for the messages about a bad record.
struct Record {
  std::string keyword;
  int line = 0;
  std::string where() const { return " in " + keyword + " Record at Line " + std::to_string(line); }
};

[[noreturn]] void reject(const std::string& text) {
  write_message(" READPRM  --  " + text);
  fatalstop();
}

// A value that stopped the read of a record: not finite, an integer beyond
// 32 bits, or no number of the field's kind at all; a number written with a
// decimal comma among values separated by blanks, which the list would read
// as two; and, once the record's fields are all read (whole), a value beyond
// them.  Fields that are simply
// missing at the end of a record keep their presets.
void check_numbers(const ListReader& reader, const Record& record, bool whole = true) {
  const std::string joined = decimal_comma_among_blanks(reader.text());
  if (!joined.empty()) reject("Unreadable Value " + joined + record.where());
  if (reader.non_finite()) reject("Non-Finite Value" + record.where());
  if (reader.out_of_range()) reject("Number " + reader.out_of_range_value() + " out of Range" + record.where());
  if (reader.malformed()) reject("Unreadable Value " + reader.stopped_on() + record.where());
  if (!whole) return;
  const std::string extra = reader.next_value();
  if (!extra.empty()) reject("Extra Value " + extra + record.where());
}

// A line of a record that spans several lines (a MULTIPOLE continuation line,
// a TORTORS grid line) whose values are missing or unreadable, or that lies
// past the end of the file: the record would be stored incomplete.
[[noreturn]] void reject_incomplete(const Record& record, int line) {
  if (line > parameter_file.parameter_line_count)
    reject(record.keyword + " Record at Line " + std::to_string(record.line) + " Cut Off by the End of the File");
  reject("Missing or Unreadable Values in " + record.keyword + " Record at Line " + std::to_string(line));
}

// An index into an indexed table (1..limit); callers skip the value 0 first.
void check_index(int value, int limit, const char* what, const Record& record) {
  if (value < 1 || value > limit) reject(std::string(what) + " " + std::to_string(value) + " out of Range" + record.where());
}

// Class or type numbers of a key: a sign is allowed, the magnitude must lie within the table range.
void check_key_numbers(std::initializer_list<int> numbers, int limit, const char* what, const Record& record) {
  for (int n : numbers) {
    if (n < -limit || n > limit) reject(std::string(what) + " " + std::to_string(n) + " out of Range" + record.where());
  }
}

void check_phases(const double* phase, const Record& record) {
  for (int j = 0; j < 6; ++j) {
    if (std::fabs(phase[j]) > max_torsion_phase) reject("Torsion Phase out of Range" + record.where());
  }
}

// The next entry of a keyed list in parameter-file order.
class Running {
 public:
  Running(KeyList& list, const char* limit_name) : list_(list), limit_name_(limit_name) {}
  int next(const Record& record) {
    if (count_ >= list_.capacity())
      reject("Too many " + record.keyword + " Records at Line " + std::to_string(record.line) + "; Increase " +
             limit_name_);
    return ++count_;
  }
  KeyList& list() { return list_; }
  // Advances the running number without writing an entry (records of other
  // tables that share the numbering); the entry number is checked only when
  // something is written there.
  int advance() { return ++count_; }
  // Entry number for a write at the current running number.
  int current(const Record& record) const {
    if (count_ > list_.capacity())
      reject("Too many " + record.keyword + " Records at Line " + std::to_string(record.line) + "; Increase " +
             limit_name_);
    return count_;
  }

 private:
  KeyList& list_;
  const char* limit_name_;
  int count_ = 0;
};

struct RunningNumbers {
  Running bond{prm_bond.prm_bond_key, "MAXNB"}, bond5{prm_bond.prm_bond5_key, "MAXNB5"},
      bond4{prm_bond.prm_bond4_key, "MAXNB4"}, bond3{prm_bond.prm_bond3_key, "MAXNB3"},
      electneg{prm_bond.prm_electneg_key, "MAXNEL"};
  Running angle{prm_angle.prm_angle_key, "MAXNA"}, angle5{prm_angle.prm_angle5_key, "MAXNA5"},
      angle4{prm_angle.prm_angle4_key, "MAXNA4"}, angle3{prm_angle.prm_angle3_key, "MAXNA3"},
      anglef{prm_angle.prm_anglef_key, "MAXNAF"}, opbend{prm_angle.prm_opbend_key, "MAXNOPB"};
  Running strbnd{prm_strbnd.prm_strbnd_key, "MAXNSB"}, urey{prm_urey.prm_urey_key, "MAXNU"},
      opdist{prm_opdist.prm_opdist_key, "MAXNOPD"}, improper{prm_improper.prm_improper_key, "MAXNDI"};
  Running torsion{prm_torsion.prm_torsion_key, "MAXNT"}, torsion5{prm_torsion.prm_torsion5_key, "MAXNT5"},
      torsion4{prm_torsion.prm_torsion4_key, "MAXNT4"}, imptors{prm_torsion.prm_imptors_key, "MAXNTI"};
  Running pitors{prm_pitors.prm_pitors_key, "MAXNPT"}, strtors{prm_strtors.prm_strtors_key, "MAXNBT"},
      tortor{prm_tortor.prm_tortor_key, "MAXNTT"};
  Running vdwpr{prm_vdw_pairs.prm_vdwpr_key, "MAXNVP"}, hbond{prm_vdw_pairs.prm_hbond_key, "MAXNHB"};
  Running dipole{prm_dipole.prm_dipole_key, "MAXND"}, dipole5{prm_dipole.prm_dipole5_key, "MAXND5"},
      dipole4{prm_dipole.prm_dipole4_key, "MAXND4"}, dipole3{prm_dipole.prm_dipole3_key, "MAXND3"};
  Running mpole{prm_mpole.prm_mpole_key, "MAXNMP"};
  Running pibond{prm_pi.prm_pibond_key, "MAXNPI"}, pibond5{prm_pi.prm_pibond5_key, "MAXNPI5"},
      pibond4{prm_pi.prm_pibond4_key, "MAXNPI4"};
};

void check_radius(double radius, const Record& record) {
  const std::string fault = vdw_radius_fault(radius);
  if (!fault.empty()) reject(fault + record.where());
}

// Pair-keyed records with two values: BOND*, VDWPR, HBOND, PIBOND*, DIPOLE*;
// the first value of VDWPR and HBOND is a van der Waals size.
void pair_record(std::string_view value, const Record& record, Running& running, Array1<double>& first,
                 Array1<double>& second, int number_limit, const char* what, double second_preset,
                 bool radius_first) {
  int c1 = 0, c2 = 0;
  double a = 0.0, b = second_preset;
  ListReader reader(value);
  reader.read_all(c1, c2, a, b);
  check_numbers(reader, record);
  check_key_numbers({c1, c2}, number_limit, what, record);
  if (radius_first) check_radius(a, record);
  const int entry = running.next(record);
  running.list().set(entry, pair_key(c1, c2));
  first(entry) = a;
  second(entry) = b;
}

void angle_record(std::string_view value, const Record& record, Running& running, Array1<double>& force,
                  Array2<double>& ideal) {
  int c1 = 0, c2 = 0, c3 = 0;
  double k = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  ListReader reader(value);
  reader.read_all(c1, c2, c3, k, a1, a2, a3);
  check_numbers(reader, record);
  check_key_numbers({c1, c2, c3}, MAXCLASS, "Atom Class", record);
  const int entry = running.next(record);
  running.list().set(entry, angle_key(c1, c2, c3));
  force(entry) = k;
  ideal(1, entry) = a1;
  ideal(2, entry) = a2;
  ideal(3, entry) = a3;
}

// Reads four classes and up to six (amplitude, phase, fold) triples, then
// files the terms by fold.
void torsion_terms(std::string_view value, const Record& record, int c[4], double amplitude[6], double phase[6]) {
  int fold[6] = {0, 0, 0, 0, 0, 0};
  for (int j = 0; j < 6; ++j) amplitude[j] = phase[j] = 0.0;
  ListReader reader(value);
  reader.read_all(c[0], c[1], c[2], c[3]);
  for (int j = 0; j < 6; ++j) reader.read_all(amplitude[j], phase[j], fold[j]);
  check_numbers(reader, record);
  check_key_numbers({c[0], c[1], c[2], c[3]}, MAXCLASS, "Atom Class", record);
  check_phases(phase, record);
  torsfolds(fold, amplitude, phase);
}

void torsion_record(std::string_view value, const Record& record, Running& running,
                    Array2<double>& (PrmTorsion::*fold)(int), int kept_folds, bool torsion_rule) {
  int c[4] = {0, 0, 0, 0};
  double amplitude[6], phase[6];
  torsion_terms(value, record, c, amplitude, phase);
  const int entry = running.next(record);
  running.list().set(entry, torsion_rule ? torsion_key(c[0], c[1], c[2], c[3]) : written_key(c[0], c[1], c[2], c[3]));
  for (int k = 1; k <= kept_folds; ++k) {
    (prm_torsion.*fold)(k)(1, entry) = amplitude[k - 1];
    (prm_torsion.*fold)(k)(2, entry) = phase[k - 1];
  }
}

// Four classes as written and n values (OPBEND, OPDIST, IMPROPER).
void four_class_record(std::string_view value, const Record& record, Running& running, Array1<double>& first,
                       Array1<double>* second, bool last_pair = false) {
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  double a = 0.0, b = 0.0;
  ListReader reader(value);
  reader.read_all(c1, c2, c3, c4, a, b);
  check_numbers(reader, record);
  check_key_numbers({c1, c2, c3, c4}, MAXCLASS, "Atom Class", record);
  const int entry = running.next(record);
  running.list().set(entry, last_pair ? last_pair_key(c1, c2, c3, c4) : written_key(c1, c2, c3, c4));
  first(entry) = a;
  if (second) (*second)(entry) = b;
}

void atom_record(const std::string& line, int next, const Record& record) {
  // The type and the class are integers: a value such as "1.5", "2+1" or ''
  // would leave the rest of the record to be read as the symbol.
  ListReader numbers(std::string_view(line).substr(static_cast<std::size_t>(next - 1)));
  int t = 0, c = 0;
  numbers.read_all(t, c);
  check_numbers(numbers, record, false);
  next += static_cast<int>(numbers.position());
  if (c == 0) c = t;
  if (t >= MAXTYP) reject("Too many Atom Types" + record.where() + "; Increase MAXTYP");
  if (c >= MAXCLASS) reject("Too many Atom Classes" + record.where() + "; Increase MAXCLASS");
  if (t == 0) return;
  check_index(t, MAXTYP - 1, "Atom Type", record);
  check_index(c, MAXCLASS - 1, "Atom Class", record);
  const std::string symbol = nextword(line, next, 3);
  const std::string description = nextquote(line, next, 24);
  int atomic_number = 0, valence = 0;
  double mass = 0.0;
  ListReader reader(std::string_view(line).substr(static_cast<std::size_t>(next - 1)));
  reader.read(atomic_number);
  const std::string mass_text = reader.read(mass) ? reader.stopped_on() : std::string();
  reader.read(valence);
  check_numbers(reader, record);
  if (const std::string fault = atom_mass_fault(mass, mass_text); !fault.empty())
    reject(fault + record.where() + "; " + atom_mass_range());
  prm_atom_types.type_class(t) = c;
  prm_atom_types.type_symbol(t) = symbol;
  prm_atom_types.type_description(t) = description;
  prm_atom_types.type_atomic_number(t) = atomic_number;
  prm_atom_types.type_mass(t) = mass;
  prm_atom_types.type_valence(t) = valence;
}

void biotype_record(const std::string& line, int next, const Record& record) {
  const std::string_view value = std::string_view(line).substr(static_cast<std::size_t>(next - 1));
  int number = 0, t = 0;
  ListReader reader(value);
  const bool numbered = reader.read(number);
  check_numbers(reader, record, false);
  if (numbered) {
    int position = next + static_cast<int>(reader.position());
    nextalpha(line, position, LINE_LENGTH);
    nextquote(line, position, LINE_LENGTH);
    ListReader rest(std::string_view(line).substr(static_cast<std::size_t>(position - 1)));
    rest.read(t);
    check_numbers(rest, record);
  }
  if (number >= MAXBIO) reject("Too many Biopolymer Types; Increase MAXBIO");
  if (number == 0) return;
  check_index(number, MAXBIO - 1, "Biopolymer Type", record);
  if (t < 0 || t > MAXTYP) reject("Atom Type " + std::to_string(t) + " out of Range" + record.where());
  prm_biotypes.biotype_type(number) = t;
}

// Returns the index of the last line consumed.
int tortors_record(std::string_view value, int i, const Record& record, Running& running) {
  int c[5] = {0, 0, 0, 0, 0};
  int nx = 0, ny = 0;
  ListReader reader(value);
  reader.read_all(c[0], c[1], c[2], c[3], c[4], nx, ny);
  check_numbers(reader, record);
  // A header without its two grid sizes would store an empty grid and leave
  // the grid lines that follow unread.
  if (!reader.ok()) reject_incomplete(record, record.line);
  check_key_numbers({c[0], c[1], c[2], c[3], c[4]}, MAXCLASS, "Atom Class", record);
  if (nx < 0 || ny < 0)
    reject("Grid Size " + std::to_string(nx < 0 ? nx : ny) + " out of Range" + record.where());
  const long long points = static_cast<long long>(nx) * ny;
  if (points > MAXTGRD2) reject("Too many Grid Points" + record.where() + "; Increase MAXTGRD2");
  const int n = static_cast<int>(points);
  std::vector<double> tx(static_cast<std::size_t>(n), 0.0), ty(tx), energy(tx);
  for (int k = 0; k < n; ++k) {
    if (i == parameter_file.parameter_line_count) reject_incomplete(record, i + 1);
    double x = 0.0, y = 0.0, f = 0.0;
    ListReader grid(parameter_file.parameter_lines(i + 1));
    grid.read_all(x, y, f);
    if (grid.non_finite()) reject("Non-Finite Value in TORTORS Grid at Line " + std::to_string(i + 1));
    if (!grid.ok()) reject_incomplete(record, i + 1);
    check_numbers(grid, Record{record.keyword, i + 1});
    ++i;
    tx[static_cast<std::size_t>(k)] = x;
    ty[static_cast<std::size_t>(k)] = y;
    energy[static_cast<std::size_t>(k)] = f;
  }
  int distinct_x = n, distinct_y = n;
  if (n > 0) {
    sortrealuniq(distinct_x, tx.data());
    sortrealuniq(distinct_y, ty.data());
  }
  if (distinct_x > MAXTGRD || distinct_y > MAXTGRD)
    reject("Too many Distinct Grid Angles" + record.where() + "; Increase MAXTGRD");
  const int entry = running.next(record);
  PrmTortor& t = prm_tortor;
  t.prm_tortor_key.set(entry, written_key(c[0], c[1], c[2], c[3], c[4]));
  t.prm_tortor_nx(entry) = distinct_x;
  t.prm_tortor_ny(entry) = distinct_y;
  for (int k = 1; k <= MAXTGRD; ++k) {
    t.prm_tortor_x(k, entry) = k <= distinct_x ? tx[static_cast<std::size_t>(k - 1)] : 0.0;
    t.prm_tortor_y(k, entry) = k <= distinct_y ? ty[static_cast<std::size_t>(k - 1)] : 0.0;
  }
  for (int k = 1; k <= MAXTGRD2; ++k) {
    t.prm_tortor_energy(k, entry) = k <= n ? energy[static_cast<std::size_t>(k - 1)] : 0.0;
    t.prm_tortor_dx(k, entry) = t.prm_tortor_dy(k, entry) = t.prm_tortor_dxy(k, entry) = 0.0;
  }
  return i;
}

// A multipole record refused at line (the first or a continuation line).
[[noreturn]] void reject_multipole(const Record& record, int line, const MultipoleFault& fault) {
  const std::string at = " in MULTIPOLE Record at Line " + std::to_string(line);
  switch (fault.kind) {
    case MultipoleFault::Kind::non_finite: reject("Non-Finite Value" + at);
    case MultipoleFault::Kind::unreadable: reject_incomplete(record, line);
    default: reject(fault.text() + at + (fault.detail.empty() ? "" : "; " + fault.detail));
  }
}

// Returns the index of the last line consumed.
int multipole_record(std::string_view value, int i, const Record& record, Running& running) {
  MultipoleRecord m;
  MultipoleFault fault;
  if (!read_multipole_header(value, m, fault)) reject_multipole(record, record.line, fault);
  auto line = [i](int k, std::string& text) {
    if (i + k > parameter_file.parameter_line_count) return false;
    text = parameter_file.parameter_lines(i + k);
    return true;
  };
  if (const int failed = read_multipole_values(line, m, fault); failed != 0)
    reject_multipole(record, i + failed, fault);
  i += 4;
  const std::string kind = multipole_frame_kind(m.z, m.x, m.y);
  check_key_numbers({m.site, m.z, m.x, m.y}, MAXTYP, "Atom Type", record);
  const int entry = running.next(record);
  prm_mpole.prm_mpole_key.set(entry, written_key(m.site, std::abs(m.z), std::abs(m.x), std::abs(m.y)));
  for (int k = 1; k <= 13; ++k) prm_mpole.prm_mpole_values(k, entry) = m.values[k - 1];
  prm_mpole.prm_mpole_frame_kind(entry) = kind;
  return i;
}

// The MMFF94 records.  Numbers that index a table are checked against it;
// record kinds, bond, angle, stretch-bend and torsion types outside their
// tables store nothing.
void check_mmff_index(int value, int lo, int hi, const char* what, const Record& record) {
  if (value < lo || value > hi) reject(std::string(what) + " " + std::to_string(value) + " out of Range" + record.where());
}

void mmff_torsion_record(std::string_view value, const Record& record, RunningNumbers& run) {
  int c[4] = {0, 0, 0, 0};
  int fold[6] = {0, 0, 0, 0, 0, 0};
  double amplitude[6] = {0, 0, 0, 0, 0, 0}, phase[6] = {0, 0, 0, 0, 0, 0};
  int type = 3;
  ListReader reader(value);
  reader.read_all(c[0], c[1], c[2], c[3]);
  for (int j = 0; j < 3; ++j) reader.read_all(amplitude[j], phase[j], fold[j]);
  reader.read(type);
  check_numbers(reader, record);
  check_key_numbers({c[0], c[1], c[2], c[3]}, MAXCLASS, "Atom Class", record);
  check_phases(phase, record);
  run.torsion.advance();
  torsfolds(fold, amplitude, phase);
  const ParamKey key = torsion_key(c[0], c[1], c[2], c[3]);
  auto write = [&](KeyList& keys, auto&& fold_of, int entry) {
    keys.set(entry, key);
    for (int k = 1; k <= 3; ++k) {
      fold_of(k)(1, entry) = amplitude[k - 1];
      fold_of(k)(2, entry) = phase[k - 1];
    }
  };
  switch (type) {
    case 0:
      write(prm_torsion.prm_torsion_key, [](int k) -> Array2<double>& { return prm_torsion.torsion_fold(k); },
            run.torsion.current(record));
      break;
    case 1:
    case 2: {
      const int entry = run.torsion.current(record);
      if (entry > MAXMMFFTORS) reject("Too many MMFFTORSION Records at Line " + std::to_string(record.line));
      write(prm_mmff.torsion_key(type), [type](int k) -> Array2<double>& { return prm_mmff.torsion_fold(type, k); },
            entry);
      break;
    }
    case 4:
      write(prm_torsion.prm_torsion4_key, [](int k) -> Array2<double>& { return prm_torsion.torsion4_fold(k); },
            run.torsion4.next(record));
      break;
    case 5:
      write(prm_torsion.prm_torsion5_key, [](int k) -> Array2<double>& { return prm_torsion.torsion5_fold(k); },
            run.torsion5.next(record));
      break;
    default:
      break;
  }
}

void mmff_record(std::string_view value, const Record& record, RunningNumbers& run) {
  const std::string& kw = record.keyword;
  PrmMmff& m = prm_mmff;
  ListReader reader(value);
  if (kw == "MMFFVDW") {
    int c = 0;
    double v[4] = {0, 0, 0, 0};
    std::string letter = "C";
    reader.read_all(c, v[0], v[1], v[2], v[3], letter);
    check_numbers(reader, record);
    if (c == 0) return;
    check_mmff_index(c, 1, MMFF_WIDE_CLASSES, "Atom Class", record);
    m.allocate_dense();
    prm_vdw_types.prm_vdw_radius(c) = v[0];
    m.mmff_vdw_n(c) = v[1];
    m.mmff_vdw_a(c) = v[2];
    m.mmff_vdw_alpha(c) = v[3];
    m.mmff_vdw_da(c) = letter.substr(0, 1);
  } else if (kw == "MMFFBOND") {
    int c1 = 0, c2 = 0, type = 2;
    double k = 0.0, length = 0.0;
    reader.read_all(c1, c2, k, length, type);
    check_numbers(reader, record);
    run.bond.advance();
    if (type != 0 && type != 1) return;
    check_mmff_index(c1, 1, MMFF_CLASSES, "Atom Class", record);
    check_mmff_index(c2, 1, MMFF_CLASSES, "Atom Class", record);
    m.allocate_dense();
    m.mmff_bond_k(c1, c2, type) = m.mmff_bond_k(c2, c1, type) = k;
    m.mmff_bond_length(c1, c2, type) = m.mmff_bond_length(c2, c1, type) = length;
  } else if (kw == "MMFFBONDER") {
    int e1 = 0, e2 = 0;
    double length = 0.0, k = 0.0;
    reader.read_all(e1, e2, length, k);
    check_numbers(reader, record);
    check_mmff_index(e1, 1, MMFF_CLASSES, "Atomic Number", record);
    check_mmff_index(e2, 1, MMFF_CLASSES, "Atomic Number", record);
    m.allocate_dense();
    m.mmff_bonder_length(e1, e2) = m.mmff_bonder_length(e2, e1) = length;
    m.mmff_bonder_k(e1, e2) = m.mmff_bonder_k(e2, e1) = k;
  } else if (kw == "MMFFANGLE") {
    int c1 = 0, c2 = 0, c3 = 0, type = 3;
    double k = 0.0, ideal = 0.0;
    reader.read_all(c1, c2, c3, k, ideal, type);
    check_numbers(reader, record);
    run.angle.advance();
    if (ideal == 0.0 || type < 0 || type > 8) return;
    check_mmff_index(c1, 0, MMFF_CLASSES, "Atom Class", record);
    check_mmff_index(c2, 1, MMFF_CLASSES, "Atom Class", record);
    check_mmff_index(c3, 0, MMFF_CLASSES, "Atom Class", record);
    m.allocate_dense();
    m.mmff_angle[PrmMmff::angle_index(type, c1, c2, c3)] = {k, ideal};
    m.mmff_angle[PrmMmff::angle_index(type, c3, c2, c1)] = {k, ideal};
  } else if (kw == "MMFFSTRBND") {
    int c1 = 0, c2 = 0, c3 = 0, type = 4;
    double k1 = 0.0, k2 = 0.0;
    reader.read_all(c1, c2, c3, k1, k2, type);
    check_numbers(reader, record);
    if (c1 == 0 || type < 0 || type > 11) return;
    check_mmff_index(c1, 1, MMFF_CLASSES, "Atom Class", record);
    check_mmff_index(c2, 1, MMFF_CLASSES, "Atom Class", record);
    check_mmff_index(c3, 1, MMFF_CLASSES, "Atom Class", record);
    m.allocate_dense();
    m.mmff_strbnd[PrmMmff::strbnd_index(type, c1, c2, c3)] = {k1, k2};
    if (c3 != c1) m.mmff_strbnd[PrmMmff::strbnd_index(type, c3, c2, c1)] = {k2, k1};
  } else if (kw == "MMFFOPBEND") {
    four_class_record(value, record, run.opbend, prm_angle.prm_opbend_k, nullptr, true);
  } else if (kw == "MMFFTORSION") {
    mmff_torsion_record(value, record, run);
  } else if (kw == "MMFFBCI") {
    int c1 = 0, c2 = 0, type = 2;
    double increment = MMFF_MISSING;
    reader.read_all(c1, c2, increment, type);
    check_numbers(reader, record);
    if (c1 == 0 || (type != 0 && type != 1)) return;
    check_mmff_index(c1, 1, MMFF_CLASSES, "Atom Class", record);
    check_mmff_index(c2, 1, MMFF_CLASSES, "Atom Class", record);
    m.allocate_dense();
    m.mmff_bci(c1, c2, type) = increment;
    m.mmff_bci(c2, c1, type) = -increment;
  } else if (kw == "MMFFPBCI") {
    int c = 0;
    double p = 0.0, u = 0.0;
    reader.read_all(c, p, u);
    check_numbers(reader, record);
    if (c == 0) return;
    check_mmff_index(c, 1, MMFF_WIDE_CLASSES, "Atom Class", record);
    m.allocate_dense();
    m.mmff_pbci(c) = p;
    m.mmff_pbci_adjust(c) = u;
  } else if (kw == "MMFFEQUIV") {
    int level[5] = {1000, 1000, 1000, 1000, 1000};
    int row = 0;
    reader.read_all(level[0], level[1], level[2], level[3], level[4], row);
    check_numbers(reader, record);
    check_mmff_index(row, 1, MAXMMFFEQUIV, "Equivalence Row", record);
    m.allocate_dense();
    for (int l = 1; l <= 5; ++l) m.mmff_equiv(l, row) = level[l - 1];
  } else if (kw == "MMFFDEFSTBN") {
    int r1 = 1000, r2 = 1000, r3 = 1000;
    double k1 = 0.0, k2 = 0.0;
    reader.read_all(r1, r2, r3, k1, k2);
    check_numbers(reader, record);
    for (int r : {r1, r2, r3}) check_mmff_index(r, 0, 4, "Periodic Table Row", record);
    m.allocate_dense();
    m.mmff_defstbn1(r1, r2, r3) = k1;
    m.mmff_defstbn2(r1, r2, r3) = k2;
    m.mmff_defstbn1(r3, r2, r1) = k2;
    m.mmff_defstbn2(r3, r2, r1) = k1;
  } else if (kw == "MMFFCOVRAD") {
    int e = 0;
    double radius = 0.0, chi = 0.0;
    reader.read_all(e, radius, chi);
    check_numbers(reader, record);
    check_mmff_index(e, 1, MMFF_CLASSES, "Atomic Number", record);
    m.allocate_dense();
    m.mmff_covrad(e) = radius;
    m.mmff_electroneg(e) = chi;
  } else if (kw == "MMFFPROP") {
    int n[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    reader.read_all(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]);
    check_numbers(reader, record);
    check_mmff_index(n[0], 1, MMFF_CLASSES, "Atom Type", record);
    m.allocate_dense();
    for (int p = 1; p <= 7; ++p) m.mmff_prop(p, n[0]) = n[p + 1];
  } else if (kw == "MMFFAROM") {
    int n[6] = {0, 0, 0, 0, 0, 0};
    reader.read_all(n[0], n[1], n[2], n[3], n[4], n[5]);
    check_numbers(reader, record);
    int table = 0;
    if (n[3] == 0 && n[4] == 0) table = 1;
    else if (n[3] == 1) table = 2;
    else if (n[4] == 1) table = 3;
    if (table == 0) return;
    check_mmff_index(n[0], 1, MAXMMFFAROM, "Atom Type", record);
    check_mmff_index(n[5], 1, 6, "Column", record);
    m.mmff_arom[PrmMmff::arom_index(table, n[0], n[5])] = n[2];
  }
}

}  // namespace

void readprm() {
  RunningNumbers run;
  // Records of two class (or type) numbers and two values, keyed by the pair rule.
  struct PairKind {
    const char* keyword;
    Running& running;
    Array1<double>& first;
    Array1<double>& second;
    int limit;
    const char* what;
    double second_preset;
  };
  PrmBond& b = prm_bond;
  PrmDipole& d = prm_dipole;
  const PairKind pair_kinds[] = {
      {"VDWPR", run.vdwpr, prm_vdw_pairs.prm_vdwpr_radius, prm_vdw_pairs.prm_vdwpr_epsilon, MAXTYP,
       "Atom Class or Type", 0.0},
      {"HBOND", run.hbond, prm_vdw_pairs.prm_hbond_radius, prm_vdw_pairs.prm_hbond_epsilon, MAXTYP,
       "Atom Class or Type", 0.0},
      {"BOND", run.bond, b.prm_bond_k, b.prm_bond_length, MAXCLASS, "Atom Class", 0.0},
      {"BOND5", run.bond5, b.prm_bond5_k, b.prm_bond5_length, MAXCLASS, "Atom Class", 0.0},
      {"BOND4", run.bond4, b.prm_bond4_k, b.prm_bond4_length, MAXCLASS, "Atom Class", 0.0},
      {"BOND3", run.bond3, b.prm_bond3_k, b.prm_bond3_length, MAXCLASS, "Atom Class", 0.0},
      {"DIPOLE", run.dipole, d.prm_dipole_moment, d.prm_dipole_position, MAXTYP, "Atom Type", 0.5},
      {"DIPOLE5", run.dipole5, d.prm_dipole5_moment, d.prm_dipole5_position, MAXTYP, "Atom Type", 0.5},
      {"DIPOLE4", run.dipole4, d.prm_dipole4_moment, d.prm_dipole4_position, MAXTYP, "Atom Type", 0.5},
      {"DIPOLE3", run.dipole3, d.prm_dipole3_moment, d.prm_dipole3_position, MAXTYP, "Atom Type", 0.5},
      {"PIBOND", run.pibond, prm_pi.prm_pibond_dforce, prm_pi.prm_pibond_dlength, MAXCLASS, "Atom Class", 0.0},
      {"PIBOND5", run.pibond5, prm_pi.prm_pibond5_dforce, prm_pi.prm_pibond5_dlength, MAXCLASS, "Atom Class", 0.0},
      {"PIBOND4", run.pibond4, prm_pi.prm_pibond4_dforce, prm_pi.prm_pibond4_dlength, MAXCLASS, "Atom Class", 0.0},
  };
  bool echoed = false;
  const int count = parameter_file.parameter_line_count;
  for (int i = 1; i <= count; ++i) {
    const std::string& line = parameter_file.parameter_lines(i);
    int next = 1;
    const std::string keyword = upper(nextword(line, next, 20));
    ffkeyline(parameter_line_as_written(i), ValueLine{ValueLine::File::parameter, i});
    if (keyword.empty()) continue;
    const Record record{keyword, i};
    const std::string_view value = std::string_view(line).substr(static_cast<std::size_t>(next - 1));

    const PairKind* pair = nullptr;
    for (const PairKind& kind : pair_kinds)
      if (keyword == kind.keyword) pair = &kind;

    if (pair != nullptr) {
      pair_record(value, record, pair->running, pair->first, pair->second, pair->limit, pair->what,
                  pair->second_preset, keyword == "VDWPR" || keyword == "HBOND");
    } else if (keyword == "ECHO") {
      if (!echoed) write_line("");
      echoed = true;
      write_line(trailing_trimmed(value));
    } else if (keyword == "ATOM") {
      atom_record(line, next, record);
    } else if (keyword == "VDW" || keyword == "VDW14") {
      int c = 0;
      double radius = 0.0, epsilon = 0.0, reduction = 0.0;
      ListReader reader(value);
      if (keyword == "VDW")
        reader.read_all(c, radius, epsilon, reduction);
      else
        reader.read_all(c, radius, epsilon);
      check_numbers(reader, record);
      if (c == 0) continue;
      check_index(c, MAXTYP, "Atom Class or Type", record);
      check_radius(radius, record);
      if (keyword == "VDW") {
        prm_vdw_types.prm_vdw_radius(c) = radius;
        prm_vdw_types.prm_vdw_epsilon(c) = epsilon;
        prm_vdw_types.prm_vdw_reduction(c) = reduction;
      } else {
        prm_vdw_types.prm_vdw14_radius(c) = radius;
        prm_vdw_types.prm_vdw14_epsilon(c) = epsilon;
      }
    } else if (keyword == "ELECTNEG") {
      int c1 = 0, c2 = 0, c3 = 0;
      double correction = 0.0;
      ListReader reader(value);
      reader.read_all(c1, c2, c3, correction);
      check_numbers(reader, record);
      check_key_numbers({c1, c2, c3}, MAXCLASS, "Atom Class", record);
      const int entry = run.electneg.next(record);
      prm_bond.prm_electneg_key.set(entry, angle_key(c1, c2, c3));
      prm_bond.prm_electneg_value(entry) = correction;
    } else if (keyword == "ANGLE") {
      angle_record(value, record, run.angle, prm_angle.prm_angle_k, prm_angle.prm_angle_ideal);
    } else if (keyword == "ANGLE5") {
      angle_record(value, record, run.angle5, prm_angle.prm_angle5_k, prm_angle.prm_angle5_ideal);
    } else if (keyword == "ANGLE4") {
      angle_record(value, record, run.angle4, prm_angle.prm_angle4_k, prm_angle.prm_angle4_ideal);
    } else if (keyword == "ANGLE3") {
      angle_record(value, record, run.angle3, prm_angle.prm_angle3_k, prm_angle.prm_angle3_ideal);
    } else if (keyword == "ANGLEF") {
      int c1 = 0, c2 = 0, c3 = 0;
      double k = 0.0, ideal = 0.0, periodicity = 0.0;
      ListReader reader(value);
      reader.read_all(c1, c2, c3, k, ideal, periodicity);
      check_numbers(reader, record);
      check_key_numbers({c1, c2, c3}, MAXCLASS, "Atom Class", record);
      const int entry = run.anglef.next(record);
      prm_angle.prm_anglef_key.set(entry, angle_key(c1, c2, c3));
      prm_angle.prm_anglef_k(entry) = k;
      prm_angle.prm_anglef_values(1, entry) = ideal;
      prm_angle.prm_anglef_values(2, entry) = periodicity;
    } else if (keyword == "STRBND") {
      int c1 = 0, c2 = 0, c3 = 0;
      double k1 = 0.0, k2 = 0.0;
      ListReader reader(value);
      reader.read_all(c1, c2, c3, k1, k2);
      check_numbers(reader, record);
      check_key_numbers({c1, c2, c3}, MAXCLASS, "Atom Class", record);
      const int entry = run.strbnd.next(record);
      prm_strbnd.prm_strbnd_key.set(entry, angle_key(c1, c2, c3));
      const bool reversed = angle_key_reversed(c1, c3);
      prm_strbnd.prm_strbnd_k(1, entry) = reversed ? k2 : k1;
      prm_strbnd.prm_strbnd_k(2, entry) = reversed ? k1 : k2;
    } else if (keyword == "UREYBRAD") {
      int c1 = 0, c2 = 0, c3 = 0;
      double k = 0.0, distance = 0.0;
      ListReader reader(value);
      reader.read_all(c1, c2, c3, k, distance);
      check_numbers(reader, record);
      check_key_numbers({c1, c2, c3}, MAXCLASS, "Atom Class", record);
      const int entry = run.urey.next(record);
      prm_urey.prm_urey_key.set(entry, angle_key(c1, c2, c3));
      prm_urey.prm_urey_k(entry) = k;
      prm_urey.prm_urey_distance(entry) = distance;
    } else if (keyword == "ANGANG") {
      int c = 0;
      double k[3] = {0.0, 0.0, 0.0};
      ListReader reader(value);
      reader.read_all(c, k[0], k[1], k[2]);
      check_numbers(reader, record);
      if (c == 0) continue;
      check_index(c, MAXCLASS, "Atom Class", record);
      for (int j = 1; j <= 3; ++j) prm_angang.prm_angang_k(j, c) = k[j - 1];
    } else if (keyword == "OPBEND") {
      four_class_record(value, record, run.opbend, prm_angle.prm_opbend_k, nullptr);
    } else if (keyword == "OPDIST") {
      four_class_record(value, record, run.opdist, prm_opdist.prm_opdist_k, nullptr);
    } else if (keyword == "IMPROPER") {
      four_class_record(value, record, run.improper, prm_improper.prm_improper_k, &prm_improper.prm_improper_ideal);
    } else if (keyword == "IMPTORS") {
      torsion_record(value, record, run.imptors, &PrmTorsion::imptors_fold, 3, false);
    } else if (keyword == "TORSION") {
      torsion_record(value, record, run.torsion, &PrmTorsion::torsion_fold, 6, true);
    } else if (keyword == "TORSION5") {
      torsion_record(value, record, run.torsion5, &PrmTorsion::torsion5_fold, 6, true);
    } else if (keyword == "TORSION4") {
      torsion_record(value, record, run.torsion4, &PrmTorsion::torsion4_fold, 6, true);
    } else if (keyword == "PITORS") {
      int c1 = 0, c2 = 0;
      double k = 0.0;
      ListReader reader(value);
      reader.read_all(c1, c2, k);
      check_numbers(reader, record);
      check_key_numbers({c1, c2}, MAXCLASS, "Atom Class", record);
      const int entry = run.pitors.next(record);
      prm_pitors.prm_pitors_key.set(entry, pair_key(c1, c2));
      prm_pitors.prm_pitors_k(entry) = k;
    } else if (keyword == "STRTORS") {
      int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
      double v[3] = {0.0, 0.0, 0.0};
      ListReader reader(value);
      reader.read_all(c1, c2, c3, c4, v[0], v[1], v[2]);
      check_numbers(reader, record);
      check_key_numbers({c1, c2, c3, c4}, MAXCLASS, "Atom Class", record);
      const int entry = run.strtors.next(record);
      prm_strtors.prm_strtors_key.set(entry, torsion_key(c1, c2, c3, c4));
      for (int j = 1; j <= 3; ++j) prm_strtors.prm_strtors_values(j, entry) = v[j - 1];
    } else if (keyword == "TORTORS") {
      i = tortors_record(value, i, record, run.tortor);
    } else if (keyword == "CHARGE") {
      int t = 0;
      double charge = 0.0;
      ListReader reader(value);
      reader.read_all(t, charge);
      check_numbers(reader, record);
      if (t == 0) continue;
      check_index(t, MAXTYP, "Atom Type", record);
      prm_charge.type_charge(t) = charge;
    } else if (keyword == "MULTIPOLE") {
      i = multipole_record(value, i, record, run.mpole);
    } else if (keyword == "POLARIZE") {
      int t = 0;
      double alpha = 0.0, damp = 0.0;
      int group[MAXPOLGRP] = {};
      ListReader reader(value);
      reader.read_all(t, alpha, damp);
      for (int j = 0; j < MAXPOLGRP; ++j) reader.read(group[j]);
      check_numbers(reader, record);
      if (t == 0) continue;
      check_index(t, MAXTYP, "Atom Type", record);
      for (int g : group)
        if (g < 0 || g > MAXTYP) reject("Atom Type " + std::to_string(g) + " out of Range" + record.where());
      prm_polarize.prm_polarize_alpha(t) = alpha;
      prm_polarize.prm_polarize_damp(t) = damp;
      for (int j = 1; j <= MAXPOLGRP; ++j) prm_polarize.prm_polarize_group_types(j, t) = group[j - 1];
    } else if (keyword == "PIATOM") {
      int c = 0;
      double electrons = 0.0, ionization = 0.0, repulsion = 0.0;
      ListReader reader(value);
      reader.read_all(c, electrons, ionization, repulsion);
      check_numbers(reader, record);
      if (c == 0) continue;
      check_index(c, MAXCLASS, "Atom Class", record);
      prm_pi.prm_piatom_electrons(c) = electrons;
      prm_pi.prm_piatom_ionization(c) = ionization;
      prm_pi.prm_piatom_repulsion(c) = repulsion;
    } else if (keyword == "METAL") {
      // Carries one integer that no part of the force field uses.
    } else if (keyword == "BIOTYPE") {
      biotype_record(line, next, record);
    } else if (keyword.compare(0, 4, "MMFF") == 0) {
      mmff_record(value, record, run);
    }
  }
}

}  // namespace varnos
