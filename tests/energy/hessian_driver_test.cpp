// The sparse Hessian driver: the packed layout (row start and stop, columns,
// the diagonal) for one, two and three atoms, an inactive atom and blocks at
// the storage cut-off; the verbose storage line; storage that grows with what
// is stored; the diagonal-only path; the term index following a changed
// topology; coordinates left untouched.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "energy/hessian_test_support.h"
#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos::testing {
namespace {

using valence_fixture::add_angle;
using valence_fixture::add_bond;
using valence_fixture::build_valence_fixture;

// Atoms on a line along x, 1.5 Angstrom apart, no terms, the bond term on.
void line_of_atoms(int n) {
  std::vector<std::array<double, 3>> xyz;
  for (int i = 0; i < n; ++i) xyz.push_back({1.5 * i, 0.1 * (i % 2), 0.0});
  start_molecule(xyz);
  switch_on_only({1});
}

struct Layout {
  std::vector<std::int64_t> start, stop;
  std::vector<int> cols;
};

Layout layout_of(const SparseHessian& h) {
  Layout l;
  for (int r = 1; r <= h.hessian_row_start.upper(); ++r) {
    l.start.push_back(h.hessian_row_start(r));
    l.stop.push_back(h.hessian_row_stop(r));
  }
  for (std::int64_t p = 1; p <= h.stored; ++p) l.cols.push_back(h.hessian_col_index(p));
  return l;
}

struct LayoutCase {
  const char* name;
  int atoms;
  std::vector<std::pair<int, int>> bonds;  // (atom, atom) with force constants 300, 500, ...
  int inactive;                            // 0: all active
  int cutoff_rule;                         // 0: zero; 1: the largest element of block (1, 2); 2: just above it
  Layout expected;
  const char* verbose;
};

const LayoutCase kLayouts[] = {
    {"one atom", 1, {}, 0, 0, {{1, 3, 4}, {2, 3, 3}, {2, 3, 3}},
     " HESSIAN  --          3 Elements   100.00 % Off-Diag Hessian Storage"},
    {"two bonded atoms", 2, {{1, 2}}, 0, 0,
     {{1, 6, 10, 13, 15, 16}, {5, 9, 12, 14, 15, 15}, {2, 3, 4, 5, 6, 3, 4, 5, 6, 4, 5, 6, 5, 6, 6}},
     " HESSIAN  --         15 Elements   100.00 % Off-Diag Hessian Storage"},
    // The inactive middle atom: empty rows, and no block with it; the zero
    // block between atoms 1 and 3 is stored at cut-off 0.
    {"inactive middle atom", 3, {{1, 2}, {2, 3}}, 2, 0,
     {{1, 6, 10, 1, 1, 1, 13, 15, 16},
      {5, 9, 12, 0, 0, 0, 14, 15, 15},
      {2, 3, 7, 8, 9, 3, 7, 8, 9, 7, 8, 9, 8, 9, 9}},
     " HESSIAN  --         15 Elements    41.67 % Off-Diag Hessian Storage"},
    {"cut-off at a block's largest element", 3, {{1, 2}, {2, 3}}, 0, 1,
     {{1, 6, 10, 13, 18, 22, 25, 27, 28},
      {5, 9, 12, 17, 21, 24, 26, 27, 27},
      {2, 3, 4, 5, 6, 3, 4, 5, 6, 4, 5, 6, 5, 6, 7, 8, 9, 6, 7, 8, 9, 7, 8, 9, 8, 9, 9}},
     " HESSIAN  --         27 Elements    75.00 % Off-Diag Hessian Storage"},
    {"cut-off just above it", 3, {{1, 2}, {2, 3}}, 0, 2,
     {{1, 3, 4, 4, 9, 13, 16, 18, 19},
      {2, 3, 3, 8, 12, 15, 17, 18, 18},
      {2, 3, 3, 5, 6, 7, 8, 9, 6, 7, 8, 9, 7, 8, 9, 8, 9, 9}},
     " HESSIAN  --         18 Elements    50.00 % Off-Diag Hessian Storage"},
};

TEST(HessianDriver, KeywordSetsTheStorageThreshold) {
  struct Case {
    std::vector<std::string> lines;
    double cutoff;
  };
  const Case cases[] = {{{}, 0.0}, {{"HESS-CUTOFF 0.01"}, 0.01}, {{"HESS-CUTOFF 2", "hess-cutoff -1"}, -1.0}};
  for (const Case& c : cases) {
    hessian_rows.hessian_cutoff = 5.0;
    key_file.key_lines.assign(static_cast<long>(c.lines.size()) + 1, "");
    for (std::size_t k = 0; k < c.lines.size(); ++k) key_file.key_lines(static_cast<long>(k) + 1) = c.lines[k];
    key_file.key_line_count = static_cast<int>(c.lines.size());
    hessian_keys();
    EXPECT_EQ(hessian_rows.hessian_cutoff, c.cutoff) << c.lines.size();
  }
  key_file = KeyFile{};
}

TEST(HessianDriver, PackedLayout) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    line_of_atoms(c.atoms);
    double k = 300.0;
    for (auto [a, b] : c.bonds) {
      add_bond(a, b, k, 1.4);
      k += 200.0;
    }
    if (c.inactive != 0) active_atoms.atom_active(c.inactive) = false;
    if (c.cutoff_rule != 0) {
      const Array2<double> full = dense_hessian();
      double big = 0.0;
      for (int r = 1; r <= 3; ++r)
        for (int col = 4; col <= 6; ++col) big = std::max(big, std::fabs(full(r, col)));
      ASSERT_GT(big, 0.0);
      hessian_rows.hessian_cutoff = c.cutoff_rule == 1 ? big : std::nextafter(big, 1e300);
    }
    output_control.verbose = true;
    ConsoleCapture console;
    SparseHessian h;
    hessian(h);
    const Layout l = layout_of(h);
    EXPECT_EQ(l.start, c.expected.start);
    EXPECT_EQ(l.stop, c.expected.stop);
    EXPECT_EQ(l.cols, c.expected.cols);
    EXPECT_EQ(h.stored, static_cast<std::int64_t>(c.expected.cols.size()));
    EXPECT_EQ(console.text(), std::string(c.verbose) + "\n");
    if (c.inactive != 0) {
      for (int a = 1; a <= 3; ++a) EXPECT_EQ(h.hessian_diag(3 * (c.inactive - 1) + a), 0.0);
    }
  }
}

// Two atoms at the bond's ideal length along x: the block is 2 k along x and
// nothing else, with the opposite sign between the atoms.
TEST(HessianDriver, PackedValuesOfOneBond) {
  line_of_atoms(2);
  atom_table.y(2) = 0.0;
  atom_table.x(2) = 1.5;
  add_bond(1, 2, 250.0, 1.5);
  SparseHessian h;
  hessian(h);
  const double diag[6] = {500.0, 0.0, 0.0, 500.0, 0.0, 0.0};
  for (int r = 1; r <= 6; ++r) EXPECT_NEAR(h.hessian_diag(r), diag[r - 1], 1e-12);
  // Row 1: columns 2, 3 (own block), 4, 5, 6 (atom 2).
  const double row1[5] = {0.0, 0.0, -500.0, 0.0, 0.0};
  for (int p = 1; p <= 5; ++p) EXPECT_NEAR(h.hessian_values(p), row1[p - 1], 1e-12);
  // The row sets keep the rows of the last atom.
  EXPECT_NEAR(hessian_rows.hessian_x(1, 2), 500.0, 1e-12);
  EXPECT_NEAR(hessian_rows.hessian_x(1, 1), -500.0, 1e-12);
}

// A chain with bonds and angles couples each atom to the next two.  With a
// positive cut-off only those blocks are stored and the packed arrays stay
// small; at cut-off 0 the whole upper triangle is stored.
TEST(HessianDriver, StorageGrowsWithWhatIsStored) {
  const int n = 400;
  line_of_atoms(n);
  for (int i = 1; i <= n; ++i) atom_table.z(i) = 0.3 * std::sin(0.7 * i);
  for (int i = 1; i < n; ++i) add_bond(i, i + 1, 320.0, 1.45);
  for (int i = 2; i < n; ++i) add_angle(i - 1, i, i + 1, 0, "HARMONIC", 50.0, 112.0);
  switch_on_only({1, 2});
  const std::int64_t triangle = 3LL * n * (3LL * n - 1) / 2;

  hessian_rows.hessian_cutoff = 1e-6;
  SparseHessian h;
  hessian(h);
  EXPECT_EQ(h.stored, 3LL * n + 9LL * ((n - 1) + (n - 2)));
  EXPECT_LT(h.hessian_values.size(), triangle / 20);
  EXPECT_EQ(h.hessian_values.size(), h.hessian_col_index.size());
  const Array2<double> sparse = unpack(h);

  hessian_rows.hessian_cutoff = 0.0;
  SparseHessian full;
  hessian(full);
  EXPECT_EQ(full.stored, triangle);
  EXPECT_EQ(full.hessian_values.size(), triangle);
  // The dropped blocks are exactly zero.
  EXPECT_EQ(deviation(unpack(full), sparse), 0.0);
}

TEST(HessianDriver, RunningOutOfMemoryStopsWithAMessage) {
  SparseHessian h;
  ConsoleCapture console;
  EXPECT_THROW(reserve_sparse_hessian(h, std::int64_t{1} << 62), FatalStop);
  EXPECT_NE(console.text().find("\n HESSIAN  --  Not Enough Memory to Store the Sparse Hessian\n"), std::string::npos);
}

// The diagonal-only path gives the packed path's diagonal bit for bit, also
// when a switched-on term can reach every atom (the charge placeholder adds
// nothing but makes the driver clear and scan all atoms); the packed result
// is the same either way, at cut-off 0 and above it.
TEST(HessianDriver, DiagonalPathAndFullScanAgree) {
  struct Case {
    const char* name;
    valence_fixture::ValenceOptions options;
    bool every_atom;
    double cutoff;
  };
  const Case cases[] = {
      {"plain", {}, false, 0.0},
      {"anharmonic, groups, cut-off 5", {.anharmonic = true, .groups = true}, false, 5.0},
      {"inactive atom, every atom", {.inactive_atom = 4}, true, 0.0},
      {"every atom, cut-off 5", {.anharmonic = true}, true, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_valence_fixture(c.options);
    switch_on_only(kBendStretchSlots);
    hessian_rows.hessian_cutoff = c.cutoff;
    SparseHessian local;
    hessian(local);
    term_switches.chargeterm = c.every_atom;
    SparseHessian h;
    hessian(h);
    Array1<double> diag;
    hessian_diagonal(diag);
    ASSERT_EQ(diag.size(), 3 * atom_table.atom_count);
    for (int r = 1; r <= diag.size(); ++r) EXPECT_EQ(diag(r), h.hessian_diag(r)) << "row " << r;
    ASSERT_EQ(h.stored, local.stored);
    for (int r = 1; r <= diag.size(); ++r) {
      EXPECT_EQ(h.hessian_row_start(r), local.hessian_row_start(r));
      EXPECT_EQ(h.hessian_row_stop(r), local.hessian_row_stop(r));
    }
    for (std::int64_t p = 1; p <= h.stored; ++p) {
      EXPECT_EQ(h.hessian_col_index(p), local.hessian_col_index(p));
      EXPECT_EQ(h.hessian_values(p), local.hessian_values(p));
    }
  }
}

// The numerical rows move atoms only in a copy of their positions.
TEST(HessianDriver, CoordinatesAreBitIdenticalAfterTheCall) {
  build_valence_fixture({.anharmonic = true});
  switch_on_only(kBendStretchSlots);
  const int n = atom_table.atom_count;
  const std::vector<double> before_x(atom_table.x.begin(), atom_table.x.end());
  const std::vector<double> before_y(atom_table.y.begin(), atom_table.y.end());
  const std::vector<double> before_z(atom_table.z.begin(), atom_table.z.end());
  SparseHessian h;
  hessian(h);
  Array1<double> diag;
  hessian_diagonal(diag);
  EXPECT_EQ(std::memcmp(before_x.data(), atom_table.x.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(before_y.data(), atom_table.y.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(before_z.data(), atom_table.z.data(), n * sizeof(double)), 0);
}

// The per-atom term index follows changed term lists and atom counts between
// calls, and a repeated call gives the same packed Hessian.
TEST(HessianDriver, FollowsAChangedTopology) {
  build_valence_fixture();
  switch_on_only(kBendStretchSlots);
  hessian_rows.hessian_cutoff = 0.0;
  const Array2<double> first = dense_hessian();
  EXPECT_EQ(deviation(dense_hessian(), first), 0.0);
  // One more bond, then a smaller system.
  add_bond(1, 6, 200.0, 2.9);
  EXPECT_LT(deviation(dense_hessian(), differenced_hessian()), 1e-8);
  line_of_atoms(3);
  add_bond(2, 3, 400.0, 1.2);
  const Array2<double> small = dense_hessian();
  EXPECT_LT(deviation(small, differenced_hessian()), 1e-8);
  EXPECT_EQ(small(1, 1), 0.0);
  EXPECT_GT(small(4, 4), 0.0);
}

}  // namespace
}  // namespace varnos::testing
