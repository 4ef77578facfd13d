/*
 * Tests the search for three- to six-membered rings and the ring size reported for a bond, angle
 * or torsion, on molecules read from coordinate files or built from bond lists. The molecule lives
 * in global tables, so a case resets them, loads atoms and bonds, and only then calls find_rings,
 * which attaches the bonds and runs the search. The fixture's accessors read the result back from
 * ring_list. checked_ring_sets holds the stored rings against the bond lists and returns plain
 * atom sets, so tests can compare rings without fixing their start or direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "system/system_fixture.h"
#include "system/topology.h"

namespace varnos {
namespace {

using V = std::vector<int>;

class RingTest : public ::testing::Test {
 protected:
  // Reset before and after, so a test neither inherits a molecule nor leaves one behind. Tests
  // that load several molecules must also reset between them, since this runs once per test.
  void SetUp() override { testing::reset_system_tables(); }
  void TearDown() override { testing::reset_system_tables(); }

  static void find_rings() {
    attach();
    rings();  // builds the bond, angle, torsion and adjacent-torsion lists itself
  }
  // Sizes 3 to 6 only: anything else falls through to the six-membered count, and ring() falls
  // through in the same way.
  static int count(int size) {
    const RingList& r = ring_list;
    return size == 3 ? r.ring3_count : size == 4 ? r.ring4_count : size == 5 ? r.ring5_count : r.ring6_count;
  }
  // Ring k counts from 1. The atoms come back in stored order, which StoredOrderOfSmallRings
  // relies on.
  static V ring(int size, int k) {
    const RingList& r = ring_list;
    const Array2<int>& atoms = size == 3   ? r.ring3_atoms
                               : size == 4 ? r.ring4_atoms
                               : size == 5 ? r.ring5_atoms
                                           : r.ring6_atoms;
    return testing::column_of(atoms, k, size);
  }
  // Searches only the partner list of a, so the answer depends on attach having filled the 1-2
  // lists.
  static bool bonded(int a, int b) {
    for (int j = 1; j <= connectivity.count_12(a); ++j)
      if (connectivity.list_12(j, a) == b) return true;
    return false;
  }
  // Every stored ring is a closed path of distinct atoms, and no two stored
  // rings are the same cycle; returns the rings' atom sets.
  static std::set<std::set<int>> checked_ring_sets(int size) {
    std::set<std::set<int>> sets;
    // Duplicates are judged by cycle, not by atom set: 1-2-3-4 and 1-3-2-4 share their atoms but
    // are different rings.
    std::set<V> cycles;
    for (int k = 1; k <= count(size); ++k) {
      V atoms = ring(size, k);
      for (int j = 0; j < size; ++j) EXPECT_TRUE(bonded(atoms[j], atoms[(j + 1) % size])) << size << "-ring " << k;
      // A repeated atom would shrink the set below the ring size.
      EXPECT_EQ(std::set<int>(atoms.begin(), atoms.end()).size(), static_cast<std::size_t>(size));
      // Canonical cycle: the smallest rotation of either direction.
      V best;
      // After size single-step rotations the atoms are back in their starting order, so the
      // reversal gives exactly the other direction. Stored 2 1 3 yields 1 3 2 as the smallest of
      // the first pass and 1 2 3 after the reversal, which is kept.
      for (int dir = 0; dir < 2; ++dir) {
        for (int s = 0; s < size; ++s) {
          std::rotate(atoms.begin(), atoms.begin() + 1, atoms.end());
          if (best.empty() || atoms < best) best = atoms;
        }
        std::reverse(atoms.begin(), atoms.end());
      }
      EXPECT_TRUE(cycles.insert(best).second) << "cycle stored twice";
      sets.insert(std::set<int>(atoms.begin(), atoms.end()));
    }
    return sets;
  }
};

TEST_F(RingTest, CageAndBicyclicFixtures) {
  struct Case {
    const char* file;
    int rings3, rings4, rings5, rings6;
  };
  // Cubane's six 4-rings are the faces of the cube. Its 16 six-membered rings are the 12 outlines
  // of two adjacent faces and the 4 cycles that leave out two opposite corners, so rings made of
  // smaller ones count too.
  const Case cases[] = {
      {"cubane.xyz", 0, 6, 0, 16},
      {"norbornane.xyz", 0, 0, 2, 1},
      {"benzene.xyz", 0, 0, 0, 1},
      {"ethane.xyz", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    testing::reset_system_tables();
    testing::read_coordinates(testing::data_file(c.file));
    find_rings();
    EXPECT_EQ(count(3), c.rings3) << c.file;
    EXPECT_EQ(count(4), c.rings4) << c.file;
    EXPECT_EQ(count(5), c.rings5) << c.file;
    EXPECT_EQ(count(6), c.rings6) << c.file;
    for (int size = 3; size <= 6; ++size) checked_ring_sets(size);
    if (std::string(c.file) == "norbornane.xyz") {
      EXPECT_EQ(checked_ring_sets(5), (std::set<std::set<int>>{{1, 2, 3, 4, 7}, {1, 4, 5, 6, 7}}));
      EXPECT_EQ(checked_ring_sets(6), (std::set<std::set<int>>{{1, 2, 3, 4, 5, 6}}));
    }
  }
}

TEST_F(RingTest, StoredOrderOfSmallRings) {
  testing::build_structure(3, testing::ring_bonds({1, 2, 3}));
  find_rings();
  ASSERT_EQ(count(3), 1);
  // Start and direction are pinned here, which the canonical form in checked_ring_sets would hide.
  EXPECT_EQ(ring(3, 1), (V{2, 1, 3}));

  testing::reset_system_tables();
  testing::build_structure(4, testing::ring_bonds({1, 2, 3, 4}));
  find_rings();
  ASSERT_EQ(count(4), 1);
  EXPECT_EQ(ring(4, 1), (V{2, 3, 4, 1}));

  // Bicyclobutane: a four-membered ring with one cross bond.
  testing::reset_system_tables();
  auto bonds = testing::ring_bonds({1, 2, 3, 4});
  bonds.emplace_back(1, 3);
  testing::build_structure(4, bonds);
  find_rings();
  // The cross bond 1-3 makes the triangles 1-2-3 and 1-3-4; the outer four-membered ring still
  // counts.
  EXPECT_EQ(count(3), 2);
  EXPECT_EQ(count(4), 1);

  // Naphthalene's carbons: the two six-membered rings only.
  testing::reset_system_tables();
  bonds = testing::ring_bonds({1, 2, 3, 4, 10, 9});
  // The shared bond 9-10 already came with the first ring, so it is left out here to keep it from
  // being listed twice.
  for (auto b : testing::ring_bonds({5, 6, 7, 8, 9, 10}))
    if (!(b.first == 9 && b.second == 10)) bonds.push_back(b);
  testing::build_structure(10, bonds);
  find_rings();
  EXPECT_EQ(count(5) + count(4) + count(3), 0);
  EXPECT_EQ(checked_ring_sets(6), (std::set<std::set<int>>{{1, 2, 3, 4, 9, 10}, {5, 6, 7, 8, 9, 10}}));
}

TEST_F(RingTest, EveryLabellingOfALoneRingGivesItOnce) {
  for (int size = 3; size <= 6; ++size) {
    V labels(size);
    // next_permutation stops after the last order, so the labels must start ascending for all
    // size! labellings to be visited: 6 + 24 + 120 + 720 = 870 structures.
    for (int k = 0; k < size; ++k) labels[k] = k + 1;
    do {
      testing::reset_system_tables();
      testing::build_structure(size, testing::ring_bonds(labels));
      find_rings();
      for (int other = 3; other <= 6; ++other) ASSERT_EQ(count(other), other == size ? 1 : 0) << size;
      std::set<int> all(labels.begin(), labels.end());
      ASSERT_EQ(checked_ring_sets(size), (std::set<std::set<int>>{all}));
    } while (std::next_permutation(labels.begin(), labels.end()));
  }
}

TEST_F(RingTest, RingSizeOfBondsAnglesAndTorsions) {
  // Zeros fill the places a bond or an angle leaves free. An expected size of 0 stands for no ring
  // and also for a six-membered one.
  struct Case {
    const char* what;
    int n;
    std::vector<std::pair<int, int>> bonds;
    int a, b, c, d;
    int size;
  };
  const auto c3 = testing::ring_bonds({1, 2, 3});
  const auto c4 = testing::ring_bonds({1, 2, 3, 4});
  const auto c5 = testing::ring_bonds({1, 2, 3, 4, 5});
  const auto c6 = testing::ring_bonds({1, 2, 3, 4, 5, 6});
  // Cyclopropane with a two-atom chain 2-4-5 on atom 2.
  auto c3chain = c3;
  c3chain.emplace_back(2, 4);
  c3chain.emplace_back(4, 5);
  const Case cases[] = {
      {"cyclopropane bond", 3, c3, 1, 2, 0, 0, 3},
      {"cyclopropane angle", 3, c3, 1, 2, 3, 0, 3},
      {"cyclobutane bond", 4, c4, 1, 2, 0, 0, 4},
      {"cyclobutane angle", 4, c4, 1, 2, 3, 0, 4},
      {"cyclobutane torsion", 4, c4, 1, 2, 3, 4, 4},
      {"cyclopentane bond", 5, c5, 1, 2, 0, 0, 5},
      {"cyclopentane angle", 5, c5, 5, 1, 2, 0, 5},
      {"cyclopentane torsion", 5, c5, 1, 2, 3, 4, 5},
      {"cyclohexane bond", 6, c6, 1, 2, 0, 0, 0},
      {"cyclohexane angle", 6, c6, 1, 2, 3, 0, 0},
      {"cyclohexane torsion", 6, c6, 1, 2, 3, 4, 0},
      {"bond to a terminal atom", 3, {{1, 2}, {2, 3}}, 1, 2, 0, 0, 0},
      {"torsion not bonded in sequence", 5, c5, 1, 3, 2, 4, 0},
      {"angle leaving a three-membered ring", 5, c3chain, 1, 2, 4, 0, 5},
      {"torsion over a three-membered ring", 5, c3chain, 1, 3, 2, 4, 5},
      {"atom 0 as the centre", 3, c3, 1, 0, 3, 0, 0},
      {"atom beyond the structure", 4, c4, 1, 2, 3, 99, 0},
  };
  for (const Case& c : cases) {
    testing::reset_system_tables();
    testing::build_structure(c.n, c.bonds);
    attach();
    // No case expects -1, so a call that left size unset would fail.
    int size = -1;
    ringsize(size, c.a, c.b, c.c, c.d);
    EXPECT_EQ(size, c.size) << c.what;
  }
}

TEST_F(RingTest, DebugListingOfRings) {
  auto bonds = testing::ring_bonds({1, 2, 3});
  for (auto b : testing::ring_bonds({4, 5, 6, 7})) bonds.push_back(b);
  testing::build_structure(7, bonds);
  output_control.debug = true;
  testing::ConsoleCapture console;
  find_rings();
  const std::string sp = " ";
  EXPECT_EQ(console.text(),
            "\n Three-Membered Rings in the Structure :\n\n" + std::string(11, ' ') + "Ring" + std::string(14, ' ') +
                "Atoms in Ring\n\n" + std::string(13, ' ') + "1" + std::string(10, ' ') + "     2     1     3\n" +
                "\n Four-Membered Rings in the Structure :\n\n" + std::string(11, ' ') + "Ring" +
                std::string(17, ' ') + "Atoms in Ring\n\n" + std::string(13, ' ') + "1" + std::string(10, ' ') +
                "     5     6     7     4\n");
}

TEST_F(RingTest, TooManyRingsOfOneSize) {
  // Both sides of the limit: exactly MAXRING rings must be stored, one more must stop the run.
  for (int molecules : {MAXRING, MAXRING + 1}) {
    testing::reset_system_tables();
    std::vector<std::pair<int, int>> bonds;
    // Molecule m owns atoms 3m+1 to 3m+3 (m = 1: 4, 5, 6), so the triangles share no atom and the
    // ring count equals the number of molecules.
    for (int m = 0; m < molecules; ++m)
      for (auto b : testing::ring_bonds({3 * m + 1, 3 * m + 2, 3 * m + 3})) bonds.push_back(b);
    testing::build_structure(3 * molecules, bonds);
    if (molecules == MAXRING) {
      find_rings();
      EXPECT_EQ(count(3), MAXRING);
    } else {
      std::string text = testing::stop_text([] { find_rings(); });
      testing::expect_starts_with(text, "\n RINGS  --  Too many 3-Membered Rings\n");
    }
  }
}

}  // namespace
}  // namespace varnos
