/*
 * Builds small molecules as 1-2 lists, derives the term lists from them and compares the results
 * entry by entry, so the numbering and order of the terms are checked as well as their content.
 * Structures come from a coordinate file or from bond pairs. The routines take no arguments and
 * work on run-wide tables, so the 1-2 lists must be filled before the first call and cleared
 * between structures. The last test drives two of the routines past their capacity and checks the
 * message of the stop.
 */
#include "system/topology.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/system_fixture.h"

namespace varnos {
namespace {

using testing::column_of;
using V = std::vector<int>;

// The tables outlive a test, so they are reset on both sides: before, against leftovers, and
// after, so that nothing reaches the next test.
class TopologyTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_system_tables(); }
  void TearDown() override { testing::reset_system_tables(); }

  static void build_term_lists() {
    attach();
    bonds();
    angles();
    torsions();
    bitors();
  }
  // The length read is the list's own count, so a comparison fails on a wrong count as well as on
  // a wrong entry.
  static V list13(int i) { return column_of(connectivity.list_13, i, connectivity.count_13(i)); }
  static V list14(int i) { return column_of(connectivity.list_14, i, connectivity.count_14(i)); }
  static V list15(int i) { return column_of(connectivity.list_15, i, connectivity.count_15(i)); }
};

TEST_F(TopologyTest, EthaneTermListsInTheirFixedOrders) {
  testing::read_coordinates(testing::data_file("ethane.xyz"));
  build_term_lists();

  // Each bond appears once, under its lower-numbered atom, in ascending order of the partner.
  ASSERT_EQ(bond_list.bond_count, 7);
  const V bonds_expected[] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}};
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(column_of(bond_list.bond_atoms, k, 2), bonds_expected[k - 1]) << k;
  EXPECT_EQ(column_of(bond_list.atom_bonds, 2, 4), (V{1, 5, 6, 7}));  // bonds to 1, 6, 7, 8
  EXPECT_EQ(column_of(bond_list.atom_bonds, 7, 1), (V{6}));

  ASSERT_EQ(angle_list.angle_count, 12);
  const V angles_expected[] = {{2, 1, 3, 0}, {2, 1, 4, 0}, {2, 1, 5, 0}, {3, 1, 4, 0}, {3, 1, 5, 0}, {4, 1, 5, 0},
                               {1, 2, 6, 0}, {1, 2, 7, 0}, {1, 2, 8, 0}, {6, 2, 7, 0}, {6, 2, 8, 0}, {7, 2, 8, 0}};
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(column_of(angle_list.angle_atoms, k, 4), angles_expected[k - 1]) << k;
  // Angles are listed under their centre: four neighbours give 4 * 3 / 2 = 6 angles, and the
  // seventh slot must still be 0.
  EXPECT_EQ(column_of(angle_list.atom_angles, 2, 7), (V{7, 8, 9, 10, 11, 12, 0}));
  EXPECT_EQ(column_of(angle_list.atom_angles, 3, 1), (V{0}));

  // Three hydrogens on either side of bond 1-2 give 3 * 3 = 9 torsions; no path has five atoms,
  // hence no bitorsion.
  ASSERT_EQ(torsion_list.torsion_count, 9);
  const V torsions_expected[] = {{3, 1, 2, 6}, {3, 1, 2, 7}, {3, 1, 2, 8}, {4, 1, 2, 6}, {4, 1, 2, 7},
                                 {4, 1, 2, 8}, {5, 1, 2, 6}, {5, 1, 2, 7}, {5, 1, 2, 8}};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(column_of(torsion_list.torsion_atoms, k, 4), torsions_expected[k - 1]) << k;
  EXPECT_EQ(bitorsion_list.bitorsion_count, 0);

  EXPECT_EQ(list13(1), (V{6, 7, 8}));
  EXPECT_EQ(list13(3), (V{2, 4, 5}));
  EXPECT_EQ(list14(3), (V{6, 7, 8}));
  EXPECT_EQ(list14(1), V{});
  EXPECT_EQ(list15(3), V{});
}

TEST_F(TopologyTest, ShellsListAtomsOncePerPath) {
  struct Case {
    const char* molecule;
    int n;
    std::vector<std::pair<int, int>> bonds;
    int atom;
    V l13, l14, l15;
    int angles, torsions;
  };
  // In cyclobutane atom 3 is reached through 2 and through 4, so it is listed twice; in
  // cyclopropane the atom two steps away is already bonded to atom 1 and is left out.
  const Case cases[] = {
      {"cyclopropane", 3, testing::ring_bonds({1, 2, 3}), 1, {}, {}, {}, 3, 0},
      {"cyclobutane", 4, testing::ring_bonds({1, 2, 3, 4}), 1, {3, 3}, {}, {}, 4, 4},
      {"benzene ring", 6, testing::ring_bonds({1, 2, 3, 4, 5, 6}), 1, {3, 5}, {4, 4}, {}, 6, 6},
      {"hexane chain", 6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, 1, {3}, {4}, {5}, 4, 3},
      {"atom without bonds", 2, {}, 1, {}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so the loop has to clear the tables for each case.
    testing::reset_system_tables();
    testing::build_structure(c.n, c.bonds);
    build_term_lists();
    EXPECT_EQ(list13(c.atom), c.l13) << c.molecule;
    EXPECT_EQ(list14(c.atom), c.l14) << c.molecule;
    EXPECT_EQ(list15(c.atom), c.l15) << c.molecule;
    EXPECT_EQ(angle_list.angle_count, c.angles) << c.molecule;
    EXPECT_EQ(torsion_list.torsion_count, c.torsions) << c.molecule;
  }
}

TEST_F(TopologyTest, FourthAtomOfAnglesAtTrigonalCentres) {
  // Centre 1 with four bonded atoms, centre 6 with three.
  testing::build_structure(9, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {6, 7}, {6, 8}, {6, 9}});
  angles();
  ASSERT_EQ(angle_list.angle_count, 9);
  // With exactly three neighbours the fourth entry is the one outside the angle, as 9 for 7-6-8;
  // with four neighbours it stays 0.
  const V expected[] = {{2, 1, 3, 0}, {2, 1, 4, 0}, {2, 1, 5, 0}, {3, 1, 4, 0}, {3, 1, 5, 0},
                        {4, 1, 5, 0}, {7, 6, 8, 9}, {7, 6, 9, 8}, {8, 6, 9, 7}};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(column_of(angle_list.angle_atoms, k, 4), expected[k - 1]) << k;
}

TEST_F(TopologyTest, AdjacentTorsionsOfButane) {
  testing::build_structure(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
  build_term_lists();
  ASSERT_EQ(bitorsion_list.bitorsion_count, 1);
  EXPECT_EQ(column_of(bitorsion_list.bitorsion_atoms, 1, 5), (V{1, 2, 3, 4, 5}));
}

TEST_F(TopologyTest, CapacityMessages) {
  // An atom with eight neighbours that have seven further neighbours each:
  // 56 atoms two bonds away, more than a 1-3 list holds.
  std::vector<std::pair<int, int>> star;
  // Atoms 2 to 9 are the neighbours, so the outer atoms are numbered from 10 to 65.
  int next = 10;
  for (int k = 2; k <= 9; ++k) {
    star.emplace_back(1, k);
    for (int m = 0; m < 7; ++m) star.emplace_back(k, next++);
  }
  testing::build_structure(next - 1, star);
  std::string text = testing::stop_text([] { attach(); });
  testing::expect_starts_with(text, "\n ATTACH  --  Too many 1-3 Connected Atoms Attached to Atom     1\n");

  // Chains of MAXBND and MAXBND + 1 bonds (the count bypasses the atom limit,
  // as only the 1-2 lists take part).
  for (int bonds_wanted : {MAXBND, MAXBND + 1}) {
    testing::reset_system_tables();
    const int n = bonds_wanted + 1;
    atom_table.atom_count = n;
    connectivity.count_12.resize(n);
    connectivity.list_12.resize(MAXVAL, n);
    // Atom i receives i - 1 in the previous pass and i + 1 in this one, so the lists are ascending
    // without a sort.
    for (int i = 1; i < n; ++i) {
      connectivity.list_12(++connectivity.count_12(i), i) = i + 1;
      connectivity.list_12(++connectivity.count_12(i + 1), i + 1) = i;
    }
    if (bonds_wanted == MAXBND) {
      bonds();
      EXPECT_EQ(bond_list.bond_count, MAXBND);
      EXPECT_EQ(column_of(bond_list.bond_atoms, MAXBND, 2), (V{MAXBND, MAXBND + 1}));
    } else {
      text = testing::stop_text([] { bonds(); });
      testing::expect_starts_with(text, "\n BONDS  --  Too many Bonds; Increase MAXBND\n");
    }
  }
}

}  // namespace
}  // namespace varnos
