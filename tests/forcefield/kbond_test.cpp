// Bond parameters: keyword-file records, ring-size tables and the
// electronegativity corrections of the ideal lengths.
#include <gtest/gtest.h>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

TEST(KbondTest, KeywordRecordsAreListedAndReplaceParameterFileRecordsByKey) {
  ConsoleCapture console;
  // Atoms of classes 12 and 5, a parameter-file record written 5 12 and a
  // keyword-file record written 12 5 that replaces it.
  const std::string prm = "atom  5  5  C  \"Heavy\"  6  12.0  1\n"
                          "atom 12 12  N  \"Heavy\"  7  14.0  1\n"
                          "bond   5  12   300.0  1.40\n";
  testing::set_up_force_field(console, testing::structure_xyz({12, 5}, {{1, 2}}), prm,
                              {"bond  12  5  350.0  1.45", "BOND3  7  7  100.0  1.52  ", "bond5 1 2",
                               "bond 1 2 inf 1.0"});
  kbond();
  const std::string expected =
      "\n"
      " Additional Bond Stretching Parameters :\n"
      "\n"
      "     Atom Classes         K(S)      Length\n"
      "\n"
      "        12   5         350.000      1.4500\n"
      "         7   7         100.000      1.5200   3-Ring\n"
      "\n"
      " KBOND  --  BOND5 1 2 Lacks a Required Value at Keyword Line 3\n"
      "\n"
      " KBOND  --  BOND inf is not a Finite Number at Keyword Line 4\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 1);
  EXPECT_DOUBLE_EQ(bond_params.bond_k(1), 350.0);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), 1.45);
}

TEST(KbondTest, RingTablesServeSmallRingsOnlyWhenAllThreeHoldEntries) {
  // Cyclopentane (atoms 1 to 5, class 1) with a class-1 substituent on atom 1.
  const std::string xyz =
      testing::structure_xyz({1, 1, 1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}});
  struct Case {
    const char* name;
    std::vector<std::string> keywords;
    double ring_k;       // force constant of the ring bonds (0: undefined)
    bool listed;         // the ring bonds are listed as undefined "5-Ring"
  };
  const Case cases[] = {
      {"all ring tables, key in BOND5", {"bond3 9 9 1 1", "bond4 9 9 1 1", "bond5 1 1 250 1.54"}, 250.0, false},
      {"all ring tables, key missing from BOND5", {"bond3 9 9 1 1", "bond4 9 9 1 1", "bond5 9 9 1 1"}, 0.0, true},
      {"no BOND4 entry: general table", {"bond3 9 9 1 1", "bond5 9 9 1 1"}, 300.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    testing::set_up_force_field(console, xyz, testing::generic_atom_types() + "bond 1 1 300.0 1.53\n", c.keywords);
    kbond();
    for (int i = 1; i <= bond_list.bond_count; ++i) {
      const bool exocyclic = bond_list.bond_atoms(2, i) == 6;
      EXPECT_DOUBLE_EQ(bond_params.bond_k(i), exocyclic ? 300.0 : c.ring_k) << "bond " << i;
    }
    const std::string undefined_line = " 5-Ring          1-C       2-C             1    1\n";
    EXPECT_EQ(console.text().find(undefined_line) != std::string::npos, c.listed) << console.text();
    EXPECT_EQ(output_control.abort_flag, c.listed);
  }
}

TEST(KbondTest, ElectronegativityCorrectionsFollowAnglesAndTorsions) {
  // Chain 1-2-3-4-5 of classes 6, 1, 2, 3 and a hydrogen (class 10).
  ConsoleCapture console;
  const std::string prm = testing::generic_atom_types() +
                          "bond 1 6 300 1.0\nbond 1 2 300 1.0\nbond 2 3 300 1.0\nbond 3 10 300 1.0\n"
                          "electneg  6  1  2  0.05\n";
  testing::set_up_force_field(console, testing::structure_xyz({6, 1, 2, 3, 10}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}),
                              prm,
                              {"ELECTNEG  6  1  2  0.03", "ELECTNEG  1  2  3  0.01", "ELECTNEG  3  2  6  0.02",
                               "ELECTNEG  1  2 10  0.04"});
  kbond();
  const std::string expected =
      "\n"
      " Additional Electronegativity Parameters :\n"
      "\n"
      "     Atom Classes                  dLength\n"
      "\n"
      "       6   1   2                    0.0300\n"
      "       1   2   3                    0.0100\n"
      "       3   2   6                    0.0200\n"
      "       1   2  10                    0.0400\n";
  EXPECT_EQ(console.text(), expected);
  // Angle 1-2-3 (classes 6 1 2): the parameter-file entry, keyed 2 1 6, comes
  // first and matches in reverse, so bond 2-3 gets 0.05 (the keyword-file
  // entry 6 1 2 would have corrected bond 1-2).  Angle 2-3-4 (1 2 3) gives
  // bond 2-3 another 0.01.  Torsion 1-2-3-4 (6 1 2 3) matches 3 2 6 in
  // reverse: bond 4-3 gets 0.4 x 0.02.  Torsion 2-3-4-5 ends in a hydrogen,
  // so the entry 1 2 10 does not apply.
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), 1.0);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(2), 1.0 + 0.05 + 0.01);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(3), 1.0 + 0.4 * 0.02);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(4), 1.0);
}

TEST(KbondTest, MmffRulesStillTakeKeywordRecordsButNoCorrections) {
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::structure_xyz({1, 2, 3}, {{1, 2}, {2, 3}}),
                              testing::generic_atom_types() + "mmffbond 1 2 4.0 1.5 0\nmmffbond 2 3 4.5 1.4 0\n",
                              {"bond 1 2 300.0 1.5", "electneg 1 2 3 0.1"});
  forcefield_name.forcefield = "MMFF94";
  kbond();
  EXPECT_NE(console.text().find(" Additional Bond Stretching Parameters :"), std::string::npos);
  EXPECT_NE(console.text().find(" Additional Electronegativity Parameters :"), std::string::npos);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 1);
  EXPECT_EQ(prm_bond.prm_electneg_key.count(), 1);
  ASSERT_EQ(bond_params.bond_length.size(), 2);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), 1.5);  // the MMFF value, uncorrected
  EXPECT_FALSE(output_control.abort_flag);
}

TEST(KbondTest, NoBondsClearsTheTerm) {
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::structure_xyz({1}, {}), testing::generic_atom_types(), {});
  kbond();
  EXPECT_FALSE(term_switches.bondterm);
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace varnos
