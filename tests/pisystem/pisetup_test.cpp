/*
 * These tests run pisetup() on small hand-made structures and check what it leaves in the global
 * pi_system: the atoms marked by the PISYSTEM lines, their grouping into pieces, the pi bonds and
 * the three atoms that define each p-orbital plane. The tests are tables of cases; each case
 * builds its structure and keywords with set_up_pi_structure, calls pisetup() and compares the
 * globals and the captured console text. The last table holds structures for which no plane exists
 * and the run must stop.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/run_control.h"
#include "pisystem/pi_test_support.h"
#include "support/console_capture.h"
#include "system/atoms.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

class PiSetup : public ::testing::Test {
 protected:
  // Results live in globals that outlast the fixture, so they are reset after each test, also when
  // a failed ASSERT has ended it early.
  void TearDown() override {
    testing::reset_valence_state();
    testing::reset_pi_state();
  }
  ConsoleCapture console_;
};

// A ladder of 50 carbons: two rings of 25 joined rung by rung, so every atom
// has three neighbours and a plane.
std::vector<std::pair<int, int>> ladder_bonds() {
  std::vector<std::pair<int, int>> bonds;
  for (int i = 1; i <= 25; ++i) {
    // The remainder closes each ring: atom 24 joins 25, atom 25 joins 1, and in the second ring,
    // shifted by 25, atom 50 joins 26.
    bonds.push_back({i, i % 25 + 1});
    bonds.push_back({i + 25, i % 25 + 26});
    bonds.push_back({i, i + 25});
  }
  return bonds;
}

// Collects the numbers for which is_pi_atom is set. The array must be allocated, so the caller
// leaves cases with the term off before it gets here.
std::set<int> marked_atoms() {
  std::set<int> atoms;
  for (int i = 1; i <= atom_table.atom_count; ++i)
    if (pi_system.is_pi_atom(i)) atoms.insert(i);
  return atoms;
}

TEST_F(PiSetup, PisystemListsNameAtomsAndRanges) {
  struct Case {
    std::vector<std::string> keys;
    // Expected pisystem_term. It is separate from the atom set because a list can switch the term
    // on and still mark no atom.
    bool on;
    std::set<int> atoms;
    std::string message = "";  // a refused number ends the line's list
  };
  // The text fixes the structure at 50 atoms and the refused number on the first keyword line; a
  // case that changes either needs another message.
  const std::string range = " out of Range at Keyword Line 1; Only Atom Numbers from -50 through 50 are Allowed\n";
  // A negative number opens a range that the next number closes: -5 10 marks 5 to 10, while -10 5
  // runs backwards and marks nothing. A zero in first place leaves the term off, even with a 5
  // behind it.
  const Case cases[] = {
      {{}, false, {}},
      {{"PISYSTEM 0 5"}, false, {}},
      {{"pisystem -5 10"}, true, {5, 6, 7, 8, 9, 10}},
      {{"PISYSTEM -10 5"}, true, {}},
      {{"PISYSTEM 12 -3 4"}, true, {3, 4, 12}},
      {{"PISYSTEM 1 2", "PISYSTEM 7"}, true, {1, 2, 7}},
      {{"PISYSTEM -7 0 3"}, true, {3}},
      {{"PISYSTEM -7 0 3", "PISYSTEM 9"}, true, {3, 7, 8, 9}},  // 9 takes the place of the 0
      {{"PISYSTEM -9 3"}, true, {}},
      {{"PISYSTEM +1,2,-4,5"}, true, {1, 2, 4, 5}},
      {{"PISYSTEM 1, 2 x 5"}, true, {1, 2}, "\n PISETUP  --  PISYSTEM x is not an Integer at Keyword Line 1\n"},
      // Numbers beyond the system name no atom of it.
      {{"PISYSTEM 75"}, false, {}, "\n PISETUP  --  PISYSTEM 75" + range},
      {{"PISYSTEM 3 -60 70"}, true, {3}, "\n PISETUP  --  PISYSTEM -60" + range},
      {{"PISYSTEM 3 -9223372036854775807 9223372036854775807"}, true, {3},
       "\n PISETUP  --  PISYSTEM -9223372036854775807" + range},
  };
  for (const Case& c : cases) {
    testing::set_up_pi_structure(console_, std::vector<int>(50, 1), ladder_bonds(), c.keys);
    // Cleared for each case, so that a refusal in an earlier case cannot pass for one in this
    // case.
    output_control.input_refused = false;
    // Any value other than 1 would do; the check below then shows that pisetup() itself sets the
    // interval to 1, even when the term stays off.
    pi_system.pi_scf_interval = 7;
    pisetup();
    SCOPED_TRACE(c.keys.empty() ? std::string("none") : c.keys[0]);
    EXPECT_EQ(console_.text(), c.message);
    EXPECT_EQ(output_control.input_refused, !c.message.empty());
    EXPECT_EQ(term_switches.pisystem_term, c.on);
    EXPECT_EQ(pi_system.pi_scf_interval, 1);
    if (!c.on) {
      EXPECT_FALSE(pi_system.is_pi_atom.allocated());
      continue;
    }
    EXPECT_EQ(marked_atoms(), c.atoms);
    EXPECT_EQ(pi_system.pi_atom_count, static_cast<int>(c.atoms.size()));
    if (c.atoms.empty()) {
      EXPECT_EQ(pi_system.pi_piece_count, 0);
      EXPECT_EQ(pi_system.pi_bond_count, 0);
    }
  }
  // The last case leaves the flag set, and it must not carry over into later tests.
  output_control.input_refused = false;
}

TEST_F(PiSetup, PiecesAreConnectedGroupsInOrderOfTheirLowestAtom) {
  struct Case {
    int heavy;
    std::vector<std::pair<int, int>> bonds;
    std::string keys;
    std::vector<int> atom_list;
    // First and last position of each piece in atom_list, both inclusive; a single atom gives
    // equal ends.
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::pair<int, int>> pi_bonds;  // positions in the atom list
  };
  // In the third case atoms 2 and 9 are bonded and 5 stands alone, so the list is 2, 9, 5 with
  // ranges 1-2 and 3-3. Inside a piece the atoms ascend: 2-5-3 in the last case is listed as 2, 3,
  // 5.
  const Case cases[] = {
      {4, {{1, 2}, {3, 4}}, "PISYSTEM 1 2 3 4", {1, 2, 3, 4}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
      {4, {{1, 2}, {3, 4}}, "PISYSTEM 1 2 4", {1, 2, 4}, {{1, 2}, {3, 3}}, {{1, 2}}},
      {9, {{2, 9}}, "PISYSTEM 2 5 9", {2, 9, 5}, {{1, 2}, {3, 3}}, {{1, 2}}},
      {3, {{1, 3}, {2, 3}}, "PISYSTEM -1 3", {1, 2, 3}, {{1, 3}}, {{1, 3}, {2, 3}}},
      {6, {{1, 4}, {4, 6}, {2, 5}, {5, 3}}, "PISYSTEM -1 6", {1, 4, 6, 2, 3, 5}, {{1, 3}, {4, 6}},
       {{1, 2}, {2, 3}, {4, 6}, {5, 6}}},
  };
  for (const Case& c : cases) {
    // Hydrogens bring every heavy atom to three neighbours.
    std::vector<int> types(static_cast<std::size_t>(c.heavy), 1);
    std::vector<std::pair<int, int>> bonds = c.bonds;
    std::vector<int> degree(static_cast<std::size_t>(c.heavy) + 1, 0);
    for (auto [a, b] : c.bonds) ++degree[static_cast<std::size_t>(a)], ++degree[static_cast<std::size_t>(b)];
    // An isolated carbon has no plane and would stop pisetup(), as the last test shows, so the
    // missing neighbours have to be filled in.
    for (int a = 1; a <= c.heavy; ++a)
      for (int k = degree[static_cast<std::size_t>(a)]; k < 3; ++k) {
        types.push_back(4);
        // The size after the push is the 1-based number of the new hydrogen: with four heavy atoms
        // the first one is atom 5.
        bonds.push_back({a, static_cast<int>(types.size())});
      }
    testing::set_up_pi_structure(console_, types, bonds, {c.keys});
    pisetup();
    SCOPED_TRACE(c.keys);
    const PiSystem& ps = pi_system;
    // ASSERT, because the loop below indexes the expected list by this count and would run past
    // its end on a mismatch. The same holds for the piece and bond counts.
    ASSERT_EQ(ps.pi_atom_count, static_cast<int>(c.atom_list.size()));
    for (int i = 1; i <= ps.pi_atom_count; ++i) {
      EXPECT_EQ(ps.pi_atom_list(i), c.atom_list[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(ps.pi_piece_atoms(i), c.atom_list[static_cast<std::size_t>(i - 1)]);
    }
    ASSERT_EQ(ps.pi_piece_count, static_cast<int>(c.ranges.size()));
    for (int p = 1; p <= ps.pi_piece_count; ++p) {
      EXPECT_EQ(ps.pi_piece_range(1, p), c.ranges[static_cast<std::size_t>(p - 1)].first);
      EXPECT_EQ(ps.pi_piece_range(2, p), c.ranges[static_cast<std::size_t>(p - 1)].second);
    }
    ASSERT_EQ(ps.pi_bond_count, static_cast<int>(c.pi_bonds.size()));
    for (int m = 1; m <= ps.pi_bond_count; ++m) {
      const auto [i, j] = c.pi_bonds[static_cast<std::size_t>(m - 1)];
      EXPECT_EQ(ps.pi_bond_list(2, m), i);
      EXPECT_EQ(ps.pi_bond_list(3, m), j);
      // Row 1 is the bond's number in bond_list, rows 2 and 3 are list positions. In the last case
      // positions 4 and 6 stand for atoms 2 and 5, in the order bond_list has them.
      const int b = ps.pi_bond_list(1, m);
      EXPECT_EQ(bond_list.bond_atoms(1, b), ps.pi_atom_list(i));
      EXPECT_EQ(bond_list.bond_atoms(2, b), ps.pi_atom_list(j));
    }
  }
}

TEST_F(PiSetup, PlaneReferenceAtomsByNeighbourhood) {
  struct Case {
    const char* what;
    std::vector<int> types;
    std::vector<std::pair<int, int>> bonds;
    std::string keys;
    int atom;
    int p1, p2, p3;
  };
  // With three neighbours the plane is those neighbours without the atom itself; with four it is
  // the atom, its first and its last neighbour.
  const Case cases[] = {
      {"trivalent carbon", {1, 4, 4, 1}, {{1, 2}, {1, 3}, {1, 4}}, "1", 1, 2, 3, 4},
      // O1=C2(H3)H4: (O, C, first neighbour of C other than O).
      {"carbonyl oxygen", {3, 1, 4, 4}, {{1, 2}, {2, 3}, {2, 4}}, "1", 1, 1, 2, 3},
      {"two-connected nitrogen", {1, 2, 1}, {{1, 2}, {2, 3}}, "2", 2, 2, 1, 3},
      // H4 H5 C1=C2=C3 H6 H7: the reference is the pi atom C3, J its first
      // neighbour other than C2.
      {"allene centre", {1, 1, 1, 4, 4, 4, 4}, {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {3, 6}, {3, 7}}, "2 3", 2, 2, 1, 6},
      // N1#C2-C3(H4)H5: the reference is the pi atom C3 next to C2.
      {"terminal nitrogen", {2, 1, 1, 4, 4}, {{1, 2}, {2, 3}, {3, 4}, {3, 5}}, "1 3", 1, 1, 2, 4},
      {"four neighbours", {1, 4, 4, 4, 4}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}, "1", 1, 1, 2, 5},
      // An oxygen whose neighbour has no other neighbour: no third atom.
      {"lone carbonyl pair", {3, 1}, {{1, 2}}, "1", 1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::set_up_pi_structure(console_, c.types, c.bonds, {"PISYSTEM " + c.keys});
    pisetup();
    EXPECT_EQ(pi_system.pi_plane_atoms(1, c.atom), c.p1);
    EXPECT_EQ(pi_system.pi_plane_atoms(2, c.atom), c.p2);
    // Zero is an accepted third atom: the lone pair case expects it and pisetup() returns
    // normally.
    EXPECT_EQ(pi_system.pi_plane_atoms(3, c.atom), c.p3);
  }
}

TEST_F(PiSetup, AnAtomWithoutPlaneStopsTheRun) {
  struct Case {
    std::vector<int> types;
    std::vector<std::pair<int, int>> bonds;
    std::string keys;
    int atom;
  };
  // The nitrogen here differs from the terminal nitrogen above in that its carbon has only
  // hydrogens beyond it, so there is no pi atom to take as reference.
  const Case cases[] = {
      {{1, 5}, {{1, 2}}, "PISYSTEM 2", 2},                         // terminal fluorine
      {{1, 1, 4, 4}, {{1, 3}, {1, 4}}, "PISYSTEM 2", 2},            // no neighbour
      {{4, 1, 4}, {{1, 2}, {2, 3}}, "PISYSTEM 2", 2},               // two-connected carbon, no reference
      {{2, 1, 4, 4}, {{1, 2}, {2, 3}, {2, 4}}, "PISYSTEM 1", 1},    // terminal nitrogen, neighbour not pi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing::set_up_pi_structure(console_, c.types, c.bonds, {c.keys});
    // The stop arrives as an exception, and both messages must already be on the console when it
    // is caught.
    EXPECT_THROW(pisetup(), FatalStop);
    EXPECT_EQ(console_.text(), "\n PIPLANE  --  Failure to Define p-Orbital Plane for Atom" + fmt::I(c.atom, 6) +
                                   "\n\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
  }
}

}  // namespace
}  // namespace varnos
