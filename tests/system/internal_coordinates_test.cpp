/*
 * Tests internal coordinates in both directions: geomvalue measures a distance, an angle or a
 * dihedral from Cartesian positions, xyzatm and inttoxyz place atoms from such values, and
 * writeint prints the Z-matrix. The routines work on global tables, which the fixture resets
 * around each test and its helpers fill with small structures. The writing tests compare the file
 * text and also the table, because writeint folds a stored dihedral as it prints it. The placing
 * tests measure their result with geomvalue, whose own sign and zero cases are pinned on
 * hand-built positions in a separate test.
 */
#include "system/internal_coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "system/geometry.h"
#include "system/system_fixture.h"

namespace varnos {
namespace {

using testing::TempDir;

class InternalCoordinateTest : public ::testing::Test {
 protected:
  // The tables are global and outlive a test, so they are reset on both sides: before, so that
  // nothing left by other tests counts, and after, so that nothing leaks onwards.
  void SetUp() override { testing::reset_system_tables(); }
  void TearDown() override { testing::reset_system_tables(); }

  // Methanol-like Z-matrix: C, O, H on O, two H on C (the last by two angles).
  static void build_zmatrix() {
    testing::build_structure(5, {});
    const char* names[] = {"C", "O", "H", "H", "H"};
    const int types[] = {1, 2, 3, 4, 4};
    for (int i = 1; i <= 5; ++i) {
      atom_table.atom_name(i) = names[i - 1];
      atom_table.atom_type(i) = types[i - 1];
    }
    structure_title.title = "Methanol fragment";
    // The length is kept apart from the text and must match it: "Methanol fragment" has 17
    // characters. The writer goes by the length, so a length of 0 leaves the title out although
    // the text is still set.
    structure_title.title_length = 17;
    InternalCoordinates& ic = internal_coordinates;
    ic.resize(5);
    set_atom(2, 1, 1.43, 0, 0.0, 0, 0.0, 0);
    set_atom(3, 2, 0.96, 1, 108.5, 0, 0.0, 0);
    set_atom(4, 1, 1.09, 2, 110.0, 3, 190.0, 0);
    // Atom 5 holds the same 190.0 as atom 4, but its chirality of 1 makes the value a second bond
    // angle, so the pair shows that only a dihedral is folded.
    set_atom(5, 1, 1.09, 2, 110.0, 4, 190.0, 1);
  }
  // Fills one Z-matrix row: atoms a, b and c go with the bond, the angle and the dihedral, and 0
  // stands for no atom. A chiral value other than 0 turns angle2 from a dihedral into a second
  // bond angle, measured at a between the new atom and c.
  static void set_atom(int i, int a, double bond, int b, double angle1, int c, double angle2, int chiral) {
    InternalCoordinates& ic = internal_coordinates;
    ic.z_define(1, i) = a;
    ic.z_bond(i) = bond;
    ic.z_define(2, i) = b;
    ic.z_angle(i) = angle1;
    ic.z_define(3, i) = c;
    ic.z_torsion(i) = angle2;
    ic.z_define(4, i) = chiral;
  }
  // Writes the Z-matrix through unit 3 and returns the file's text, closing the unit first so that
  // the read sees the whole output. It changes z_torsion as a side effect. The check on open_unit
  // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  static std::string written_int() {
    EXPECT_TRUE(open_unit(3, "output.int", FileMode::Write));
    writeint(3);
    close_unit(3);
    return TempDir::read("output.int");
  }
  static void set_position(int i, double x, double y, double z) {
    atom_table.x(i) = x;
    atom_table.y(i) = y;
    atom_table.z(i) = z;
  }

  // As a member it is made before SetUp and destroyed after TearDown, so the directory outlasts
  // every file operation of the test.
  TempDir dir_;
};

TEST_F(InternalCoordinateTest, WritesTheZMatrixFile) {
  build_zmatrix();
  InternalCoordinates& ic = internal_coordinates;
  ic.z_add_count = 1;
  ic.z_add_pairs.resize(2, 1);
  ic.z_add_pairs(1, 1) = 3;
  ic.z_add_pairs(2, 1) = 5;
  ic.z_delete_count = 1;
  ic.z_delete_pairs.resize(2, 1);
  ic.z_delete_pairs(1, 1) = 1;
  ic.z_delete_pairs(2, 1) = 2;
  EXPECT_EQ(written_int(),
            "     5  Methanol fragment\n"
            "     1  C       1\n"
            "     2  O       2     1   1.43000\n"
            "     3  H       3     2   0.96000     1  108.5000\n"
            "     4  H       4     1   1.09000     2  110.0000     3 -170.0000     0\n"
            "     5  H       4     1   1.09000     2  110.0000     4  190.0000     1\n"
            "\n"
            "     3     5\n"
            "\n"
            "     1     2\n");
  EXPECT_EQ(ic.z_torsion(4), -170.0);  // the table keeps the written dihedral
  EXPECT_EQ(ic.z_torsion(5), 190.0);   // a second bond angle is no dihedral
}

TEST_F(InternalCoordinateTest, FieldWidthsFollowDigits) {
  struct Case {
    int digits;
    std::string atom4;
  };
  const Case cases[] = {
      {4, "     4  H       4     1   1.09000     2  110.0000     3 -170.0000     0"},
      {7, "     4  H       4     1   1.0900000     2  110.000000     3 -170.000000     0"},
      {10, "     4  H       4     1   1.090000000     2  110.00000000     3 -170.00000000     0"},
  };
  for (const Case& c : cases) {
    // Built anew for each width, since the previous write left -170.0 in the table in place of
    // 190.0.
    build_zmatrix();
    output_control.output_digits = c.digits;
    // The line ends on both sides make this a match of the whole line, so a field with extra
    // digits or a missing column fails.
    EXPECT_NE(written_int().find("\n" + c.atom4 + "\n"), std::string::npos) << c.digits;
  }
}

TEST_F(InternalCoordinateTest, DihedralsAreWrittenBetweenMinusAndPlus180) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double stored, written;
  };
  // Folding goes by whole turns and stops as soon as the value is within the closed range, so both
  // ends stay as they are: 540 - 360 = 180 stays 180, while -540 + 360 = -180 stays -180. The
  // numbers are exact in binary, which allows comparison without a tolerance.
  const Case cases[] = {{190.0, -170.0}, {-540.0, -180.0}, {540.0, 180.0}, {180.0, 180.0},
                        {-180.0, -180.0}, {-190.5, 169.5}, {3600.25, 0.25}};
  for (const Case& c : cases) {
    build_zmatrix();
    internal_coordinates.z_torsion(4) = c.stored;
    written_int();
    EXPECT_EQ(internal_coordinates.z_torsion(4), c.written) << c.stored;
  }
  // Huge and infinite values end too: the first by whole turns, the second unchanged.
  build_zmatrix();
  // At 1.0e300 neighbouring doubles lie much further apart than 360, so taking off one turn at a
  // time would not change the value and a loop doing so would not end.
  internal_coordinates.z_torsion(4) = 1.0e300;
  written_int();
  EXPECT_LE(std::fabs(internal_coordinates.z_torsion(4)), 180.0);
  internal_coordinates.z_torsion(4) = inf;
  written_int();
  EXPECT_EQ(internal_coordinates.z_torsion(4), inf);
}

TEST_F(InternalCoordinateTest, ShortStructuresAndDeletedBondsOnly) {
  build_zmatrix();
  // Lowering the count after the build cuts the output to the first atoms. With two atoms and no
  // added or deleted bonds, the text ends right after the second row.
  atom_table.atom_count = 2;
  structure_title.title_length = 0;
  EXPECT_EQ(written_int(), "     2\n     1  C       1\n     2  O       2     1   1.43000\n");

  build_zmatrix();
  atom_table.atom_count = 3;
  InternalCoordinates& ic = internal_coordinates;
  ic.z_add_count = 0;
  ic.z_delete_count = 1;
  ic.z_delete_pairs.resize(2, 1);
  ic.z_delete_pairs(1, 1) = 2;
  ic.z_delete_pairs(2, 1) = 3;
  const std::string text = written_int();
  // The last 15 characters are two line ends, two numbers of width six and a final line end, so
  // the deleted pair has to follow an empty line even when no added pairs come before it.
  EXPECT_EQ(text.substr(text.size() - 15), "\n\n     2     3\n");
}

TEST_F(InternalCoordinateTest, PlacedAtomsHaveTheirInternalCoordinates) {
  testing::build_structure(4, {});
  set_position(1, 0.3, -0.2, 0.1);
  set_position(2, 1.8, 0.1, -0.3);
  set_position(3, 2.4, 1.4, 0.2);
  for (double dihedral : {60.0, 180.0, -60.0, 0.0, 125.0, -179.0}) {
    xyzatm(4, 1, 1.1, 2, 109.5, 3, dihedral, 0);
    EXPECT_NEAR(geomvalue(4, 1, 0, 0), 1.1, 1e-12);
    EXPECT_NEAR(geomvalue(4, 1, 2, 0), 109.5, 1e-10);
    // (the arc cosine loses digits next to 0 and 180 degrees)
    EXPECT_NEAR(geomvalue(4, 1, 2, 3), dihedral, 1e-5) << dihedral;
  }

  // Two bond angles: the two chiralities are mirror images through the plane of a, b and c.
  double plus[3], minus[3];
  for (int chiral : {1, -1}) {
    xyzatm(4, 1, 1.1, 2, 109.5, 3, 107.0, chiral);
    EXPECT_NEAR(geomvalue(4, 1, 0, 0), 1.1, 1e-12);
    EXPECT_NEAR(geomvalue(4, 1, 2, 0), 109.5, 1e-10);
    // With a chirality given, 107.0 is the angle 4-1-3 at atom 1, so it is measured as a bond
    // angle and not as a dihedral.
    EXPECT_NEAR(geomvalue(4, 1, 3, 0), 107.0, 1e-10);
    double* p = chiral == 1 ? plus : minus;
    p[0] = atom_table.x(4), p[1] = atom_table.y(4), p[2] = atom_table.z(4);
  }
  // Normal of the plane through atoms 1, 2, 3.
  const double u[3] = {1.5, 0.3, -0.4}, v[3] = {2.1, 1.6, 0.1};
  const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double side_plus = 0.0, side_minus = 0.0, along = 0.0;
  const double origin[3] = {0.3, -0.2, 0.1};
  for (int k = 0; k < 3; ++k) {
    side_plus += (plus[k] - origin[k]) * normal[k];
    side_minus += (minus[k] - origin[k]) * normal[k];
  }
  // Rules out the trivial case: two positions lying in the plane would both give 0 and pass the
  // mirror check below. The normal is not of unit length, so the sides are scaled distances.
  EXPECT_GT(std::fabs(side_plus), 0.1);
  EXPECT_NEAR(side_plus, -side_minus, 1e-12);
  for (int k = 0; k < 3; ++k) {
    // The difference of the mirror images is normal to the plane.
    along += (plus[k] - minus[k]) * u[k];
  }
  EXPECT_NEAR(along, 0.0, 1e-12);
}

TEST_F(InternalCoordinateTest, FirstAtomsAndCollinearDefiningAtoms) {
  testing::build_structure(4, {});
  xyzatm(1, 0, 0.0, 0, 0.0, 0, 0.0, 0);
  xyzatm(2, 1, 1.5, 0, 0.0, 0, 0.0, 0);
  EXPECT_EQ(atom_table.z(2), 1.5);
  xyzatm(3, 2, 1.2, 1, 120.0, 0, 0.0, 0);
  EXPECT_NEAR(geomvalue(3, 2, 0, 0), 1.2, 1e-12);
  EXPECT_NEAR(geomvalue(3, 2, 1, 0), 120.0, 1e-10);

  // Atoms 1, 2 and 3 in a line: the dihedral is undefined and atom 4 is
  // placed by its bond and angle alone.
  set_position(3, 0.0, 0.0, 3.0);
  // Capture starts only here, so the text holds the warning of the next call and nothing from the
  // placements above.
  testing::ConsoleCapture console;
  xyzatm(4, 2, 1.0, 1, 100.0, 3, 60.0, 0);
  EXPECT_EQ(console.text(), "\n XYZATM  --  Warning, Undefined Dihedral Angle at Atom     4\n");
  EXPECT_NEAR(geomvalue(4, 2, 0, 0), 1.0, 1e-12);
  EXPECT_NEAR(geomvalue(4, 2, 1, 0), 100.0, 1e-10);
  console.clear();
  // The same collinear atoms with a chirality lead to the other warning. The console was cleared
  // before, so only this message is compared.
  xyzatm(4, 2, 1.0, 1, 100.0, 3, 100.0, 1);
  EXPECT_EQ(console.text(), "\n XYZATM  --  Warning, Collinear Defining Atoms at Atom     4\n");
}

TEST_F(InternalCoordinateTest, ZMatrixRebuildsEthane) {
  testing::read_coordinates(testing::data_file("ethane.xyz"));
  const int n = atom_table.atom_count;
  std::vector<double> x0(n + 1), y0(n + 1), z0(n + 1);
  // The positions are copied because inttoxyz overwrites them. The vectors have n + 1 entries so
  // that they share the tables' numbering from 1.
  for (int i = 1; i <= n; ++i) x0[i] = atom_table.x(i), y0[i] = atom_table.y(i), z0[i] = atom_table.z(i);
  // Defining atoms: each hydrogen by its carbon, the other carbon and H3.
  const int define[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3},
                            {1, 2, 3}, {2, 1, 3}, {2, 1, 3}, {2, 1, 3}};
  internal_coordinates.resize(n);
  for (int i = 2; i <= n; ++i) {
    const int a = define[i][0], b = define[i][1], c = define[i][2];
    // The zero tests are needed because geomvalue chooses what to measure by its zero arguments:
    // for atom 2, with b = 0, it would return the bond length again in place of an angle.
    set_atom(i, a, geomvalue(i, a, 0, 0), b, b ? geomvalue(i, a, b, 0) : 0.0, c,
             c ? geomvalue(i, a, b, c) : 0.0, 0);
  }
  inttoxyz();
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const double d0 = std::sqrt((x0[i] - x0[j]) * (x0[i] - x0[j]) + (y0[i] - y0[j]) * (y0[i] - y0[j]) +
                                  (z0[i] - z0[j]) * (z0[i] - z0[j]));
      // Distances are compared, not coordinates, because they do not depend on where the rebuilt
      // molecule lies or how it is turned.
      EXPECT_NEAR(geomvalue(i, j, 0, 0), d0, 1e-9) << i << "-" << j;
    }
  }
  // Staggered: every H-C-C-H dihedral is 60 or 180 degrees.
  EXPECT_NEAR(std::fabs(geomvalue(3, 1, 2, 6)), 60.0, 1e-4);
  EXPECT_NEAR(std::fabs(geomvalue(3, 1, 2, 7)), 180.0, 1e-4);
  EXPECT_NEAR(std::fabs(geomvalue(3, 1, 2, 8)), 60.0, 1e-4);
  EXPECT_NEAR(std::fabs(geomvalue(4, 1, 2, 8)), 180.0, 1e-4);
}

TEST_F(InternalCoordinateTest, GeometryValuesOfHandBuiltCases) {
  testing::build_structure(4, {});
  set_position(1, 3.0, 0.0, 0.0);
  set_position(2, 0.0, 0.0, 0.0);
  set_position(3, 0.0, 4.0, 0.0);
  // Fixes the sign of the dihedral: seen with atoms 1, 2 and 3 in the xy plane, atom 4 at z = -2
  // gives +90 and at z = +2 gives -90. On the side of atom 1 (x = 6) it is 0, on the opposite side
  // (x = -6) it is 180.
  set_position(4, 0.0, 4.0, -2.0);
  EXPECT_EQ(geomvalue(1, 3, 0, 0), 5.0);
  EXPECT_NEAR(geomvalue(1, 2, 3, 0), 90.0, 1e-12);
  EXPECT_NEAR(geomvalue(1, 2, 3, 4), 90.0, 1e-12);
  set_position(4, 6.0, 4.0, 0.0);
  EXPECT_NEAR(geomvalue(1, 2, 3, 4), 0.0, 1e-12);
  set_position(4, -6.0, 4.0, 0.0);
  EXPECT_NEAR(geomvalue(1, 2, 3, 4), 180.0, 1e-12);
  set_position(4, 0.0, 4.0, 2.0);
  EXPECT_NEAR(geomvalue(1, 2, 3, 4), -90.0, 1e-12);
  // Coincident atoms: the dihedral is 0; a zero-length bond vector gives an angle of 0.
  set_position(4, 0.0, 4.0, 0.0);
  EXPECT_EQ(geomvalue(1, 2, 3, 4), 0.0);
  set_position(2, 3.0, 0.0, 0.0);
  EXPECT_EQ(geomvalue(1, 2, 3, 0), 0.0);
}

TEST_F(InternalCoordinateTest, ErrorDumpOfInternalCoordinates) {
  build_zmatrix();
  file_names.base_name = "frag";
  file_names.base_name_length = 4;
  save_options.coordinate_type = "INTERNAL";
  dumperrfile();
  // The dump has already folded the dihedral to -170.0, and writing again leaves that value alone,
  // so both texts agree.
  EXPECT_EQ(TempDir::read("frag.err"), written_int());
}

}  // namespace
}  // namespace varnos
