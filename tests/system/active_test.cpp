/*
 * Checks how activeatoms() turns keyword lines into the selection held in active_atoms. A test
 * writes lines into key_file, captures the output channel, calls activeatoms() and compares both
 * the selection and the exact console text. The tables are global, so the fixture rebuilds them
 * around a test, while cases inside one test run on the same structure with only the keywords
 * replaced. Keywords therefore have to be set before the call, and a selection that leaked from
 * one case to the next would show as a mismatch.
 */
#include "system/active.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/format.h"
#include "frame/line_values.h"
#include "system/system_fixture.h"

namespace varnos {
namespace {

using V = std::vector<int>;

// Twenty atoms on the x axis, atom i at x = i.
class ActiveAtomsTest : public ::testing::Test {
 protected:
  // The even spacing turns a sphere centred on the axis into a run of consecutive atom numbers:
  // radius 4 about atom 7 spans x = 3 to 11, hence atoms 3 to 11.
  void SetUp() override {
    testing::reset_system_tables();
    testing::build_structure(20, {});
    for (int i = 1; i <= 20; ++i) atom_table.x(i) = i;
  }
  void TearDown() override { testing::reset_system_tables(); }

  // Stores keyword lines as the keyword-file reader does (120 columns).
  static void set_keywords(const std::vector<std::string>& lines) {
    // Successive cases reuse line numbers from 1 for new text, so marks kept for the old lines are
    // dropped before the lines are replaced.
    forget_line_marks(ValueLine::File::keyword);
    key_file.key_line_count = static_cast<int>(lines.size());
    key_file.key_lines.assign(key_file.key_line_count, "");
    for (int k = 1; k <= key_file.key_line_count; ++k) key_file.key_lines(k) = fmt::pad(lines[k - 1], 120);
  }
  // Reads just the first active_count entries, so whatever the table holds beyond the count does
  // not enter the comparison.
  static V active_list() {
    V v;
    for (int k = 1; k <= active_atoms.active_count; ++k) v.push_back(active_atoms.active_list(k));
    return v;
  }
  // Both ends are included, and a start above the end gives an empty list.
  static V range(int a, int b) {
    V v;
    for (int k = a; k <= b; ++k) v.push_back(k);
    return v;
  }
  // Appends without sorting or removing duplicates; the comparison is order-sensitive, so callers
  // pass the parts in ascending order.
  static V join(V a, const V& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(ActiveAtomsTest, SelectionsFromKeywords) {
  struct Case {
    std::vector<std::string> keys;
    V active;
    std::string console;
  };
  // Shared tail of the range message for ACTIVE and INACTIVE, whose negative numbers open a range.
  // A sphere's centre atom has no such form, so its case spells out limits from 1.
  const std::string atoms = " out of Range at Keyword Line 1; Only Atom Numbers from -20 through 20 are Allowed\n";
  // A negative number starts a range that the next number ends: "5 -10 20" means 5 and 10 to 20.
  // ACTIVE lines override INACTIVE and SPHERE lines, whereas INACTIVE removes atoms from a sphere
  // selection. An atom exactly at the radius counts as inside.
  const Case cases[] = {
      {{}, range(1, 20), ""},
      {{"# comment line", "activex 3"}, range(1, 20), ""},
      {{"ACTIVE 5 -10 20"}, join({5}, range(10, 20)), ""},
      {{"inactive -1 5"}, range(6, 20), ""},
      {{"ACTIVE 3", "INACTIVE 3"}, {3}, ""},
      {{"ACTIVE 1 2", "ACTIVE 7"}, {1, 2, 7}, ""},
      {{"INACTIVE 1 -5", "INACTIVE 7"}, join({2, 3, 4}, range(8, 20)), ""},
      {{"ACTIVE 1 0 5", "ACTIVE 7"}, {1, 7}, ""},  // numbers after a 0 are not used
      {{"ACTIVE -7 3"}, {}, ""},                    // a range whose end is below its start
      {{"INACTIVE 4 -6"}, join(range(1, 3), range(5, 20)), ""},  // a range start without its end
      {{"ACTIVE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 -3"}, range(1, 19), ""},
      {{"ACTIVE +5,-10,+20"}, join({5}, range(10, 20)), ""},
      // An item that is no atom number is refused; the numbers before it stay.
      {{"ACTIVE 2 x 4"}, {2}, "\n ACTIVEATOMS  --  ACTIVE x is not an Integer at Keyword Line 1\n"},
      // A number beyond the system is refused with the numbers that hold.
      {{"ACTIVE 150"}, range(1, 20), "\n ACTIVEATOMS  --  ACTIVE 150" + atoms},
      {{"ACTIVE 4 150"}, {4}, "\n ACTIVEATOMS  --  ACTIVE 150" + atoms},
      {{"INACTIVE -5 25 -30 2 7"}, range(1, 20), "\n ACTIVEATOMS  --  INACTIVE 25" + atoms},
      {{"ACTIVE 3 99999999999"}, {3}, "\n ACTIVEATOMS  --  ACTIVE 99999999999" + atoms},
      {{"ACTIVE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 1"}, range(1, 20),
       "\n ACTIVEATOMS  --  ACTIVE 1 is an Extra Value at Keyword Line 1\n"},
      {{"SPHERE 0 0 0 5"}, range(1, 5), ""},
      {{"SPHERE 0 0 0 5", "SPHERE 15.0 0.0 0.0 1.0", "INACTIVE 2 15"}, join({1, 3, 4, 5}, {14, 16}), ""},
      {{"SPHERE 7 4"}, range(3, 11), ""},
      // A sphere needs its radius.
      {{"SPHERE"}, range(1, 20), "\n ACTIVEATOMS  --  SPHERE Lacks a Required Value at Keyword Line 1\n"},
      {{"SPHERE 7"}, range(1, 20), "\n ACTIVEATOMS  --  SPHERE 7 Lacks a Required Value at Keyword Line 1\n"},
      {{"SPHERE 7 4 2"}, range(1, 20), "\n ACTIVEATOMS  --  SPHERE 2 is an Extra Value at Keyword Line 1\n"},
      {{"SPHERE 25 4"}, range(1, 20),
       "\n ACTIVEATOMS  --  SPHERE 25 out of Range at Keyword Line 1; Only Atom Numbers from 1 through 20 are "
       "Allowed\n"},
      {{"SPHERE 0 0 0 inf"}, range(1, 20),
       "\n ACTIVEATOMS  --  SPHERE inf is not a Finite Number at Keyword Line 1\n"},
      {{"SPHERE 7.5 4"}, range(1, 20), "\n ACTIVEATOMS  --  SPHERE 7.5 is not an Integer at Keyword Line 1\n"},
      {{"SPHERE 0 0 0 3", "ACTIVE 20"}, {20}, ""},
  };
  for (const Case& c : cases) {
    // An empty keyword list has no front(), so that case needs its own label.
    std::string context = c.keys.empty() ? "(no keywords)" : c.keys.front();
    set_keywords(c.keys);
    testing::ConsoleCapture console;
    activeatoms();
    EXPECT_EQ(active_list(), c.active) << context;
    EXPECT_EQ(active_atoms.active_count, static_cast<int>(c.active.size())) << context;
    EXPECT_FALSE(active_atoms.atom_active(0));
    // The per-atom flags are held against the same expected list, so flags and list cannot
    // disagree unnoticed.
    for (int i = 1; i <= 20; ++i)
      EXPECT_EQ(active_atoms.atom_active(i), std::find(c.active.begin(), c.active.end(), i) != c.active.end())
          << context << " atom " << i;
    EXPECT_EQ(console.text(), c.console) << context;
  }
}

// The last column is a running total. The second sphere's nearest atom, 1, lies sqrt(2.5² + 2.25²)
// = 3.36 away, beyond radius 3, so the count stays at 9. A centre given by coordinates prints as
// atom 0.
TEST_F(ActiveAtomsTest, VerboseSphereTable) {
  output_control.verbose = true;
  set_keywords({"SPHERE 7 4", "SPHERE -1.5 2.25 0 3"});
  testing::ConsoleCapture console;
  activeatoms();
  EXPECT_EQ(console.text(),
            "\n Active Site Spheres used to Select Active Atoms :\n"
            "\n   Atom Center           Coordinates            Radius      # Active Atoms\n"
            "         7           7.00     0.00     0.00       4.00              9\n"
            "         0          -1.50     2.25     0.00       3.00              9\n");
}

TEST_F(ActiveAtomsTest, DebugListsAPartialSelectionOnly) {
  output_control.debug = true;
  set_keywords({"ACTIVE -2 13 20"});
  {
    testing::ConsoleCapture console;
    activeatoms();
    EXPECT_EQ(console.text(),
              "\n List of Active Atoms for Energy Calculations :\n\n"
              "         2      3      4      5      6      7      8      9     10     11\n"
              "        12     13     20\n");
  }
  // Debug is still on here, so the silence comes from the selection covering the whole system.
  set_keywords({});
  testing::ConsoleCapture console;
  activeatoms();
  EXPECT_EQ(active_atoms.active_count, 20);
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace varnos
