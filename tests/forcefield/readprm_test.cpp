#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/parameter_file.h"
#include "frame/fatal.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"
#include "support/shared_tables.h"

namespace varnos {
namespace {

// Stores the lines as the parameter file's (as written, and cut or padded to
// 120 columns) and parses them from the defaults.
void parse(const std::vector<std::string>& lines) {
  ffdefaults();
  term_switches = TermSwitches{};
  output_control.input_refused = false;
  const int n = static_cast<int>(lines.size());
  parameter_file.parameter_lines.allocate(1, n);
  parameter_file.parameter_written.allocate(1, n);
  for (int i = 1; i <= n; ++i) {
    std::string line = lines[static_cast<std::size_t>(i - 1)];
    parameter_file.parameter_written(i) = line;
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

// The file is read to its end: the console holds the message alone, once, as
// one line after an empty line, and the input is marked refused (the set-up
// then stops).
void expect_refused(const std::vector<std::string>& lines, const std::string& message) {
  testing::ConsoleCapture console;
  parse(lines);
  EXPECT_EQ(console.text(), "\n" + message + "\n");
  EXPECT_TRUE(file_refused(ValueLine::File::parameter)) << message;
  EXPECT_TRUE(input_refused()) << message;
}

class ReadPrm : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_shared_tables(); }
  void TearDown() override { parse({}); }
};

TEST_F(ReadPrm, AtomRecords) {
  parse({"atom 7 0 C \"Methyl Carbon\" 6 12.011 4", "ATOM 999 999 Hx \"Last\"", "ATOM 12 3 cL", "ATOM 5"});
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
  EXPECT_EQ(a.type_class(5), 5);  // no class: the type's number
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
  parse({"TORTORS 1 2 3 4 5 2 2", "  -180 -180 1.0", "180,-180,2.0", "-180 180 3.0", "180 180 4.0",
         "BOND 1 2 3.0 4.0"});
  const PrmTortor& t = prm_tortor;
  EXPECT_EQ(t.prm_tortor_key(1), "00010002000300040005");
  EXPECT_EQ(t.prm_tortor_nx(1), 2);
  EXPECT_EQ(t.prm_tortor_ny(1), 2);
  EXPECT_EQ(t.prm_tortor_x(1, 1), -180.0);
  EXPECT_EQ(t.prm_tortor_x(2, 1), 180.0);
  EXPECT_EQ(t.prm_tortor_y(1, 1), -180.0);
  EXPECT_EQ(t.prm_tortor_y(2, 1), 180.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(t.prm_tortor_energy(k, 1), k);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 1);  // the fifth line is an ordinary line
}

// A grid is whole and in order: line k holds the point whose first angle is
// the ((k-1) mod nx + 1)-th distinct one and whose second angle is the
// ((k-1) div nx + 1)-th.  A header whose sizes are smaller than its grid, a
// line out of place or a line repeated breaks that order on its line.
TEST_F(ReadPrm, TortorsGridsOutOfOrderAreRefusedOnTheLineThatBreaksIt) {
  // A 13 by 13 grid in 30-degree steps under a header that says 12 by 13.
  std::vector<std::string> grid = {"TORTORS 1 2 3 4 5 12 13"};
  for (int j = 0; j < 13; ++j)
    for (int i = 0; i < 13; ++i)
      grid.push_back(std::to_string(-180 + 30 * i) + " " + std::to_string(-180 + 30 * j) + " " +
                     std::to_string(i + 13 * j) + ".5");
  expect_refused(grid,
                      " READPRM  --  TORTORS 180 -180 12.5 is out of Place at Line 14; Expected Angles -180 and -150, "
                      "Point 1, 2 of the 12 by 13 Grid with the First Angle Running Fastest");
  // Its surplus lines, had the grid been in order, follow no record: each is
  // named.
  grid = {"TORTORS 1 2 3 4 5 2 1", "-180 0 1.0", "180 0 2.0", "-180 90 3.0", "180 90 4.0"};
  expect_refused(grid,
                 " READPRM  --  Line of Numbers -180 90 3.0 Follows No Record that Reads It at Line 4; Line 1 before "
                 "It Begins with TORTORS\n"
                 "\n READPRM  --  Line of Numbers 180 90 4.0 Follows No Record that Reads It at Line 5; Line 1 before "
                 "It Begins with TORTORS");
  const std::string header = "TORTORS 1 2 3 4 5 2 2";
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const Case cases[] = {
      {{header, "-180 -180 1.0", "-180 180 3.0", "180 -180 2.0", "180 180 4.0"},
       " READPRM  --  TORTORS -180 180 3.0 is out of Place at Line 3; Expected Angles 180 and -180, Point 2, 1 of "
       "the 2 by 2 Grid with the First Angle Running Fastest"},
      {{header, "-180 -180 1.0", "-180 -180 1.0", "-180 180 3.0", "180 180 4.0"},
       " READPRM  --  TORTORS -180 -180 1.0 is out of Place at Line 3; Expected Angles 180 and -180, Point 2, 1 of "
       "the 2 by 2 Grid with the First Angle Running Fastest"},
      {{"TORTORS 1 2 3 4 5 3 1", "0 0 1.0", "90 0 2.0", "0 0 3.0"},
       " READPRM  --  TORTORS 0 0 3.0 is out of Place at Line 4; Expected Point 3, 1 of the 3 by 1 Grid, but Its "
       "Lines Give Only 2 Distinct First Angles"},
  };
  for (const Case& c : cases) expect_refused(c.lines, c.message);
}

TEST_F(ReadPrm, EchoKeywordLinesBiotypesAndMmffRecords) {
  testing::ConsoleCapture console;
  parse({"ECHO  Test Force Field", "VDWTYPE BUCKINGHAM", "echo", "BIOTYPE 12 CA \"Glycine\" 7",
         "MMFFBOND 1 5 4.0 1.5 1", "MMFFTORSION 1 2 3 4 1.0 0 1 0 0 2 0 0 3 0", "PARAMETERS x"});
  // PARAMETERS is read from the keyword file alone.
  EXPECT_EQ(console.text(),
            "\n  Test Force Field\n\n\n READPRM  --  Warning, PARAMETERS at Line 7 Takes Effect Only in the Keyword "
            "File and is Ignored\n");
  EXPECT_EQ(vdw_settings.vdwtype, VdwForm::buckingham);
  EXPECT_EQ(prm_biotypes.biotype_type(12), 7);
  // MMFFBOND fills the MMFF tables only; a type-0 MMFFTORSION takes a TORSION entry.
  EXPECT_EQ(prm_bond.prm_bond_key.stored(), 0);
  EXPECT_EQ(prm_mmff.bond_k(5, 1, 1), 4.0);
  EXPECT_EQ(prm_torsion.prm_torsion_key.stored(), 1);
  EXPECT_EQ(prm_torsion.prm_torsion_key(1), "0001000200030004");
}

// Bad records are refused with a message naming the record, the value as
// written and its line, and for a number out of range the numbers allowed.
TEST_F(ReadPrm, BadRecordsAreRefusedWithTheirMessage) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::string types = "Only Atom Types from 0 through 5000 are Allowed";
  const std::string classes = "Only Atom Classes from -1000 through 1000 are Allowed";
  const std::vector<Case> cases = {
      // Numbers that key or index a table, within its range.
      {{"ATOM 5000 1 C \"x\" 6 12.0 4"},
       " READPRM  --  ATOM 5000 out of Range at Line 1; Only Atom Types from 0 through 4999 are Allowed"},
      {{"ATOM 4 1000 C \"x\" 6 12.0 4"},
       " READPRM  --  ATOM 1000 out of Range at Line 1; Only Atom Classes from 0 through 999 are Allowed"},
      {{"ATOM 1500 0 C \"x\" 6 12.0 4"},
       " READPRM  --  ATOM 1500 out of Range at Line 1; Only Atom Classes from 0 through 999 are Allowed, and a Class "
       "of 0 Takes the Type's Number"},
      {{"ATOM -4 1 C"}, " READPRM  --  ATOM -4 out of Range at Line 1; Only Atom Types from 0 through 4999 are Allowed"},
      {{"BIOTYPE 10000 CA \"Glycine\" 7"},
       " READPRM  --  BIOTYPE 10000 out of Range at Line 1; Only Biopolymer Types from 0 through 9999 are Allowed"},
      {{"", "VDW 5001 1.9 0.1"},
       " READPRM  --  VDW 5001 out of Range at Line 2; Only Atom Classes or Types from 0 through 5000 are Allowed"},
      {{"CHARGE -3 0.5"}, " READPRM  --  CHARGE -3 out of Range at Line 1; " + types},
      {{"ANGANG 1001 1 2 3"},
       " READPRM  --  ANGANG 1001 out of Range at Line 1; Only Atom Classes from 0 through 1000 are Allowed"},
      {{"POLARIZE 8 1.3 0.39 -9"}, " READPRM  --  POLARIZE -9 out of Range at Line 1; " + types},
      {{"BOND 1200 1 340.0 1.5"}, " READPRM  --  BOND 1200 out of Range at Line 1; " + classes},
      {{"BOND 10005 1 340.0 1.5"}, " READPRM  --  BOND 10005 out of Range at Line 1; " + classes},
      {{"MULTIPOLE 6000 1 2 0.5", "0 0 0", "0", "0 0", "0 0 0"},
       " READPRM  --  MULTIPOLE 6000 out of Range at Line 1; Only Atom Types from -5000 through 5000 are Allowed"},
      {{"TORTORS 1 2 3 4 5 31 30"},
       " READPRM  --  TORTORS 31 out of Range at Line 1; Only Grid Sizes from 1 through 30 are Allowed"},
      {{"TORTORS 1 2 3 4 5 -2 -2", "1 1 1", "1 1 1", "1 1 1", "1 1 1"},
       " READPRM  --  TORTORS -2 out of Range at Line 1; Only Grid Sizes from 1 through 30 are Allowed"},
      {{"mmffarom 5001 0 1 0 0 1"},
       " READPRM  --  MMFFAROM 5001 out of Range at Line 1; Only Atom Types from 1 through 5000 are Allowed"},
      // Numbers too large for an integer stop like smaller ones out of range.
      {{"ATOM 2147483648 1 C \"x\" 6 12.0 4"},
       " READPRM  --  ATOM 2147483648 out of Range at Line 1; Only Atom Types from 0 through 4999 are Allowed"},
      {{"", "VDW 99999999999 1.9 0.1"},
       " READPRM  --  VDW 99999999999 out of Range at Line 2; Only Atom Classes or Types from 0 through 5000 are "
       "Allowed"},
      {{"BOND 1 -2147483649 340.0 1.5"}, " READPRM  --  BOND -2147483649 out of Range at Line 1; " + classes},
      {{"BIOTYPE 5 CA \"Glycine\" 99999999999"},
       " READPRM  --  BIOTYPE 99999999999 out of Range at Line 1; " + types},
      // Values that are no numbers of their kind, and values a record lacks.
      {{"BOND 1 2 inf 1.5"}, " READPRM  --  BOND inf is not a Finite Number at Line 1"},
      {{"TORSION 1 2 3 4 1.0 NaN 1"}, " READPRM  --  TORSION NaN is not a Finite Number at Line 1"},
      {{"", "vdw 1 abc"}, " READPRM  --  VDW abc is not a Finite Number at Line 2"},
      {{"VDW 1.0 3.4 0.2"}, " READPRM  --  VDW 1.0 is not an Integer at Line 1"},
      {{"TORSION 1 2 3 4 1.0 0.0 one"}, " READPRM  --  TORSION one is not an Integer at Line 1"},
      {{"POLARIZE 8 1.3 0.39 9 'ten'"}, " READPRM  --  POLARIZE 'ten' is not an Integer at Line 1"},
      {{"atom 1 '' Ar \"Argon\" 18 39.948 0"}, " READPRM  --  ATOM '' is not an Integer at Line 1"},
      {{"BOND 1"}, " READPRM  --  BOND 1 Lacks a Required Value at Line 1"},
      {{"TORTORS 1 2 3 4 5 2"}, " READPRM  --  TORTORS 1 2 3 4 5 2 Lacks a Required Value at Line 1"},
      // A torsion may leave out its triples, but not a part of one.
      {{"TORSION 1 2 3 4 0.5"}, " READPRM  --  TORSION 1 2 3 4 0.5 Lacks a Required Value at Line 1"},
      {{"TORSION4 1 2 3 4 0.5 0.0 1 0.2 180.0"},
       " READPRM  --  TORSION4 1 2 3 4 0.5 0.0 1 0.2 180.0 Lacks a Required Value at Line 1"},
      {{"IMPTORS 1 2 3 4 0.5 180.0"}, " READPRM  --  IMPTORS 1 2 3 4 0.5 180.0 Lacks a Required Value at Line 1"},
      // Pi electrons that no orbital holds.
      {{"PIATOM 3 3.0 -11.16 11.13"},
       " READPRM  --  PIATOM 3.0 out of Range at Line 1; Only Pi Electrons from 0 through 2 are Allowed"},
      {{"PIATOM 3 -0.5 -11.16 11.13"},
       " READPRM  --  PIATOM -0.5 out of Range at Line 1; Only Pi Electrons from 0 through 2 are Allowed"},
      // A refused ECHO line prints nothing.
      {{"ECHO " + std::string(115, 'x') + " tail"},
       " READPRM  --  ECHO tail Runs past Column 120 at Line 1; Only Columns through 120 are Read"},
      // The settings of the file are refused as its records are.
      {{"", "", "dielectric 4,5"}, " READPRM  --  DIELECTRIC 4,5 has a Decimal Comma at Line 3"},
      // Sizes, masses and phases that no atom or torsion has.
      {{"VDW14 1 -1.5 0.2"},
       " READPRM  --  VDW14 -1.5 out of Range at Line 1; Only Van der Waals Radii from 0 through 1000 Angstroms are "
       "Allowed"},
      {{"HBOND 1 2 1000.5 0.2"},
       " READPRM  --  HBOND 1000.5 out of Range at Line 1; Only Van der Waals Radii from 0 through 1000 Angstroms "
       "are Allowed"},
      {{"atom 1 1 Ar \"Argon\" 18 1000001 0"},
       " READPRM  --  ATOM 1000001 out of Range at Line 1; Only Masses from 0 through 1000000 amu are Allowed"},
      {{"TORSION 1 2 3 4 1.0 1e300 1"},
       " READPRM  --  TORSION 1e300 out of Range at Line 1; Only Torsion Phases from -1000000 through 1000000 "
       "Degrees are Allowed"},
      // Every line of a record over several lines is read whole, and the
      // record is stored only when all of them are.
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2 0.3", "0.4", "0.5 0.6"},
       " READPRM  --  MULTIPOLE Record Cut Off by the End of the File at Line 1; Only 3 of Its 4 Continuation Lines "
       "Follow It"},
      {{"TORTORS 1 2 3 4 5 2 2", "-180 -180 1.0", "180 -180 2.0"},
       " READPRM  --  TORTORS Record Cut Off by the End of the File at Line 1; Only 2 of Its 4 Grid Lines Follow It"},
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2 0.3", "# quadrupole", "0.4", "0.5 0.6", "0.7 0.8 0.9"},
       " READPRM  --  MULTIPOLE # is not a Finite Number at Line 3"},
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2", "0.4", "0.5 0.6", "0.7 0.8 0.9"},
       " READPRM  --  MULTIPOLE 0.1 0.2 Lacks a Required Value at Line 2"},
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2 0.3", "", "0.5 0.6", "0.7 0.8 0.9"},
       " READPRM  --  MULTIPOLE Lacks a Required Value at Line 3"},
      {{"TORTORS 1 2 3 4 5 2 2", "-180 -180 1.0", "BOND 1 2 3.0 4.0", "-180 180 2.0", "180 180 3.0"},
       " READPRM  --  TORTORS BOND is not a Finite Number at Line 3"},
      // The count of values on a MULTIPOLE first line gives its frame atoms,
      // so that a value that is no number cannot shift the charge into a
      // frame field; after frame atoms the charge has its decimal point.
      {{"MULTIPOLE 1 -2 -2 abc", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  MULTIPOLE abc is not a Finite Number at Line 1"},
      {{"", "MULTIPOLE 4 1 2", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  MULTIPOLE 2 is a Charge without a Decimal Point at Line 2"},
      {{"MULTIPOLE 4 1 2 0,05", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  MULTIPOLE 0,05 has a Decimal Comma at Line 1"},
      {{"MULTIPOLE", "0 0 0.1", "0.4", "0 -0.6", "0 0 0.2"}, " READPRM  --  MULTIPOLE Lacks a Required Value at Line 1"},
      // A component that no molecule's site can have is a typing error.
      {{"MULTIPOLE 4 1 2 0.05", "0.0 1e8 0.0", "0.4", "0 -0.6", "0 0 0.2"},
       " READPRM  --  MULTIPOLE 1e8 out of Range at Line 2; Only Dipole Components from -100 through 100 e Bohr are "
       "Allowed"},
      {{"MULTIPOLE 4 1 2 0.05", "0 0 0.1", "0.4", "0 -0.6", "0 0 -1000.5"},
       " READPRM  --  MULTIPOLE -1000.5 out of Range at Line 5; Only Quadrupole Components from -1000 through 1000 e "
       "Bohr^2 are Allowed"},
  };
  for (const Case& c : cases) expect_refused(c.lines, c.message);
}

// A refused MULTIPOLE record takes as its own only the lines of numbers that
// follow its refused line, up to its fourth continuation line: a record that
// comes after a short one is read, refused or stored, and a line of numbers
// after that record follows no record.
TEST_F(ReadPrm, RefusedMultipoleTakesOnlyItsLinesOfNumbers) {
  const struct {
    std::vector<std::string> lines;
    std::string messages;
  } cases[] = {
      {{"MULTIPOLE 1 2 3 abc", "VDW 1 abc 0.2"},
       "\n READPRM  --  MULTIPOLE abc is not a Finite Number at Line 1\n"
       "\n READPRM  --  VDW abc is not a Finite Number at Line 2\n"},
      {{"MULTIPOLE 1 2 3 abc", "0.1 0.2 0.3", "0.4", "BOND 1 2 abc 1.5", "0.5 0.6"},
       "\n READPRM  --  MULTIPOLE abc is not a Finite Number at Line 1\n"
       "\n READPRM  --  BOND abc is not a Finite Number at Line 4\n"
       "\n READPRM  --  Line of Numbers 0.5 0.6 Follows No Record that Reads It at Line 5; Line 4 before It Begins "
       "with BOND\n"},
      // A refused record of full length takes its four lines, and the lines
      // of numbers after them.
      {{"MULTIPOLE 1 2 3 abc", "0.1 0.2 0.3", "0.4", "0.5 0.6", "0.7 0.8 0.9", "0 0", "VDW 1 abc"},
       "\n READPRM  --  MULTIPOLE abc is not a Finite Number at Line 1\n"
       "\n READPRM  --  VDW abc is not a Finite Number at Line 7\n"},
      // A continuation line refused: the record ends at the next line that is
      // not numbers.
      {{"MULTIPOLE 1 2 3 0.5", "0.1 abc 0.3", "0.4", "vdw 1 3.4 1e400", "0.7 0.8 0.9"},
       "\n READPRM  --  MULTIPOLE abc is not a Finite Number at Line 2\n"
       "\n READPRM  --  VDW 1e400 is not a Finite Number at Line 4\n"
       "\n READPRM  --  Line of Numbers 0.7 0.8 0.9 Follows No Record that Reads It at Line 5; Line 4 before It "
       "Begins with vdw\n"},
      {{"MULTIPOLE 1 2 3 0.5", "0.1 0.2 0.3", "# quadrupole", "MULTIPOLE 7 0.5", "0 0 0", "0", "0 0", "0 0 0 0"},
       "\n READPRM  --  MULTIPOLE # is not a Finite Number at Line 3\n"
       "\n READPRM  --  MULTIPOLE 0 is an Extra Value at Line 8\n"},
  };
  for (const auto& c : cases) {
    testing::ConsoleCapture console;
    parse(c.lines);
    EXPECT_EQ(console.text(), c.messages);
    EXPECT_TRUE(input_refused());
  }
  // A record after a short refused one is stored.
  testing::ConsoleCapture console;
  parse({"MULTIPOLE 1 2 3 4 -0.5 9", "VDW 1 3.4 0.2"});
  EXPECT_EQ(console.text(), "\n READPRM  --  MULTIPOLE 9 is an Extra Value at Line 1\n");
  EXPECT_EQ(prm_vdw_types.prm_vdw_radius(1), 3.4);
}

// Every record kind, every line of the records over several lines included,
// refuses a value written with a decimal comma, a comma without a value, a
// value beyond the record's, a word, an exponent without its letter and a
// value across column 120, naming the record, the value and the line.
TEST_F(ReadPrm, EveryRecordRefusesMalformedValuesOnItsLine) {
  struct Kind {
    std::vector<std::string> lines;
    int line;           // the line that holds the value
    const char* value;  // the value tried (unique on its line)
    bool integer;
    const char* name;
  };
  const std::vector<std::string> mpole = {"MULTIPOLE 11 2 3 4 -0.5", "0.1 0.2 0.3", "1.25", "2.0 3.0",
                                          "4.0 5.0 6.5"};
  const std::vector<std::string> tortors = {"TORTORS 1 2 3 4 15 2 2", "-180 -180 1.25", "180 -180 2.5",
                                            "-180 180 3.75", "180 180 4.5"};
  const Kind kinds[] = {
      {{"ATOM 7 7 C \"Carbon\" 6 12.011 4"}, 1, "12.011", false, "ATOM"},
      {{"BIOTYPE 12 CA \"Glycine\" 17"}, 1, "17", true, "BIOTYPE"},
      {{"VDW 3 1.908 0.25 0.9"}, 1, "0.25", false, "VDW"},
      {{"VDW14 3 1.908 0.25"}, 1, "0.25", false, "VDW14"},
      {{"VDWPR 3 4 3.5 0.25"}, 1, "0.25", false, "VDWPR"},
      {{"HBOND 3 4 3.5 0.25"}, 1, "0.25", false, "HBOND"},
      {{"BOND 12 5 340.0 1.53"}, 1, "1.53", false, "BOND"},
      {{"BOND5 12 5 340.0 1.53"}, 1, "340.0", false, "BOND5"},
      {{"BOND4 12 5 340.0 1.53"}, 1, "12", true, "BOND4"},
      {{"BOND3 12 5 340.0 1.53"}, 1, "1.53", false, "BOND3"},
      {{"ANGLE 7 1 3 40.0 109.5 108.0 107.0"}, 1, "109.5", false, "ANGLE"},
      {{"ANGLE5 7 1 3 40.0 109.5 108.0 107.0"}, 1, "40.0", false, "ANGLE5"},
      {{"ANGLE4 7 1 3 40.0 109.5 108.0 107.0"}, 1, "107.0", false, "ANGLE4"},
      {{"ANGLE3 7 1 3 40.0 109.5 108.0 107.0"}, 1, "108.0", false, "ANGLE3"},
      {{"ANGLEF 7 1 3 40.0 109.5 3.0"}, 1, "109.5", false, "ANGLEF"},
      {{"STRBND 9 1 2 0.25 0.75"}, 1, "0.75", false, "STRBND"},
      {{"UREYBRAD 3 1 2 7.5 2.25"}, 1, "2.25", false, "UREYBRAD"},
      {{"ANGANG 3 1.25 2.0 3.0"}, 1, "1.25", false, "ANGANG"},
      {{"OPBEND 9 1 0 0 14.4"}, 1, "14.4", false, "OPBEND"},
      {{"OPDIST 9 1 2 3 14.4"}, 1, "14.4", false, "OPDIST"},
      {{"IMPROPER 9 1 2 3 14.4 0.5"}, 1, "14.4", false, "IMPROPER"},
      {{"IMPTORS 1 2 3 4 1.25 0 1 0 0 2 0 0 3 0 0 4 0 0 5 0 0 6"}, 1, "1.25", false, "IMPTORS"},
      {{"TORSION 1 2 3 4 1.25 0 1 0 0 2 0 0 3 0 0 4 0 0 5 0 0 6"}, 1, "1.25", false, "TORSION"},
      {{"TORSION5 1 2 3 4 0.5 180.0 1 0 0 2 0 0 3 0 0 4 0 0 5 0 0 6"}, 1, "180.0", false, "TORSION5"},
      {{"TORSION4 1 2 3 4 0.5 0 1 0 0 2 0 0 3 0 0 4 0 0 5 0 0 16"}, 1, "16", true, "TORSION4"},
      {{"PITORS 1 2 6.85"}, 1, "6.85", false, "PITORS"},
      {{"STRTORS 1 2 3 4 1.25 2.0 3.0"}, 1, "1.25", false, "STRTORS"},
      {{"ELECTNEG 6 1 2 -0.25"}, 1, "-0.25", false, "ELECTNEG"},
      {{"CHARGE 8 -0.25"}, 1, "-0.25", false, "CHARGE"},
      {{"DIPOLE 4 2 1.5 0.25"}, 1, "1.5", false, "DIPOLE"},
      {{"DIPOLE5 4 2 1.5 0.25"}, 1, "0.25", false, "DIPOLE5"},
      {{"DIPOLE4 4 2 1.5 0.25"}, 1, "1.5", false, "DIPOLE4"},
      {{"DIPOLE3 4 2 1.5 0.25"}, 1, "1.5", false, "DIPOLE3"},
      {{"POLARIZE 8 1.25 0.39 9 10 11 12 13 14 15 16"}, 1, "1.25", false, "POLARIZE"},
      {{"PIATOM 3 1.25 11.16 11.13"}, 1, "11.16", false, "PIATOM"},
      {{"PIBOND 3 4 0.25 0.5"}, 1, "0.25", false, "PIBOND"},
      {{"PIBOND5 3 4 0.25 0.5"}, 1, "0.5", false, "PIBOND5"},
      {{"PIBOND4 3 4 0.25 0.5"}, 1, "0.25", false, "PIBOND4"},
      {{"METAL 12"}, 1, "12", true, "METAL"},
      {{"MMFFVDW 1 1.25 3.89 3.02 0.5 D"}, 1, "1.25", false, "MMFFVDW"},
      {{"MMFFBOND 1 5 4.25 1.5 0"}, 1, "4.25", false, "MMFFBOND"},
      {{"MMFFBONDER 6 1 1.25 5.0"}, 1, "1.25", false, "MMFFBONDER"},
      {{"MMFFANGLE 1 1 1 0.85 109.6 0"}, 1, "109.6", false, "MMFFANGLE"},
      {{"MMFFSTRBND 1 1 1 0.25 0.5 0"}, 1, "0.25", false, "MMFFSTRBND"},
      {{"MMFFOPBEND 1 2 0 0 0.25"}, 1, "0.25", false, "MMFFOPBEND"},
      {{"MMFFTORSION 1 2 3 4 1.25 0 1 0 0 2 0 0 3 0"}, 1, "1.25", false, "MMFFTORSION"},
      {{"MMFFBCI 1 5 0.25 0"}, 1, "0.25", false, "MMFFBCI"},
      {{"MMFFPBCI 1 0.25 0.5"}, 1, "0.25", false, "MMFFPBCI"},
      {{"MMFFEQUIV 1 1 1 1 1 12"}, 1, "12", true, "MMFFEQUIV"},
      {{"MMFFDEFSTBN 0 1 2 0.25 0.5"}, 1, "0.25", false, "MMFFDEFSTBN"},
      {{"MMFFCOVRAD 6 0.77 2.5"}, 1, "0.77", false, "MMFFCOVRAD"},
      {{"MMFFPROP 12 6 4 4 0 0 0 0 0"}, 1, "12", true, "MMFFPROP"},
      {{"MMFFAROM 12 0 1 0 0 1"}, 1, "12", true, "MMFFAROM"},
      {mpole, 1, "11", true, "MULTIPOLE"},
      {mpole, 2, "0.3", false, "MULTIPOLE"},
      {mpole, 3, "1.25", false, "MULTIPOLE"},
      {mpole, 4, "3.0", false, "MULTIPOLE"},
      {mpole, 5, "6.5", false, "MULTIPOLE"},
      {tortors, 1, "15", true, "TORTORS"},
      {tortors, 2, "1.25", false, "TORTORS"},
      {tortors, 5, "4.5", false, "TORTORS"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.lines[static_cast<std::size_t>(k.line - 1)]);
    // The clean record reads.
    parse(k.lines);
    const std::string value = k.value;
    const std::string with_comma = k.integer ? value + ",5" : std::string(value).replace(value.find('.'), 1, ",");
    const std::string at = " at Line " + std::to_string(k.line);
    const std::string not_number = k.integer ? " is not an Integer" : " is not a Finite Number";
    struct Fault {
      std::string replaced_by;  // the value's text in the faulty line; empty: a value appended
      std::string message;
    };
    const Fault faults[] = {
        {with_comma, with_comma + " has a Decimal Comma" + at},
        {", ,", ", is a Comma without a Value" + at},
        {"", "77 is an Extra Value" + at},
        {"abc", "abc" + not_number + at},
        {k.integer ? "1-3" : "1.5-3", (k.integer ? "1-3" : "1.5-3") + not_number + at},
        {"column 120", value + " Runs past Column 120" + at + "; Only Columns through 120 are Read"},
    };
    for (const Fault& f : faults) {
      std::vector<std::string> lines = k.lines;
      std::string& line = lines[static_cast<std::size_t>(k.line - 1)];
      const std::size_t pos = line.find(value);
      ASSERT_NE(pos, std::string::npos);
      if (f.replaced_by.empty())
        line += " 77";
      else if (f.replaced_by == "column 120")
        line.insert(pos, std::string(119 - pos, ' '));  // the value starts in column 120
      else
        line.replace(pos, value.size(), f.replaced_by);
      expect_refused(lines, " READPRM  --  " + std::string(k.name) + " " + f.message);
    }
  }
}

// Signs, exponent letters D and Q, and commas alone as separators read to the
// same tables as the clean form.
TEST_F(ReadPrm, ValidFormsReadToTheSameTablesAsTheCleanForm) {
  const std::vector<std::string> clean = {
      "ATOM 7 3 C \"Carbon\" 6 12.011 4", "VDW 3 1.908 0.25 0.9", "BOND 12 5 340.0 1.53",
      "TORSION 1 2 3 4 0.5 180.0 2", "MULTIPOLE 11 2 3 4 -0.5", "0.1 0.2 0.3", "1.25", "2.0 3.0", "4.0 5.0 6.5",
      "TORTORS 1 2 3 4 15 2 1", "-180 0 1.25", "180 0 2.5"};
  const std::vector<std::string> varied = {
      "ATOM +7 +3 C \"Carbon\" +6 0.12011D2 +4", "vdw 3,1.908,0.25,0.9", "BOND 12 , 5 , 3.4Q2 , 1.53",
      "TORSION 1 2 3 4 5e-1 1.8d2 +2", "MULTIPOLE +11,2,3,4,-5d-1", "1E-1, 0.2, 0.3", "+1.25", "2.,3Q0",
      "4 5 6.5D0", "TORTORS 1 2 3 4 15 +2 +1", "-1.8d2 0 1.25", "1.8q2, 0, 2.5"};
  // The tables read from a file, as one text.
  auto tables = [](const std::vector<std::string>& lines) {
    parse(lines);
    std::ostringstream out;
    out.precision(17);
    const PrmAtomTypes& a = prm_atom_types;
    out << a.type_class(7) << a.type_symbol(7) << a.type_description(7) << a.type_atomic_number(7) << ' '
        << a.type_mass(7) << ' ' << a.type_valence(7) << ' ' << prm_vdw_types.prm_vdw_radius(3) << ' '
        << prm_vdw_types.prm_vdw_epsilon(3) << ' ' << prm_vdw_types.prm_vdw_reduction(3) << ' '
        << prm_bond.prm_bond_key(1) << ' ' << prm_bond.prm_bond_k(1) << ' ' << prm_bond.prm_bond_length(1)
        << ' ' << prm_torsion.prm_torsion_key(1) << ' ' << prm_torsion.prm_torsion_fold2(1, 1) << ' '
        << prm_torsion.prm_torsion_fold2(2, 1) << ' ' << prm_mpole.prm_mpole_key(1)
        << prm_mpole.prm_mpole_frame_kind(1);
    for (int k = 1; k <= 13; ++k) out << ' ' << prm_mpole.prm_mpole_values(k, 1);
    const PrmTortor& t = prm_tortor;
    out << ' ' << t.prm_tortor_key(1) << ' ' << t.prm_tortor_nx(1) << ' ' << t.prm_tortor_ny(1);
    for (int k = 1; k <= 2; ++k) out << ' ' << t.prm_tortor_x(k, 1) << ' ' << t.prm_tortor_energy(k, 1);
    return out.str();
  };
  const std::string expected = tables(clean);
  EXPECT_NE(expected.find("Carbon"), std::string::npos);
  EXPECT_EQ(tables(varied), expected);
}

// A record whose name is misspelt leaves its lines of numbers to no record:
// they are refused, while prose lines, even those that begin with a number,
// are ignored.
TEST_F(ReadPrm, LinesOfNumbersThatNoRecordTakesAreRefused) {
  parse({"3 waters in a box, see the reference", "Each multipole is written on five lines", "BOND 1 2 3.0 4.0"});
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 1);
  // The misspelt name is named first, with the record it is nearest to.
  std::string named =
      " READPRM  --  Warning, multipol at Line 2 is No Record and is Ignored; the Nearest Record is MULTIPOLE";
  for (const char* line : {"3 0.1 0.2 0.3", "4 1.25", "5 2.0 3.0", "6 4.0 5.0 6.5"}) {
    const std::string number(line, 1), values(line + 2);
    named += "\n\n READPRM  --  Line of Numbers " + values +
             " Follows No Record that Reads It at Line " + number + "; Line 2 before It Begins with multipol";
  }
  expect_refused({"BOND 1 2 3.0 4.0", "multipol 11 2 3 4 -0.5", "0.1 0.2 0.3", "1.25", "2.0 3.0", "4.0 5.0 6.5"},
                 named);
}

// A torsion record that gives its classes alone is a torsion whose folds are
// all zero, and an IMPROPER record may leave out its ideal angle (0, the
// planar centre).
TEST_F(ReadPrm, TorsionsWithoutTriplesAndImpropersWithoutIdealAngle) {
  parse({"TORSION 1 2 3 4", "TORSION5 1 2 3 5", "torsion4 1 2 3 6", "IMPTORS 1 2 3 7", "TORSION 1 2 3 8 0.5 0.0 1",
         "IMPROPER 2 0 0 0 12.0"});
  PrmTorsion& t = prm_torsion;
  EXPECT_EQ(t.prm_torsion_key(1), "0001000200030004");
  EXPECT_EQ(t.prm_torsion_key(2), "0001000200030008");
  EXPECT_EQ(t.prm_torsion5_key(1), "0001000200030005");
  EXPECT_EQ(t.prm_torsion4_key(1), "0001000200030006");
  EXPECT_EQ(t.prm_imptors_key(1), "0001000200030007");
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    for (int v = 1; v <= 2; ++v) {
      EXPECT_EQ(t.torsion_fold(k)(v, 1), 0.0);
      EXPECT_EQ(t.torsion5_fold(k)(v, 1), 0.0);
      EXPECT_EQ(t.torsion4_fold(k)(v, 1), 0.0);
      if (k <= 3) {
        EXPECT_EQ(t.imptors_fold(k)(v, 1), 0.0);
      }
    }
  }
  // The folds of a record before it are not carried over.
  EXPECT_EQ(t.torsion_fold(1)(1, 2), 0.5);
  EXPECT_EQ(prm_improper.prm_improper_key(1), "0002000000000000");
  EXPECT_EQ(prm_improper.prm_improper_k(1), 12.0);
  EXPECT_EQ(prm_improper.prm_improper_ideal(1), 0.0);
  EXPECT_FALSE(input_refused());
}

// A file with several refused values names each once, with its line, in file
// order, and is read to its end: the records that are whole are stored, the
// refused ones store nothing, and the lines of a refused record over several
// lines are not refused again as lines of numbers that no record took.
TEST_F(ReadPrm, EveryRefusedValueIsNamedOnceAndTheFileIsReadToItsEnd) {
  testing::ConsoleCapture console;
  parse({
      "BOND 1 2 340.0 1.09",            // 1
      "BOND 1 3 abc 1.5",               // 2
      "dielectric 4,5",                 // 3
      "TORTORS 1 2 3 4 5 2 2",          // 4
      "-180 -180 1.0",                  // 5
      "180 -180 x",                     // 6
      "-180 180 3.0",                   // 7
      "180 180 4.0",                    // 8
      "MULTIPOLE 6000 1 2 0.5",         // 9
      "0 0 0",                          // 10
      "0",                              // 11
      "0 0",                            // 12
      "0 0 0",                          // 13
      "ANGLE 1 2 3 40.0 109.5",         // 14
      "PIATOM 3 2.5 -11.16 11.13",      // 15
      "mmffbond 1 6 5.050 1.418",       // 16
      "mmffangle 1 150 1 0.5 110.0 0",  // 17
      "VDW 1 3.4 0.2",                  // 18
  });
  EXPECT_EQ(console.text(),
            "\n READPRM  --  BOND abc is not a Finite Number at Line 2\n"
            "\n READPRM  --  DIELECTRIC 4,5 has a Decimal Comma at Line 3\n"
            "\n READPRM  --  TORTORS x is not a Finite Number at Line 6\n"
            "\n READPRM  --  MULTIPOLE 6000 out of Range at Line 9; Only Atom Types from -5000 through 5000 are "
            "Allowed\n"
            "\n READPRM  --  PIATOM 2.5 out of Range at Line 15; Only Pi Electrons from 0 through 2 are Allowed\n"
            "\n READPRM  --  MMFFBOND 1 6 5.050 1.418 Lacks a Required Value at Line 16; Only Bond Types 0 and 1 are "
            "Allowed\n"
            "\n READPRM  --  MMFFANGLE 150 out of Range at Line 17; Only Atom Classes from 1 through 100 are "
            "Allowed\n");
  EXPECT_TRUE(input_refused());
  // The whole records, before and after the refused ones.
  EXPECT_EQ(prm_bond.prm_bond_key.stored(), 1);
  EXPECT_EQ(prm_bond.prm_bond_key(1), "00010002");
  EXPECT_EQ(prm_angle.prm_angle_key(1), "000100020003");
  EXPECT_EQ(prm_vdw_types.prm_vdw_radius(1), 3.4);
  // The refused ones left their tables as they were.
  EXPECT_EQ(charge_settings.dielectric, 1.0);
  EXPECT_EQ(prm_tortor.prm_tortor_key.stored(), 0);
  EXPECT_EQ(prm_mpole.prm_mpole_key.stored(), 0);
  EXPECT_EQ(prm_pi.prm_piatom_electrons(3), 0.0);
  EXPECT_FALSE(prm_mmff.dense());
}

TEST_F(ReadPrm, CapacityOfListsAndGrids) {
  // 2000 BOND records fill the list; the 2001st stops the run.
  std::vector<std::string> lines;
  for (int i = 1; i <= 2000; ++i) lines.push_back("BOND " + std::to_string(i % 900 + 1) + " 1 1.0 1.0");
  parse(lines);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 2000);
  lines.push_back("BOND 1 2 1.0 1.0");
  expect_stop_message(lines, " READPRM  --  Too many BOND Records at Line 2001; Increase MAXNB");
}

}  // namespace
}  // namespace varnos
