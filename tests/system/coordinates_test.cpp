/*
 * Checks the reading and writing of coordinate files against literal texts: the column layout, the
 * refusals with their atom and line numbers, the loose forms the reader accepts, and the dialogue
 * that finds a file. Most tests put a text into a temporary directory, read it into the global
 * tables, then compare those tables, the text written back from them, or the console output.
 * Because reader and writer meet only in these global tables, a test that reads twice usually
 * resets them in between, so that the second result cannot come from the first. Tests of channels
 * call readxyz directly on a numbered unit, where each call takes one structure and the position
 * in the file matters.
 */
#include "system/coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "system/system_fixture.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;
using testing::TempDir;

// The tables are global and outlive the fixture object, so they are reset on both sides of a test:
// before it against leftovers from elsewhere, and after it so that nothing is handed on.
class CoordinateFileTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_system_tables(); }
  void TearDown() override { testing::reset_system_tables(); }

  // Reads the text as a coordinate file.
  static void read_text(const std::string& text) {
    // Nothing is reset here: the text is read on top of whatever the tables hold. A caller that
    // wants to prove a value came from the text has to call reset_system_tables first.
    TempDir::write("input.xyz", text);
    testing::read_coordinates("input.xyz");
  }
  // Writes the current structure and returns the file's text.
  static std::string written_text() {
    // The unit is closed before the file is read back, so that buffered output is in the file. The
    // same file name serves each call, and the exact comparisons rely on Write mode leaving
    // nothing of an earlier, longer text.
    EXPECT_TRUE(open_unit(2, "output.xyz", FileMode::Write));
    writexyz(2);
    close_unit(2);
    return TempDir::read("output.xyz");
  }

  // GoogleTest builds a new fixture object for each test, so this member exists before SetUp runs
  // and lasts until after TearDown. Files written by one test are therefore not inputs of the
  // next.
  TempDir dir_;
};

// A complete small structure: count and title, a box line of three edges and three angles, then
// the atoms. Each bond is listed from both of its ends, 1 with 2 and 2 with 1, because the reader
// stops on a one-sided bond.
const char* const kWater =
    "     3  Water\n"
    "    18.643    18.643    18.643    90.0    90.0    90.0\n"
    "     1  O      0.000000    0.000000    0.117300     1     2     3\n"
    "     2  H      0.000000    0.757200   -0.469200     2     1\n"
    "     3  H      0.000000   -0.757200   -0.469200     2     1\n";

TEST_F(CoordinateFileTest, WritesFixedColumnsForEachDigitsSetting) {
  struct Case {
    int digits;
    std::string expected;
  };
  // DIGITS 4 writes six decimals, 8 writes eight and 10 writes ten. A coordinate field is six
  // columns wider than its decimals, so 0.117300 stands in 12 columns and 0.1173000000 in 16. The
  // title, atom names and bonded atoms do not move with the setting.
  const Case cases[] = {
      {4,
       "     3  Water\n"
       "    18.643000   18.643000   18.643000   90.000000   90.000000   90.000000\n"
       "     1  O      0.000000    0.000000    0.117300     1     2     3\n"
       "     2  H      0.000000    0.757200   -0.469200     2     1\n"
       "     3  H      0.000000   -0.757200   -0.469200     2     1\n"},
      {8,
       "     3  Water\n"
       "    18.64300000   18.64300000   18.64300000   90.00000000   90.00000000   90.00000000\n"
       "     1  O      0.00000000    0.00000000    0.11730000     1     2     3\n"
       "     2  H      0.00000000    0.75720000   -0.46920000     2     1\n"
       "     3  H      0.00000000   -0.75720000   -0.46920000     2     1\n"},
      {10,
       "     3  Water\n"
       "    18.6430000000   18.6430000000   18.6430000000   90.0000000000   90.0000000000   90.0000000000\n"
       "     1  O      0.0000000000    0.0000000000    0.1173000000     1     2     3\n"
       "     2  H      0.0000000000    0.7572000000   -0.4692000000     2     1\n"
       "     3  H      0.0000000000   -0.7572000000   -0.4692000000     2     1\n"},
  };
  for (const Case& c : cases) {
    // The structure is read anew for each setting, and the digits are set after the read, just
    // before the writing that they govern.
    read_text(kWater);
    output_control.output_digits = c.digits;
    EXPECT_EQ(written_text(), c.expected) << "DIGITS " << c.digits;
  }
}

TEST_F(CoordinateFileTest, LargeCoordinatesWidenEveryCoordinateField) {
  struct Case {
    int digits;
    double x;
    std::string atom_line;
  };
  // The widest value sets the width of all three fields, one blank included. With six decimals,
  // 9999.000000 has 11 characters and fits the usual 12 columns, while -1000.000000 has 12 and
  // needs 13, so the two zeros beside it are padded to 13 as well.
  const Case cases[] = {
      {4, 9999.0, "     1  C   9999.000000    0.000000    0.000000     1"},
      {4, 12345.0, "     1  C   12345.000000     0.000000     0.000000     1"},
      {4, -999.5, "     1  C   -999.500000    0.000000    0.000000     1"},
      {4, -1000.0, "     1  C   -1000.000000     0.000000     0.000000     1"},
      {4, 100000.0, "     1  C   100000.000000      0.000000      0.000000     1"},
      {4, -20000.0, "     1  C   -20000.000000      0.000000      0.000000     1"},
      {8, 12345.0, "     1  C   12345.00000000     0.00000000     0.00000000     1"},
      // Values that would fill the field of the rule above widen it further,
      // so that every field keeps a blank before it and the line reads back.
      {4, -100000.0, "     1  C   -100000.000000       0.000000       0.000000     1"},
      {4, -999999.5, "     1  C   -999999.500000       0.000000       0.000000     1"},
      {10, -123456.0, "     1  C   -123456.0000000000       0.0000000000       0.0000000000     1"},
  };
  for (const Case& c : cases) {
    read_text("1\n1 C 0.0 0.0 0.0 1\n");
    // The value goes straight into the table, so the text above only has to supply an atom. It has
    // no title and no box, which is why the expected file is a bare count line and one atom line.
    atom_table.x(1) = c.x;
    output_control.output_digits = c.digits;
    const std::string written = written_text();
    EXPECT_EQ(written, "     1\n" + c.atom_line + "\n") << c.x;
    // Without this reset the comparison below could be met by the value assigned above. The values
    // chosen are exact in binary and in six decimals, so an exact comparison is right.
    testing::reset_system_tables();
    read_text(written);
    EXPECT_EQ(atom_table.x(1), c.x) << c.x;
  }
}

TEST_F(CoordinateFileTest, AtomsWhoseLinesWouldNotReadBackAreFound) {
  struct Case {
    double x;
    int atom;
  };
  // The limit is the reader's own range of -1000000 through 1000000: 1.0e6 itself still passes and
  // gives 0, for no atom found, while 1000000.5 gives atom 2. NaN and infinity must be found too,
  // although a plain greater-than test would let NaN through.
  const Case cases[] = {{-999999.5, 0}, {1.0e6, 0}, {1.0000005e6, 2}, {-2.0e6, 2}, {std::nan(""), 2}, {HUGE_VAL, 2}};
  for (const Case& c : cases) {
    read_text("2\n1 C 0.0 0.0 0.0 1\n2 C 1.0 0.0 0.0 1\n");
    for (const int digits : {4, 10}) {
      output_control.output_digits = digits;
      // The value is placed in y of the second atom, so a search that looked at x alone or stopped
      // at the first atom would miss it. The answer must not depend on the digits setting.
      atom_table.y(2) = c.x;
      EXPECT_EQ(first_atom_beyond_fields(), c.atom) << c.x << " DIGITS " << digits;
    }
  }
}

TEST_F(CoordinateFileTest, ATitleIsCutWhereTheCountLineWouldPassColumn120) {
  // The count, one blank and 118 letters fill exactly 120 columns, so the title is read whole.
  // Written back, the count takes six columns and two blanks follow, which leaves 120 - 8 = 112
  // letters.
  const std::string title(118, 't');
  read_text("1 " + title + "\n1 C 0.0 0.0 0.0 1\n");
  EXPECT_EQ(structure_title.title, title);
  const std::string written = written_text();
  EXPECT_EQ(written.substr(0, written.find('\n')), "     1  " + title.substr(0, 112));
  testing::reset_system_tables();
  read_text(written);
  EXPECT_EQ(structure_title.title, title.substr(0, 112));
}

TEST_F(CoordinateFileTest, HundredThousandAtomsWidenCountAndAtomFields) {
  const int n = 100000;
  atom_table.atom_count = n;
  // The tables are filled directly instead of through a file. Names and connectivity are sized
  // separately here, and the coordinates and types are expected to be written as zero although
  // nothing sets them.
  atom_table.resize(n);
  atom_table.atom_name.resize(n);
  connectivity.count_12.resize(n);
  connectivity.list_12.resize(MAXVAL, n);
  for (int i = 1; i <= n; ++i) atom_table.atom_name(i) = "Ar";
  // The last two atoms are bonded to each other, so that a six-digit number appears both as an
  // atom number and as a bonded atom, next to the five-digit 99999 in the same columns.
  connectivity.count_12(n - 1) = connectivity.count_12(n) = 1;
  connectivity.list_12(1, n - 1) = n;
  connectivity.list_12(1, n) = n - 1;
  const std::string text = written_text();
  // A count of 100000 fills six columns, so the fields of the count, the atom numbers and the
  // bonded atoms grow to seven to keep a blank in front. Atom 1 is padded to the same seven
  // columns, and the type field stays at six.
  EXPECT_EQ(text.substr(0, 8), " 100000\n");
  EXPECT_NE(text.find("\n      1  Ar     0.000000    0.000000    0.000000     0\n"), std::string::npos);
  EXPECT_NE(text.find("\n  99999  Ar     0.000000    0.000000    0.000000     0 100000\n"), std::string::npos);
  // The last atom line is 61 characters and its line end, so taking the final 62 also shows that
  // nothing is written after it.
  EXPECT_EQ(text.substr(text.size() - 62), " 100000  Ar     0.000000    0.000000    0.000000     0  99999\n");
}

TEST_F(CoordinateFileTest, WrittenStructureReadsBackUnchanged) {
  for (int digits : {4, 8}) {
    read_text(kWater);
    output_control.output_digits = digits;
    const std::string first = written_text();
    // The reset may also undo the digits setting, so it is set again below; otherwise the second
    // writing could use other decimals than the first and the final comparison would fail for that
    // reason alone.
    testing::reset_system_tables();
    output_control.output_digits = digits;
    read_text(first);
    EXPECT_EQ(atom_table.atom_count, 3);
    EXPECT_EQ(structure_title.title, "Water");
    EXPECT_EQ(structure_title.title_length, 5);
    EXPECT_TRUE(periodic_box.use_periodic);
    // Comparing doubles exactly is intended: 18.643000 and 18.64300000 both convert to the same
    // double as the literal 18.643, so a difference would mean that the writer or the reader
    // changed the value.
    EXPECT_EQ(periodic_box.box_length(2), 18.643);
    EXPECT_EQ(periodic_box.box_angle(3), 90.0);
    EXPECT_EQ(atom_table.atom_name(2), "H");
    EXPECT_EQ(atom_table.y(3), -0.7572);
    EXPECT_EQ(atom_table.atom_type(1), 1);
    EXPECT_EQ(testing::column_of(connectivity.list_12, 1, connectivity.count_12(1)), (std::vector<int>{2, 3}));
    EXPECT_EQ(written_text(), first) << "DIGITS " << digits;
  }
}

// The tables are not reset between the files, so anything that a read failed to replace, such as a
// title or a bond of the file before, could show up in the written text. The digits stay as the
// set-up leaves them.
TEST_F(CoordinateFileTest, FixtureRoundTripIsByteIdentical) {
  for (const char* name : {"ethane.xyz", "benzene.xyz", "cubane.xyz", "norbornane.xyz"}) {
    const std::string original = TempDir::read(testing::data_file(name));
    read_text(original);
    EXPECT_EQ(written_text(), original) << name;
  }
}

TEST_F(CoordinateFileTest, MalformedFilesStopWithTheirMessage) {
  struct Case {
    std::string file;
    std::string message;
  };
  // These tails follow the line number and differ with the value at fault. The same 99999999999 is
  // refused with the range of atom counts on the count line, of atom numbers at the start of an
  // atom line, and of integers among the bonded atoms.
  const std::string int_range = "; Only Values from -2147483648 through 2147483647 are Allowed";
  const std::string counts = "; Only Atom Counts from 1 through 100000 are Allowed";
  const std::string layout = "; Atom Lines Give Number, Name, x, y, z, Atom Type and Bonded Atoms";
  const std::string box = " READXYZ  --  Error in Coordinate File at the Periodic Box: ";
  const std::string edges = "; Only Edges above 0 through 1000000 Angstroms are Allowed";
  // 120 blanks push whatever follows past the last column that is read, which must be refused by
  // name and not silently dropped.
  const std::string beyond(120, ' ');
  const Case cases[] = {
      {"Three atoms\n", " READXYZ  --  Error in Coordinate File at Atom     0: Three is not an Integer at Line 1"},
      {"\n99999999999 too many digits\n",
       " READXYZ  --  Error in Coordinate File at Atom     0: 99999999999 out of Range at Line 2" + counts},
      {"3,5 waters\n", " READXYZ  --  Error in Coordinate File at Atom     0: 3,5 has a Decimal Comma at Line 1"},
      {"3,\n", " READXYZ  --  Error in Coordinate File at Atom     0: , is a Comma without a Value at Line 1"},
      {"1 title" + beyond + "end\n1 C\n",
       " READXYZ  --  Error in Coordinate File at Atom     0: end Runs past Column 120 at Line 1; Only Columns "
       "through 120 are Read"},
      {"0 nothing\n", " READXYZ  --  Error in Coordinate File at Atom     0: 0 out of Range at Line 1" + counts},
      {"\n-04\n", " READXYZ  --  Error in Coordinate File at Atom     0: -04 out of Range at Line 2" + counts},
      {"100001\n", " READXYZ  --  Error in Coordinate File at Atom     0: 100001 out of Range at Line 1" + counts},
      {"5\n1 C\n2 C\n3 C\n4 C\n", " READXYZ  --  Error in Coordinate File at Atom     5: the File Ends after Line 5"},
      {"2\n1 C 0 0 0 1\nC 1.5 0 0 1\n",
       " READXYZ  --  Error in Coordinate File at Atom     2: C is not an Integer at Line 3" + layout},
      // A file of element symbols and coordinates: its comment line, or its
      // first symbol where the comment line is blank, stands for atom 1.
      {"3\nargon trimer\nAr 0.0 0.0 0.0\nAr 3.8 0.0 0.0\nAr 0.0 3.8 0.0\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: argon is not an Integer at Line 2" + layout},
      {"3\n\nAr 0.0 0.0 0.0\nAr 3.8 0.0 0.0\nAr 0.0 3.8 0.0\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: Ar is not an Integer at Line 3" + layout},
      // The box line: each value within its range, the angles opening a cell.
      {"1\n10,5 10,5 10,5 90 90 90\n1 C\n", box + "10,5 has a Decimal Comma at Line 2"},
      {"1\n10 10 10 90 90 90 5\n1 C\n", box + "5 is an Extra Value at Line 2"},
      {"1\n0 10 10 90 90 90\n1 C\n", box + "0 out of Range at Line 2" + edges},
      {"1\n10 -10 10 90 90 90\n1 C\n", box + "-10 out of Range at Line 2" + edges},
      {"1\n10 10 1.0e7 90 90 90\n1 C\n", box + "1.0e7 out of Range at Line 2" + edges},
      {"1\n10 10 10 90 0 90\n1 C\n",
       box + "0 out of Range at Line 2; Only Angles above 0 below 180 Degrees are Allowed"},
      {"1\n10 10 10 90 90 180.0\n1 C\n",
       box + "180.0 out of Range at Line 2; Only Angles above 0 below 180 Degrees are Allowed"},
      {"1\n\n10 10 10 60 60 120.0\n1 C\n",
       box + "60 60 120.0 Define No Cell at Line 3; Only Angles Each below the Sum of the Other Two and Together "
             "below 360 Degrees are Allowed"},
      {"1\n10 10 10 30 9.0e1 150\n1 C\n",
       box + "30 9.0e1 150 Define No Cell at Line 2; Only Angles Each below the Sum of the Other Two and Together "
             "below 360 Degrees are Allowed"},
      // A nameless atom line of six numbers is a box line.
      {"1\n1 0.0 0.0 0.0 1 2\n1 C\n", box + "0.0 out of Range at Line 2" + edges},
      // An atom line after the last atom that the count line gives.
      {"1\n1 He 0 0 0\n\n2 He 1.5 0 0\n",
       " READXYZ  --  Error in Coordinate File at Atom     2: 2 He 1.5 0 0 Follows the Last Atom at Line 4; The "
       "Count Line Gives 1 Atom"},
      {"2 pair\n1 C 0 0 0 1 2\n2 C 1.5 0 0 1 1\n3,C,3.0,0.0,0.0,1 \n",
       " READXYZ  --  Error in Coordinate File at Atom     3: 3,C,3.0,0.0,0.0,1 Follows the Last Atom at Line 4; The "
       "Count Line Gives 2 Atoms"},
      {"1\n" + beyond + "x\n1 C\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: x Runs past Column 120 at Line 2; Only Columns through "
       "120 are Read"},
      {"1\n99999999999 C 0 0 0 1\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: 99999999999 out of Range at Line 2; Only Atom Numbers "
       "from 1 through 2147483647 are Allowed"},
      {"2\n1 C 0 0 0 1 2\n2 C 1.5 inf 0 1 1\n",
       " READXYZ  --  Error in Coordinate File at Atom     2: inf is not a Finite Number at Line 3"},
      {"1\n1 C 0 0 0 1 99999999999\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: 99999999999 out of Range at Line 2" + int_range},
      {"1\n1 C 2147483648.0 0 0 1\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: 2147483648.0 out of Range at Line 2; Only Coordinates "
       "from -1000000 through 1000000 Angstroms are Allowed"},
      {"1\n0 C 0 0 0 1\n",
       " READXYZ  --  Error in Coordinate File at Atom     1: 0 out of Range at Line 2; Only Atom Numbers from 1 "
       "through 2147483647 are Allowed"},
      {"2\n1 C 0 0 0 1 2\n2 C 1.5 0 0 1\n", " READXYZ  --  Check Connection of Atom     2 to Atom     1 at Line 2"},
      {"3\n1 C 0 0 0 1 5 0 7\n2 C 1 0 0 1\n3 C 2 0 0 1\n",
       " READXYZ  --  Check Connection of Atom     0 to Atom     1 at Line 2"},
      {"2\n1 C 0 0 0 1 9\n2 C 1.5 0 0 1\n", " READXYZ  --  Check Connection of Atom     9 to Atom     1 at Line 2"},
      {"2\n1 C 0 0 0 1 -3\n2 C 1.5 0 0 1\n", " READXYZ  --  Check Connection of Atom    -3 to Atom     1 at Line 2"},
      {"2\n1 C 0 0 0 1 1 2\n2 C 1.5 0 0 1 1\n", " READXYZ  --  Check Connection of Atom     1 to Atom     1 at Line 2"},
      {"2\n1 C 0 0 0 1 2\n\n2 C 1.5 0 0 1 1 2\n",
       " READXYZ  --  Check Connection of Atom     2 to Atom     2 at Line 4"},
      {"2\n1 C 0 0 0 1 2000000000\n2 C 1.5 0 0 1\n",
       " READXYZ  --  Check Connection of Atom  2000000000 to Atom     1 at Line 2"},
  };
  for (const Case& c : cases) {
    // A read that stops may have filled part of the tables, so each case starts from reset ones.
    testing::reset_system_tables();
    const std::string text = testing::stop_text([&] { read_text(c.file); });
    // The two extra characters are the line ends before and after the message. Including the
    // second one proves that the message ends there; whatever the stop writes later is not
    // compared.
    EXPECT_EQ(text.substr(0, c.message.size() + 2), "\n" + c.message + "\n") << c.file;
  }
}

TEST_F(CoordinateFileTest, MalformedAtomLinesNameAtomValueAndLine) {
  struct Case {
    std::string line;     // the line of atom 2, line 4 of the file
    std::string refusal;  // the message after the atom's name
  };
  // Refusals quote the value as it was typed. Bonded atoms are compared as numbers, so 01 repeats
  // 1 and is named as 01. Eight bonded atoms are accepted and 10, the ninth, is extra, which is
  // reported before the missing atoms 3 to 9 are. The reminder of the line layout comes when the
  // leading atom number is no integer, not when the atom type is.
  const Case cases[] = {
      {"2 C -1,847663 0.0 0.0 1 1", "-1,847663 has a Decimal Comma"},
      {"2 C 1.5 0.0 ,, 0.0 1 1", ", is a Comma without a Value"},
      {"2,C,1.5,0.0,0.0,,1", ", is a Comma without a Value"},
      {"2 C 1.5 0.0 0.0 1 1,", ", is a Comma without a Value"},
      {"2 C nan 0.0 0.0 1 1", "nan is not a Finite Number"},
      {"2 C 1.5 0.0 0.0 \"1\" 1", "\"1\" is not an Integer"},
      {"2 C 1.5 abc 0.0 1 1", "abc is not a Finite Number"},
      {"2 C 1.5 0.0 0.0-1 1 1", "0.0-1 is not a Finite Number"},
      {"2 C 1.5 0.0 0.0 1.0 1", "1.0 is not an Integer"},
      {"-03 C 1.5 0.0 0.0 1 1",
       "-03 out of Range at Line 4; Only Atom Numbers from 1 through 2147483647 are Allowed"},
      {"2 C 1.5 0.0 -1.0e7 1 1",
       "-1.0e7 out of Range at Line 4; Only Coordinates from -1000000 through 1000000 Angstroms are Allowed"},
      {"2 C 1.5 0.0 0.0 1 1 01", "01 is Listed Twice as a Bonded Atom"},
      {"H 1.5 0.0 0.0", "H is not an Integer at Line 4; Atom Lines Give Number, Name, x, y, z, Atom Type and Bonded "
                        "Atoms"},
      {"2.0 C 1.5 0.0 0.0 1 1", "2.0 is not an Integer at Line 4; Atom Lines Give Number, Name, x, y, z, Atom Type "
                                "and Bonded Atoms"},
      {"2 C 1.5 0.0 0.0 1 1 3 4 5 6 7 8 9 10", "10 is an Extra Value"},
      {"2 C 1.5 0.0 0.0 1 1" + std::string(110, ' ') + "7",
       "7 Runs past Column 120 at Line 4; Only Columns through 120 are Read"},
      {"2 1.5 0.0 0.0 1 1", "1.5 is not an Atom Name at Line 4; Only Names that Begin with a Letter are Allowed"},
      {"2 \"C\" 1.5 0.0 0.0 1 1",
       "\"C\" is not an Atom Name at Line 4; Only Names that Begin with a Letter are Allowed"},
      {"2 C;1.5 0.0 0.0 1 1",
       "C;1.5 is not an Atom Name at Line 4; Only Names without a Colon or Semicolon are Allowed"},
  };
  for (const Case& c : cases) {
    testing::reset_system_tables();
    const std::string text =
        testing::stop_text([&] { read_text("2  pair\n\n1 C 0.0 0.0 0.0 1 2\n" + c.line + "\n"); });
    std::string expected = " READXYZ  --  Error in Coordinate File at Atom     2: " + c.refusal;
    // A refusal that carries more text after the line number spells out its own line; the shorter
    // ones end with the line number, which is added here.
    if (c.refusal.find(" at Line ") == std::string::npos) expected += " at Line 4";
    EXPECT_EQ(text.substr(0, expected.size() + 2), "\n" + expected + "\n") << c.line;
  }
}

// Everything the reader stores of a structure, to the last bit.
std::string structure_read() {
  // The quotes around the title make leading or trailing blanks visible, so a title that was not
  // trimmed gives a different string.
  std::string s = std::to_string(atom_table.atom_count) + " '" + structure_title.title + "'";
  char number[64];
  if (periodic_box.use_periodic)
    for (int k = 1; k <= 3; ++k) {
      // Seventeen significant digits tell any two different doubles apart, so equal strings mean
      // equal values. A box is added only when one was read, so a lost box line also changes the
      // string.
      std::snprintf(number, sizeof number, " %.17g %.17g", periodic_box.box_length(k), periodic_box.box_angle(k));
      s += number;
    }
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    s += "\n" + std::to_string(atom_table.file_atom_label(i)) + " " + atom_table.atom_name(i);
    for (const double v : {atom_table.x(i), atom_table.y(i), atom_table.z(i)}) {
      std::snprintf(number, sizeof number, " %.17g", v);
      s += number;
    }
    s += " " + std::to_string(atom_table.atom_type(i)) + " :";
    // The bonded atoms are written in stored order, so two structures with the same bonds in
    // another order compare as different.
    for (const int k : testing::column_of(connectivity.list_12, i, connectivity.count_12(i)))
      s += " " + std::to_string(k);
  }
  return s;
}

TEST_F(CoordinateFileTest, ValidFormsReadToTheSameStructure) {
  read_text(kWater);
  const std::string clean = structure_read();
  // Each text must give the string of the plain one, down to the last bit: 1.173d-1 has to become
  // the very double of 0.117300, which scaling by a rounded 0.1 might miss. The byte-order marks
  // stand in string literals of their own, because a hexadecimal escape would otherwise take the
  // digits after it as part of itself.
  const char* const variants[] = {
      // Signs and exponent letters.
      "+3  Water\n"
      "    +18.643    18.643    18.643    90.0    +90.0    90.\n"
      "    +1  O      0.0    .0    1.173d-1     +1     2     +3\n"
      "     2  H      0D0    7.572Q-1   -0.4692E0     2     1\n"
      "     3  H      0.0   -0.757200e0   -4.692d-1     2     1\n",
      // Commas alone as separators, the bonded atoms included.
      "3,Water\n"
      "18.643,18.643,18.643,90.0,90.0,90.0\n"
      "1,O,0.0,0.0,0.1173,1,2,3\n"
      "2,H,0.0,0.7572,-0.4692,2,1\n"
      "3,H,0.0,-0.7572,-0.4692,2,1\n",
      // A byte-order mark, exponents in the box line, a last line without
      // its line end.
      "\xEF\xBB\xBF"
      "3  Water\n"
      "1.8643e1 18.643 1.8643D+1 9.0e1 90.0 9E1\n"
      "1 O 0.0 0.0 0.1173 1 2 3\n"
      "2 H 0.0 0.7572 -0.4692 2 1\n"
      "3 H 0.0 -0.7572 -0.4692 2 1",
      // A byte-order mark before a blank line; blank lines after the last atom,
      // then the next structure, which is left unread.
      "\xEF\xBB\xBF\n"
      "3  Water\n"
      "18.643 18.643 18.643 90 90 90\n"
      "1 O 0.0 0.0 0.1173 1 2 3\n"
      "2 H 0.0 0.7572 -0.4692 2 1\n"
      "3 H 0.0 -0.7572 -0.4692 2 1\n"
      "\n  \n"
      "2 argon dimer\n"
      "1 Ar 0 0 0\n",
      // Commas with blanks beside them, and tabs.
      "3 , Water\n"
      "18.643, 18.643 ,18.643 , 90.0,\t90.0, 90.0\n"
      "1\tO\t0.0\t0.0\t0.1173\t1\t2\t3\n"
      "2 , H , 0.0 , 0.7572 , -0.4692 , 2 , 1\n"
      "\n"
      "3 H, 0.0, -0.7572, -0.4692, 2, 1  \r\n",
      // Two byte-order marks at the start, marks at the starts of later lines
      // (as files joined by cat carry them), lines ending in CR CR LF.
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "3  Water\r\r\n"
      "\xEF\xBB\xBF"
      "18.643 18.643 18.643 90 90 90\r\r\n"
      "1 O 0.0 0.0 0.1173 1 2 3\r\r\n"
      "\xEF\xBB\xBF"
      "2 H 0.0 0.7572 -0.4692 2 1\r\r\n"
      "\xEF\xBB\xBF\r\r\n"
      "\xEF\xBB\xBF"
      "3 H 0.0 -0.7572 -0.4692 2 1\r\r\n",
  };
  for (const char* text : variants) {
    testing::reset_system_tables();
    read_text(text);
    EXPECT_EQ(structure_read(), clean) << text;
  }
}

TEST_F(CoordinateFileTest, RenumberingMapsFileNumbersToPositions) {
  {
    // The block ends this capture before the second read below is captured on its own. The
    // renumbering is announced, but the read goes on.
    ConsoleCapture console;
    read_text("3\n10 C 0 0 0 1 20\n20 C 1.5 0 0 1 10 30\n30 H 2 1 0 5 20\n");
    EXPECT_EQ(console.text(), "\n READXYZ  --  Atom Labels not Sequential, Attempting to Renumber\n");
  }
  // The file numbers 10, 20 and 30 become the positions 1, 2 and 3, so the bonds 10 and 30 of the
  // middle atom turn into 1 and 3. The stored label of the last atom is changed as well, from 30
  // to 3.
  EXPECT_EQ(testing::column_of(connectivity.list_12, 2, connectivity.count_12(2)), (std::vector<int>{1, 3}));
  EXPECT_EQ(testing::column_of(connectivity.list_12, 3, connectivity.count_12(3)), (std::vector<int>{2}));
  EXPECT_EQ(atom_table.file_atom_label(3), 3);

  // A bonded number that no atom line carries is no atom.
  testing::reset_system_tables();
  // Number 30 has no position to map to and becomes 0, so the connection message names atom 0 and
  // not the number in the file.
  const std::string text = testing::stop_text([] { read_text("2\n10 C 0 0 0 1 20 30\n20 C 1.5 0 0 1 10\n"); });
  const std::string expected =
      "\n READXYZ  --  Atom Labels not Sequential, Attempting to Renumber\n"
      "\n READXYZ  --  Check Connection of Atom     0 to Atom     1 at Line 2\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
}

TEST_F(CoordinateFileTest, ReadsLooseLayoutsBoxLinesAndDefaults) {
  // Blank lines may stand before the count line and between the others. The title loses its outer
  // blanks but keeps the two inside it, which gives 3 + 2 + 7 = 12 characters.
  read_text("\n\n  2    Two  carbons  \n\n 20.0 21.0 22.0 60.0 70.0 80.0\n\n"
            "   40,50,60,90,90,90\n1\tCA,0.5,1.5,2.5,7\n\n2 C\n");
  EXPECT_EQ(atom_table.atom_count, 2);
  EXPECT_EQ(structure_title.title, "Two  carbons");
  EXPECT_EQ(structure_title.title_length, 12);
  EXPECT_TRUE(periodic_box.use_periodic);
  EXPECT_EQ(periodic_box.box_length(1), 40.0);  // the second box line replaces the first
  EXPECT_EQ(periodic_box.box_angle(3), 90.0);
  EXPECT_EQ(atom_table.atom_name(1), "CA");
  EXPECT_EQ(atom_table.z(1), 2.5);
  EXPECT_EQ(atom_table.atom_type(1), 7);
  // "2 C" alone: coordinates 0, type 0, no bonds.
  EXPECT_EQ(atom_table.x(2), 0.0);
  EXPECT_EQ(atom_table.atom_type(2), 0);
  EXPECT_EQ(connectivity.count_12(2), 0);
}

TEST_F(CoordinateFileTest, NamelessLineOfSixNumbersIsABoxLine) {
  // The second value decides: 2.0 cannot be an atom name, so the leading 1 is an edge of the cell
  // and not the number of atom 1. The atom is then taken from the next line.
  read_text("1 untitled\n1 2.0 3.0 80 90 100\n1 Ne 0 0 0\n");
  EXPECT_TRUE(periodic_box.use_periodic);
  EXPECT_EQ(periodic_box.box_length(1), 1.0);
  EXPECT_EQ(periodic_box.box_angle(3), 100.0);
  EXPECT_EQ(atom_table.atom_name(1), "Ne");
  EXPECT_EQ(structure_title.title, "untitled");
}

TEST_F(CoordinateFileTest, OpenChannelReadsOneStructurePerCall) {
  // Each count line is left for the call that reads its structure, whether
  // it follows the last atom at once or after blank lines, with a title or
  // without one, or with a title that begins with a word.
  TempDir::write("four.xyz",
                 "1 first\n1 He 0 0 0\n2 second\n1 He 1 0 0\n2 He 2 0 0\n\n\n1\n1 Ne 3 0 0\n"
                 "1 He 4.0 apart\n1 He 4 0 0\n\n");
  // The test must not go on without the channel, since readxyz on a channel that is not open turns
  // to the file of the base name instead.
  ASSERT_TRUE(open_unit(4, "four.xyz", FileMode::Read));
  readxyz(4);
  EXPECT_EQ(atom_table.atom_count, 1);
  readxyz(4);
  EXPECT_EQ(atom_table.atom_count, 2);
  EXPECT_EQ(structure_title.title, "second");
  EXPECT_EQ(atom_table.x(2), 2.0);
  readxyz(4);
  EXPECT_EQ(atom_table.atom_count, 1);
  EXPECT_EQ(atom_table.atom_name(1), "Ne");
  readxyz(4);
  EXPECT_EQ(structure_title.title, "He 4.0 apart");
  EXPECT_EQ(atom_table.x(1), 4.0);
  // Running out of structures does not stop the run. The atom count drops to 0 and the abort flag
  // is set, so a caller that loops over structures has to look at one of them.
  readxyz(4);  // nothing left
  EXPECT_EQ(atom_table.atom_count, 0);
  EXPECT_TRUE(output_control.abort_flag);
  close_unit(4);
}

TEST_F(CoordinateFileTest, JoinedFilesAsEditorsWriteThemReadOneStructurePerCall) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // the refusal of the atom line after the second structure's last atom
  };
  // Line numbers start again with each call, from the line after the last atom read before. In the
  // first text the refused line is the sixth of the file but the fourth of the second call. In the
  // second text the two empty lines count as 1 and 2, the count line is 3, and the refused line is
  // 7.
  const Case cases[] = {
      // Two files saved "UTF-8 with BOM" and joined by cat: the mark before
      // the second count line is passed over as the first one is, and a
      // marked atom line after the last atom is still refused as one.
      {"marked CR LF files", mark + "1 first\r\n1 He 0 0 0\r\n" + mark + "2 second\r\n1 He 1 0 0\r\n" + mark +
                                 "2 He 2 0 0\r\n" + mark + "3 He 3 0 0\r\n",
       "3 He 3 0 0 Follows the Last Atom at Line 4"},
      // Lone carriage returns end the lines, two empty ones among them
      // before the second count line, and atom lines begin with a no-break
      // space, a tab and a zero-width space: the second structure is read
      // after the look-ahead past the first, and its line numbers count the
      // empty lines.
      {"classic Mac OS line ends and pasted space",
       "1 first\r1 He 0 0 0\r\r\r2 second\r\xC2\xA0" "1 He 1 0 0\r\t\xE2\x80\x8B" "2 He 2 0 0\r\r3 He 3 0 0\r",
       "3 He 3 0 0 Follows the Last Atom at Line 7"},
      // A file with LF line ends, then one with lone CR line ends: the
      // look-ahead past the first structure splits the whole second file
      // from one line, and going back must leave none of its lines waiting,
      // else they would be read twice.
      {"LF line ends, then lone CR line ends",
       "1 first\n1 He 0 0 0\n2 second\r1 He 1 0 0\r2 He 2 0 0\r3 He 3 0 0\r",
       "3 He 3 0 0 Follows the Last Atom at Line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir::write("joined.xyz", c.text);
    ASSERT_TRUE(open_unit(4, "joined.xyz", FileMode::Read));
    readxyz(4);
    EXPECT_EQ(structure_title.title, "first");
    EXPECT_EQ(atom_table.atom_count, 1);
    // The second structure is complete, but the line after its last atom is another atom line, so
    // the look-ahead that leaves a following count line unread has to stop here.
    const std::string text = testing::stop_text([] { readxyz(4); });
    // The output begins with a line end, so the search for the end of the message starts at the
    // second character; the 1 added keeps that line end in the comparison.
    EXPECT_EQ(text.substr(0, text.find('\n', 1) + 1),
              "\n READXYZ  --  Error in Coordinate File at Atom     3: " + c.message + "; The Count Line Gives 2 Atoms\n");
    close_unit(4);
  }
}

TEST_F(CoordinateFileTest, WideEncodingsAndNulBytesAreRefusedByName) {
  using namespace std::string_literals;
  const std::string save = "; Save It as Plain Text or UTF-8\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // The first text has the low byte of each character first, the second the high byte. The digit 1
  // is written as \x31 because a plain 1 after \xFE or \0 would be read as part of that escape.
  // The third text is plain apart from one NUL, which is placed by its line.
  const Case cases[] = {
      {"\xFF\xFE\x31\0\n\0\x31\0 \0H\0e\0\n\0"s,
       "\n READXYZ  --  Coordinate File mol.xyz is Encoded in UTF-16" + save},
      {"\xFE\xFF\0\x31\0\n\0\x31\0 \0H\0e\0\n"s,
       "\n READXYZ  --  Coordinate File mol.xyz is Encoded in UTF-16" + save},
      {"1 helium\n\n1 He 0 0\0 0\n"s, "\n READXYZ  --  Coordinate File mol.xyz Holds a NUL Byte at Line 3" + save},
  };
  // The length of 3 covers only mol, the part of the name before its extension; other files of the
  // run, such as mol.err, are named from that part.
  file_names.base_name = "mol.xyz";
  file_names.base_name_length = 3;
  for (const Case& c : cases) {
    TempDir::write("mol.xyz", c.text);
    // Read through the base name's file, which the reader names, and through
    // a channel opened before, whose name it is given.
    std::string text = testing::stop_text([] { readxyz(7); });
    EXPECT_EQ(text.substr(0, text.find('\n', 1) + 1), c.message);
    // The stop cuts the read short, so the units are closed before the same file is opened again
    // and read from its start.
    close_all_units();
    ASSERT_TRUE(open_unit(4, "mol.xyz", FileMode::Read));
    text = testing::stop_text([] { readxyz(4, "mol.xyz"); });
    EXPECT_EQ(text.substr(0, text.find('\n', 1) + 1), c.message);
    close_all_units();
  }
}

TEST_F(CoordinateFileTest, IdenticalCoordinatesAreReportedBelowTenThousandAtoms) {
  {
    ConsoleCapture console;
    // Atoms 2 and 3 are each within 0.001 of atom 1 and are reported with it. Their own distance
    // is the root of 0.0005 squared plus 0.0009 squared, about 0.00103, and that pair is not
    // reported.
    read_text("3\n1 He 0 0 0\n2 He 0.0005 0 0\n3 He 0 0.0009 0\n");
    EXPECT_EQ(console.text(),
              "\n CHKXYZ  --  Warning, Atoms     1 and     2 have Identical Coordinates\n"
              " CHKXYZ  --  Warning, Atoms     1 and     3 have Identical Coordinates\n");
  }
  // Atoms 1 and 2 coincide exactly, so the silence below comes from the number of atoms and not
  // from the distances. The other atoms are spread along x, one apart.
  std::string big = "10001\n1 He 0 0 0\n2 He 0 0 0\n";
  for (int i = 3; i <= 10001; ++i) big += std::to_string(i) + " He " + std::to_string(i) + " 0 0\n";
  ConsoleCapture console;
  read_text(big);
  EXPECT_EQ(atom_table.atom_count, 10001);
  EXPECT_EQ(console.text(), "");
}

TEST_F(CoordinateFileTest, DefaultChannelsUseTheBaseName) {
  file_names.base_name = "mol.xyz";
  file_names.base_name_length = 3;
  // Reading from a channel that is not open needs the base name's file.
  std::string text = testing::stop_text([] { readxyz(7); });
  EXPECT_EQ(text.substr(0, 61), "\n READXYZ  --  Unable to Find the Cartesian Coordinates File\n");

  TempDir::write("mol.xyz", kWater);
  // The channel is not open, so readxyz opens the base name's file itself and closes it again,
  // unlike a channel opened by the caller, which stays open for the next structure.
  readxyz(7);
  EXPECT_EQ(atom_table.atom_count, 3);
  EXPECT_FALSE(unit_is_open(7));
  writexyz(7);  // a new version, never over the input
  EXPECT_FALSE(unit_is_open(7));
  EXPECT_EQ(TempDir::read("mol.xyz_2").substr(0, 14), "     3  Water\n");
  EXPECT_EQ(TempDir::read("mol.xyz"), kWater);
}

TEST_F(CoordinateFileTest, EmptyFileStopsTheCoordinateFileDialogue) {
  TempDir::write("blank.xyz", "\n   \n\t\n");
  // A file of blank lines is not refused by the reader, which only reports no atoms and sets the
  // abort flag. It is getxyz that turns this into a stop.
  read_text(TempDir::read("blank.xyz"));
  EXPECT_EQ(atom_table.atom_count, 0);
  EXPECT_TRUE(output_control.abort_flag);

  // The text given to the capture is the console input that answers the question for a file name.
  ConsoleCapture console("blank.xyz\n");
  EXPECT_THROW(getxyz(), FatalStop);
  EXPECT_NE(console.text().find("\n GETXYZ  --  Cartesian Coordinates File does not Contain Any Atoms\n"),
            std::string::npos);
  // The coordinate type is already set when the run stops, so it does not show that any atoms were
  // read.
  EXPECT_EQ(save_options.coordinate_type, "CARTESIAN");
}

TEST_F(CoordinateFileTest, CoordinateFileNameIsAskedUntilAFileExists) {
  TempDir::write("water.xyz", kWater);
  const std::string prompt = "\n Enter Cartesian Coordinate File Name :  ";
  {
    // A name not found is named before the question comes again; an empty
    // answer names nothing.
    ConsoleCapture console("missing\n\nwater\n");
    // Three questions are asked for three answers: missing gets the extension xyz and is named as
    // not found, the empty line only brings the question back, and water finds water.xyz.
    getxyz();
    EXPECT_EQ(console.text(),
              prompt + "\n GETXYZ  --  Unable to Find the Cartesian Coordinate File missing.xyz\n" + prompt + prompt);
  }
  EXPECT_EQ(atom_table.atom_count, 3);
  EXPECT_EQ(file_names.base_name, "water");

  // The command line answers first; end of input stops instead of asking forever.
  testing::reset_system_tables();
  // The arguments are writable arrays because argv is a list of pointers to non-const characters.
  // The count of 2 covers the program and one name, and the null pointer ends the list as it does
  // for main.
  char program[] = "gda", name[] = "water.xyz";
  char* argv[] = {program, name, nullptr};
  capture_command_line(2, argv);
  {
    // No input is supplied and no output is expected, so the question was not asked at all.
    ConsoleCapture console;
    getxyz();
    EXPECT_EQ(console.text(), "");
  }
  EXPECT_EQ(structure_title.title, "Water");
  // A command-line name that is not found is named before the question.
  testing::reset_system_tables();
  char wrong[] = "watr";
  char* wrong_argv[] = {program, wrong, nullptr};
  capture_command_line(2, wrong_argv);
  {
    ConsoleCapture console("water\n");
    getxyz();
    EXPECT_EQ(console.text(), "\n GETXYZ  --  Unable to Find the Cartesian Coordinate File watr.xyz\n" + prompt);
  }
  // The reset has to drop the captured arguments too: the expected output begins with the
  // question, where a remaining watr would first be named as not found.
  testing::reset_system_tables();
  std::string text = testing::stop_text([] { getxyz(); });
  EXPECT_EQ(text.substr(0, 108),
            "\n Enter Cartesian Coordinate File Name :  \n GETXYZ  --  End of Input while Reading the Coordinate "
            "File Name\n");
}

TEST_F(CoordinateFileTest, ErrorDumpWritesTheNextFreeVersion) {
  read_text(kWater);
  file_names.base_name = "mol.xyz";
  file_names.base_name_length = 3;
  save_options.coordinate_type = "CARTESIAN";
  // An existing mol.err makes the dump take the next free name, mol.err_2, and must keep its old
  // text. The dump has the same form as an ordinary coordinate file.
  TempDir::write("mol.err", "old dump\n");
  dumperrfile();
  EXPECT_EQ(TempDir::read("mol.err"), "old dump\n");
  EXPECT_EQ(TempDir::read("mol.err_2"), written_text());
  // With no coordinate type the dump still takes a version of its own, mol.err_3, but has nothing
  // to write into it. Its existence is checked apart from its text, which is expected to be empty.
  save_options.coordinate_type = "NONE";
  dumperrfile();
  EXPECT_TRUE(file_exists("mol.err_3"));
  EXPECT_EQ(TempDir::read("mol.err_3"), "");
}

}  // namespace
}  // namespace varnos
