#include "system/coordinates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/list_read.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/sorting.h"
#include "frame/text.h"
#include "frame/text_input.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/internal_coordinates.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Reads the next line of the file, under the rule of every text file read,
// and counts it; false at the end of the file.
bool read_record(std::istream& in, const TextFile& file, std::string& record, int& line) {
  if (!read_text_line(in, record, file, line + 1)) return false;
  ++line;
  return true;
}

// A line with no text in any column is skipped; one with text past column
// 120 alone is read, so that the reader refuses it.
bool blank_record(std::string_view record) { return firstchar(record) == 0; }

// An atom number in a message: six columns, wider only when the value needs it.
std::string atom_number_field(long long value) { return fmt::I(value, value >= -99999 && value <= 999999 ? 6 : 12); }

// The largest magnitude of a coordinate, in Angstrom (the longest cell edge).
// A position beyond it is no structure a run can use: its distances lose
// their digits and it does not fit the coordinate fields of the trial file.
constexpr double kLongestCoordinate = 1.0e6;
const ValueRange kCoordinates(-kLongestCoordinate, false, kLongestCoordinate, false, "Coordinates", "Angstroms");
// Atom numbers are any positive numbers; atoms numbered otherwise than 1, 2,
// 3 ... are renumbered.
const ValueRange kAtomNumbers(1.0, false, HUGE_VAL, false, "Atom Numbers");
const ValueRange kAtomCounts(1.0, false, MAXATM, false, "Atom Counts");

// What an atom line gives, said where a line in another layout stands in an
// atom's place (the comment line of a file of element symbols and
// coordinates, or a symbol where the atom number stands).
constexpr const char* kAtomLineLayout = "Atom Lines Give Number, Name, x, y, z, Atom Type and Bonded Atoms";

ValueLine file_line(int line) { return ValueLine{ValueLine::File::coordinate, line}; }

// The name under which the values of a line are refused: the atom whose line
// is read (0 for the count line), so that a refusal reads
// " READXYZ  --  Error in Coordinate File at Atom     2: 0,5 has a Decimal
// Comma at Line 4".
std::string atom_line_name(int atom) { return "Error in Coordinate File at Atom" + fmt::I(atom, 6) + ":"; }
// The name under which the values of the periodic box line are refused.
constexpr const char* kBoxLineName = "Error in Coordinate File at the Periodic Box:";

// The columns of a line that are read.
std::string_view read_columns(std::string_view record) {
  return record.substr(0, std::min<std::size_t>(record.size(), LINE_LENGTH));
}

// True for a value, as written, that starts no integer: a word, a symbol, a
// real (a comma or a number too large is refused by the reader itself).
bool no_integer(const std::string& written) {
  if (written.empty() || written == ",") return false;
  ListReader reader(written);
  long long value = 0;
  return !reader.read(value) && reader.malformed();
}

// True for a line that reads as an atom line: an integer, a name that begins
// with a letter and three coordinates (what follows is not looked at).  The
// count line of a structure gives a count and a title, which is no such line.
bool reads_as_atom_line(std::string_view read) {
  ListReader reader(read);
  long long number = 0;
  std::string name;
  double x = 0.0, y = 0.0, z = 0.0;
  return reader.read(number) && reader.read(name) && !name.empty() &&
         std::isalpha(static_cast<unsigned char>(name[0])) && reader.read(x) && reader.read(y) && reader.read(z);
}

// Stops the run with the message and the line it comes from.
[[noreturn]] void line_error(const std::string& message, int line) {
  write_message(message + file_line(line).where());
  fatalstop();
}

// The base name's file with the given extension.
std::string base_file(const char* extension) {
  return file_names.base_name.substr(0, static_cast<std::size_t>(std::max(0, file_names.base_name_length))) + "." +
         extension;
}

bool lists_atom(int atom, int partner) {
  const int* slots = connectivity.list_12.column(atom);
  for (int j = 0; j < connectivity.count_12(atom); ++j)
    if (slots[j] == partner) return true;
  return false;
}

// Replaces the file numbers of all atoms and bonded atoms by positions.  A
// number carried by several atom lines maps to the last of them; a bonded
// number that no atom line carries becomes 0, which is no atom.
void renumber_atoms(int n) {
  std::vector<std::pair<int, int>> map;  // (file number, position), by number, then position
  map.reserve(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) map.emplace_back(atom_table.file_atom_label(k), k);
  std::sort(map.begin(), map.end());
  auto position_of = [&map](int label) {
    auto it = std::upper_bound(map.begin(), map.end(), std::make_pair(label, MAXATM + 1));
    if (it == map.begin() || (it - 1)->first != label) return 0;
    return (it - 1)->second;
  };
  for (int i = 1; i <= n; ++i) {
    int* slots = connectivity.list_12.column(i);
    for (int j = 0; j < connectivity.count_12(i); ++j) slots[j] = position_of(slots[j]);
  }
  for (int i = 1; i <= n; ++i) {
    atom_table.file_atom_label(i) = i;
    sortint(connectivity.count_12(i), connectivity.list_12.column(i));
  }
}

// Reads the count line: its first value is the number of atoms, the rest of
// the line the title, as written (a comma may separate the two, as it
// separates values).
int read_count_line(const std::string& record, int line) {
  LineValues values("READXYZ", atom_line_name(0), file_line(line), record, OnRefusal::stop_now);
  int n = 0;
  values.integer(n, kAtomCounts, Presence::required);
  if (values.next_value() == ",") values.end();  // a comma with no title after it
  std::string rest = values.rest();
  if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);
  const int first = firstchar(rest);
  if (first > 0) {
    const int last = trimlen(rest);
    structure_title.title =
        rest.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  } else {
    structure_title.title.clear();
  }
  structure_title.title_length = static_cast<int>(structure_title.title.size());
  return n;
}

// Reads an atom line into atom i: the atom number, the name, x, y, z, the
// atom type and up to MAXVAL bonded atoms, each value whole; values missing
// at the end of the line keep their presets, and a value beyond them is
// refused.
void read_atom_line(const std::string& record, int i, int line) {
  LineValues values("READXYZ", atom_line_name(i), file_line(line), record, OnRefusal::stop_now);
  const std::string first = values.next_value();
  if (no_integer(first)) values.refuse(first, "is not an Integer", kAtomLineLayout);
  int label = 0;
  values.integer(label, kAtomNumbers);

  // The name is a word that begins with a letter, of which three characters
  // are kept; a number in its place is no name (a line without one would
  // shift every value after it), and a colon or semicolon, which separate no
  // values, would hide the value after it in the name.
  std::string name;
  if (values.text(name)) {
    const std::string written = values.written();
    if (!std::isalpha(static_cast<unsigned char>(written[0])))
      values.refuse(written, "is not an Atom Name", "Only Names that Begin with a Letter are Allowed");
    else if (written.find_first_of(":;") != std::string::npos)
      values.refuse(written, "is not an Atom Name", "Only Names without a Colon or Semicolon are Allowed");
  }
  double xyz[3] = {0.0, 0.0, 0.0};
  for (double& v : xyz) values.real(v, kCoordinates);
  int type = 0;
  values.integer(type);
  // A bonded atom listed twice would make two bonds between the same atoms.
  // A 0 is no atom, and the connection check refuses it.
  int* bonded = connectivity.list_12.column(i);
  int j = 0;
  while (j < MAXVAL && values.integer(bonded[j])) {
    if (bonded[j] != 0 && std::find(bonded, bonded + j, bonded[j]) != bonded + j)
      values.refuse(values.written(), "is Listed Twice as a Bonded Atom");
    ++j;
  }
  values.end();

  atom_table.file_atom_label(i) = label;
  atom_table.atom_name(i) = name.substr(0, 3);
  atom_table.x(i) = xyz[0];
  atom_table.y(i) = xyz[1];
  atom_table.z(i) = xyz[2];
  atom_table.atom_type(i) = type;
}

// A line of numbers alone, six or more of them, gives the periodic cell: a,
// b, c and alpha, beta, gamma (an atom line has a name).  Once the line is
// known as such, its values are read whole, each within its range, and the
// three angles must together open a cell.
bool read_box_line(const std::string& record, int line) {
  const std::string_view read = read_columns(record);
  if (!numbers_only_line(read)) return false;
  double cell[6];
  if (ListReader(read).read_all(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]) != 6) return false;

  LineValues values("READXYZ", kBoxLineName, file_line(line), record, OnRefusal::stop_now);
  std::string angles;  // as written
  for (int k = 0; k < 6; ++k) {
    values.real(cell[k], k < 3 ? cell_edges() : cell_angles(), Presence::required);
    if (k >= 3) angles += (k > 3 ? " " : "") + values.written();
  }
  values.end();
  if (!angles_define_cell(cell[3], cell[4], cell[5])) values.refuse(angles, "Define No Cell", cell_angles_statement());
  PeriodicBox& box = periodic_box;
  for (int k = 1; k <= 3; ++k) {
    box.box_length(k) = cell[k - 1];
    box.box_angle(k) = cell[k + 2];
  }
  box.use_periodic = true;
  cellsetup();
  return true;
}

// Refuses a line after the last of n atoms that reads as an atom line: an
// atom beyond the count, which would otherwise be dropped.  Blank lines are
// passed over; any other line (the count line of the next structure) is left
// unread for the next call, the stream put back where the last atom ended.
void refuse_atom_beyond_count(std::istream& in, const TextFile& file, int n, int line) {
  const TextPlace after_last = text_place(in);
  if (after_last.position == std::istream::pos_type(-1)) return;
  std::string record;
  while (read_record(in, file, record, line)) {
    if (blank_record(record)) continue;
    const std::string_view read = read_columns(record);
    if (reads_as_atom_line(read)) {
      LineValues values("READXYZ", atom_line_name(n + 1), file_line(line), read, OnRefusal::stop_now);
      values.refuse(values.values_text(), "Follows the Last Atom",
                    "The Count Line Gives " + std::to_string(n) + (n == 1 ? " Atom" : " Atoms"));
    }
    break;
  }
  return_to(in, after_last);
}

}  // namespace

void open_output_file(int unit, const std::string& name, const char* routine) {
  if (!open_unit(unit, name, FileMode::Write)) {
    write_message(std::string(" ") + routine + "  --  Unable to Open the File " + name);
    fatalstop();
  }
}

void getxyz() {
  std::string xyzfile;
  bool exist = false;
  check_file_name_length("GETXYZ", next_argument_length());
  nextarg(xyzfile, exist);
  if (exist) {
    setbasename(xyzfile);
    defaultext(xyzfile, "xyz", "old");
    exist = file_exists(xyzfile);
    if (!exist) write_message(" GETXYZ  --  Unable to Find the Cartesian Coordinate File " + xyzfile);
  }
  while (!exist) {
    write_line("");
    write_prompt(" Enter Cartesian Coordinate File Name :  ");
    xyzfile = read_answer("GETXYZ", "Coordinate File Name");
    xyzfile.resize(static_cast<std::size_t>(trimlen(xyzfile)));
    check_file_name_length("GETXYZ", xyzfile.size());
    xyzfile.resize(static_cast<std::size_t>(trimlen(xyzfile)));
    const bool named = !xyzfile.empty();
    setbasename(xyzfile);
    defaultext(xyzfile, "xyz", "old");
    exist = file_exists(xyzfile);
    if (!exist && named) write_message(" GETXYZ  --  Unable to Find the Cartesian Coordinate File " + xyzfile);
  }

  save_options.coordinate_type = "CARTESIAN";
  int ixyz = freeunit();
  if (!open_unit(ixyz, xyzfile, FileMode::Read)) {
    write_message(" GETXYZ  --  Unable to Open the File " + xyzfile);
    fatalstop();
  }
  readxyz(ixyz, xyzfile);
  close_unit(ixyz);
  if (output_control.abort_flag) {
    write_message(" GETXYZ  --  Cartesian Coordinates File does not Contain Any Atoms");
    fatalstop();
  }
}

void readxyz(int unit, const std::string& name) {
  AtomTable& at = atom_table;
  Connectivity& conn = connectivity;
  at.atom_count = 0;

  bool opened = false;
  std::string xyzfile = name;
  if (!unit_is_open(unit)) {
    xyzfile = base_file("xyz");
    std::string status = "old";
    fileversion(xyzfile, status);
    if (!file_exists(xyzfile) || !open_unit(unit, xyzfile, FileMode::Read)) {
      write_message(" READXYZ  --  Unable to Find the Cartesian Coordinates File");
      fatalstop();
    }
    opened = true;
  }
  std::istream& in = unit_stream(unit);
  const TextFile file{"READXYZ", "Coordinate File", xyzfile};

  // The count line is the first non-blank line; none means no structure.
  output_control.abort_flag = true;
  std::string record;
  int line = 0;
  bool found = false;
  while (read_record(in, file, record, line)) {
    if (!blank_record(record)) {
      found = true;
      break;
    }
  }

  int n = 0;
  const int count_line = line;
  // The line of each atom, for the messages of the checks that follow.
  std::vector<int> atom_line;
  if (found) {
    output_control.abort_flag = false;
    n = read_count_line(record, count_line);

    at.resize(n);
    atom_properties.resize(n);
    conn.resize(n);
    for (int i = 1; i <= n; ++i) {
      atom_table.file_atom_label(i) = 0;
      atom_table.atom_name(i).clear();
      at.x(i) = 0.0;
      at.y(i) = 0.0;
      at.z(i) = 0.0;
      at.atom_type(i) = 0;
      for (int j = 1; j <= MAXVAL; ++j) conn.list_12(j, i) = 0;
      conn.count_12(i) = 0;
      conn.count_13(i) = 0;
      conn.count_14(i) = 0;
      conn.count_15(i) = 0;
    }
    at.atom_count = n;

    atom_line.assign(static_cast<std::size_t>(n) + 1, 0);
    int i = 1;
    while (i <= n) {
      if (!read_record(in, file, record, line)) {
        write_message(" READXYZ  --  " + atom_line_name(i) + " the File Ends after Line " + std::to_string(line));
        fatalstop();
      }
      if (blank_record(record)) continue;
      if (i == 1 && read_box_line(record, line)) continue;
      read_atom_line(record, i, line);
      atom_line[static_cast<std::size_t>(i)] = line;
      ++i;
    }
    refuse_atom_beyond_count(in, file, n, line);
  }
  if (opened) close_unit(unit);

  for (int i = 1; i <= n; ++i) {
    int count = 0;
    for (int j = 1; j <= MAXVAL; ++j)
      if (conn.list_12(j, i) != 0) count = j;
    conn.count_12(i) = count;
    sortint(count, conn.list_12.column(i));
  }

  bool sequential = true;
  for (int i = 1; i <= n && sequential; ++i) sequential = atom_table.file_atom_label(i) == i;
  if (!sequential) {
    write_message(" READXYZ  --  Atom Labels not Sequential, Attempting to Renumber");
    renumber_atoms(n);
  }

  if (n <= 10000) {
    bool clash = false;
    chkxyz(clash);
  }

  // Every bond must be listed by both of its atoms; an entry that is no atom
  // of the structure, or the atom itself, fails the same way.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= conn.count_12(i); ++j) {
      int k = conn.list_12(j, i);
      if (k < 1 || k > n || k == i || !lists_atom(k, i)) {
        line_error(" READXYZ  --  Check Connection of Atom" + atom_number_field(k) + " to Atom" + fmt::I(i, 6),
                   atom_line[static_cast<std::size_t>(i)]);
      }
    }
  }
}

void chkxyz(bool& clash) {
  const AtomTable& at = atom_table;
  const int n = at.atom_count;
  clash = false;
  for (int i = 1; i < n; ++i) {
    const double xi = at.x(i), yi = at.y(i), zi = at.z(i);
    for (int j = i + 1; j <= n; ++j) {
      double dx = at.x(j) - xi, dy = at.y(j) - yi, dz = at.z(j) - zi;
      if (dx * dx + dy * dy + dz * dz < 1.0e-6) {
        if (!clash) write_line("");
        clash = true;
        write_line(" CHKXYZ  --  Warning, Atoms" + fmt::I(i, 6) + " and" + fmt::I(j, 6) + " have Identical Coordinates");
      }
    }
  }
}

namespace {

// The fields of a coordinate in the coordinate-file layout: by DIGITS, one or
// two columns wider for large values so that fields stay apart.
struct CoordinateFields {
  int width = 0;
  int decimals = 0;
};

CoordinateFields coordinate_fields() {
  const AtomTable& at = atom_table;
  double largest = 0.0, smallest = 0.0;
  for (int i = 1; i <= at.atom_count; ++i) {
    largest = std::max({largest, at.x(i), at.y(i), at.z(i)});
    smallest = std::min({smallest, at.x(i), at.y(i), at.z(i)});
  }
  const int digits = output_control.output_digits;
  CoordinateFields f;
  f.width = std::max(6, digits) + 6;
  if (largest >= 100000.0 || smallest <= -10000.0) {
    f.width += 2;
  } else if (largest >= 10000.0 || smallest <= -1000.0) {
    f.width += 1;
  }
  f.decimals = digits <= 6 ? 6 : (digits <= 8 ? 8 : 10);
  // A value that would fill its whole field (a coordinate of -100000 or a
  // cell edge of a million Angstroms) runs into the field before it, and the
  // line would not read back: the fields widen until the widest value leaves
  // a blank before it.
  std::vector<double> extremes = {largest, smallest};
  if (periodic_box.use_periodic)
    for (int k = 1; k <= 3; ++k) extremes.insert(extremes.end(), {periodic_box.box_length(k), periodic_box.box_angle(k)});
  constexpr int kWidestField = 30;
  for (bool fills = true; fills && f.width < kWidestField;) {
    fills = false;
    for (const double v : extremes) fills = fills || (std::isfinite(v) && fmt::F(v, f.width, f.decimals)[0] != ' ');
    if (fills) ++f.width;
  }
  return f;
}

}  // namespace

int first_atom_beyond_fields() {
  const AtomTable& at = atom_table;
  // A coordinate beyond the longest cell edge is refused when the file is
  // read again.
  for (int i = 1; i <= at.atom_count; ++i)
    for (const double v : {at.x(i), at.y(i), at.z(i)})
      if (!std::isfinite(v) || std::fabs(v) > kLongestCoordinate) return i;
  const CoordinateFields f = coordinate_fields();
  for (int i = 1; i <= at.atom_count; ++i)
    for (const double v : {at.x(i), at.y(i), at.z(i)})
      if (fmt::F(v, f.width, f.decimals).find('*') != std::string::npos) return i;
  return 0;
}

std::string xyz_text() {
  const AtomTable& at = atom_table;
  const int n = at.atom_count;

  // Field widths: atom numbers by the atom count; coordinates by DIGITS.
  const int count_width = n >= 1000000 ? 8 : (n >= 100000 ? 7 : 6);
  const auto [width, decimals] = coordinate_fields();

  std::string text = fmt::I(n, count_width);
  // The title is cut where the count line would run past the columns that
  // the reader reads, so that the file reads back.
  const std::size_t room = static_cast<std::size_t>(LINE_LENGTH) - text.size() - 2;
  if (structure_title.title_length > 0)
    text += "  " + structure_title.title.substr(
                       0, std::min(room, static_cast<std::size_t>(structure_title.title_length)));
  text += '\n';
  if (periodic_box.use_periodic) {
    text += ' ';
    for (int k = 1; k <= 3; ++k) text += fmt::F(periodic_box.box_length(k), width, decimals);
    for (int k = 1; k <= 3; ++k) text += fmt::F(periodic_box.box_angle(k), width, decimals);
    text += '\n';
  }
  for (int i = 1; i <= n; ++i) {
    text += fmt::I(i, count_width);
    text += "  ";
    text += fmt::pad(atom_table.atom_name(i), 3);
    text += fmt::F(at.x(i), width, decimals);
    text += fmt::F(at.y(i), width, decimals);
    text += fmt::F(at.z(i), width, decimals);
    text += fmt::I(at.atom_type(i), 6);
    for (int j = 1; j <= connectivity.count_12(i); ++j) text += fmt::I(connectivity.list_12(j, i), count_width);
    text += '\n';
  }
  return text;
}

void writexyz(int unit) {
  bool opened = false;
  if (!unit_is_open(unit)) {
    std::string xyzfile = base_file("xyz");
    std::string status = "new";
    fileversion(xyzfile, status);
    open_output_file(unit, xyzfile, "WRITEXYZ");
    opened = true;
  }
  std::ostream& o = unit_stream(unit);
  o << xyz_text();
  o.flush();
  if (opened) close_unit(unit);
}

void dumperrfile() {
  int ierr = freeunit();
  std::string errorfile = base_file("err");
  std::string status = "new";
  fileversion(errorfile, status);
  open_output_file(ierr, errorfile, "DUMPERRFILE");
  const std::string& type = save_options.coordinate_type;
  if (type == "CARTESIAN" || type == "RIGIDBODY") {
    writexyz(ierr);
  } else if (type == "INTERNAL") {
    writeint(ierr);
  }
  close_unit(ierr);
}

}  // namespace varnos
