#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/parameter_file.h"
#include "frame/fatal.h"
#include "support/console_capture.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"
#include "support/shared_tables.h"

namespace varnos {
namespace {

// Stores the lines as the parameter file's and parses them from the defaults.
void parse(const std::vector<std::string>& lines) {
  ffdefaults();
  term_switches = TermSwitches{};
  const int n = static_cast<int>(lines.size());
  parameter_file.parameter_lines.allocate(1, n);
  for (int i = 1; i <= n; ++i) {
    std::string line = lines[static_cast<std::size_t>(i - 1)];
    line.resize(120, ' ');
    parameter_file.parameter_lines(i) = line;
  }
  parameter_file.parameter_line_count = n;
  readprm();
}

// The console text begins with the message as one line after an empty line
// (the termination lines of the fatal stop follow).
void expect_stop_message(const std::vector<std::string>& lines, const std::string& message) {
  testing::ConsoleCapture console;
  EXPECT_THROW(parse(lines), FatalStop) << message;
  EXPECT_EQ(console.text().substr(0, message.size() + 2), "\n" + message + "\n") << console.text();
}

class ReadPrm : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_shared_tables(); }
  void TearDown() override { parse({}); }
};

TEST_F(ReadPrm, AtomRecords) {
  parse({"atom 7 0 C \"Methyl Carbon\" 6 12.011 4", "ATOM 999 999 Hx \"Last\"", "ATOM 12 3 cL"});
  const PrmAtomTypes& a = prm_atom_types;
  EXPECT_EQ(a.type_class(7), 7);
  EXPECT_EQ(a.type_symbol(7), "C");
  EXPECT_EQ(a.type_description(7), "Methyl Carbon");
  EXPECT_EQ(a.type_atomic_number(7), 6);
  EXPECT_EQ(a.type_mass(7), 12.011);
  EXPECT_EQ(a.type_valence(7), 4);
  EXPECT_EQ(a.type_class(999), 999);
  EXPECT_EQ(a.type_atomic_number(999), 0);
  EXPECT_EQ(a.type_symbol(12), "cL");  // case kept
  EXPECT_EQ(a.type_class(12), 3);
}

TEST_F(ReadPrm, KeyedRecordsAndTheirValues) {
  parse({
      "BOND 12 5 340.0 1.53",
      "bond 5 12 300.0 1.50",  // same key: a second entry in file order
      "ANGLE 7 1 3 40.0 109.5",
      "STRBND 9 1 2 0.1 0.2",
      "TORSION 2 5 5 1 0.5 0 1 1.2 180 3",
      "TORSION 1 2 3 4 1.0 270 2",
      "IMPTORS 1 2 3 4 1.0 0 4 2.0 30 2",
      "DIPOLE 4 2 1.5",
      "OPBEND 9 1 0 0 14.4",
      "ELECTNEG 6 1 2 -0.01",
      "UREYBRAD 3 1 2 7.0 2.5",
      "STRTORS 4 3 2 1 1.0 2.0 3.0",
      "VDW 3,1.9,0.1,0.9",  // values that commas alone separate, as stored files may write them
      "CHARGE 8 -0.25",
      "POLARIZE 8 1.3 0.39 9 10",
      "ANGANG 3 1.0 2.0 3.0",
      "PIATOM 3 1.0 11.16 11.13",
  });
  const PrmBond& b = prm_bond;
  EXPECT_EQ(b.prm_bond_key.count(), 2);
  EXPECT_EQ(b.prm_bond_key(1), "00050012");
  EXPECT_EQ(b.prm_bond_key(2), "00050012");
  EXPECT_EQ(b.prm_bond_key.lookup("00050012"), 1);
  EXPECT_EQ(b.prm_bond_k(2), 300.0);
  EXPECT_EQ(prm_angle.prm_angle_key(1), "000300010007");
  EXPECT_EQ(prm_angle.prm_angle_ideal(1, 1), 109.5);
  EXPECT_EQ(prm_angle.prm_angle_ideal(2, 1), 0.0);
  EXPECT_EQ(prm_angle.prm_angle_ideal(3, 1), 0.0);
  EXPECT_EQ(prm_strbnd.prm_strbnd_key(1), "000200010009");
  EXPECT_EQ(prm_strbnd.prm_strbnd_k(1, 1), 0.2);
  EXPECT_EQ(prm_strbnd.prm_strbnd_k(2, 1), 0.1);
  PrmTorsion& t = prm_torsion;
  EXPECT_EQ(t.prm_torsion_key(1), "0001000500050002");
  const double fold_amplitude[6] = {0.5, 0, 1.2, 0, 0, 0}, fold_phase[6] = {0, 0, 180, 0, 0, 0};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(t.torsion_fold(k)(1, 1), fold_amplitude[k - 1]) << k;
    EXPECT_EQ(t.torsion_fold(k)(2, 1), fold_phase[k - 1]) << k;
  }
  EXPECT_EQ(t.prm_torsion_fold2(2, 2), -90.0);
  EXPECT_EQ(t.prm_imptors_key(1), "0001000200030004");
  EXPECT_EQ(t.prm_imptors_fold2(1, 1), 2.0);  // the 4-fold term is dropped
  EXPECT_EQ(t.prm_imptors_fold2(2, 1), 30.0);
  EXPECT_EQ(t.prm_imptors_fold1(1, 1), 0.0);
  EXPECT_EQ(prm_dipole.prm_dipole_key(1), "00020004");
  EXPECT_EQ(prm_dipole.prm_dipole_moment(1), 1.5);
  EXPECT_EQ(prm_dipole.prm_dipole_position(1), 0.5);
  EXPECT_EQ(prm_angle.prm_opbend_key(1), "0009000100000000");
  EXPECT_EQ(prm_bond.prm_electneg_key(1), "000200010006");
  EXPECT_EQ(prm_urey.prm_urey_key(1), "000200010003");
  EXPECT_EQ(prm_urey.prm_urey_distance(1), 2.5);
  EXPECT_EQ(prm_strtors.prm_strtors_key(1), "0001000200030004");
  EXPECT_EQ(prm_strtors.prm_strtors_values(1, 1), 1.0);  // values as read
  EXPECT_EQ(prm_vdw_types.prm_vdw_reduction(3), 0.9);
  EXPECT_EQ(prm_charge.type_charge(8), -0.25);
  EXPECT_EQ(prm_polarize.prm_polarize_group_types(2, 8), 10);
  EXPECT_EQ(prm_polarize.prm_polarize_group_types(3, 8), 0);
  EXPECT_EQ(prm_angang.prm_angang_k(3, 3), 3.0);
  EXPECT_EQ(prm_pi.prm_piatom_repulsion(3), 11.13);
}

TEST_F(ReadPrm, MultipoleFrameKindsAndLayout) {
  struct Case {
    std::string first;
    const char* key;
    const char* kind;
  };
  const Case cases[] = {
      {"MULTIPOLE 1 2 -3 -4 -0.5", "0001000200030004", "Z-Bisect"},
      {"MULTIPOLE 1 -2 -3 -4 -0.5", "0001000200030004", "3-Fold"},
      {"MULTIPOLE 1 2 3 4 -0.5", "0001000200030004", "Z-then-X"},
      {"MULTIPOLE 1 2 3 1.", "0001000200030000", "Z-then-X"},  // integers: site, z, x; the charge with its point
      {"MULTIPOLE 1 -2 3 -0.5", "0001000200030000", "Bisector"},
      {"MULTIPOLE 1 2 -0.5", "0001000200000000", "Z-Only"},
      {"MULTIPOLE 1 -0.5", "0001000000000000", "None"},
  };
  for (const Case& c : cases) {
    parse({c.first, "  0.1 0.2 0.3", "  1.0", "  2.0 3.0", "  4.0 5.0 6.0", "BOND 1 2 3.0 4.0"});
    const PrmMpole& m = prm_mpole;
    EXPECT_EQ(m.prm_mpole_key(1), c.key) << c.first;
    EXPECT_EQ(m.prm_mpole_frame_kind(1), c.kind) << c.first;
    const double expect[13] = {c.first == "MULTIPOLE 1 2 3 1." ? 1.0 : -0.5, 0.1, 0.2, 0.3, 1.0, 2.0, 4.0, 2.0, 3.0,
                               5.0, 4.0, 5.0, 6.0};
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(m.prm_mpole_values(k, 1), expect[k - 1]) << c.first << " value " << k;
    EXPECT_EQ(prm_bond.prm_bond_key.count(), 1);
  }
}

TEST_F(ReadPrm, TortorsConsumesExactlyItsGridLines) {
  parse({"TORTORS 1 2 3 4 5 2 2", "  180 180 1.0", "-180,180,2.0", "180 -180 3.0", "-180 -180 4.0",
         "BOND 1 2 3.0 4.0"});
  const PrmTortor& t = prm_tortor;
  EXPECT_EQ(t.prm_tortor_key(1), "00010002000300040005");
  EXPECT_EQ(t.prm_tortor_nx(1), 2);
  EXPECT_EQ(t.prm_tortor_ny(1), 2);
  EXPECT_EQ(t.prm_tortor_x(1, 1), -180.0);
  EXPECT_EQ(t.prm_tortor_x(2, 1), 180.0);
  EXPECT_EQ(t.prm_tortor_y(1, 1), -180.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(t.prm_tortor_energy(k, 1), k);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 1);  // the fifth line is an ordinary line

  // Without the two grid sizes the record is refused: its grid lines cannot
  // be counted, and an empty grid would pass them over.
  for (const char* header : {"TORTORS 1 2 3 4 5", "TORTORS 1 2 3 4 5 2"}) {
    SCOPED_TRACE(header);
    expect_stop_message({"", header, "10 20 1.0", "30 20 2.0"},
                        " READPRM  --  Missing or Unreadable Values in TORTORS Record at Line 2");
  }
}

TEST_F(ReadPrm, EchoKeywordLinesBiotypesAndMmffRecords) {
  testing::ConsoleCapture console;
  parse({"ECHO  Test Force Field", "VDWTYPE BUCKINGHAM", "echo", "BIOTYPE 12 CA \"Glycine\" 7",
         "MMFFBOND 1 5 4.0 1.5 1", "MMFFTORSION 1 2 3 4 1.0 0 1 0 0 2 0 0 3 0", "PARAMETERS x"});
  EXPECT_EQ(console.text(), "\n  Test Force Field\n\n");
  EXPECT_EQ(vdw_settings.vdwtype, VdwForm::buckingham);
  EXPECT_EQ(prm_biotypes.biotype_type(12), 7);
  // MMFFBOND fills the MMFF tables only; a type-0 MMFFTORSION takes a TORSION entry.
  EXPECT_EQ(prm_bond.prm_bond_key.stored(), 0);
  EXPECT_EQ(prm_mmff.bond_k(5, 1, 1), 4.0);
  EXPECT_EQ(prm_torsion.prm_torsion_key.stored(), 1);
  EXPECT_EQ(prm_torsion.prm_torsion_key(1), "0001000200030004");
}

// Bad records stop the run with a message naming the record and its line.
TEST_F(ReadPrm, BadRecordsStopWithTheirMessage) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"ATOM 5000 1 C \"x\" 6 12.0 4"}, " READPRM  --  Too many Atom Types in ATOM Record at Line 1; Increase MAXTYP"},
      {{"ATOM 4 1000 C \"x\" 6 12.0 4"},
       " READPRM  --  Too many Atom Classes in ATOM Record at Line 1; Increase MAXCLASS"},
      {{"ATOM -4 1 C"}, " READPRM  --  Atom Type -4 out of Range in ATOM Record at Line 1"},
      {{"BIOTYPE 10000 CA \"Glycine\" 7"}, " READPRM  --  Too many Biopolymer Types; Increase MAXBIO"},
      {{"", "VDW 5001 1.9 0.1"}, " READPRM  --  Atom Class or Type 5001 out of Range in VDW Record at Line 2"},
      {{"CHARGE -3 0.5"}, " READPRM  --  Atom Type -3 out of Range in CHARGE Record at Line 1"},
      {{"ANGANG 1001 1 2 3"}, " READPRM  --  Atom Class 1001 out of Range in ANGANG Record at Line 1"},
      {{"POLARIZE 8 1.3 0.39 -9"}, " READPRM  --  Atom Type -9 out of Range in POLARIZE Record at Line 1"},
      {{"BOND 1200 1 340.0 1.5"}, " READPRM  --  Atom Class 1200 out of Range in BOND Record at Line 1"},
      {{"BOND 10005 1 340.0 1.5"}, " READPRM  --  Atom Class 10005 out of Range in BOND Record at Line 1"},
      {{"MULTIPOLE 6000 1 2 0.5", "0 0 0", "0", "0 0", "0 0 0"},
       " READPRM  --  Atom Type 6000 out of Range in MULTIPOLE Record at Line 1"},
      {{"BOND 1 2 inf 1.5"}, " READPRM  --  Non-Finite Value in BOND Record at Line 1"},
      {{"TORSION 1 2 3 4 1.0 1e300 1"}, " READPRM  --  Torsion Phase out of Range in TORSION Record at Line 1"},
      {{"TORSION 1 2 3 4 1.0 NaN 1"}, " READPRM  --  Non-Finite Value in TORSION Record at Line 1"},
      {{"MULTIPOLE 1 2 3 4 0.5", "0.1 Inf 0.0"}, " READPRM  --  Non-Finite Value in MULTIPOLE Record at Line 2"},
      {{"TORTORS 1 2 3 4 5 31 30"},
       " READPRM  --  Too many Grid Points in TORTORS Record at Line 1; Increase MAXTGRD2"},
      {{"TORTORS 1 2 3 4 5 -2 -2", "1 1 1", "1 1 1", "1 1 1", "1 1 1"},
       " READPRM  --  Grid Size -2 out of Range in TORTORS Record at Line 1"},
      {{"TORTORS 1 2 3 4 5 2 1", "0 0 1.0", "1 0 1e999"},
       " READPRM  --  Non-Finite Value in TORTORS Grid at Line 3"},
      // Numbers too large for an integer stop like smaller ones out of range.
      {{"ATOM 2147483648 1 C \"x\" 6 12.0 4"},
       " READPRM  --  Number 2147483648 out of Range in ATOM Record at Line 1"},
      {{"ATOM 4 99999999999 C \"x\" 6 12.0 4"},
       " READPRM  --  Number 99999999999 out of Range in ATOM Record at Line 1"},
      {{"", "VDW 99999999999 1.9 0.1"}, " READPRM  --  Number 99999999999 out of Range in VDW Record at Line 2"},
      {{"BOND 1 -2147483649 340.0 1.5"}, " READPRM  --  Number -2147483649 out of Range in BOND Record at Line 1"},
      {{"BIOTYPE 99999999999 CA \"Glycine\" 7"},
       " READPRM  --  Number 99999999999 out of Range in BIOTYPE Record at Line 1"},
      {{"BIOTYPE 5 CA \"Glycine\" 99999999999"},
       " READPRM  --  Number 99999999999 out of Range in BIOTYPE Record at Line 1"},
      // A value that is no number of its field's kind; fields missing at the end keep their presets.
      {{"", "vdw 1 abc"}, " READPRM  --  Unreadable Value abc in VDW Record at Line 2"},
      {{"VDW 1.0 3.4 0.2"}, " READPRM  --  Unreadable Value 1.0 in VDW Record at Line 1"},
      {{"BOND 1 2 340.0 1.5x"}, " READPRM  --  Unreadable Value 1.5x in BOND Record at Line 1"},
      {{"TORSION 1 2 3 4 1.0 0.0 one"}, " READPRM  --  Unreadable Value one in TORSION Record at Line 1"},
      {{"POLARIZE 8 1.3 0.39 9 'ten'"}, " READPRM  --  Unreadable Value 'ten' in POLARIZE Record at Line 1"},
      {{"ATOM 7 7 C \"Carbon\" six 12.0 4"}, " READPRM  --  Unreadable Value six in ATOM Record at Line 1"},
      // A decimal comma reads as two numbers; a number beyond the record's fields has no place.
      {{"vdw 1 3,4050 0,2381"}, " READPRM  --  Unreadable Value 3,4050 in VDW Record at Line 1"},
      {{"", "charge 1,5 -0.9"}, " READPRM  --  Unreadable Value 1,5 in CHARGE Record at Line 2"},
      {{"BOND 1 2 340.0 1.5 0.1"}, " READPRM  --  Extra Value 0.1 in BOND Record at Line 1"},
      {{"ATOM 7 7 C \"Carbon\" 6 12.0 4 2"}, " READPRM  --  Extra Value 2 in ATOM Record at Line 1"},
      {{"VDW 1 3.4 0.2 0.9 1"}, " READPRM  --  Extra Value 1 in VDW Record at Line 1"},
      // The numeric settings of the file stop as its records do.
      {{"bond-quartic 2.3333x"}, " READPRM  --  BOND-QUARTIC 2.3333x is not a Finite Number at Line 1"},
      {{"", "", "dielectric 4,5"}, " READPRM  --  DIELECTRIC 4,5 has a Decimal Comma at Line 3"},
      {{"polar-iter 0"},
       " READPRM  --  POLAR-ITER 0 out of Range at Line 1; Only Values from 1 through 2147483647 are Allowed"},
      // A van der Waals size that is no atom's: negative, or beyond 1000 Angstroms.
      {{"VDW 1 1e10 0.2"}, " READPRM  --  Van der Waals Radius 1e+10 out of Range in VDW Record at Line 1"},
      {{"VDW14 1 -1.5 0.2"}, " READPRM  --  Van der Waals Radius -1.5 out of Range in VDW14 Record at Line 1"},
      {{"VDWPR 1 2 1000.5 0.2"}, " READPRM  --  Van der Waals Radius 1000.5 out of Range in VDWPR Record at Line 1"},
      {{"HBOND 1 2 -2 0.2"}, " READPRM  --  Van der Waals Radius -2 out of Range in HBOND Record at Line 1"},
      // A record over several lines whose lines do not all read is not stored in part.
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2 0.3", "0.4", "0.5 0.6"},
       " READPRM  --  MULTIPOLE Record at Line 1 Cut Off by the End of the File"},
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2 0.3", "# quadrupole", "0.4", "0.5 0.6", "0.7 0.8 0.9"},
       " READPRM  --  Missing or Unreadable Values in MULTIPOLE Record at Line 3"},
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2", "0.4", "0.5 0.6", "0.7 0.8 0.9"},
       " READPRM  --  Missing or Unreadable Values in MULTIPOLE Record at Line 2"},
      {{"", "MULTIPOLE 1.5 0.5", "0.1 0.2 0.3", "0.4", "0.5 0.6", "0.7 0.8 0.9"},
       " READPRM  --  Missing or Unreadable Values in MULTIPOLE Record at Line 2"},
      {{"TORTORS 1 2 3 4 5 2 2", "10 20 1.0", "BOND 1 2 3.0 4.0", "30 40 2.0", "50 60 3.0"},
       " READPRM  --  Missing or Unreadable Values in TORTORS Record at Line 3"},
      {{"TORTORS 1 2 3 4 5 2 2", "10 20 1.0", "30 40 2.0"},
       " READPRM  --  TORTORS Record at Line 1 Cut Off by the End of the File"},
      // Every line of a record over several lines reads whole: the count of
      // values on a MULTIPOLE first line gives its frame atoms, so that a value
      // that is no number cannot shift the charge into a frame field.
      {{"MULTIPOLE 1 -2 -2 abc", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  Missing or Unreadable Values in MULTIPOLE Record at Line 1"},
      {{"", "MULTIPOLE 4 1 2", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  Charge 2 without a Decimal Point in MULTIPOLE Record at Line 2"},
      {{"MULTIPOLE 4 1 2 0,05", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  Unreadable Value 0,05 in MULTIPOLE Record at Line 1"},
      {{"MULTIPOLE 4 1 2 0.05", "0 0 0.1", "0.4 0.1", "0 -0.6", "0 0 0.2"},
       " READPRM  --  Extra Value 0.1 in MULTIPOLE Record at Line 3"},
      {{"MULTIPOLE 4 1 2 0.05", "0 0 0.1", "0.4", "0 -0,6", "0 0 0.2"},
       " READPRM  --  Unreadable Value -0,6 in MULTIPOLE Record at Line 4"},
      // A component that no molecule's site can have is a typing error.
      {{"MULTIPOLE 4 1 2 0.05", "0.0 1e8 0.0", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  Dipole Component 1e8 out of Range in MULTIPOLE Record at Line 2; Only Values from -100 "
       "through 100 are Allowed"},
      {{"MULTIPOLE 4 1 2 0.05", "0 0 0.1", "0.4", "0 -0.6", "0 0 -1000.5"},
       " READPRM  --  Quadrupole Component -1000.5 out of Range in MULTIPOLE Record at Line 5; Only Values from "
       "-1000 through 1000 are Allowed"},
      {{"TORTORS 1 2 3 4 5 2 1", "-180 -180 1.0", "180,0 -180 2.0"},
       " READPRM  --  Unreadable Value 180,0 in TORTORS Record at Line 3"},
      {{"TORTORS 1 2 3 4 5 2 1", "-180 -180 1.0", "180 -180 2.0 3.0"},
       " READPRM  --  Extra Value 3.0 in TORTORS Record at Line 3"},
      // The type and the class of an ATOM record are integers; the record of
      // a type that is no number is refused, not dropped.
      {{"atom 1 1.5 Ar \"Argon\" 18 39.948 0"}, " READPRM  --  Unreadable Value 1.5 in ATOM Record at Line 1"},
      {{"atom 1 2+1 Ar \"Argon\" 18 39.948 0"}, " READPRM  --  Unreadable Value 2+1 in ATOM Record at Line 1"},
      {{"atom 1 '' Ar \"Argon\" 18 39.948 0"}, " READPRM  --  Unreadable Value '' in ATOM Record at Line 1"},
      {{"", "atom abc 1 Ar \"Argon\" 18 39.948 0"}, " READPRM  --  Unreadable Value abc in ATOM Record at Line 2"},
      // A mass out of range is named as written, with the masses allowed.
      {{"atom 1 1 Ar \"Argon\" 18 1000001 0"},
       " READPRM  --  Atomic Mass 1000001 out of Range in ATOM Record at Line 1; Only Masses from 0 through 1000000 "
       "are Allowed"},
  };
  for (const Case& c : cases) expect_stop_message(c.lines, c.message);
}

TEST_F(ReadPrm, CapacityOfListsAndGrids) {
  // 2000 BOND records fill the list; the 2001st stops the run.
  std::vector<std::string> lines;
  for (int i = 1; i <= 2000; ++i) lines.push_back("BOND " + std::to_string(i % 900 + 1) + " 1 1.0 1.0");
  parse(lines);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 2000);
  lines.push_back("BOND 1 2 1.0 1.0");
  expect_stop_message(lines, " READPRM  --  Too many BOND Records at Line 2001; Increase MAXNB");
  // A 31 by 1 grid fits the points but not the distinct angles.
  lines = {"TORTORS 1 2 3 4 5 31 1"};
  for (int i = 0; i < 31; ++i) lines.push_back(std::to_string(i * 10) + " 0 1.0");
  expect_stop_message(lines,
                      " READPRM  --  Too many Distinct Grid Angles in TORTORS Record at Line 1; Increase MAXTGRD");
}

}  // namespace
}  // namespace varnos
