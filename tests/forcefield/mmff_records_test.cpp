// The MMFF94 parameter records: what each stores, the running entry numbers
// they share with the BOND, ANGLE and TORSION lists, and the refusal of
// numbers and types outside their tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/mmff_tables.h"
#include "forcefield/parameter_file.h"
#include "forcefield/param_tables.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

void parse(const std::string& text) {
  ffdefaults();
  testing::load_parameters_text(text);
}

class MmffRecords : public ::testing::Test {
 protected:
  void TearDown() override { parse(""); }
};

TEST_F(MmffRecords, BondTablesAndSharedBondNumbers) {
  parse("mmffbond 1 5 4.0 1.5 1\nmmffbond 2 6 3.0 1.2 0\nbond 7 8 300.0 1.1\n");
  const PrmMmff& m = prm_mmff;
  EXPECT_EQ(m.bond_k(1, 5, 1), 4.0);
  EXPECT_EQ(m.bond_k(5, 1, 1), 4.0);
  EXPECT_EQ(m.bond_length(5, 1, 1), 1.5);
  EXPECT_EQ(m.bond_k(1, 5, 0), MMFF_MISSING);
  EXPECT_EQ(m.bond_k(6, 2, 0), 3.0);
  EXPECT_EQ(m.bond_k(2, 6, 1), MMFF_MISSING);
  // Both MMFF records took a BOND entry number without writing there.
  const KeyList& keys = prm_bond.prm_bond_key;
  EXPECT_TRUE(keys.blank(1));
  EXPECT_TRUE(keys.blank(2));
  EXPECT_EQ(keys(3), "00070008");
  EXPECT_EQ(keys.count(), 0);  // the blank entries hide the BOND record from the look-up
}

TEST_F(MmffRecords, IncrementsAnglesAndStretchBend) {
  parse(
      "mmffbci 1 5 0.2 0\n"
      "mmffbci 1 5 -0.45 4\n"
      "mmffbci 1 7 -0.45 4\n"
      "mmffangle 1 2 3 0.5 0.0 0\n"
      "mmffangle 0 2 4 0.6 118.0 8\n"
      "mmffstrbnd 1 2 1 0.1 0.2 4\n"
      "mmffstrbnd 3 2 4 0.3 0.4 11\n"
      "mmffpbci 9 0.0 0.0\n");
  const PrmMmff& m = prm_mmff;
  EXPECT_EQ(m.bci(1, 5, 0), 0.2);
  EXPECT_EQ(m.bci(5, 1, 0), -0.2);
  EXPECT_EQ(m.bci(1, 5, 1), MMFF_MISSING);
  // Rows of bond type 4, as the published table has, are read and not kept.
  EXPECT_EQ(m.bci(1, 7, 0), MMFF_MISSING);
  EXPECT_EQ(m.bci(1, 7, 1), MMFF_MISSING);
  // An ideal angle of 0 stores nothing; others go in both end orders.
  EXPECT_EQ(m.angle(0, 1, 2, 3).first, MMFF_MISSING);
  EXPECT_EQ(m.angle(8, 4, 2, 0), std::make_pair(0.6, 118.0));
  EXPECT_EQ(m.angle(8, 0, 2, 4), std::make_pair(0.6, 118.0));
  // Equal end classes: only the one entry; different ends: swapped constants.
  EXPECT_EQ(m.strbnd(4, 1, 2, 1), std::make_pair(0.1, 0.2));
  EXPECT_EQ(m.strbnd(11, 3, 2, 4), std::make_pair(0.3, 0.4));
  EXPECT_EQ(m.strbnd(11, 4, 2, 3), std::make_pair(0.4, 0.3));
  EXPECT_EQ(m.strbnd(4, 4, 2, 3).first, MMFF_MISSING);
  EXPECT_EQ(m.mmff_angle.size(), 2u);  // held sparsely
  // MMFFPBCI with zeros stores them.
  EXPECT_EQ(m.pbci(9), 0.0);
  EXPECT_EQ(m.pbci_adjust(9), 0.0);
}

TEST_F(MmffRecords, TorsionTypesAndTheTorsionList) {
  parse(
      "mmfftorsion 1 2 3 4  0.1 0 1  0.2 180 2  0.3 0 3  1\n"
      "torsion 5 6 7 8  1.0 0 1\n"
      "mmfftorsion 1 2 3 5  0.1 0 1  0.2 180 2  0.3 0 3  2\n"
      "mmfftorsion 4 3 2 1  0.4 0 1  0.5 180 2  0.6 0 3  0\n"
      "mmfftorsion 1 2 3 4  0.7 0 1  0.8 180 2  0.9 0 3  5\n"
      "mmfftorsion 1 2 3 4  1.1 0 1  1.2 180 2  1.3 0 3  4\n");
  const PrmMmff& m = prm_mmff;
  PrmTorsion& t = prm_torsion;
  // Type 1 takes entry 1 of its own list, leaving TORSION entry 1 blank.
  EXPECT_EQ(m.mmff_torsion1_key(1), "0001000200030004");
  EXPECT_EQ(prm_mmff.torsion_fold(1, 2)(1, 1), 0.2);
  EXPECT_EQ(prm_mmff.torsion_fold(1, 2)(2, 1), 180.0);
  EXPECT_TRUE(t.prm_torsion_key.blank(1));
  EXPECT_EQ(t.prm_torsion_key(2), "0005000600070008");
  EXPECT_EQ(t.prm_torsion_key.count(), 0);  // the later TORSION record is hidden
  // Type 2 takes entry 3 of its list, leaving TORSION entry 3 blank.
  EXPECT_EQ(m.mmff_torsion2_key(3), "0001000200030005");
  EXPECT_TRUE(t.prm_torsion_key.blank(3));
  EXPECT_EQ(t.prm_torsion_key(4), "0001000200030004");
  EXPECT_EQ(t.torsion_fold(3)(1, 4), 0.6);
  EXPECT_EQ(t.prm_torsion5_key(1), "0001000200030004");
  EXPECT_EQ(t.torsion5_fold(1)(1, 1), 0.7);
  EXPECT_EQ(t.prm_torsion4_key(1), "0001000200030004");
  EXPECT_EQ(t.torsion4_fold(2)(1, 1), 1.2);
}

TEST_F(MmffRecords, IndexedTables) {
  parse(
      "mmffequiv 1 1 1 0 0 5\n"
      "mmffprop 6 6 4 4 0 0 0 0 1\n"
      "mmffcovrad 6 0.77 2.5\n"
      "mmffbonder 1 6 1.084 5.15\n"
      "mmffdefstbn 0 1 2 0.1 0.3\n"
      "mmffvdw 5 1.45 0.25 0.8 1.21 D\n"
      "mmffvdw 6 1.45 0.25 0.8 1.21 a\n"
      "mmffarom 7 0 17 0 0 2\n"
      "mmffarom 8 0 18 1 0 3\n"
      "mmffarom 9 0 19 0 1 4\n"
      "mmffarom 9 0 20 2 0 5\n");
  const PrmMmff& m = prm_mmff;
  const int levels[5] = {1, 1, 1, 0, 0};
  for (int l = 1; l <= 5; ++l) EXPECT_EQ(m.equiv(l, 5), levels[l - 1]);
  EXPECT_EQ(m.equiv(1, 4), 1000);
  const int props[7] = {4, 4, 0, 0, 0, 0, 1};
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(m.prop(p, 6), props[p - 1]);
  EXPECT_EQ(m.covrad(6), 0.77);
  EXPECT_EQ(m.electroneg(6), 2.5);
  EXPECT_EQ(m.bonder_length(6, 1), 1.084);
  EXPECT_EQ(m.bonder_k(1, 6), 5.15);
  EXPECT_EQ(m.defstbn(1, 0, 1, 2), 0.1);
  EXPECT_EQ(m.defstbn(2, 0, 1, 2), 0.3);
  EXPECT_EQ(m.defstbn(1, 2, 1, 0), 0.3);
  EXPECT_EQ(m.defstbn(2, 2, 1, 0), 0.1);
  EXPECT_EQ(prm_vdw_types.prm_vdw_radius(5), 1.45);
  EXPECT_EQ(m.mmff_vdw_n(5), 0.25);
  EXPECT_EQ(m.mmff_vdw_a(5), 0.8);
  EXPECT_EQ(m.mmff_vdw_alpha(5), 1.21);
  EXPECT_EQ(m.mmff_vdw_da(5), "D");
  EXPECT_EQ(m.mmff_vdw_da(6), "A");  // the letter in either case
  // MMFFAROM: the fourth and fifth numbers choose the table.
  EXPECT_EQ(m.arom(1, 7, 2), 17);
  EXPECT_EQ(m.arom(2, 8, 3), 18);
  EXPECT_EQ(m.arom(3, 9, 4), 19);
  EXPECT_EQ(m.mmff_arom.size(), 3u);
}

TEST_F(MmffRecords, RunsWithoutMmffRecordsHoldNoTables) {
  parse("bond 1 2 300.0 1.1\nangle 1 2 3 50.0 109.5\n");
  const PrmMmff& m = prm_mmff;
  EXPECT_FALSE(m.dense());
  EXPECT_FALSE(m.mmff_vdw_n.allocated());
  EXPECT_TRUE(m.mmff_angle.empty());
  EXPECT_TRUE(m.mmff_strbnd.empty());
  EXPECT_EQ(m.bond_k(1, 2, 0), MMFF_MISSING);
  EXPECT_EQ(m.equiv(1, 1), 1000);
}

// A number outside its table, a type the tables do not hold and a type left
// out are refused with the record, the value as written and its line, and
// what is allowed; the record stores nothing (no table is written at the
// refused index), and the file is read on.
TEST_F(MmffRecords, NumbersAndTypesOutsideTheTablesAreRefused) {
  const char* const bond_types = "Only Bond Types 0 and 1 are Allowed";
  const char* const increment_types = "Only Bond Types 0, 1 and 4 are Allowed";
  const std::string torsion_types = "; Only Torsion Types 0, 1, 2, 4 and 5 are Allowed";
  const std::string triples = "mmfftorsion 1 2 3 4 0.1 0 1 0.2 180 2 0.3 0 3";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mmffbond 1 150 4.0 1.5 0",
       " READPRM  --  MMFFBOND 150 out of Range at Line 1; Only Atom Classes from 1 through 100 are Allowed"},
      {"mmffbci 0 5 0.2 0\nmmffbci 101 5 0.2 1",
       " READPRM  --  MMFFBCI 101 out of Range at Line 2; Only Atom Classes from 1 through 100 are Allowed"},
      {"mmffbci 36 999 -0.4500 4",  // a row of the type that is read and not kept
       " READPRM  --  MMFFBCI 999 out of Range at Line 1; Only Atom Classes from 1 through 100 are Allowed"},
      {"mmffangle 1 0 3 0.5 110.0 0",
       " READPRM  --  MMFFANGLE 0 out of Range at Line 1; Only Atom Classes from 1 through 100 are Allowed"},
      {"mmffstrbnd 1 2 0 0.1 0.2 0",
       " READPRM  --  MMFFSTRBND 0 out of Range at Line 1; Only Atom Classes from 1 through 100 are Allowed"},
      {"mmffvdw 1001 1.0 1.0 1.0 1.0 A",
       " READPRM  --  MMFFVDW 1001 out of Range at Line 1; Only Atom Classes from 0 through 1000 are Allowed"},
      {"mmffpbci -3 0.1 0.0",
       " READPRM  --  MMFFPBCI -3 out of Range at Line 1; Only Atom Classes from 0 through 1000 are Allowed"},
      {"mmffbonder 6 0 1.1 5.0",
       " READPRM  --  MMFFBONDER 0 out of Range at Line 1; Only Atomic Numbers from 1 through 100 are Allowed"},
      {"mmffcovrad 101 0.7 2.5",
       " READPRM  --  MMFFCOVRAD 101 out of Range at Line 1; Only Atomic Numbers from 1 through 100 are Allowed"},
      {"mmffdefstbn 0 5 1 0.1 0.2",
       " READPRM  --  MMFFDEFSTBN 5 out of Range at Line 1; Only Periodic Table Rows from 0 through 4 are Allowed"},
      {"mmffdefstbn 0 1", " READPRM  --  MMFFDEFSTBN 0 1 Lacks a Required Value at Line 1"},
      {"mmffequiv 1 1 1 1 0", " READPRM  --  MMFFEQUIV 1 1 1 1 0 Lacks a Required Value at Line 1"},
      {"mmffequiv 1 1 1 1 0 501",
       " READPRM  --  MMFFEQUIV 501 out of Range at Line 1; Only Equivalence Rows from 1 through 500 are Allowed"},
      {"mmffprop", " READPRM  --  MMFFPROP Lacks a Required Value at Line 1"},
      {"mmffprop 101 6 4 4 0 0 0 0 0",
       " READPRM  --  MMFFPROP 101 out of Range at Line 1; Only Atom Types from 1 through 100 are Allowed"},
      {"mmffarom 5001 0 1 0 0 1",
       " READPRM  --  MMFFAROM 5001 out of Range at Line 1; Only Atom Types from 1 through 5000 are Allowed"},
      {"mmffarom 12 0 1 1 0 7",
       " READPRM  --  MMFFAROM 7 out of Range at Line 1; Only Columns from 1 through 6 are Allowed"},
      {"mmfftorsion 1 2 3 4 nan 0 1", " READPRM  --  MMFFTORSION nan is not a Finite Number at Line 1"},
      // The types: left out, or outside the set that the tables hold.
      {"mmffbond 1 6 5.050 1.418",
       std::string(" READPRM  --  MMFFBOND 1 6 5.050 1.418 Lacks a Required Value at Line 1; ") + bond_types},
      {"mmffbond 1 6 5.050 1.418 2", std::string(" READPRM  --  MMFFBOND 2 out of Range at Line 1; ") + bond_types},
      {"mmffbci 1 5 0.2",
       std::string(" READPRM  --  MMFFBCI 1 5 0.2 Lacks a Required Value at Line 1; ") + increment_types},
      {"mmffbci 1 5 0.2 -1", std::string(" READPRM  --  MMFFBCI -1 out of Range at Line 1; ") + increment_types},
      {"mmffbci 1 5 0.2 2", std::string(" READPRM  --  MMFFBCI 2 out of Range at Line 1; ") + increment_types},
      {"mmffangle 1 1 1 0.851 109.608 9",
       " READPRM  --  MMFFANGLE 9 out of Range at Line 1; Only Angle Types from 0 through 8 are Allowed"},
      {"mmffangle 1 1 1 0.851 0.0",  // stores nothing, but says what it is
       " READPRM  --  MMFFANGLE 1 1 1 0.851 0.0 Lacks a Required Value at Line 1; Only Angle Types from 0 through 8 are "
       "Allowed"},
      {"mmffstrbnd 1 1 1 0.206 0.206 12",
       " READPRM  --  MMFFSTRBND 12 out of Range at Line 1; Only Stretch-Bend Types from 0 through 11 are Allowed"},
      {"mmffstrbnd 1 1 1 0.206 0.206",
       " READPRM  --  MMFFSTRBND 1 1 1 0.206 0.206 Lacks a Required Value at Line 1; Only Stretch-Bend Types from 0 "
       "through 11 are Allowed"},
      {triples + " 3", " READPRM  --  MMFFTORSION 3 out of Range at Line 1" + torsion_types},
      {triples + " 6", " READPRM  --  MMFFTORSION 6 out of Range at Line 1" + torsion_types},
      {triples, " READPRM  --  MMFFTORSION 1 2 3 4 0.1 0 1 0.2 180 2 0.3 0 3 Lacks a Required Value at Line 1" +
                    torsion_types},
      {"mmfftorsion 1 2 3 4 0.1 0 1 0.2 180 2 1",
       " READPRM  --  MMFFTORSION 1 2 3 4 0.1 0 1 0.2 180 2 1 Lacks a Required Value at Line 1"},
  };
  for (const auto& [lines, message] : cases) {
    SCOPED_TRACE(lines);
    testing::ConsoleCapture console;
    output_control.input_refused = false;
    parse(lines);
    EXPECT_EQ(console.text(), "\n" + message + "\n");
    EXPECT_TRUE(input_refused());
    EXPECT_FALSE(prm_mmff.dense());
    EXPECT_TRUE(prm_mmff.mmff_arom.empty());
    EXPECT_EQ(prm_torsion.prm_torsion_key.stored() + prm_mmff.mmff_torsion1_key.stored() +
                  prm_mmff.mmff_torsion2_key.stored() + prm_torsion.prm_torsion4_key.stored() +
                  prm_torsion.prm_torsion5_key.stored(),
              0);
  }
  output_control.input_refused = false;
}

}  // namespace
}  // namespace varnos
