// Torsion parameters: exact and wildcard keys, ring tables, the listing of
// keyword-file records by fold and the report of undefined torsions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// One torsion through four atoms of the given types (classes).
void assign_torsion(ConsoleCapture& console, std::vector<int> types, const std::vector<std::string>& keywords) {
  // Three bonds in a row give a single torsion, so the tests can read its parameters at index 1.
  // The keywords must be loaded before ktors() looks for matching records.
  testing::set_up_force_field(console, testing::structure_xyz(types, {{1, 2}, {2, 3}, {3, 4}}),
                              testing::generic_atom_types(), keywords);
  ktors();
}

TEST(KtorsTest, ExactAndWildcardKeysInTheirOrder) {
  // Each record's 1-fold amplitude names it.
  struct Case {
    // The classes along the chain, the records in file order and the amplitude that shows which
    // record was chosen.
    const char* name;
    std::vector<int> classes;
    std::vector<std::string> records;
    double amplitude;  // 1-fold amplitude found; 0 when undefined
  };
  // The first two cases fit a key that puts the smaller outer class first when the middle classes
  // are equal. The record 3 6 6 0 is then held as 0 6 6 3, which 2 6 6 3 reaches by opening its
  // first end. The torsion 5 6 6 3 turns into 3 6 6 5, whose open forms 0 6 6 5 and 3 6 6 0 both
  // differ from it. The rest rank an exact key first, then one open end in stored order, then
  // both.
  const Case cases[] = {
      {"record 3 6 6 0 serves 2 6 6 3", {2, 6, 6, 3}, {"torsion 3 6 6 0 1.0 0 1"}, 1.0},
      {"record 3 6 6 0 does not serve 5 6 6 3", {5, 6, 6, 3}, {"torsion 3 6 6 0 1.0 0 1"}, 0.0},
      {"reversed record serves both directions", {4, 3, 2, 1}, {"torsion 1 2 3 4 2.0 0 1"}, 2.0},
      {"left-open record stored first wins", {1, 2, 3, 4}, {"torsion 0 2 3 4 3.0 0 1", "torsion 1 2 3 0 4.0 0 1"}, 3.0},
      {"right-open record stored first wins", {1, 2, 3, 4}, {"torsion 1 2 3 0 4.0 0 1", "torsion 0 2 3 4 3.0 0 1"}, 4.0},
      {"exact key before wildcards", {1, 2, 3, 4}, {"torsion 0 2 3 0 5.0 0 1", "torsion 1 2 3 4 6.0 0 1"}, 6.0},
      {"both ends open last", {1, 2, 3, 4}, {"torsion 0 2 3 0 5.0 0 1", "torsion 9 2 3 4 6.0 0 1"}, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    assign_torsion(console, c.classes, c.records);
    EXPECT_DOUBLE_EQ(torsion_params.torsion_fold1(1, 1), c.amplitude);
    // An amplitude of 0 stands for an undefined torsion, which must set the flag; a record that
    // was found must leave it clear.
    EXPECT_EQ(output_control.abort_flag, c.amplitude == 0.0);
  }
}

TEST(KtorsTest, KeywordRecordsAreListedByFoldAndFiledWithWrappedPhases) {
  ConsoleCapture console;
  // After the four classes come triplets of amplitude, phase and fold. The lines cover uneven
  // spacing, a reversed key, a phase beyond a full turn, a ring record with classes alone, a phase
  // out of range and a triplet cut short.
  assign_torsion(console, {1, 2, 3, 4},
                 {"torsion  4  3  2  1   0.5 0 1   1.2 540 3", "TORSION5 1 1 1 1", "torsion4 1 2 3 4 0.25 -90.5 2",
                  "torsion 1 1 1 1 1.0 1e7 1", "torsion 1 1 1 2 0.5 0.0"});
  // The phase 540 is listed as 540 - 360 = 180, and -90.5 is printed in whole degrees as -91. Ring
  // records carry their ring size at the end of the row. The two refused lines get a message and
  // no row.
  const std::string expected =
      "\n"
      " Additional Torsional Parameters :\n"
      "\n"
      "     Atom Classes    1-Fold    2-Fold    3-Fold    4-Fold    5-Fold    6-Fold\n"
      "\n"
      "    4   3   2   1   0.50   0  0.00   0  1.20 180  0.00   0  0.00   0  0.00   0\n"
      "    1   1   1   1   0.00   0  0.00   0  0.00   0  0.00   0  0.00   0  0.00   0   5-Ring\n"
      "    1   2   3   4   0.00   0  0.25 -91  0.00   0  0.00   0  0.00   0  0.00   0   4-Ring\n"
      "\n"
      " KTORS  --  TORSION 1e7 out of Range at Keyword Line 4; Only Torsion Phases from -1000000 through 1000000 "
      "Degrees are Allowed\n"
      "\n"
      " KTORS  --  TORSION 1 1 1 2 0.5 0.0 Lacks a Required Value at Keyword Line 5\n";
  EXPECT_EQ(console.text(), expected);
  // The reversed record serves torsion 1-2-3-4; folds not given stay zero.
  const double amplitude[6] = {0.5, 0.0, 1.2, 0.0, 0.0, 0.0};
  const double phase[6] = {0.0, 0.0, 180.0, 0.0, 0.0, 0.0};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    // For each fold the four entries are amplitude, phase in degrees, and the cosine and sine of
    // that phase. They must agree with the wrapped phase, so the 3-fold term holds 1.2, 180, -1
    // and a sine near 0.
    EXPECT_DOUBLE_EQ(torsion_params.fold(k)(1, 1), amplitude[k - 1]);
    EXPECT_DOUBLE_EQ(torsion_params.fold(k)(2, 1), phase[k - 1]);
    EXPECT_DOUBLE_EQ(torsion_params.fold(k)(3, 1), std::cos(phase[k - 1] * 0.017453292519943295));
    EXPECT_DOUBLE_EQ(torsion_params.fold(k)(4, 1), std::sin(phase[k - 1] * 0.017453292519943295));
  }
}

// A torsion record that gives its classes alone, in either file, defines the
// torsion with every fold zero: it is no undefined torsion, and it adds no
// energy and no gradient where a record with a term does.
TEST(KtorsTest, RecordsWithoutTriplesDefineTorsionsWithoutEnergy) {
  // The end atoms are turned about 58 degrees against each other. In a flat chain the slope of a
  // 1-fold term with phase 0 vanishes, and the gradient could not tell a real term from a zero
  // one.
  const std::string xyz =
      "4  twisted chain\n"
      "1  X1  0.0  1.0  0.0  1  2\n"
      "2  X2  0.0  0.0  0.0  2  1  3\n"
      "3  X3  1.5  0.0  0.0  3  2  4\n"
      "4  X4  1.5  0.5  0.8  4  3\n";
  struct Case {
    const char* record;
    bool keyword_file;
    bool energy;
  };
  const Case cases[] = {
      {"torsion 1 2 3 4", false, false},
      {"torsion 4 3 2 1", true, false},
      {"torsion 1 2 3 4 0.5 0.0 1", false, true},
      {"torsion 1 2 3 4 0.5 0.0 1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + (c.keyword_file ? " in the keyword file" : " in the parameter file"));
    ConsoleCapture console;
    const std::vector<std::string> keys = c.keyword_file ? std::vector<std::string>{c.record} : std::vector<std::string>{};
    // The record goes either into the keyword list or onto the end of the parameter text, never
    // into both, so each source is tested by itself.
    testing::set_up_force_field(console, xyz,
                                testing::generic_atom_types() + (c.keyword_file ? "" : std::string(c.record) + "\n"),
                                keys);
    ktors();
    EXPECT_FALSE(output_control.abort_flag);
    EXPECT_FALSE(output_control.input_refused);
    // A torsion with all folds zero still counts as defined and keeps the term switched on. This
    // is asserted because the checks below rely on it.
    ASSERT_TRUE(term_switches.torsionterm);
    EXPECT_EQ(torsion_params.torsion_fold1(1, 1), c.energy ? 0.5 : 0.0);
    for (int k = 2; k <= 6; ++k) EXPECT_EQ(torsion_params.fold(k)(1, 1), 0.0) << k;
    // Needs the parameters ktors() has just assigned, and fills both the energy and the gradient
    // read below.
    etors1();
    double largest = 0.0;
    for (int i = 1; i <= 4; ++i)
      for (int d = 1; d <= 3; ++d) largest = std::max(largest, std::abs(energy_gradient.gradient_tors(d, i)));
    // The cases with a term are the counter-check: they show that the geometry does yield energy
    // and gradient, so the exact zeros of the others come from the records.
    if (c.energy) {
      EXPECT_GT(energy_components.energy_tors, 0.1);
      EXPECT_GT(largest, 0.01);
    } else {
      EXPECT_EQ(energy_components.energy_tors, 0.0);
      EXPECT_EQ(largest, 0.0);
    }
  }
}

TEST(KtorsTest, TorsionsInRingsUseTheRingTableAlone) {
  // Cyclopentane of class 1: the TORSION table holds the key, the ring tables
  // hold other keys.  With both ring tables filled the ring torsions are
  // undefined; with TORSION4 empty they take the general values.
  const std::string xyz = testing::structure_xyz({1, 1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
  // The amplitude 0.3 sits on the 3-fold term of the general table, so finding it there shows
  // which table was used. The TORSION5 key matches no atom here; it merely keeps that table from
  // being empty.
  const std::string prm = testing::generic_atom_types() + "torsion 1 1 1 1 0.3 0 3\ntorsion5 9 9 9 9 1 0 1\n";
  {
    ConsoleCapture console;
    testing::set_up_force_field(console, xyz, prm + "torsion4 9 9 9 9 1 0 1\n", {});
    ktors();
    const std::string heading =
        "\n"
        " Undefined Torsional Parameters :\n"
        "\n"
        " Type                        Atom Names                        Atom Classes\n"
        "\n"
        " 5-Ring          5-C       1-C       2-C       3-C           1    1    1    1\n";
    // Just the heading and the first row are compared; rows for further undefined torsions may
    // follow. The first one runs 5-1-2-3, around the bond from atom 1 to atom 2.
    EXPECT_EQ(console.text().substr(0, heading.size()), heading);
    EXPECT_TRUE(output_control.abort_flag);
    // The general table does hold a matching key, but once both ring tables are filled it is not
    // used as a fallback for a ring torsion.
    EXPECT_EQ(torsion_params.torsion_fold3(1, 1), 0.0);
  }
  {
    ConsoleCapture console;
    // The one change is the missing TORSION4 record. A filled TORSION5 table is not enough by
    // itself to send ring torsions to the ring tables.
    testing::set_up_force_field(console, xyz, prm, {});
    ktors();
    EXPECT_EQ(console.text(), "");
    for (int i = 1; i <= torsion_list.torsion_count; ++i) EXPECT_DOUBLE_EQ(torsion_params.torsion_fold3(1, i), 0.3);
  }
}

TEST(KtorsTest, NoTorsionsClearsTheTermSilently) {
  ConsoleCapture console;
  // Three atoms in a row have bonds and an angle but no torsion. That is a normal molecule and not
  // an error, so the term goes off without a report.
  testing::set_up_force_field(console, testing::structure_xyz({1, 2, 3}, {{1, 2}, {2, 3}}),
                              testing::generic_atom_types(), {});
  ktors();
  EXPECT_FALSE(term_switches.torsionterm);
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace varnos
