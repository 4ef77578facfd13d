// Angle parameters: keyword-file records with their hydrogen-count listing,
// ideal angles skipped when zero, Fourier angles and ring tables.
#include <gtest/gtest.h>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// The records are written in mixed case and with their end classes in either order: ANGLE4 is read
// like angle4, and the Fourier record 2 1 1 serves the same C-C-H angles as the record 1 1 2.
TEST(KangleTest, KeywordRecordsListOneLinePerIdealAngleAndFourierFillsTheGap) {
  // The keyword record for C-C-H gives ideal angles for no and one further
  // hydrogen only; the C-C-H angles of ethane have two, so they fall to the
  // Fourier record.
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::read_fixture("valence_ethane.xyz"),
                              testing::read_fixture("valence_ethane.prm"),
                              {"angle  1  1  2  40.0  109.0  110.0", "ANGLE4 3 3 3 10.0 90.0",
                               "anglef 2 1 1 5.0 180.0 3.0"});
  kangle();
  // A record with two ideal angles is listed twice with the same force constant, as 0-H's and
  // 1-H's. The ANGLE4 record has one ideal angle, so its line carries only the ring label. Fourier
  // records follow under a heading of their own.
  const std::string expected =
      "\n"
      " Additional Angle Bending Parameters :\n"
      "\n"
      "     Atom Classes         K(B)       Angle\n"
      "\n"
      "       1   1   2        40.000     109.000   0-H's\n"
      "       1   1   2        40.000     110.000   1-H's\n"
      "       3   3   3        10.000      90.000   4-Ring\n"
      "\n"
      " Additional Fourier Angle Bending Parameters :\n"
      "\n"
      "     Atom Classes         K(B)       Shift      Period\n"
      "\n"
      "       2   1   1         5.000     180.000       3.000\n";
  // The whole output is compared, so an unexpected warning or a list of undefined angles would
  // fail here as well.
  EXPECT_EQ(console.text(), expected);
  EXPECT_FALSE(output_control.abort_flag);
  for (int i = 1; i <= angle_list.angle_count; ++i) {
    // Atoms 1 and 2 are the carbons and 3 to 8 the hydrogens. The centre of an angle is a carbon,
    // so a carbon at either end marks a C-C-H angle; the rest are H-C-H, which no keyword record
    // names.
    const bool ccx = angle_list.angle_atoms(1, i) <= 2 || angle_list.angle_atoms(3, i) <= 2;
    SCOPED_TRACE(i);
    EXPECT_EQ(angle_params.angle_kind(i), ccx ? "FOURIER" : "HARMONIC");
    EXPECT_DOUBLE_EQ(angle_params.angle_k(i), ccx ? 5.0 : 33.0);
    EXPECT_DOUBLE_EQ(angle_params.angle_ideal(i), ccx ? 180.0 : 108.4);
    // A harmonic angle has no period, so its fold stays 0.
    EXPECT_DOUBLE_EQ(angle_params.angle_fold(i), ccx ? 3.0 : 0.0);
  }
}

TEST(KangleTest, UndefinedAnglesAreListedWithTheirAtomsAndClasses) {
  ConsoleCapture console;
  // Only the H-C-H record goes, since its first class is 2. The C-C-H angles stay defined and must
  // not show up in the list.
  testing::set_up_force_field(console, testing::read_fixture("valence_ethane.xyz"),
                              testing::without_lines(testing::read_fixture("valence_ethane.prm"), "angle     2"), {});
  kangle();
  // Three H-C-H angles per carbon make six lines: kangle lists every undefined angle before it
  // returns and does not stop at the first.
  const std::string expected =
      "\n"
      " Undefined Angle Bending Parameters :\n"
      "\n"
      " Type                  Atom Names                   Atom Classes\n"
      "\n"
      " Angle           3-H       1-C       4-H             2    1    2\n"
      " Angle           3-H       1-C       5-H             2    1    2\n"
      " Angle           4-H       1-C       5-H             2    1    2\n"
      " Angle           6-H       2-C       7-H             2    1    2\n"
      " Angle           6-H       2-C       8-H             2    1    2\n"
      " Angle           7-H       2-C       8-H             2    1    2\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_TRUE(output_control.abort_flag);
}

TEST(KangleTest, EntriesWithAZeroIdealAngleInTheSlotArePassedOver) {
  // Propane-like chain with hydrogens: the centre of angle 1-2-3 carries two
  // further hydrogens.  The first record for the classes has no ideal angle
  // for two hydrogens; the scan goes on to the second.
  ConsoleCapture console;
  // The first record fills the slots for no hydrogen (0.0) and one hydrogen (105.0) but not the
  // one for two. The second has a single ideal angle, 112.0, which serves here although the centre
  // carries two hydrogens. The last two records define the other five angles around atom 2.
  const std::string prm = testing::generic_atom_types() +
                          "angle  1  2  1  50.0  0.0  105.0\n"
                          "angle  1  2  1  60.0  112.0\n"
                          "angle  1  2 10  30.0  109.0\n"
                          "angle 10  2 10  30.0  109.0\n";
  testing::set_up_force_field(console, testing::structure_xyz({1, 2, 1, 10, 10}, {{1, 2}, {2, 3}, {2, 4}, {2, 5}}),
                              prm, {});
  kangle();
  // Parameter-file records are not listed, and no angle is left undefined.
  EXPECT_EQ(console.text(), "");
  // Make sure that angle 1 is 1-2-3 before its values are read; a different order of angles would
  // test another record.
  ASSERT_EQ(angle_list.angle_atoms(1, 1), 1);
  ASSERT_EQ(angle_list.angle_atoms(3, 1), 3);
  EXPECT_DOUBLE_EQ(angle_params.angle_k(1), 60.0);
  EXPECT_DOUBLE_EQ(angle_params.angle_ideal(1), 112.0);
}

TEST(KangleTest, RingTablesAndTheirFallBackToFourierAngles) {
  // Cyclobutane of class 3 atoms; the ring tables hold entries for other classes.
  const std::string xyz = testing::structure_xyz({3, 3, 3, 3}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}});
  // The general record has the force constant 20.0, which no ring or Fourier record uses, so the
  // constant found tells which table served.
  const std::string base = testing::generic_atom_types() + "angle 3 3 3 20.0 100.0\n";
  struct Case {
    const char* name;
    std::string prm;
    const char* kind;
    double k;
    // True when the angles must be listed as undefined and the abort flag set.
    bool undefined;
  };
  // Class 9 entries match no atom and only keep a ring table from being empty. Once the ring
  // tables are in use, an angle missing from ANGLE4 never gets the general 20.0: it takes the
  // Fourier 7.0 or stays undefined with 0.0. With no ANGLE4 entry at all, the ring tables are out
  // of use and the general record applies.
  const Case cases[] = {
      {"ring key present", base + "angle3 9 9 9 1 60\nangle4 3 3 3 40 90\nangle5 9 9 9 1 108\n", "HARMONIC", 40.0,
       false},
      {"ring key missing, Fourier entry", base + "angle3 9 9 9 1 60\nangle4 9 9 9 1 90\nangle5 9 9 9 1 108\n"
                                                 "anglef 3 3 3 7.0 0.0 4.0\n",
       "FOURIER", 7.0, false},
      {"ring key missing, nothing else", base + "angle3 9 9 9 1 60\nangle4 9 9 9 1 90\nangle5 9 9 9 1 108\n",
       "HARMONIC", 0.0, true},
      {"no ANGLE4 entries: general table", base + "angle3 9 9 9 1 60\nangle5 9 9 9 1 108\n", "HARMONIC", 20.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    testing::set_up_force_field(console, xyz, c.prm, {});
    kangle();
    for (int i = 1; i <= angle_list.angle_count; ++i) {
      EXPECT_EQ(angle_params.angle_kind(i), c.kind);
      EXPECT_DOUBLE_EQ(angle_params.angle_k(i), c.k);
    }
    // The comparison works both ways: the line must be there when the angles are undefined and
    // absent otherwise.
    EXPECT_EQ(console.text().find(" 4-Ring          1-C       2-C       3-C") != std::string::npos, c.undefined)
        << console.text();
    EXPECT_EQ(output_control.abort_flag, c.undefined);
  }
}

}  // namespace
}  // namespace varnos
