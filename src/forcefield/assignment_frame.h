// The frame shared by the valence parameter assignment routines: keyword-file
// parameter records (found by key_records()) read and listed; heading blocks printed once per
// call; undefined items reported with the abort flag; the bond between two
// atoms; term lists grown as terms are made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "forcefield/param_tables.h"
#include "frame/arrays.h"
#include "frame/line_values.h"
#include "frame/list_read.h"
#include "frame/run_control.h"

namespace varnos {

// The numbers a record may give for an atom class or an atom type (a sign is
// allowed where it chooses a frame or a direction: -MAXCLASS through
// MAXCLASS, -MAXTYP through MAXTYP), each with the noun of its refusal
// ("Only Atom Classes from -1000 through 1000 are Allowed"); the numbers of
// the structure's atoms are in system/atoms.h.
ValueRange atom_class_numbers();
ValueRange atom_type_numbers();
// The pi electrons a PIATOM record may give an atom: 0 through 2, which keeps
// the orbitals of every piece of the pi-system fillable.
ValueRange pi_electron_counts();

// A block of lines under a heading that is printed before the first line:
// an empty line, the title, an empty line, the column headings, an empty line.
class HeadingBlock {
 public:
  HeadingBlock(std::string title, std::string columns) : title_(std::move(title)), columns_(std::move(columns)) {}
  void line(std::string_view text);
  // Prints the heading alone when it has not been printed yet.
  void start();
  bool started() const { return started_; }

 private:
  std::string title_, columns_;
  bool started_ = false;
};

// The listing of additional parameters read from the keyword file; prints
// nothing while parameter listings are suppressed.
class AdditionalListing {
 public:
  AdditionalListing(std::string title, std::string columns) : block_(std::move(title), std::move(columns)) {}
  void line(std::string_view text);
  void start();

 private:
  HeadingBlock block_;
};

// The "Too many" message of a full parameter table: an empty line, the
// message, and the abort flag.
void table_full(std::string_view message);

// Atom number in 6 columns, a hyphen and the three-character atom name, as the
// undefined-parameter reports show an atom.
std::string atom_label(int atom);

// True when any of the atoms is active.
bool any_active(std::initializer_list<int> atoms);
// The smallest atomic number among the atoms.
int min_atomic_number(std::initializer_list<int> atoms);

// Reports an item without parameters under the block: nothing while the
// routine's term is off or when an atom has atomic number 0; otherwise the
// abort flag is set when an atom is active and the line is printed.
void report_undefined(HeadingBlock& block, bool term_on, std::initializer_list<int> atoms, std::string_view line,
                      bool exempt_dummy_atoms = true);

// Number of the bond between atoms x and y (found at y's position in the 1-2
// list of x), 0 when they are not bonded.
int bond_between(int x, int y);

// Grows a term table so that it holds at least n terms (by doubling, keeping
// the terms already made).
template <class T>
void ensure_terms(Array1<T>& a, int n) {
  if (a.allocated() && a.size() >= n) return;
  long m = a.allocated() ? a.size() : 0;
  a.resize(std::max<long>({n, 2 * m, 64}));
}
template <class T>
void ensure_terms(Array2<T>& a, int rows, int n) {
  if (a.allocated() && a.size2() >= n) return;
  long m = a.allocated() ? a.size2() : 0;
  a.resize(rows, std::max<long>({n, 2 * m, 64}));
}

// "5-Ring", "4-Ring" or "3-Ring" for a ring size of 5, 4 or 3.
std::string ring_label(int size);

// A general parameter table followed by its small-ring tables (BOND, BOND5,
// BOND4, BOND3 and the like), each table an entry with the fields keyword,
// ring (the ring size it serves, 0 for the general table) and key.

// One such table of two values per entry keyed by a pair of numbers, with its
// overflow message.
struct PairValueTable {
  const char* keyword;
  int ring;  // ring size the table serves, 0 for the general table
  KeyList& key;
  Array1<double>& first;   // first value of each entry (a force constant, a moment)
  Array1<double>& second;  // second value (an ideal length, a position)
  const char* full;
};

// Stores the two values of a record under its key (replacing an entry with the
// same key, else in the first free entry); a full table gets its message and
// the abort flag, and false is returned.
bool store_pair_record(const PairValueTable& t, std::string_view key, double first, double second);

// The table of a record keyword; the general table when none has the keyword.
template <class Table, std::size_t N>
Table& table_of_keyword(Table (&tables)[N], std::string_view keyword) {
  Table* t = &tables[0];
  for (Table& candidate : tables)
    if (keyword == candidate.keyword) t = &candidate;
  return *t;
}

// The ring tables serve only when every one of them holds entries.
template <class Table, std::size_t N>
bool ring_tables_in_use(const Table (&tables)[N]) {
  for (const Table& t : tables)
    if (t.ring != 0 && t.key.count() == 0) return false;
  return true;
}

// The table that serves an item in the smallest ring of the given size (0
// when in none): the ring table of that size, else the general table.
template <class Table, std::size_t N>
const Table& table_for_ring(const Table (&tables)[N], int size) {
  for (const Table& t : tables)
    if (t.ring != 0 && t.ring == size) return t;
  return tables[0];
}

// True when the force field is assigned by the MMFF94 rules.
bool mmff94_rules();

// Fixed-format pieces of the listings: classes right-aligned in w columns each.
std::string class_columns(std::initializer_list<int> classes, int width);

}  // namespace varnos
