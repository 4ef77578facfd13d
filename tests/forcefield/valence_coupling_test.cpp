// Coupling and out-of-plane terms: stretch-bend, Urey-Bradley, angle-angle,
// out-of-plane bending and distance, pi-orbital torsion and stretch-torsion.
#include <gtest/gtest.h>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

void set_up_ethane(ConsoleCapture& console, const std::vector<std::string>& keywords) {
  testing::set_up_force_field(console, testing::read_fixture("valence_ethane.xyz"),
                              testing::read_fixture("valence_ethane.prm"), keywords);
}

// Carbonyl-like trivalent centre: atom 1 (class 1) bonded to atom 2 (class 2)
// and the hydrogens 3 and 4 (class 10).
const std::string kTrigonal = testing::structure_xyz({1, 2, 10, 10}, {{1, 2}, {1, 3}, {1, 4}});
const std::string kTrigonalAngles = "angle 2 1 10 30.0 120.0\nangle 10 1 10 30.0 120.0\n";

TEST(KstrbndTest, ConstantsFollowTheBondsWhateverTheKeyOrder) {
  struct Case {
    int end1, end3;      // classes of atoms 2 and 3, the angle's end atoms
    double k1, k2;       // constants of bond 2-1 and bond 3-1
  };
  // The record 7 1 3 (0.1, 0.2) is stored under 3 1 7 as (0.2, 0.1).
  const Case cases[] = {{3, 7, 0.2, 0.1}, {7, 3, 0.1, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end1);
    ConsoleCapture console;
    testing::set_up_force_field(console, testing::structure_xyz({1, c.end1, c.end3}, {{1, 2}, {1, 3}}),
                                testing::generic_atom_types(), {"strbnd 7 1 3 0.1 0.2"});
    kstrbnd();
    EXPECT_EQ(console.text(),
              "\n Additional Stretch-Bend Parameters :\n\n     Atom Classes      K(SB)-1     K(SB)-2\n\n"
              "       7   1   3         0.100       0.200\n");
    ASSERT_EQ(strbnd_terms.strbnd_count, 1);
    EXPECT_EQ(strbnd_terms.strbnd_list(1, 1), 1);
    EXPECT_EQ(strbnd_terms.strbnd_list(2, 1), 1);  // bond 1-2
    EXPECT_EQ(strbnd_terms.strbnd_list(3, 1), 2);  // bond 1-3
    EXPECT_DOUBLE_EQ(strbnd_terms.strbnd_k(1, 1), c.k1);
    EXPECT_DOUBLE_EQ(strbnd_terms.strbnd_k(2, 1), c.k2);
  }
}

TEST(KureyTest, KeywordRecordReplacesByKeyAndTermsKeepAngleOrder) {
  ConsoleCapture console;
  set_up_ethane(console, {"ureybrad 2 1 1 5.0 2.1"});
  prm_urey.prm_urey_key.store(angle_key(1, 1, 2));  // a parameter-file entry for the same classes
  prm_urey.prm_urey_k(1) = 3.0;
  kurey();
  EXPECT_EQ(prm_urey.prm_urey_key.count(), 1);
  ASSERT_EQ(urey_terms.urey_count, 6);  // the C-C-H angles
  EXPECT_EQ(urey_terms.urey_list(1, 1), 2);
  EXPECT_EQ(urey_terms.urey_list(2, 1), 1);
  EXPECT_EQ(urey_terms.urey_list(3, 1), 3);
  for (int t = 1; t <= 6; ++t) {
    EXPECT_DOUBLE_EQ(urey_terms.urey_k(t), 5.0);
    EXPECT_DOUBLE_EQ(urey_terms.urey_distance(t), 2.1);
  }
  set_up_ethane(console, {});
  kurey();
  EXPECT_EQ(urey_terms.urey_count, 0);
  EXPECT_FALSE(term_switches.ureyterm);
}

TEST(KangangTest, ConstantsByHydrogenLikeEndAtoms) {
  // At each carbon of ethane: three C-C-H angles (one hydrogen end: 2.0) and
  // three H-C-H angles (two: 3.0); 15 pairs per carbon.
  ConsoleCapture console;
  set_up_ethane(console, {"angang  1  0.0  2.0  3.0"});
  kangang();
  EXPECT_EQ(console.text(),
            "\n Additional Angle-Angle Parameters :\n\n     Atom Class        K(AA) 1    K(AA) 2    K(AA) 3\n\n"
            "           1             0.000      2.000      3.000\n");
  ASSERT_EQ(angang_terms.angang_count, 30);
  int counts[3] = {0, 0, 0};  // products 4, 6 and 9
  for (int t = 1; t <= 30; ++t) {
    const double k = angang_terms.angang_k(t);
    counts[k == 4.0 ? 0 : k == 6.0 ? 1 : 2]++;
  }
  EXPECT_EQ(counts[0], 6);
  EXPECT_EQ(counts[1], 18);
  EXPECT_EQ(counts[2], 6);
  EXPECT_EQ(angang_terms.angang_list(1, 1), 1);
  EXPECT_EQ(angang_terms.angang_list(2, 1), 2);

  // Only the constant for angles without hydrogen ends: no term at all.
  set_up_ethane(console, {"angang  1  5.0"});
  kangang();
  EXPECT_EQ(angang_terms.angang_count, 0);
  EXPECT_FALSE(term_switches.angangterm);
}

TEST(KopbendTest, KeysInTheirOrderInPlaneAnglesAndUndefinedAngles) {
  ConsoleCapture console;
  // The wildcard for an out-of-plane hydrogen comes first in the table, yet
  // the exact key wins; the oxygen finds its own wildcard before the
  // centre-only one.
  testing::set_up_force_field(console, kTrigonal, testing::generic_atom_types() + kTrigonalAngles,
                              {"opbend 10 1 0 0 40.0", "opbend 10 1 2 10 20.0", "opbend 0 1 0 0 30.0",
                               "opbend 2 1 0 0 10.0"});
  kangle();
  console.clear();
  kopbend();
  ASSERT_EQ(angle_list.angle_count, 3);
  ASSERT_EQ(opbend_terms.opbend_count, 3);
  const double k[3] = {20.0, 20.0, 10.0};  // angles 2-1-3, 2-1-4, 3-1-4
  for (int t = 1; t <= 3; ++t) {
    EXPECT_EQ(opbend_terms.opbend_list(t), t);
    EXPECT_DOUBLE_EQ(opbend_terms.opbend_k(t), k[t - 1]);
    EXPECT_EQ(angle_params.angle_kind(t), "IN-PLANE");
  }

  // Without the oxygen's records its angle 3-1-4 is undefined.
  testing::set_up_force_field(console, kTrigonal, testing::generic_atom_types() + kTrigonalAngles,
                              {"opbend 10 1 2 10 20.0"});
  kangle();
  console.clear();
  kopbend();
  const std::string expected =
      "\n"
      " Additional Out-of-Plane Bend Parameters :\n"
      "\n"
      "     Atom Classes                   K(OPB)\n"
      "\n"
      "      10   1   2  10                20.000\n"
      "\n"
      " Undefined Out-of-Plane Bend Parameters :\n"
      "\n"
      " Type                        Atom Names                        Atom Classes\n"
      "\n"
      " Angle-OP        2-C       1-C       3-H       4-H           2    1   10   10\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_TRUE(output_control.abort_flag);
  EXPECT_EQ(opbend_terms.opbend_count, 2);
}

TEST(KopbendTest, AnglesThatCannotBendOutOfPlaneTakeTheirCentreAsFourthAtom) {
  ConsoleCapture console;
  // Ethane: centres with four neighbours.  Class 1 has an entry.
  set_up_ethane(console, {"opbend 0 1 0 0 5.0"});
  kopbend();
  EXPECT_EQ(opbend_terms.opbend_count, 0);
  EXPECT_FALSE(term_switches.opbendterm);
  for (int i = 1; i <= angle_list.angle_count; ++i) EXPECT_EQ(angle_list.angle_atoms(4, i), angle_list.angle_atoms(2, i));
  // An empty table changes no fourth atom.
  testing::set_up_force_field(console, kTrigonal, testing::generic_atom_types(), {});
  kopbend();
  EXPECT_EQ(angle_list.angle_atoms(4, 1), 4);
  EXPECT_FALSE(term_switches.opbendterm);
}

TEST(KopdistTest, ExactKeyBeforeWildcardAndInPlaneAngles) {
  ConsoleCapture console;
  testing::set_up_force_field(console, kTrigonal, testing::generic_atom_types() + kTrigonalAngles,
                              {"opdist 1 0 0 0 7.0", "opdist 1 10 2 10 5.0"});
  kangle();
  console.clear();
  kopdist();
  ASSERT_EQ(opdist_terms.opdist_count, 1);
  EXPECT_DOUBLE_EQ(opdist_terms.opdist_k(1), 5.0);
  for (int m = 1; m <= 4; ++m) EXPECT_EQ(opdist_terms.opdist_list(m, 1), m);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(angle_params.angle_kind(i), "IN-PLANE");
}

TEST(KpitorsTest, BondsBetweenTrivalentAtoms) {
  // Ethylene: C1=C2, hydrogens 3 and 4 on C1, 5 and 6 on C2.
  const std::string xyz = testing::structure_xyz({1, 1, 10, 10, 10, 10}, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}});
  ConsoleCapture console;
  testing::set_up_force_field(console, xyz, testing::generic_atom_types(), {"pitors 1 1 6.85", "pitors 1 10 3.0"});
  kpitors();
  ASSERT_EQ(pitors_terms.pitors_count, 1);
  const int atoms[6] = {3, 4, 1, 2, 5, 6};
  for (int m = 1; m <= 6; ++m) EXPECT_EQ(pitors_terms.pitors_list(m, 1), atoms[m - 1]);
  EXPECT_DOUBLE_EQ(pitors_terms.pitors_k(1), 6.85);
  // No matching bond: no term, and the switch stays on.
  testing::set_up_force_field(console, xyz, testing::generic_atom_types(), {"pitors 2 2 6.85"});
  kpitors();
  EXPECT_EQ(pitors_terms.pitors_count, 0);
  EXPECT_TRUE(term_switches.pitorsterm);
}

TEST(KstrtorTest, ExactAndBothEndsOpenRecords) {
  ConsoleCapture console;
  set_up_ethane(console, {"strtors 0 1 1 0 1.0 2.0 3.0"});
  kstrtor();
  EXPECT_EQ(console.text(),
            "\n Additional Stretch-Torsion Parameters :\n\n     Atom Classes       1-Fold      2-Fold      3-Fold\n\n"
            "    0   1   1   0        1.000       2.000       3.000\n");
  ASSERT_EQ(strtor_terms.strtor_count, 9);
  for (int t = 1; t <= 9; ++t) {
    EXPECT_EQ(strtor_terms.strtor_list(1, t), t);
    EXPECT_EQ(strtor_terms.strtor_list(2, t), 1);  // the C-C bond
    EXPECT_DOUBLE_EQ(strtor_terms.strtor_k(3, t), 3.0);
  }
  set_up_ethane(console, {"strtors 0 1 1 0 1.0 2.0 3.0", "strtors 2 1 1 2 4.0 5.0 6.0"});
  kstrtor();
  EXPECT_DOUBLE_EQ(strtor_terms.strtor_k(1, 1), 4.0);
}

}  // namespace
}  // namespace varnos

namespace varnos {
namespace {

TEST(ValenceTablesTest, FullTablesDropKeywordRecordsWithTheirMessage) {
  // One more record than the table holds, each with its own classes.
  struct Case {
    void (*routine)();
    const char* keyword;
    int classes;
    int capacity;
    const char* message;
    const char* values;  // the values a record requires after its classes
  };
  const Case cases[] = {
      {kbond, "bond4", 2, MAXNB4, " KBOND  --  Too many 4-Ring Stretching Parameters", " 300.0 1.5"},
      {kpitors, "pitors", 2, MAXNPT, " KPITORS  --  Too many Pi-Orbital Torsion Parameters", " 6.0"},
      {ktors, "torsion5", 4, MAXNT5, " KTORS  --  Too many 5-Ring Torsional Parameters", " 0.5 0.0 1"},
      {ktortor, "tortors", 5, MAXNTT, " KTORTOR  --  Too many Torsion-Torsion Parameters", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    std::vector<std::string> lines;
    for (int k = 1; k <= c.capacity + 1; ++k) {
      std::string line = std::string(c.keyword) + " " + std::to_string(k);
      for (int m = 2; m <= c.classes; ++m) line += " 1000";
      lines.push_back(line + c.values);
      if (c.routine == ktortor) {
        lines.back() += " 1 1";  // a grid of one point
        lines.push_back("0 0 0.0");
      }
    }
    testing::ConsoleCapture console;
    testing::set_up_force_field(console, testing::structure_xyz({1}, {}), testing::generic_atom_types(), lines);
    c.routine();
    const std::string text = console.text();
    const std::string message = std::string("\n\n") + c.message + "\n";
    EXPECT_NE(text.find(message), std::string::npos);
    EXPECT_EQ(text.find(message), text.rfind(message));
    EXPECT_TRUE(output_control.abort_flag);
  }
}

}  // namespace
}  // namespace varnos
