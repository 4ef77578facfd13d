/*
 * Gives the parameter assignment routines shared number ranges, headings that print once, failure
 * reports and bond lookups. Problems are collected rather than ending the run here: a full table,
 * or an undefined term touching an active atom, sets output_control.abort_flag and returns, so the
 * caller can go on and list further problems.
 */
#include "forcefield/assignment_frame.h"

#include <algorithm>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

ValueRange atom_class_numbers() { return values_between(-MAXCLASS, MAXCLASS).named("Atom Classes"); }
ValueRange atom_type_numbers() { return values_between(-MAXTYP, MAXTYP).named("Atom Types"); }
ValueRange pi_electron_counts() { return values_between(0, 2).named("Pi Electrons"); }

void HeadingBlock::start() {
  if (started_) return;
  started_ = true;
  write_line("");
  write_line(title_);
  write_line("");
  write_line(columns_);
  write_line("");
}

void HeadingBlock::line(std::string_view text) {
  start();
  write_line(text);
}

void AdditionalListing::line(std::string_view text) {
  // Returning before the block is touched leaves its heading unprinted, so it still appears if a
  // line comes after suppression ends.
  if (output_control.suppress_listings) return;
  block_.line(text);
}

void AdditionalListing::start() {
  if (!output_control.suppress_listings) block_.start();
}

void table_full(std::string_view message) {
  write_message(message);
  output_control.abort_flag = true;
}

bool store_pair_record(const PairValueTable& t, std::string_view key, double first, double second) {
  const int slot = t.key.store(key);
  // Slot 0 means no entry was free; returning here keeps both value arrays from being written at
  // index 0.
  if (slot == 0) {
    table_full(t.full);
    return false;
  }
  t.first(slot) = first;
  t.second(slot) = second;
  return true;
}

std::string atom_label(int atom) {
  return fmt::I(atom, 6) + "-" + fmt::pad(atom_table.atom_name(atom), 3);
}

bool any_active(std::initializer_list<int> atoms) {
  for (int a : atoms)
    if (active_atoms.atom_active(a)) return true;
  return false;
}

int min_atomic_number(std::initializer_list<int> atoms) {
  int z = 0;
  bool first = true;
  for (int a : atoms) {
    int za = atom_properties.atomic_number(a);
    // Zero is a real atomic number here, so `first` marks the unset state: {6, 1, 8} gives 1 and
    // {6, 0} gives 0. An empty list also gives 0.
    if (first || za < z) z = za;
    first = false;
  }
  return z;
}

void report_undefined(HeadingBlock& block, bool term_on, std::initializer_list<int> atoms, std::string_view line,
                      bool exempt_dummy_atoms) {
  if (!term_on || (exempt_dummy_atoms && min_atomic_number(atoms) == 0)) return;
  // Only active atoms make the gap fatal; the line is printed either way.
  if (any_active(atoms)) output_control.abort_flag = true;
  block.line(line);
}

int bond_between(int x, int y) {
  // The same k indexes list_12 and atom_bonds, so both must keep one neighbour order.
  for (int k = 1; k <= connectivity.count_12(x); ++k)
    if (connectivity.list_12(k, x) == y) return bond_list.atom_bonds(k, x);
  return 0;
}

std::string ring_label(int size) {
  switch (size) {
    case 5: return "5-Ring";
    case 4: return "4-Ring";
    case 3: return "3-Ring";
    default: return "";
  }
}

bool mmff94_rules() { return forcefield_name.forcefield == "MMFF94"; }

std::string class_columns(std::initializer_list<int> classes, int width) {
  std::string s;
  for (int c : classes) s += fmt::I(c, width);
  return s;
}

}  // namespace varnos
