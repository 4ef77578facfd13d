// Test support for the molecular-system tests: a clean state of the tables,
// structures built from bond lists, fixtures read through the coordinate
// reader, and the console text of a run that is expected to stop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/internal_coordinates.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos::testing {

// Puts the run-wide tables and the molecular-system tables into their
// start-up condition and closes every channel.
inline void reset_system_tables() { reset_shared_tables(); }

// Sets up n atoms at the origin whose 1-2 lists hold the given bonds,
// ascending, as the coordinate reader leaves them.
inline void build_structure(int n, const std::vector<std::pair<int, int>>& bond_pairs) {
  atom_table.atom_count = n;
  atom_table.resize(n);
  atom_properties.resize(n);
  connectivity.resize(n);
  for (auto [a, b] : bond_pairs) {
    connectivity.list_12(++connectivity.count_12(a), a) = b;
    connectivity.list_12(++connectivity.count_12(b), b) = a;
  }
  for (int i = 1; i <= n; ++i) {
    int* slots = connectivity.list_12.column(i);
    std::sort(slots, slots + connectivity.count_12(i));
  }
}

// A ring of the given atoms in the given order, as bond pairs.
inline std::vector<std::pair<int, int>> ring_bonds(const std::vector<int>& atoms) {
  std::vector<std::pair<int, int>> bonds;
  for (std::size_t k = 0; k < atoms.size(); ++k) bonds.emplace_back(atoms[k], atoms[(k + 1) % atoms.size()]);
  return bonds;
}

inline std::string data_file(const std::string& name) { return std::string(VARNOS_TEST_DATA) + "/" + name; }

// Reads a file through the coordinate reader on channel 1.
inline void read_coordinates(const std::string& path) {
  ASSERT_TRUE(open_unit(1, path, FileMode::Read)) << path;
  readxyz(1);
  close_unit(1);
}

// Runs the action, which must end in the fatal stop, and returns what it wrote.
inline std::string stop_text(const std::function<void()>& action) {
  ConsoleCapture console;
  bool stopped = false;
  try {
    action();
  } catch (const FatalStop&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "no fatal stop; output:\n" << console.text();
  return console.text();
}

// The text begins with the expected lines.
inline void expect_starts_with(const std::string& text, const std::string& expected) {
  EXPECT_EQ(text.substr(0, expected.size()), expected);
}

// Entries 1..count of one column of a (slot, item) table.
inline std::vector<int> column_of(const Array2<int>& table, int item, int count) {
  std::vector<int> v;
  for (int j = 1; j <= count; ++j) v.push_back(table(j, item));
  return v;
}

}  // namespace varnos::testing
