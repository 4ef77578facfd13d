#include "forcefield/parameter_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/tortor_grid.h"
#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/io.h"
#include "frame/keyword_names.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "frame/text_input.h"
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
  for (const KeyRecord& r : key_records({"PARAMETERS"})) {
    LineValues values("GETPRM", r.line, OnRefusal::stop_now);
    // The file name as written; a quoted name may hold blanks.
    std::string given;
    values.text(given, Presence::required);
    values.end();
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
  const TextFile source{"GETPRM", "Parameter File", name};
  while (read_text_line(file, text, source, static_cast<int>(lines.size()) + 1)) {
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
// Records.  Every value is read through the values of its line; a refused
// value is reported and marks the input refused, the record stores nothing,
// and the reading goes on to the end of the file, so that the set-up names
// every refused value before it stops.  The numbers that key or index a table
// are read within their ranges.

namespace {

// The table of a kind of record is full by the number of its records.
[[noreturn]] void too_many(const std::string& text) {
  write_message(" READPRM  --  " + text);
  fatalstop();
}

// The next entry of a keyed list in parameter-file order.
class Running {
 public:
  Running(KeyList& list, const char* limit_name) : list_(list), limit_name_(limit_name) {}
  int next(const LineValues& record) {
    if (count_ >= list_.capacity()) full(record);
    return ++count_;
  }
  KeyList& list() { return list_; }
  // Advances the running number without writing an entry (records of other
  // tables that share the numbering); the entry number is checked only when
  // something is written there.
  int advance() { return ++count_; }
  // Entry number for a write at the current running number.
  int current(const LineValues& record) const {
    if (count_ > list_.capacity()) full(record);
    return count_;
  }

 private:
  [[noreturn]] void full(const LineValues& record) const {
    too_many("Too many " + record.name() + " Records at Line " + std::to_string(record.line().number) +
             "; Increase " + limit_name_);
  }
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

// Refuses a value beyond those read; true when the record was read whole and
// may be stored.
bool record_read(LineValues& values) {
  values.end();
  return !values.refused();
}

// The numbers a record may give.  Records that index a table by one number
// skip the number 0 (nothing is stored); keys of several numbers take a sign.
ValueRange table_numbers(int high, const char* what) { return values_between(0, high).named(what); }
ValueRange vdw_key_numbers() { return values_between(-MAXTYP, MAXTYP).named("Atom Classes or Types"); }

// Pair-keyed records with two values: BOND*, VDWPR, HBOND, PIBOND*, DIPOLE*;
// the first value of VDWPR and HBOND is a van der Waals size.  Both values
// are required but for a second value with a preset of its own (the position
// of a dipole).
void pair_record(LineValues& values, Running& running, Array1<double>& first, Array1<double>& second,
                 const ValueRange& numbers, double second_preset, bool radius_first) {
  int c1 = 0, c2 = 0;
  double a = 0.0, b = second_preset;
  read_keys(values, {&c1, &c2}, numbers);
  values.real(a, radius_first ? vdw_radii() : ValueRange{}, Presence::required);
  values.real(b, {}, second_preset == 0.0 ? Presence::required : Presence::optional);
  if (!record_read(values)) return;
  const int entry = running.next(values);
  running.list().set(entry, pair_key(c1, c2));
  first(entry) = a;
  second(entry) = b;
}

void angle_record(LineValues& values, Running& running, Array1<double>& force, Array2<double>& ideal) {
  int c1 = 0, c2 = 0, c3 = 0;
  double k = 0.0, a[3] = {0.0, 0.0, 0.0};
  read_keys(values, {&c1, &c2, &c3}, atom_class_numbers());
  read_reals(values, {&k, &a[0], &a[1], &a[2]}, 2);
  if (!record_read(values)) return;
  const int entry = running.next(values);
  running.list().set(entry, angle_key(c1, c2, c3));
  force(entry) = k;
  for (int j = 1; j <= 3; ++j) ideal(j, entry) = a[j - 1];
}

// Reads four classes and up to `triples` (amplitude, phase, fold) triples,
// the first `required` of them required, filed by fold.  A torsion record
// may leave out every triple: its folds are then all zero.
void torsion_terms(LineValues& values, int c[4], double amplitude[6], double phase[6], int triples = 6,
                   int required = 0) {
  read_keys(values, {&c[0], &c[1], &c[2], &c[3]}, atom_class_numbers());
  read_torsion_triples(values, amplitude, phase, triples, required);
}

void torsion_record(LineValues& values, Running& running, Array2<double>& (PrmTorsion::*fold)(int), int kept_folds,
                    bool torsion_rule) {
  int c[4] = {0, 0, 0, 0};
  double amplitude[6], phase[6];
  torsion_terms(values, c, amplitude, phase);
  if (!record_read(values)) return;
  const int entry = running.next(values);
  running.list().set(entry, torsion_rule ? torsion_key(c[0], c[1], c[2], c[3]) : written_key(c[0], c[1], c[2], c[3]));
  for (int k = 1; k <= kept_folds; ++k) {
    (prm_torsion.*fold)(k)(1, entry) = amplitude[k - 1];
    (prm_torsion.*fold)(k)(2, entry) = phase[k - 1];
  }
}

// Four classes as written and one value, or two with `second` (OPBEND,
// OPDIST, IMPROPER, MMFFOPBEND).  The second value, the ideal angle of an
// improper dihedral, may be left out: 0, the planar centre.
void four_class_record(LineValues& values, Running& running, Array1<double>& first, Array1<double>* second,
                       bool last_pair = false) {
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  double a = 0.0, b = 0.0;
  read_keys(values, {&c1, &c2, &c3, &c4}, atom_class_numbers());
  values.real(a, {}, Presence::required);
  if (second) values.real(b);
  if (!record_read(values)) return;
  const int entry = running.next(values);
  running.list().set(entry, last_pair ? last_pair_key(c1, c2, c3, c4) : written_key(c1, c2, c3, c4));
  first(entry) = a;
  if (second) (*second)(entry) = b;
}

// The next value as text when it is written in quotes: the description of an
// ATOM or BIOTYPE record, which may be left out.
void quoted_text(LineValues& values, std::string& text) {
  const std::string next = values.next_value();
  if (!next.empty() && (next[0] == '"' || next[0] == '\'')) values.text(text);
}

// Text kept to a width, without trailing blanks, as the table stores it.
std::string kept(const std::string& text, std::size_t width) {
  const std::string cut = text.substr(0, width);
  return cut.substr(0, cut.find_last_not_of(' ') + 1);
}

void atom_record(LineValues& values) {
  // Types from 1 through 4999 and classes from 1 through 999 (a class of 0,
  // or none, is the type's number); a type of 0 stores nothing.
  int t = 0, c = 0, atomic_number = 0, valence = 0;
  double mass = 0.0;
  std::string symbol, description;
  const ValueRange classes = table_numbers(MAXCLASS - 1, "Atom Classes");
  values.integer(t, table_numbers(MAXTYP - 1, "Atom Types"), Presence::required);
  const std::string type_written = values.written();
  values.integer(c, classes);
  if (c == 0 && !classes.contains(t))
    values.refuse(type_written, "out of Range", classes.statement() + ", and a Class of 0 Takes the Type's Number");
  values.text(symbol);
  quoted_text(values, description);
  values.integer(atomic_number);
  values.real(mass, atom_masses());
  values.integer(valence);
  if (!record_read(values) || t == 0) return;
  PrmAtomTypes& a = prm_atom_types;
  a.type_class(t) = c == 0 ? t : c;
  a.type_symbol(t) = kept(symbol, 3);
  a.type_description(t) = kept(description, 24);
  a.type_atomic_number(t) = atomic_number;
  a.type_mass(t) = mass;
  a.type_valence(t) = valence;
}

void biotype_record(LineValues& values) {
  int number = 0, t = 0;
  std::string name, description;
  values.integer(number, table_numbers(MAXBIO - 1, "Biopolymer Types"), Presence::required);
  values.text(name);
  quoted_text(values, description);
  values.integer(t, table_numbers(MAXTYP, "Atom Types"));
  if (record_read(values) && number != 0) prm_biotypes.biotype_type(number) = t;
}

// The lines of the parameter file, for the records that span several.
RecordLines parameter_lines() {
  return RecordLines{"READPRM", ValueLine::File::parameter, parameter_file.parameter_line_count,
                     parameter_line_as_written, OnRefusal::stop_after_setup};
}

// Returns the index of the last line the record takes (its own line when its
// grid sizes were not read).
int tortors_record(const LineValues& record, Running& running) {
  TortorGrid g;
  if (read_tortor_grid(parameter_lines(), record.line().number, g)) {
    const int entry = running.next(record);
    prm_tortor.prm_tortor_key.set(entry, written_key(g.c[0], g.c[1], g.c[2], g.c[3], g.c[4]));
    store_tortor_grid(g, entry);
  }
  return g.last_line;
}

// Returns the index of the last line the record takes, whether or not it was
// refused: a refused record takes only the lines of numbers after its
// refused line, so that a record that follows a short one is read.
int multipole_record(const LineValues& record, Running& running) {
  const int i = record.line().number;
  MultipoleRecord m;
  const auto types = [](int) { return atom_type_numbers(); };
  if (!read_multipole(parameter_lines(), i, MultipoleNumbers{types, types}, m)) return m.last_line;
  const int entry = running.next(record);
  prm_mpole.prm_mpole_key.set(entry, written_key(m.site, std::abs(m.z), std::abs(m.x), std::abs(m.y)));
  for (int k = 1; k <= MPOLE_VALUES; ++k) prm_mpole.prm_mpole_values(k, entry) = m.values[k - 1];
  prm_mpole.prm_mpole_frame_kind(entry) = multipole_frame_kind(m.z, m.x, m.y);
  return m.last_line;
}

// The MMFF94 records.  Numbers that index a table are checked against it,
// and the type of a bond, angle, stretch-bend, torsion or bond charge
// increment must be one that the tables hold.  An angle whose ideal angle is
// 0, a stretch-bend or bond charge increment whose first class is 0 and an
// aromatic type change of no table store nothing; the numbers of such a
// record are checked only when it is stored.

// Reads a required integer and returns it as written.
std::string integer_as_written(LineValues& values, int& value) {
  values.integer(value, {}, Presence::required);
  return values.written();
}

// Refuses a number of a stored record that lies outside its table.
void check_stored(LineValues& values, int value, const std::string& written, int low, int high, const char* what) {
  const ValueRange range = values_between(low, high).named(what);
  if (!range.contains(value)) values.refuse(written, "out of Range", range.statement());
}

// Reads the type of an MMFF94 record: required, and one of `allowed`
// (ascending), which the refusal names as a range ("Only Angle Types from 0
// through 8 are Allowed") or one by one ("Only Bond Types 0 and 1 are
// Allowed").
void read_mmff_type(LineValues& values, int& type, const std::vector<int>& types, const std::string& noun) {
  std::string statement;
  if (types.size() > 2 && types.back() - types.front() + 1 == static_cast<int>(types.size())) {
    statement = values_between(types.front(), types.back()).named(noun).statement();
  } else {
    std::vector<std::string> numbers;
    for (const int t : types) numbers.push_back(std::to_string(t));
    statement = words_statement(std::vector<std::string_view>(numbers.begin(), numbers.end()));
    statement.insert(std::string_view("Only ").size(), noun + " ");
  }
  if (!values.integer(type)) {
    if (!values.refused()) values.refuse_missing(statement);
    return;
  }
  if (std::find(types.begin(), types.end(), type) == types.end())
    values.refuse(values.written(), "out of Range", statement);
}

void mmff_torsion_record(LineValues& values, RunningNumbers& run) {
  int c[4] = {0, 0, 0, 0};
  double amplitude[6], phase[6];
  int type = 3;
  torsion_terms(values, c, amplitude, phase, 3, 3);
  read_mmff_type(values, type, {0, 1, 2, 4, 5}, "Torsion Types");
  run.torsion.advance();
  if (!record_read(values)) return;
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
            run.torsion.current(values));
      break;
    case 1:
    case 2: {
      const int entry = run.torsion.current(values);
      if (entry > MAXMMFFTORS) too_many("Too many MMFFTORSION Records at Line " + std::to_string(values.line().number));
      write(prm_mmff.torsion_key(type), [type](int k) -> Array2<double>& { return prm_mmff.torsion_fold(type, k); },
            entry);
      break;
    }
    case 4:
      write(prm_torsion.prm_torsion4_key, [](int k) -> Array2<double>& { return prm_torsion.torsion4_fold(k); },
            run.torsion4.next(values));
      break;
    default:  // 5
      write(prm_torsion.prm_torsion5_key, [](int k) -> Array2<double>& { return prm_torsion.torsion5_fold(k); },
            run.torsion5.next(values));
      break;
  }
}

// MMFFANGLE and MMFFSTRBND: three classes, two values and the type (0
// through `highest_type`), all required.  True when the record is to be
// stored: it was read whole, the tables hold it (`held`, given the classes
// and values read), and its classes lie within the tables (the centre from
// 1, the ends from `end_low`).
template <class Held>
bool mmff_triple_record(LineValues& values, int c[3], double v[2], int& type, int highest_type,
                        const std::string& noun, int end_low, Held held) {
  std::string written[3];
  for (int k = 0; k < 3; ++k) written[k] = integer_as_written(values, c[k]);
  read_reals(values, {&v[0], &v[1]}, 2);
  std::vector<int> types(static_cast<std::size_t>(highest_type + 1));
  std::iota(types.begin(), types.end(), 0);
  read_mmff_type(values, type, types, noun);
  if (!record_read(values) || !held()) return false;
  for (int k = 0; k < 3; ++k)
    check_stored(values, c[k], written[k], k == 1 ? 1 : end_low, MMFF_CLASSES, "Atom Classes");
  if (values.refused()) return false;
  prm_mmff.allocate_dense();
  return true;
}

void mmff_record(LineValues& values, RunningNumbers& run) {
  const std::string& kw = values.name();
  PrmMmff& m = prm_mmff;
  const ValueRange elements = values_between(1, MMFF_CLASSES).named("Atomic Numbers");
  const ValueRange classes = values_between(1, MMFF_CLASSES).named("Atom Classes");
  if (kw == "MMFFVDW") {
    int c = 0;
    double v[4] = {0, 0, 0, 0};
    std::string letter = "C";
    values.integer(c, table_numbers(MMFF_WIDE_CLASSES, "Atom Classes"), Presence::required);
    read_reals(values, {&v[0], &v[1], &v[2], &v[3]}, 4);
    values.text(letter);
    if (!record_read(values) || c == 0) return;
    m.allocate_dense();
    prm_vdw_types.prm_vdw_radius(c) = v[0];
    m.mmff_vdw_n(c) = v[1];
    m.mmff_vdw_a(c) = v[2];
    m.mmff_vdw_alpha(c) = v[3];
    m.mmff_vdw_da(c) = upper(letter.substr(0, 1));  // "a" is an acceptor too
  } else if (kw == "MMFFBOND") {
    int c1 = 0, c2 = 0, type = 2;
    double k = 0.0, length = 0.0;
    read_keys(values, {&c1, &c2}, classes);
    read_reals(values, {&k, &length}, 2);
    read_mmff_type(values, type, {0, 1}, "Bond Types");
    run.bond.advance();
    if (!record_read(values)) return;
    m.allocate_dense();
    m.mmff_bond_k(c1, c2, type) = m.mmff_bond_k(c2, c1, type) = k;
    m.mmff_bond_length(c1, c2, type) = m.mmff_bond_length(c2, c1, type) = length;
  } else if (kw == "MMFFBONDER") {
    int e1 = 0, e2 = 0;
    double length = 0.0, k = 0.0;
    read_keys(values, {&e1, &e2}, elements);
    read_reals(values, {&length, &k}, 2);
    if (!record_read(values)) return;
    m.allocate_dense();
    m.mmff_bonder_length(e1, e2) = m.mmff_bonder_length(e2, e1) = length;
    m.mmff_bonder_k(e1, e2) = m.mmff_bonder_k(e2, e1) = k;
  } else if (kw == "MMFFANGLE") {
    int c[3] = {0, 0, 0}, type = 3;
    double v[2] = {0.0, 0.0};  // force constant, ideal angle
    run.angle.advance();
    if (!mmff_triple_record(values, c, v, type, 8, "Angle Types", 0, [&v] { return v[1] != 0.0; })) return;
    m.mmff_angle[PrmMmff::angle_index(type, c[0], c[1], c[2])] = {v[0], v[1]};
    m.mmff_angle[PrmMmff::angle_index(type, c[2], c[1], c[0])] = {v[0], v[1]};
  } else if (kw == "MMFFSTRBND") {
    int c[3] = {0, 0, 0}, type = 4;
    double v[2] = {0.0, 0.0};  // the constants of the first and the second bond
    if (!mmff_triple_record(values, c, v, type, 11, "Stretch-Bend Types", 1, [&c] { return c[0] != 0; })) return;
    m.mmff_strbnd[PrmMmff::strbnd_index(type, c[0], c[1], c[2])] = {v[0], v[1]};
    if (c[2] != c[0]) m.mmff_strbnd[PrmMmff::strbnd_index(type, c[2], c[1], c[0])] = {v[1], v[0]};
  } else if (kw == "MMFFOPBEND") {
    four_class_record(values, run.opbend, prm_angle.prm_opbend_k, nullptr, true);
  } else if (kw == "MMFFTORSION") {
    mmff_torsion_record(values, run);
  } else if (kw == "MMFFBCI") {
    int c1 = 0, c2 = 0, type = 2;
    double increment = MMFF_MISSING;
    const std::string w1 = integer_as_written(values, c1), w2 = integer_as_written(values, c2);
    values.real(increment, {}, Presence::required);
    // The published table also lists rows of bond type 4, which MMFF94
    // assigns to no bond: their classes are checked like any other row's,
    // and they are not kept.
    read_mmff_type(values, type, {0, 1, 4}, "Bond Types");
    if (!record_read(values) || c1 == 0) return;
    check_stored(values, c1, w1, 1, MMFF_CLASSES, "Atom Classes");
    check_stored(values, c2, w2, 1, MMFF_CLASSES, "Atom Classes");
    if (values.refused() || type > 1) return;
    m.allocate_dense();
    m.mmff_bci(c1, c2, type) = increment;
    m.mmff_bci(c2, c1, type) = -increment;
  } else if (kw == "MMFFPBCI") {
    int c = 0;
    double p = 0.0, u = 0.0;
    values.integer(c, table_numbers(MMFF_WIDE_CLASSES, "Atom Classes"), Presence::required);
    read_reals(values, {&p, &u}, 2);
    if (!record_read(values) || c == 0) return;
    m.allocate_dense();
    m.mmff_pbci(c) = p;
    m.mmff_pbci_adjust(c) = u;
  } else if (kw == "MMFFEQUIV") {
    int level[5] = {1000, 1000, 1000, 1000, 1000};
    int row = 0;
    for (int& l : level) values.integer(l, {}, Presence::required);
    values.integer(row, values_between(1, MAXMMFFEQUIV).named("Equivalence Rows"), Presence::required);
    if (!record_read(values)) return;
    m.allocate_dense();
    for (int l = 1; l <= 5; ++l) m.mmff_equiv(l, row) = level[l - 1];
  } else if (kw == "MMFFDEFSTBN") {
    int r1 = 1000, r2 = 1000, r3 = 1000;
    double k1 = 0.0, k2 = 0.0;
    read_keys(values, {&r1, &r2, &r3}, values_between(0, 4).named("Periodic Table Rows"));
    read_reals(values, {&k1, &k2}, 2);
    if (!record_read(values)) return;
    m.allocate_dense();
    m.mmff_defstbn1(r1, r2, r3) = k1;
    m.mmff_defstbn2(r1, r2, r3) = k2;
    m.mmff_defstbn1(r3, r2, r1) = k2;
    m.mmff_defstbn2(r3, r2, r1) = k1;
  } else if (kw == "MMFFCOVRAD") {
    int e = 0;
    double radius = 0.0, chi = 0.0;
    values.integer(e, elements, Presence::required);
    read_reals(values, {&radius, &chi}, 2);
    if (!record_read(values)) return;
    m.allocate_dense();
    m.mmff_covrad(e) = radius;
    m.mmff_electroneg(e) = chi;
  } else if (kw == "MMFFPROP") {
    int n[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    values.integer(n[0], values_between(1, MMFF_CLASSES).named("Atom Types"), Presence::required);
    for (int p = 1; p < 9; ++p) values.integer(n[p], {}, Presence::required);
    if (!record_read(values)) return;
    m.allocate_dense();
    for (int p = 1; p <= 7; ++p) m.mmff_prop(p, n[0]) = n[p + 1];
  } else if (kw == "MMFFAROM") {
    int n[6] = {0, 0, 0, 0, 0, 0};
    std::string written[6];
    for (int p = 0; p < 6; ++p) written[p] = integer_as_written(values, n[p]);
    if (!record_read(values)) return;
    int table = 0;
    if (n[3] == 0 && n[4] == 0) table = 1;
    else if (n[3] == 1) table = 2;
    else if (n[4] == 1) table = 3;
    if (table == 0) return;
    check_stored(values, n[0], written[0], 1, MAXMMFFAROM, "Atom Types");
    check_stored(values, n[5], written[5], 1, 6, "Columns");
    if (values.refused()) return;
    m.mmff_arom[PrmMmff::arom_index(table, n[0], n[5])] = n[2];
  }
}

}  // namespace

void readprm() {
  forget_line_marks(ValueLine::File::parameter);
  RunningNumbers run;
  // Records of two class (or type) numbers and two values, keyed by the pair rule.
  struct PairKind {
    const char* keyword;
    Running& running;
    Array1<double>& first;
    Array1<double>& second;
    ValueRange numbers;
    double second_preset;
  };
  PrmBond& b = prm_bond;
  PrmDipole& d = prm_dipole;
  const ValueRange classes = atom_class_numbers(), types = atom_type_numbers(), vdw = vdw_key_numbers();
  const PairKind pair_kinds[] = {
      {"VDWPR", run.vdwpr, prm_vdw_pairs.prm_vdwpr_radius, prm_vdw_pairs.prm_vdwpr_epsilon, vdw, 0.0},
      {"HBOND", run.hbond, prm_vdw_pairs.prm_hbond_radius, prm_vdw_pairs.prm_hbond_epsilon, vdw, 0.0},
      {"BOND", run.bond, b.prm_bond_k, b.prm_bond_length, classes, 0.0},
      {"BOND5", run.bond5, b.prm_bond5_k, b.prm_bond5_length, classes, 0.0},
      {"BOND4", run.bond4, b.prm_bond4_k, b.prm_bond4_length, classes, 0.0},
      {"BOND3", run.bond3, b.prm_bond3_k, b.prm_bond3_length, classes, 0.0},
      {"DIPOLE", run.dipole, d.prm_dipole_moment, d.prm_dipole_position, types, 0.5},
      {"DIPOLE5", run.dipole5, d.prm_dipole5_moment, d.prm_dipole5_position, types, 0.5},
      {"DIPOLE4", run.dipole4, d.prm_dipole4_moment, d.prm_dipole4_position, types, 0.5},
      {"DIPOLE3", run.dipole3, d.prm_dipole3_moment, d.prm_dipole3_position, types, 0.5},
      {"PIBOND", run.pibond, prm_pi.prm_pibond_dforce, prm_pi.prm_pibond_dlength, classes, 0.0},
      {"PIBOND5", run.pibond5, prm_pi.prm_pibond5_dforce, prm_pi.prm_pibond5_dlength, classes, 0.0},
      {"PIBOND4", run.pibond4, prm_pi.prm_pibond4_dforce, prm_pi.prm_pibond4_dlength, classes, 0.0},
  };
  bool echoed = false;
  const int count = parameter_file.parameter_line_count;
  for (int i = 1; i <= count; ++i) {
    const std::string_view written = parameter_line_as_written(i);
    ffkeyline(written, ValueLine{ValueLine::File::parameter, i});
    LineValues values("READPRM", ValueLine{ValueLine::File::parameter, i}, written, OnRefusal::stop_after_setup);
    const std::string& keyword = values.name();
    if (keyword.empty()) continue;

    const PairKind* pair = nullptr;
    for (const PairKind& kind : pair_kinds)
      if (keyword == kind.keyword) pair = &kind;

    if (pair != nullptr) {
      pair_record(values, pair->running, pair->first, pair->second, pair->numbers, pair->second_preset,
                  keyword == "VDWPR" || keyword == "HBOND");
    } else if (keyword == "ECHO") {
      // The text as written after the keyword, with the blanks before it.
      const std::string text = values.rest();
      if (values.refused()) continue;
      std::string name, after;
      keyword_and_value(parameter_file.parameter_lines(i), name, after);
      if (!echoed) write_line("");
      echoed = true;
      write_line(text.empty() ? std::string() : after.substr(0, after.find_first_not_of(" \t")) + text);
    } else if (keyword == "ATOM") {
      atom_record(values);
    } else if (keyword == "VDW" || keyword == "VDW14") {
      int c = 0;
      double radius = 0.0, epsilon = 0.0, reduction = 0.0;
      values.integer(c, table_numbers(MAXTYP, "Atom Classes or Types"), Presence::required);
      values.real(radius, vdw_radii());
      values.real(epsilon);
      if (keyword == "VDW") values.real(reduction);
      if (!record_read(values) || c == 0) continue;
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
      read_keys(values, {&c1, &c2, &c3}, classes);
      values.real(correction, {}, Presence::required);
      if (!record_read(values)) continue;
      const int entry = run.electneg.next(values);
      prm_bond.prm_electneg_key.set(entry, angle_key(c1, c2, c3));
      prm_bond.prm_electneg_value(entry) = correction;
    } else if (keyword == "ANGLE") {
      angle_record(values, run.angle, prm_angle.prm_angle_k, prm_angle.prm_angle_ideal);
    } else if (keyword == "ANGLE5") {
      angle_record(values, run.angle5, prm_angle.prm_angle5_k, prm_angle.prm_angle5_ideal);
    } else if (keyword == "ANGLE4") {
      angle_record(values, run.angle4, prm_angle.prm_angle4_k, prm_angle.prm_angle4_ideal);
    } else if (keyword == "ANGLE3") {
      angle_record(values, run.angle3, prm_angle.prm_angle3_k, prm_angle.prm_angle3_ideal);
    } else if (keyword == "ANGLEF") {
      int c1 = 0, c2 = 0, c3 = 0;
      double k = 0.0, ideal = 0.0, periodicity = 0.0;
      read_keys(values, {&c1, &c2, &c3}, classes);
      read_reals(values, {&k, &ideal, &periodicity}, 2);
      if (!record_read(values)) continue;
      const int entry = run.anglef.next(values);
      prm_angle.prm_anglef_key.set(entry, angle_key(c1, c2, c3));
      prm_angle.prm_anglef_k(entry) = k;
      prm_angle.prm_anglef_values(1, entry) = ideal;
      prm_angle.prm_anglef_values(2, entry) = periodicity;
    } else if (keyword == "STRBND") {
      int c1 = 0, c2 = 0, c3 = 0;
      double k1 = 0.0, k2 = 0.0;
      read_keys(values, {&c1, &c2, &c3}, classes);
      read_reals(values, {&k1, &k2}, 1);
      if (!record_read(values)) continue;
      const int entry = run.strbnd.next(values);
      prm_strbnd.prm_strbnd_key.set(entry, angle_key(c1, c2, c3));
      const bool reversed = angle_key_reversed(c1, c3);
      prm_strbnd.prm_strbnd_k(1, entry) = reversed ? k2 : k1;
      prm_strbnd.prm_strbnd_k(2, entry) = reversed ? k1 : k2;
    } else if (keyword == "UREYBRAD") {
      int c1 = 0, c2 = 0, c3 = 0;
      double k = 0.0, distance = 0.0;
      read_keys(values, {&c1, &c2, &c3}, classes);
      read_reals(values, {&k, &distance}, 2);
      if (!record_read(values)) continue;
      const int entry = run.urey.next(values);
      prm_urey.prm_urey_key.set(entry, angle_key(c1, c2, c3));
      prm_urey.prm_urey_k(entry) = k;
      prm_urey.prm_urey_distance(entry) = distance;
    } else if (keyword == "ANGANG") {
      int c = 0;
      double k[3] = {0.0, 0.0, 0.0};
      values.integer(c, table_numbers(MAXCLASS, "Atom Classes"), Presence::required);
      read_reals(values, {&k[0], &k[1], &k[2]}, 3);
      if (!record_read(values) || c == 0) continue;
      for (int j = 1; j <= 3; ++j) prm_angang.prm_angang_k(j, c) = k[j - 1];
    } else if (keyword == "OPBEND") {
      four_class_record(values, run.opbend, prm_angle.prm_opbend_k, nullptr);
    } else if (keyword == "OPDIST") {
      four_class_record(values, run.opdist, prm_opdist.prm_opdist_k, nullptr);
    } else if (keyword == "IMPROPER") {
      four_class_record(values, run.improper, prm_improper.prm_improper_k, &prm_improper.prm_improper_ideal);
    } else if (keyword == "IMPTORS") {
      torsion_record(values, run.imptors, &PrmTorsion::imptors_fold, 3, false);
    } else if (keyword == "TORSION") {
      torsion_record(values, run.torsion, &PrmTorsion::torsion_fold, 6, true);
    } else if (keyword == "TORSION5") {
      torsion_record(values, run.torsion5, &PrmTorsion::torsion5_fold, 6, true);
    } else if (keyword == "TORSION4") {
      torsion_record(values, run.torsion4, &PrmTorsion::torsion4_fold, 6, true);
    } else if (keyword == "PITORS") {
      int c1 = 0, c2 = 0;
      double k = 0.0;
      read_keys(values, {&c1, &c2}, classes);
      values.real(k, {}, Presence::required);
      if (!record_read(values)) continue;
      const int entry = run.pitors.next(values);
      prm_pitors.prm_pitors_key.set(entry, pair_key(c1, c2));
      prm_pitors.prm_pitors_k(entry) = k;
    } else if (keyword == "STRTORS") {
      int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
      double v[3] = {0.0, 0.0, 0.0};
      read_keys(values, {&c1, &c2, &c3, &c4}, classes);
      read_reals(values, {&v[0], &v[1], &v[2]}, 3);
      if (!record_read(values)) continue;
      const int entry = run.strtors.next(values);
      prm_strtors.prm_strtors_key.set(entry, torsion_key(c1, c2, c3, c4));
      for (int j = 1; j <= 3; ++j) prm_strtors.prm_strtors_values(j, entry) = v[j - 1];
    } else if (keyword == "TORTORS") {
      i = tortors_record(values, run.tortor);
    } else if (keyword == "CHARGE") {
      int t = 0;
      double charge = 0.0;
      values.integer(t, table_numbers(MAXTYP, "Atom Types"), Presence::required);
      values.real(charge, {}, Presence::required);
      if (!record_read(values) || t == 0) continue;
      prm_charge.type_charge(t) = charge;
    } else if (keyword == "MULTIPOLE") {
      i = multipole_record(values, run.mpole);
    } else if (keyword == "POLARIZE") {
      int t = 0;
      double alpha = 0.0, damp = 0.0;
      int group[MAXPOLGRP] = {};
      const ValueRange polarize_types = table_numbers(MAXTYP, "Atom Types");
      values.integer(t, polarize_types, Presence::required);
      read_reals(values, {&alpha, &damp}, 1);
      for (int& g : group) values.integer(g, polarize_types);
      if (!record_read(values) || t == 0) continue;
      prm_polarize.prm_polarize_alpha(t) = alpha;
      prm_polarize.prm_polarize_damp(t) = damp;
      for (int j = 1; j <= MAXPOLGRP; ++j) prm_polarize.prm_polarize_group_types(j, t) = group[j - 1];
    } else if (keyword == "PIATOM") {
      int c = 0;
      double electrons = 0.0, ionization = 0.0, repulsion = 0.0;
      values.integer(c, table_numbers(MAXCLASS, "Atom Classes"), Presence::required);
      values.real(electrons, pi_electron_counts(), Presence::required);
      read_reals(values, {&ionization, &repulsion}, 2);
      if (!record_read(values) || c == 0) continue;
      prm_pi.prm_piatom_electrons(c) = electrons;
      prm_pi.prm_piatom_ionization(c) = ionization;
      prm_pi.prm_piatom_repulsion(c) = repulsion;
    } else if (keyword == "METAL") {
      // Carries one integer that no part of the force field uses.
      int unused = 0;
      values.integer(unused);
      values.end();
    } else if (keyword == "BIOTYPE") {
      biotype_record(values);
    } else if (keyword.compare(0, 4, "MMFF") == 0) {
      mmff_record(values, run);
    }
  }
  // The first words of the lines that no reader took (a record joined to
  // other text, a keyword of the keyword file, a misspelt record); then a
  // line of numbers that no record took: the values of a misspelt record,
  // or grid lines beyond those a TORTORS header asks for.
  check_line_names(parameter_lines());
  parameter_lines().refuse_untaken_number_lines();
}

}  // namespace varnos
