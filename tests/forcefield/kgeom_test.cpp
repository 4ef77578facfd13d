// Restraint keywords: defaults, one-axis position restraints, current values
// as bounds, torsion folding, chirality centres, basin and wall, and the
// records that name atoms or groups outside the system or overflow a list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../energy/small_system.h"
#include "../support/console_capture.h"
#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "system/geometry.h"

namespace varnos {
namespace {

using testing::clean_energy_state;
using testing::place_atoms;
using testing::set_keywords;

// Four atoms of a bent chain, each its own molecule.
void chain() {
  // Tests that loop over a table call chain() again for each row, because kgeom writes its result
  // into the global restraints and a row expects exactly its own single restraint there.
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {2.0, 1.4, 0.0}, {3.5, 1.5, 0.8}});
  // The term is on before kgeom runs. Without this, the first test could not tell kgeom switching
  // the term off from a term that had never been on.
  term_switches.restrainterm = true;
}

// Lines with other keywords must leave no restraint behind, and kgeom then clears the switch that
// chain() set, so that a system without restraints does not carry the term along.
TEST(Kgeom, NoRestraintKeywordsSwitchTheTermOff) {
  chain();
  set_keywords({"VERBOSE", "WALL-CLOCK 5"});
  kgeom();
  const Restraints& t = restraints;
  // Counts cannot be negative, so a sum of 0 shows that none of the six lists took an entry.
  EXPECT_EQ(t.respos_count + t.resdist_count + t.resangle_count + t.restors_count + t.resgroup_count + t.chiral_count,
            0);
  EXPECT_FALSE(t.use_basin || t.use_wall || term_switches.restrainterm);
}

// After the atom number comes either a coordinate triple or one axis letter with one coordinate,
// in either letter case, then an optional force constant and range. Without them the force is 100
// and the range 0. A force written as 0 also ends up as 100 here, unlike the distance restraint in
// the next test, which keeps its 0.
TEST(Kgeom, PositionRestraintForms) {
  struct Case {
    const char* line;
    // A flag is 1 where the axis is restrained. The axis form sets one flag: "z 2.5 20 0.5" gives
    // 0, 0, 1 with 2.5 as the z target, 20 as the force and 0.5 as the range.
    int flags[3];
    double target[3];
    double force, range;
  };
  const Case cases[] = {
      {"RESTRAIN-POSITION 3 1.0 2.0 3.0", {1, 1, 1}, {1.0, 2.0, 3.0}, 100.0, 0.0},
      {"restrain-position 3 z 2.5 20 0.5", {0, 0, 1}, {0.0, 0.0, 2.5}, 20.0, 0.5},
      {"RESTRAIN-POSITION 3 Y, 1.5", {0, 1, 0}, {0.0, 1.5, 0.0}, 100.0, 0.0},
      {"RESTRAIN-POSITION 3 1.0 2.0 3.0 0", {1, 1, 1}, {1.0, 2.0, 3.0}, 100.0, 0.0},
      {"RESTRAIN-POSITION 3 -1 -2 -3 7 0.25", {1, 1, 1}, {-1.0, -2.0, -3.0}, 7.0, 0.25},
      // Numbers in any of their forms: the axis form is taken only for the
      // words X, Y and Z.
      {"restrain-position 3 0.5 0.2 0.1 10.0 1e-1", {1, 1, 1}, {0.5, 0.2, 0.1}, 10.0, 0.1},
      {"restrain-position 3 0.5 0.2Q0 0.1 1D1 1e-1", {1, 1, 1}, {0.5, 0.2, 0.1}, 10.0, 0.1},
      {"restrain-position 3,+0.5,0.2,.1,1D1", {1, 1, 1}, {0.5, 0.2, 0.1}, 10.0, 0.0},
      {"RESTRAIN-POSITION 3 x 1D1", {1, 0, 0}, {10.0, 0.0, 0.0}, 100.0, 0.0},
  };
  for (const Case& c : cases) {
    chain();
    set_keywords({c.line});
    kgeom();
    const Restraints& t = restraints;
    // ASSERT rather than EXPECT, since the lines below read entry 1 and that entry exists only if
    // the count is right.
    ASSERT_EQ(t.respos_count, 1) << c.line;
    EXPECT_EQ(t.respos_atom(1), 3);
    // The restraint arrays count from 1 and the table's C arrays from 0, hence the shift by one.
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(t.respos_flags(a, 1), c.flags[a - 1]) << c.line;
    // Targets of unrestrained axes mean nothing.
    const double target[3] = {t.respos_x(1), t.respos_y(1), t.respos_z(1)};
    // An axis with flag 0 compares 0.0 with the table's 0.0, so whatever kgeom stored there
    // passes. For "Y, 1.5" the check is made on the y target alone.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(c.flags[a] ? target[a] : 0.0, c.target[a]) << c.line;
    // Exact comparison holds because the number is read and not computed: 1D1, with its Fortran
    // exponent letter, must give the same double as 10.0.
    EXPECT_EQ(t.respos_values(1, 1), c.force) << c.line;
    EXPECT_EQ(t.respos_values(2, 1), c.range) << c.line;
    EXPECT_TRUE(term_switches.restrainterm);
  }
}

// The values after the atoms are force, lower bound and upper bound. With no bound both take the
// value measured in the current structure, and with one bound the upper copies the lower. Without
// a force the defaults are 100 for distances, 10 for angles and 1 for torsions. "1 2 50" shows
// that a lone value is the force and not a bound.
TEST(Kgeom, RangeRestraintsAndCurrentValues) {
  chain();
  // Measured once, before the loop. The values stay right because chain() puts the atoms back at
  // the same coordinates for each row; atoms 1 and 2 lie 1.5 apart on the x axis. A last argument
  // of 0 asks geomvalue for the angle of three atoms instead of a torsion.
  const double r12 = 1.5, angle123 = geomvalue(1, 2, 3, 0), torsion = geomvalue(1, 2, 3, 4);
  struct Case {
    const char* line;
    int kind;  // 1 distance, 2 angle, 3 torsion
    double force, lower, upper;
  };
  const Case cases[] = {
      {"RESTRAIN-DISTANCE 1 2", 1, 100.0, r12, r12},
      {"RESTRAIN-DISTANCE 1 2 0 3.0", 1, 0.0, 3.0, 3.0},
      {"RESTRAIN-DISTANCE 1 2 50 3.0", 1, 50.0, 3.0, 3.0},
      {"RESTRAIN-DISTANCE 1 2 50 3.0 4.0", 1, 50.0, 3.0, 4.0},
      {"RESTRAIN-DISTANCE 1 2 50", 1, 50.0, r12, r12},
      {"RESTRAIN-DISTANCE 1,2,100,2.5", 1, 100.0, 2.5, 2.5},
      {"RESTRAIN-ANGLE 1 2 3", 2, 10.0, angle123, angle123},
      {"RESTRAIN-ANGLE 1 2 3 4.0 100 120", 2, 4.0, 100.0, 120.0},
      {"RESTRAIN-TORSION 1 2 3 4", 3, 1.0, torsion, torsion},
      {"RESTRAIN-TORSION 1 2 3 4 5.0 170 200", 3, 5.0, 170.0, -160.0},
      {"RESTRAIN-TORSION 1 2 3 4 5.0 -540 0", 3, 5.0, -180.0, -180.0},
  };
  for (const Case& c : cases) {
    chain();
    set_keywords({c.line});
    kgeom();
    const Restraints& t = restraints;
    // The kind picks the list that the row's keyword fills. The three value arrays share one
    // layout, with force in row 1, lower bound in row 2 and upper bound in row 3, so one set of
    // checks serves them.
    const Array2<double>& v = c.kind == 1 ? t.resdist_values : c.kind == 2 ? t.resangle_values : t.restors_values;
    const int count = c.kind == 1 ? t.resdist_count : c.kind == 2 ? t.resangle_count : t.restors_count;
    ASSERT_EQ(count, 1) << c.line;
    EXPECT_EQ(v(1, 1), c.force) << c.line;
    // Torsion bounds are folded by whole turns: 200 becomes 200 - 360 = -160, and -540 becomes
    // -540 + 360 = -180. A stored lower bound may therefore exceed the upper one, as 170 does
    // -160, where the window runs across 180. An upper bound written as 0 after -540 comes out
    // equal to the lower.
    EXPECT_NEAR(v(2, 1), c.lower, 1e-12) << c.line;
    EXPECT_NEAR(v(3, 1), c.upper, 1e-12) << c.line;
  }
  // Reads what the last row left in the global, so the table has to end with a torsion row.
  EXPECT_EQ(restraints.restors_atoms(4, 1), 4);
}

TEST(Kgeom, GroupDistanceDefaultsToTheCurrentCentres) {
  chain();
  // Atoms 1 and 2 form group 1, atoms 3 and 4 group 2. The groups must be set before kgeom runs,
  // since it needs their centres when a line gives no distance.
  testing::set_groups({1, 1, 2, 2}, 2);
  set_keywords({"RESTRAIN-GROUPS 1 2", "RESTRAIN-GROUPS 2 1 5 2.0 3.0"});
  kgeom();
  const Restraints& t = restraints;
  ASSERT_EQ(t.resgroup_count, 2);
  // Equal masses: centres (0.75, 0, 0) and (2.75, 1.45, 0.4).
  const double d = std::sqrt(2.0 * 2.0 + 1.45 * 1.45 + 0.4 * 0.4);
  EXPECT_NEAR(t.resgroup_values(2, 1), d, 1e-12);
  EXPECT_NEAR(t.resgroup_values(3, 1), d, 1e-12);
  EXPECT_EQ(t.resgroup_values(1, 2), 5.0);
  // The second line names group 2 before group 1 and the pair is kept in that order, not sorted.
  EXPECT_EQ(t.resgroup_groups(1, 2), 2);
}

// The current distance that fills in missing bounds follows the periodic images between molecules,
// but is the plain distance within one, where an image would give the length to a copy of the
// atom.
TEST(Kgeom, PeriodicCurrentDistanceImagesOnlyBetweenMolecules) {
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0}, {9.0, 0.0, 0.0}, {0.0, 9.0, 0.0}});
  // The bond puts atoms 1 and 3 into one molecule and leaves atom 2 on its own.
  testing::bond_atoms({{1, 3}});
  testing::periodic_cube(10.0);
  term_switches.restrainterm = true;
  set_keywords({"RESTRAIN-DISTANCE 1 2", "RESTRAIN-DISTANCE 1 3"});
  kgeom();
  ASSERT_EQ(restraints.resdist_count, 2);
  // Both pairs are 9 apart in a cube of edge 10. For atoms 1 and 2 the nearest image is at 9 - 10
  // = -1, a distance of 1. Atoms 1 and 3 are bonded, so their distance stays 9.
  EXPECT_NEAR(restraints.resdist_values(2, 1), 1.0, 1e-12);
  EXPECT_NEAR(restraints.resdist_values(2, 2), 9.0, 1e-12);
}

TEST(Kgeom, BasinAndWall) {
  struct Case {
    std::initializer_list<const char*> lines;
    bool basin;
    double depth, width;
    bool wall;
    double radius;
    // False unless a row says otherwise; rows set it when one of their lines must be refused.
    bool refused = false;
  };
  const Case cases[] = {
      {{"BASIN 3.0 0.5"}, true, -3.0, 0.5, false, 0.0},
      {{"BASIN -3.0 0.5"}, true, -3.0, 0.5, false, 0.0},
      {{"BASIN 3.0"}, false, 0.0, 0.0, false, 0.0, true},  // both values are required
      {{"BASIN 2,5"}, true, -2.0, 5.0, false, 0.0},  // values separated by commas alone
      {{"BASIN 3.0 0.5", "BASIN 0 0"}, false, 0.0, 0.0, false, 0.0},
      {{"WALL 20"}, false, 0.0, 0.0, true, 20.0},
      {{"WALL 20", "WALL 0"}, false, 0.0, 0.0, true, 0.0},
      // Negative values are refused and leave the settings as they were.
      {{"WALL -1"}, false, 0.0, 0.0, false, 0.0, true},
      {{"WALL 6", "WALL -1"}, false, 0.0, 0.0, true, 6.0, true},
      {{"BASIN 0.8 -1"}, false, 0.0, 0.0, false, 0.0, true},
  };
  // Later lines override earlier ones: "BASIN 0 0" switches an earlier basin off again. "WALL 0"
  // is different, as it leaves the wall in use with a radius of 0.
  for (const Case& c : cases) {
    chain();
    key_file.key_line_count = 0;
    int i = 0;
    key_file.key_lines.assign(static_cast<long>(c.lines.size()), std::string());
    // Keyword lines count from 1, so the index is raised before each store. The line count, set
    // after the loop, must match the lines stored.
    for (const char* l : c.lines) key_file.key_lines(++i) = l;
    key_file.key_line_count = i;
    kgeom();
    const Restraints& t = restraints;
    EXPECT_EQ(t.use_basin, c.basin) << *c.lines.begin();
    // The depth is stored as a negative number whichever sign is written: 3.0 and -3.0 both give
    // -3.0.
    EXPECT_EQ(t.basin_value1, c.depth) << *c.lines.begin();
    EXPECT_EQ(t.basin_value2, c.width) << *c.lines.begin();
    EXPECT_EQ(t.use_wall, c.wall) << *c.lines.begin();
    EXPECT_EQ(t.wall_value, c.radius) << *c.lines.begin();
    // The term survives if the basin or the wall is in use. A refused line does not by itself turn
    // it off: after "WALL 6" and "WALL -1" the wall of 6 still keeps it on.
    EXPECT_EQ(term_switches.restrainterm, c.basin || c.wall) << *c.lines.begin();
    EXPECT_EQ(input_refused(), c.refused) << *c.lines.begin();
    // Cleared so that the next row is judged by its own lines.
    output_control.input_refused = false;
  }
}

// Centre 1 on (C 2, H 3, H 4, C 5): its first terminal neighbour, 3, shares
// its type with 4, so it is no chirality centre.  Centre 8 on (H 9, C 10,
// C 11, O 14): its hydrogen has a type of its own, so it is one.
void two_centres() {
  clean_energy_state();
  place_atoms({{0.0, 0.0, 0.0},
               {1.5, 0.0, 0.0},
               {-0.5, 0.9, 0.0},
               {-0.5, -0.5, 0.8},
               {-0.4, -0.4, -1.4},
               {2.2, 1.2, 0.0},
               {-1.2, -1.4, -2.0},
               {10.0, 0.0, 0.0},
               {10.0, 1.0, 0.3},
               {11.4, -0.3, 0.2},
               {9.5, -0.6, -1.3},
               {12.0, -1.0, 1.0},
               {9.0, -1.8, -1.8},
               {10.0, -0.2, 1.4}});
  // Atoms 1 and 8 are the two with four neighbours. The extra atoms 6, 7, 12 and 13 hang on 2, 5,
  // 10 and 11, which leaves 3, 4, 9 and 14 as the terminal neighbours whose types decide.
  testing::bond_atoms(
      {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {5, 7}, {8, 9}, {8, 10}, {8, 11}, {8, 14}, {10, 12}, {11, 13}});
  // This shared type is what rules centre 1 out. Giving atoms 3 and 4 different types would change
  // the counts the tests below expect.
  atom_table.atom_type(3) = atom_table.atom_type(4) = 5;
  atom_table.atom_type(9) = 6;
  atom_table.atom_type(14) = 8;
  term_switches.restrainterm = true;
}

TEST(Kgeom, ChiralityCentres) {
  two_centres();
  set_keywords({"ENFORCE-CHIRALITY"});
  kgeom();
  const Restraints& t = restraints;
  // One entry for two four-bonded atoms shows that centre 8 was taken and centre 1 passed over.
  ASSERT_EQ(t.chiral_count, 1);
  const int expected_atoms[4] = {9, 10, 11, 14};
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(t.chiral_atoms(p, 1), expected_atoms[p - 1]);
  // A = r9 - r14 has no x component, so the ratio counts as large: bounds V/2 and 2V.
  const double ax = 0.0, ay = 1.2, az = -1.1, bx = 1.4, by = -0.1, bz = -1.2, cx = -0.5, cy = -0.4, cz = -2.7;
  // A triple product of the vectors from atom 14 to atoms 9, 10 and 11. The terms are 0, 1.2 *
  // 4.38 = 5.256 and -1.1 * -0.61 = 0.671, so the volume is 5.927 and the bounds are 2.9635 and
  // 11.854.
  const double volume = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
  EXPECT_EQ(t.chiral_values(1, 1), 10.0);
  EXPECT_NEAR(t.chiral_values(2, 1), 0.5 * volume, 1e-12);
  EXPECT_NEAR(t.chiral_values(3, 1), 2.0 * volume, 1e-12);

  // Each line adds the centres again.
  two_centres();
  set_keywords({"ENFORCE-CHIRALITY", "ENFORCE-CHIRALITY"});
  kgeom();
  EXPECT_EQ(restraints.chiral_count, 2);

  // The keyword takes no value: a line with one restrains nothing and is
  // refused.
  two_centres();
  set_keywords({"ENFORCE-CHIRALITY anything"});
  // The capture has to exist before kgeom runs, or the message would miss it.
  testing::ConsoleCapture console;
  kgeom();
  EXPECT_EQ(console.text(), "\n KGEOM  --  ENFORCE-CHIRALITY anything is an Extra Value at Keyword Line 1\n");
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_EQ(restraints.chiral_count, 0);
  output_control.input_refused = false;
}

// Each row has one faulty line, and kgeom must name the offending word as written, store no
// restraint and mark the input as refused. It reports and returns here, unlike a full list, which
// ends the run.
TEST(Kgeom, RecordsOutsideTheSystemAreRejected) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The order of checks shows in the messages. Group 1001 is reported as out of range although
  // group 1 is empty, and "2 2" as repeated although chain() fills no groups. A comma also depends
  // on the keyword: BASIN takes two values and accepts "2,5" in the test above, while WALL takes
  // one and refuses "6,5" as a decimal comma.
  const Case cases[] = {
      {"RESTRAIN-DISTANCE 1 9",
       " KGEOM  --  RESTRAIN-DISTANCE 9 out of Range at Keyword Line 1; Only Atom Numbers from 1 through 4 are "
       "Allowed"},
      {"RESTRAIN-DISTANCE 1", " KGEOM  --  RESTRAIN-DISTANCE 1 Lacks a Required Value at Keyword Line 1"},
      {"RESTRAIN-POSITION -2 1 1 1",
       " KGEOM  --  RESTRAIN-POSITION -2 out of Range at Keyword Line 1; Only Atom Numbers from 1 through 4 are "
       "Allowed"},
      {"RESTRAIN-POSITION X 1.0", " KGEOM  --  RESTRAIN-POSITION X is not an Integer at Keyword Line 1"},
      {"RESTRAIN-ANGLE 1 2 5",
       " KGEOM  --  RESTRAIN-ANGLE 5 out of Range at Keyword Line 1; Only Atom Numbers from 1 through 4 are Allowed"},
      {"RESTRAIN-TORSION 1 2 3 4000000",
       " KGEOM  --  RESTRAIN-TORSION 4000000 out of Range at Keyword Line 1; Only Atom Numbers from 1 through 4 are "
       "Allowed"},
      {"RESTRAIN-GROUPS 1 1001",
       " KGEOM  --  RESTRAIN-GROUPS 1001 out of Range at Keyword Line 1; Only Group Numbers from 0 through 1000 are "
       "Allowed"},
      // A group without atoms has no centre, and a group with itself no
      // distance.
      {"RESTRAIN-GROUPS 1 2",
       " KGEOM  --  RESTRAIN-GROUPS 1 Holds No Atoms at Keyword Line 1; Only Groups that GROUP Lines Fill are "
       "Allowed"},
      {"RESTRAIN-GROUPS 2 2 5.0",
       " KGEOM  --  RESTRAIN-GROUPS 2 is Repeated at Keyword Line 1; The Groups of a Restraint must Differ"},
      {"RESTRAIN-DISTANCE 1 2 nan", " KGEOM  --  RESTRAIN-DISTANCE nan is not a Finite Number at Keyword Line 1"},
      {"RESTRAIN-TORSION 1 2 3 4 1 1e300",
       " KGEOM  --  RESTRAIN-TORSION 1e300 out of Range at Keyword Line 1; Only Values from -100000 through 100000 "
       "Degrees are Allowed"},
      {"WALL inf", " KGEOM  --  WALL inf is not a Finite Number at Keyword Line 1"},
      // A null value, a decimal comma among blank-separated values, a value
      // beyond the fields: each would change the restraint without a word.
      {"RESTRAIN-DISTANCE 1,2,,2.5", " KGEOM  --  RESTRAIN-DISTANCE , is a Comma without a Value at Keyword Line 1"},
      {"RESTRAIN-POSITION 1 0,5 0.0 0.0 10.0",
       " KGEOM  --  RESTRAIN-POSITION 0,5 has a Decimal Comma at Keyword Line 1"},
      {"RESTRAIN-POSITION 1 X 0,5 10.0", " KGEOM  --  RESTRAIN-POSITION 0,5 has a Decimal Comma at Keyword Line 1"},
      {"RESTRAIN-DISTANCE 1 2 50 3.0 4.0 7", " KGEOM  --  RESTRAIN-DISTANCE 7 is an Extra Value at Keyword Line 1"},
      {"BASIN 2 5 1", " KGEOM  --  BASIN 1 is an Extra Value at Keyword Line 1"},
      {"WALL 6,5", " KGEOM  --  WALL 6,5 has a Decimal Comma at Keyword Line 1"},
      {"WALL 9-1", " KGEOM  --  WALL 9-1 is not a Finite Number at Keyword Line 1"},
      // Restraints that would restrain nothing, or a value of nothing.
      {"RESTRAIN-POSITION 3 1.0 nan 3.0", " KGEOM  --  RESTRAIN-POSITION nan is not a Finite Number at Keyword Line 1"},
      {"RESTRAIN-POSITION 3 W 2.5", " KGEOM  --  RESTRAIN-POSITION W is not a Finite Number at Keyword Line 1"},
      {"RESTRAIN-POSITION 3 XY 2.5", " KGEOM  --  RESTRAIN-POSITION XY is not a Finite Number at Keyword Line 1"},
      {"RESTRAIN-DISTANCE 1 1",
       " KGEOM  --  RESTRAIN-DISTANCE 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ"},
      {"RESTRAIN-ANGLE 1 1 1 10 90",
       " KGEOM  --  RESTRAIN-ANGLE 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ"},
      {"RESTRAIN-ANGLE 1 2 1",
       " KGEOM  --  RESTRAIN-ANGLE 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ"},
      {"RESTRAIN-TORSION 1 1 1 1 1 180",
       " KGEOM  --  RESTRAIN-TORSION 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ"},
      {"RESTRAIN-TORSION 1 2 3 2",
       " KGEOM  --  RESTRAIN-TORSION 2 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ"},
      {"RESTRAIN-DISTANCE 1 2 abc", " KGEOM  --  RESTRAIN-DISTANCE abc is not a Finite Number at Keyword Line 1"},
      {"RESTRAIN-DISTANCE 1 2 50 3.0 four",
       " KGEOM  --  RESTRAIN-DISTANCE four is not a Finite Number at Keyword Line 1"},
      // Both values of the basin are required, and its width is no negative.
      {"BASIN 2", " KGEOM  --  BASIN 2 Lacks a Required Value at Keyword Line 1"},
      {"BASIN 0.8 -1",
       " KGEOM  --  BASIN -1 out of Range at Keyword Line 1; Only Widths from 0 are Allowed"},
      {"WALL -1", " KGEOM  --  WALL -1 out of Range at Keyword Line 1; Only Radii from 0 are Allowed"},
  };
  for (const Case& c : cases) {
    chain();
    set_keywords({c.line});
    testing::ConsoleCapture console;
    kgeom();
    // The whole captured text is compared, so a second message about the same line would fail the
    // test too.
    EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n") << c.line;
    EXPECT_TRUE(output_control.input_refused) << c.line;
    const Restraints& t = restraints;
    // A refused record must not leave a half-filled entry behind, even where its first atoms were
    // valid.
    EXPECT_EQ(t.respos_count + t.resdist_count + t.resangle_count + t.restors_count + t.resgroup_count, 0);
    EXPECT_FALSE(t.use_wall);
  }
}

// A list holds MAXFIX entries. Filling it exactly is silent, and one line more must stop the run
// instead of writing past the end.
TEST(Kgeom, TooManyRestraintsStopAtTheCapacity) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"RESTRAIN-POSITION 1 0 0 0", " KGEOM  --  Too many Position Restraints; Increase MAXFIX"},
      {"RESTRAIN-DISTANCE 1 2 1 1", " KGEOM  --  Too many Distance Restraints; Increase MAXFIX"},
      {"ENFORCE-CHIRALITY", " KGEOM  --  Too many Chirality Restraints; Increase MAXFIX"},
  };
  for (const Case& c : cases) {
    // The four-atom chain would not do here, because ENFORCE-CHIRALITY needs a centre to add. This
    // structure has exactly one, so a line adds one entry for that keyword as for the others.
    two_centres();
    for (int extra : {0, 1}) {
      const int lines = MAXFIX + extra;
      key_file.key_line_count = lines;
      key_file.key_lines.assign(lines, std::string(c.line));
      testing::ConsoleCapture console;
      if (extra == 0) {
        kgeom();
        EXPECT_EQ(console.text(), "") << c.line;
        const Restraints& t = restraints;
        // A row fills one kind of list, so the sum of the three counts is that list's count.
        EXPECT_EQ(t.respos_count + t.resdist_count + t.chiral_count, MAXFIX) << c.line;
      } else {
        // The overflow leaves kgeom by an exception. The text is still checked afterwards, because
        // the message and the closing notice are printed before the throw reaches the test.
        EXPECT_THROW(kgeom(), FatalStop) << c.line;
        EXPECT_EQ(console.text(), "\n" + std::string(c.message) +
                                      "\n\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n")
            << c.line;
      }
    }
  }
}

}  // namespace
}  // namespace varnos
