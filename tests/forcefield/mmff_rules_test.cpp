// MMFF94 valence rules on small structures of ours: empirical values by hand,
// bond, angle, stretch-bend and torsion types, equivalence levels, and the
// undefined items that an empirical rule without values leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/mmff_tables.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using Bonds = std::vector<std::pair<int, int>>;

// Atom types of the tests, each its own class (type, symbol, atomic number),
// with properties crd, val, pilp, mltb, arom, lin, sbmb.
struct TypeRow {
  int type;
  const char* symbol;
  int z;
  int prop[7];
};
const TypeRow kTypes[] = {
    {1, "C", 6, {4, 4, 0, 0, 0, 0, 0}},   {2, "C", 6, {3, 4, 0, 2, 0, 0, 1}},  {4, "C", 6, {2, 4, 0, 0, 0, 1, 0}},
    {5, "H", 1, {1, 1, 0, 0, 0, 0, 0}},   {6, "O", 8, {2, 2, 0, 0, 0, 0, 0}},  {7, "O", 8, {1, 2, 0, 2, 0, 0, 0}},  {8, "N", 7, {3, 3, 1, 0, 0, 0, 0}},
    {9, "O", 8, {2, 2, 1, 0, 0, 0, 0}},   {12, "C", 6, {4, 4, 0, 0, 0, 0, 0}}, {15, "S", 16, {2, 2, 1, 0, 0, 0, 0}},
    {20, "C", 6, {4, 4, 0, 0, 0, 0, 0}},  {22, "C", 6, {4, 4, 0, 0, 0, 0, 0}},  {34, "Se", 34, {2, 2, 0, 0, 0, 0, 0}}, {41, "Rn", 86, {2, 2, 0, 0, 0, 0, 0}},
    {3, "C", 6, {3, 4, 0, 2, 0, 0, 1}},   {10, "N", 7, {3, 3, 1, 1, 0, 0, 0}}, {11, "F", 9, {1, 1, 1, 0, 0, 0, 0}},
    {13, "Cl", 17, {1, 1, 1, 0, 0, 0, 0}}, {14, "I", 53, {1, 1, 1, 0, 0, 0, 0}}, {17, "S", 16, {3, 4, 0, 2, 0, 0, 0}},
    {19, "Si", 14, {4, 4, 0, 0, 0, 0, 0}}, {26, "P", 15, {3, 3, 1, 0, 0, 0, 0}}, {37, "C", 6, {3, 4, 0, 2, 1, 0, 1}},
};

// Atom, property, equivalence (levels t, t, t, t, 0) and element records.
std::string mmff_base() {
  std::string text = "forcefield mmff94\n";
  for (const TypeRow& r : kTypes) {
    const std::string t = std::to_string(r.type);
    text += "atom " + t + " " + t + " " + r.symbol + " \"Test\" " + std::to_string(r.z) + " 1.0 4\n";
    text += "mmffprop " + t + " " + std::to_string(r.z);
    for (int p : r.prop) text += " " + std::to_string(p);
    text += "\nmmffequiv " + t + " " + t + " " + t + " " + t + " 0 " + t + "\n";
  }
  text +=
      "mmffcovrad 1 0.33 2.20\nmmffcovrad 6 0.77 2.50\nmmffcovrad 7 0.73 3.07\nmmffcovrad 8 0.72 3.50\n"
      "mmffcovrad 16 1.03 2.44\nmmffcovrad 9 0.71 4.00\nmmffcovrad 14 1.15 1.90\nmmffcovrad 15 1.11 2.10\n"
      "mmffcovrad 17 0.99 3.00\nmmffcovrad 53 1.33 2.45\nmmffbonder 1 6 1.084 5.15\nmmffbonder 6 6 1.5 4.0\n";
  return text;
}

// The item of a topology list with the given atoms (in either direction).
int angle_with(int a, int b, int c) {
  for (int i = 1; i <= angle_list.angle_count; ++i) {
    const int x = angle_list.angle_atoms(1, i), y = angle_list.angle_atoms(2, i), z = angle_list.angle_atoms(3, i);
    if (y == b && ((x == a && z == c) || (x == c && z == a))) return i;
  }
  return 0;
}
int torsion_with(int a, int b, int c, int d) {
  for (int i = 1; i <= torsion_list.torsion_count; ++i) {
    const int* t = &torsion_list.torsion_atoms(1, i);
    if ((t[0] == a && t[1] == b && t[2] == c && t[3] == d) || (t[0] == d && t[1] == c && t[2] == b && t[3] == a))
      return i;
  }
  return 0;
}

class MmffRules : public ::testing::Test {
 protected:
  void set_up(const std::vector<int>& types, const Bonds& bonds, const std::string& extra = "",
              const std::vector<std::string>& keywords = {}) {
    testing::set_up_force_field(console, testing::structure_xyz(types, bonds), mmff_base() + extra, keywords);
    forcefield_name.forcefield = "MMFF94";
  }
  void TearDown() override { testing::reset_valence_state(); }
  testing::ConsoleCapture console;
};

// Bond length and force constant of the empirical bond rule.
std::pair<double, double> empirical_bond(double rad_a, double rad_b, double chi_a, double chi_b, double c, double rref,
                                         double kref) {
  const double r0 = rad_a + rad_b - c * std::pow(std::fabs(chi_a - chi_b), 1.4);
  return {r0, kref * std::pow(rref / r0, 6)};
}

TEST_F(MmffRules, CarbonHydrogenBondFromCovalentRadii) {
  set_up({1, 5}, {{1, 2}});
  kbond();
  const auto [r0, k] = empirical_bond(0.77, 0.33, 2.50, 2.20, 0.05, 1.084, 5.15);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), r0);
  EXPECT_DOUBLE_EQ(bond_params.bond_k(1), k);
  EXPECT_EQ(console.text(), "");
}

// An element pair without reference values: Badger's rule with Herschbach
// and Laurie's a and d of the two periods, log10 k = (a - r0) / d.
TEST_F(MmffRules, BondsWithoutReferenceValuesFollowBadgersRule) {
  struct Case {
    const char* what;
    std::vector<int> types;
    double r0, a, d;
  };
  const Case cases[] = {
      {"F-Cl, periods 2 and 3", {11, 13}, 0.71 + 0.99 - 0.085 * std::pow(1.0, 1.4), 2.52, 1.02},
      {"Cl-F, the same pair", {13, 11}, 0.71 + 0.99 - 0.085 * std::pow(1.0, 1.4), 2.52, 1.02},
      {"Cl-I, periods 3 and 5", {13, 14}, 0.99 + 1.33 - 0.085 * std::pow(0.55, 1.4), 2.75, 1.14},
      {"C-Si, periods 2 and 3", {1, 19}, 0.77 + 1.15 - 0.085 * std::pow(0.6, 1.4), 2.52, 1.02},
  };
  for (const Case& c : cases) {
    set_up(c.types, {{1, 2}});
    kbond();
    EXPECT_DOUBLE_EQ(bond_params.bond_length(1), c.r0) << c.what;
    EXPECT_NEAR(bond_params.bond_k(1), std::pow(10.0, (c.a - c.r0) / c.d), 1e-12) << c.what;
    EXPECT_EQ(console.text(), "") << c.what;
    EXPECT_FALSE(output_control.abort_flag) << c.what;
  }
  // The F-Cl constant by hand: 10^(0.905 / 1.02) = 7.71356...
  set_up({11, 13}, {{1, 2}});
  kbond();
  EXPECT_NEAR(bond_params.bond_k(1), 7.71356, 1e-5);
  // Pairs the relation does not cover (hydrogen, two elements of period 5)
  // are undefined, and the set-up stops.
  set_up({5, 13, 14, 14}, {{1, 2}, {3, 4}});
  kbond();
  EXPECT_EQ(console.text(),
            "\n Undefined Bond Stretching Parameters :\n\n Type             Atom Names           Atom Classes\n\n"
            " Bond            1-H       2-Cl            5   13\n"
            " Bond            3-I       4-I            14   14\n");
  EXPECT_TRUE(output_control.abort_flag);
}

TEST_F(MmffRules, PiBondPairsAndBondTypes) {
  struct Case {
    std::string line;
    std::vector<std::pair<int, int>> pairs;
    std::string message;  // of a refused line, which gives no pair
  };
  std::string many = "mmff-pibond";
  for (int i = 1; i <= 21; ++i) many += " " + std::to_string(i);
  const std::string atoms = " out of Range at Keyword Line 1; Only Atom Numbers from 1 through 24 are Allowed";
  const Case cases[] = {
      {"mmff-pibond 3 4 7 8", {{3, 4}, {7, 8}}, ""},
      {"mmff-pibond 3,4,+7,8", {{3, 4}, {7, 8}}, ""},
      {"mmff-pibond", {}, ""},
      // A pair with its higher atom first would mark no bond; an atom
      // missing from its pair, or none of the structure, marks nothing.
      {"MMFF-PIBOND 5 4", {},
       " KBONDMMFF  --  MMFF-PIBOND 4 out of Order at Keyword Line 1; The Lower Atom of Each Pair comes First"},
      {"mmff-pibond 3 4 7", {}, " KBONDMMFF  --  MMFF-PIBOND 3 4 7 Lacks a Required Value at Keyword Line 1"},
      {"mmff-pibond 4 99", {}, " KBONDMMFF  --  MMFF-PIBOND 99" + atoms},
      {"mmff-pibond 3 4 0 7 8", {}, " KBONDMMFF  --  MMFF-PIBOND 0" + atoms},
      {"mmff-pibond 3 4.0", {}, " KBONDMMFF  --  MMFF-PIBOND 4.0 is not an Integer at Keyword Line 1"},
      {many, {}, " KBONDMMFF  --  MMFF-PIBOND 21 is an Extra Value at Keyword Line 1"},
  };
  for (const Case& c : cases) {
    set_up(std::vector<int>(24, 1), {{1, 2}}, "", {c.line});
    kbond();
    const PrmMmff& m = prm_mmff;
    ASSERT_EQ(m.mmff_pibond_count, static_cast<int>(c.pairs.size())) << c.line;
    for (int p = 1; p <= m.mmff_pibond_count; ++p) {
      EXPECT_EQ(m.mmff_pibond_first(p), c.pairs[static_cast<std::size_t>(p - 1)].first) << c.line;
      EXPECT_EQ(m.mmff_pibond_second(p), c.pairs[static_cast<std::size_t>(p - 1)].second) << c.line;
    }
    EXPECT_EQ(console.text(), c.message.empty() ? "" : "\n" + c.message + "\n") << c.line;
    EXPECT_EQ(output_control.input_refused, !c.message.empty()) << c.line;
    output_control.input_refused = false;
  }
  // The bond type: a pair counts only with the bond's lower atom first.
  const std::string tables = "mmffbond 1 1 4.0 1.50 0\nmmffbond 1 1 6.0 1.40 1\n";
  for (const auto& [line, k] : {std::pair<std::string, double>{"mmff-pibond 1 2", 6.0}, {"mmff-pibond 2 1", 4.0}}) {
    set_up({1, 1}, {{1, 2}}, tables, {line});
    kbond();
    EXPECT_EQ(bond_params.bond_k(1), k) << line;
  }
}

TEST_F(MmffRules, TooManyPiBondPairs) {
  std::vector<std::string> lines;
  for (int l = 0; l < 51; ++l) {
    std::string line = "mmff-pibond";
    for (int p = 1; p <= 10; ++p) line += " " + std::to_string(2 * p - 1) + " " + std::to_string(2 * p);
    lines.push_back(line);
  }
  set_up(std::vector<int>(20, 1), {{1, 2}}, "", lines);
  kbond();
  EXPECT_EQ(prm_mmff.mmff_pibond_count, 500);
  EXPECT_EQ(console.text(), "\n KBONDMMFF  --  Too many MMFF Pi-Bond Pairs\n");
  EXPECT_TRUE(output_control.abort_flag);
}

TEST_F(MmffRules, NoBondsClearsTheBondTerm) {
  set_up({1}, {});
  kbond();
  EXPECT_FALSE(term_switches.bondterm);
}

// Ideal angle and force constant of the empirical angle rule for an angle
// between two equal bonds.
double empirical_angle_k(double za, double cb, double zc, double r, double ideal, double factor) {
  const double t = 0.01745329252 * ideal;
  return 1.75 * za * cb * zc / (2.0 * r * t * t) * factor;
}

TEST_F(MmffRules, EmpiricalAngles) {
  const double r_co = 0.77 + 0.72 - 0.085 * std::pow(1.0, 1.4);
  const double r_cc = 1.54;
  const double r_cs = 0.77 + 1.03 - 0.085 * std::pow(0.06, 1.4);
  struct Case {
    const char* what;
    std::vector<int> types;
    Bonds bonds;
    int angle;  // angle of angle_list to check
    double ideal, k;
    const char* kind;
  };
  const Case cases[] = {
      {"C-O-C", {1, 6, 1}, {{1, 2}, {2, 3}}, 1, 105.0, empirical_angle_k(2.494, 1.337, 2.494, r_co, 105.0, 1.0),
       "HARMONIC"},
      {"C-S-C", {1, 15, 1}, {{1, 2}, {2, 3}}, 1, 95.0, empirical_angle_k(2.494, 1.249, 2.494, r_cs, 95.0, 1.0),
       "HARMONIC"},
      {"sp3 carbon", {1, 1, 1}, {{1, 2}, {2, 3}}, 1, 109.45, empirical_angle_k(2.494, 1.016, 2.494, r_cc, 109.45, 1.0),
       "HARMONIC"},
      {"cyclopropane", {1, 1, 1}, {{1, 2}, {2, 3}, {1, 3}}, 1, 60.0,
       empirical_angle_k(2.494, 1.016, 2.494, r_cc, 60.0, 0.05), "HARMONIC"},
      {"cyclobutane", {1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {1, 4}}, 1, 90.0,
       empirical_angle_k(2.494, 1.016, 2.494, r_cc, 90.0, 0.85), "HARMONIC"},
      {"linear centre", {1, 4, 1}, {{1, 2}, {2, 3}}, 1, 180.0, empirical_angle_k(2.494, 1.016, 2.494, r_cc, 180.0, 1.0),
       "LINEAR"},
  };
  for (const Case& c : cases) {
    set_up(c.types, c.bonds, "mmffbond 1 1 4.0 1.54 0\nmmffbond 1 4 4.0 1.54 0\n");
    kbond();
    kangle();
    EXPECT_EQ(angle_params.angle_ideal(c.angle), c.ideal) << c.what;
    EXPECT_NEAR(angle_params.angle_k(c.angle), c.k, 1e-12 * c.k) << c.what;
    EXPECT_EQ(angle_params.angle_kind(c.angle), c.kind) << c.what;
    EXPECT_EQ(console.text(), "") << c.what;
  }
}

TEST_F(MmffRules, AngleTypesAndLevels) {
  // Both bonds pi bonds inside a four-membered ring: type 8.
  set_up({1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {1, 4}}, "mmffangle 1 1 1 0.3 88.0 8\n",
         {"mmff-pibond 1 2 2 3"});
  kbond();
  kangle();
  const int a = angle_with(1, 2, 3);
  EXPECT_EQ(angle_params.angle_k(a), 0.3);
  EXPECT_EQ(angle_params.angle_ideal(a), 88.0);
  EXPECT_EQ(angle_params.angle_ideal(angle_with(2, 1, 4)), 90.0);  // one pi bond: type 7, not in the table
  // Found only at level 5: the tabulated ideal angle with the empirical constant.
  set_up({1, 1, 1}, {{1, 2}, {2, 3}}, "mmffbond 1 1 4.0 1.54 0\nmmffangle 0 1 0 0.7 111.0 0\n");
  kbond();
  kangle();
  EXPECT_EQ(angle_params.angle_ideal(1), 111.0);
  EXPECT_NEAR(angle_params.angle_k(1), empirical_angle_k(2.494, 1.016, 2.494, 1.54, 111.0, 1.0), 1e-12);
}

TEST_F(MmffRules, UndefinedItemsOfTheEmpiricalRules) {
  // Selenium has no covalent radius, no Z and C, and no U and V.
  set_up({1, 34, 1, 1}, {{1, 2}, {2, 3}, {3, 4}});
  kbond();
  kangle();
  ktors();
  EXPECT_EQ(console.text(),
            "\n Undefined Bond Stretching Parameters :\n\n Type             Atom Names           Atom Classes\n\n"
            " Bond            1-C       2-Se            1   34\n"
            " Bond            2-Se      3-C            34    1\n"
            "\n Undefined Angle Bending Parameters :\n\n Type                  Atom Names                   Atom Classes\n\n"
            " Angle           1-C       2-Se      3-C             1   34    1\n"
            " Angle           2-Se      3-C       4-C            34    1    1\n"
            "\n Undefined Torsional Parameters :\n\n Type                        Atom Names                        Atom Classes\n\n"
            " Torsion         1-C       2-Se      3-C       4-C           1   34    1    1\n");
  EXPECT_TRUE(output_control.abort_flag);
  EXPECT_EQ(bond_params.bond_k(1), 0.0);
  EXPECT_EQ(angle_params.angle_ideal(1), 0.0);
}

TEST_F(MmffRules, TorsionRuleWithoutCoordinationProduct) {
  // A central atom whose class claims one neighbour makes (crd - 1)(crd - 1)
  // zero, and the 3-fold rule has no value.
  set_up({1, 7, 1, 1}, {{1, 2}, {2, 3}, {3, 4}}, "mmffbond 1 7 4.0 1.4 0\nmmffbond 1 1 4.0 1.5 0\n");
  ktors();
  EXPECT_EQ(console.text(),
            "\n Undefined Torsional Parameters :\n\n Type                        Atom Names                        Atom Classes\n\n"
            " Torsion         1-C       2-O       3-C       4-C           1    7    1    1\n");
  EXPECT_TRUE(output_control.abort_flag);
  EXPECT_EQ(torsion_params.fold(3)(1, 1), 0.0);
}

TEST_F(MmffRules, SwitchedOffTermsKeepZerosQuietly) {
  set_up({1, 34, 1}, {{1, 2}, {2, 3}});
  term_switches.bondterm = false;
  term_switches.angleterm = false;
  kbond();
  kangle();
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(output_control.abort_flag);
  EXPECT_EQ(angle_params.angle_k(1), 0.0);
  EXPECT_EQ(angle_params.angle_ideal(1), 0.0);
}

TEST_F(MmffRules, StretchBendTypes) {
  // Records for the class triples 1 1 1 and 1 1 2 of every type t: constants
  // t.1 and t.2, and t.3 (bond of the class-1 end) and t.4 (class-2 end).
  std::string records;
  for (int t = 0; t <= 11; ++t) {
    const std::string n = std::to_string(t);
    records += "mmffstrbnd 1 1 1 " + n + ".1 " + n + ".2 " + n + "\n";
    records += "mmffstrbnd 1 1 2 " + n + ".3 " + n + ".4 " + n + "\n";
  }
  struct Case {
    const char* what;
    std::vector<int> types;
    Bonds bonds;
    std::vector<std::string> keywords;
    double k12, k23;  // constants of the bonds 1-2 and 2-3 of the angle 1-2-3
  };
  const Bonds chain{{1, 2}, {2, 3}};
  const Bonds ring3{{1, 2}, {2, 3}, {1, 3}};
  const Bonds ring4{{1, 2}, {2, 3}, {3, 4}, {1, 4}};
  const Case cases[] = {
      {"plain", {1, 1, 1}, chain, {}, 0.1, 0.2},
      {"first bond pi", {1, 1, 1}, chain, {"mmff-pibond 1 2"}, 1.1, 1.2},
      // Equal end classes: the one flagged bond counts as the first and takes
      // the first constant, on either side.
      {"second bond pi, equal ends", {1, 1, 1}, chain, {"mmff-pibond 2 3"}, 1.2, 1.1},
      {"cyclobutane, second pi", {1, 1, 1, 1}, ring4, {"mmff-pibond 2 3"}, 9.2, 9.1},
      {"cyclopropane, second pi", {1, 1, 1}, ring3, {"mmff-pibond 2 3"}, 6.2, 6.1},
      // Unequal end classes: the flags follow the classes.
      {"second bond pi, class-2 end", {1, 1, 2}, chain, {"mmff-pibond 2 3"}, 2.3, 2.4},
      {"second bond pi, class-1 end", {2, 1, 1}, chain, {"mmff-pibond 2 3"}, 1.4, 1.3},
      {"cyclobutane, both pi", {1, 1, 1, 1}, ring4, {"mmff-pibond 1 2 2 3"}, 11.1, 11.2},
      {"cyclopropane, both pi", {1, 1, 1}, ring3, {"mmff-pibond 1 2 2 3"}, 8.1, 8.2},
      {"cyclopropane", {1, 1, 1}, ring3, {}, 5.1, 5.2},
      {"cyclobutane, first pi", {1, 1, 1, 1}, ring4, {"mmff-pibond 1 2"}, 9.1, 9.2},
  };
  for (const Case& c : cases) {
    set_up(c.types, c.bonds, records, c.keywords);
    kbond();
    kstrbnd();
    const int a = angle_with(1, 2, 3);
    int t = 0;
    for (int k = 1; k <= strbnd_terms.strbnd_count; ++k)
      if (strbnd_terms.strbnd_list(1, k) == a) t = k;
    ASSERT_NE(t, 0) << c.what;
    const bool forward = strbnd_terms.strbnd_list(2, t) == bond_between(1, 2);
    EXPECT_DOUBLE_EQ(strbnd_terms.strbnd_k(forward ? 1 : 2, t), c.k12) << c.what;
    EXPECT_DOUBLE_EQ(strbnd_terms.strbnd_k(forward ? 2 : 1, t), c.k23) << c.what;
  }
}

TEST_F(MmffRules, StretchBendDefaults) {
  const std::string rows = "mmffdefstbn 1 1 1 0.3 0.4\nmmffdefstbn 0 1 1 0.1 0.2\n";
  // Missing entries take the row defaults, oriented by the rows of the atoms.
  set_up({5, 1, 1}, {{1, 2}, {2, 3}}, rows);
  kstrbnd();
  ASSERT_EQ(strbnd_terms.strbnd_count, 1);
  EXPECT_EQ(strbnd_terms.strbnd_k(1, 1), 0.1);
  EXPECT_EQ(strbnd_terms.strbnd_k(2, 1), 0.2);
  // A missing entry or a marker left in one never becomes a constant: every
  // class triple then takes both constants from the rows (rows 1 1 1 read
  // back in reverse, so the second write decides), the triples 12 20 20 and
  // 22 22 22 too.  An entry with a zero constant is a value and stays.
  struct Case {
    std::vector<int> types;
    Bonds bonds;
    std::string records;
    double k1, k2;
  };
  const Bonds chain{{1, 2}, {2, 3}}, ring3{{1, 2}, {2, 3}, {1, 3}};
  const Case cases[] = {
      {{12, 20, 20}, chain, "", 0.4, 0.3},
      {{12, 20, 20}, chain, "mmffstrbnd 20 20 12 0.5 1000.0 0\n", 0.4, 0.3},
      {{20, 20, 12}, chain, "mmffstrbnd 20 20 12 0.5 1000.0 0\n", 0.4, 0.3},
      {{22, 22, 22}, ring3, "", 0.4, 0.3},
      {{22, 22, 22}, ring3, "mmffstrbnd 22 22 22 1000.0 0.5 5\n", 0.4, 0.3},
      {{1, 1, 1}, chain, "mmffstrbnd 1 1 1 0.5 1000.0 0\n", 0.4, 0.3},
      {{12, 20, 20}, chain, "mmffstrbnd 12 20 20 0.31 0.0 0\n", 0.31, 0.0},
      {{22, 22, 22}, ring3, "mmffstrbnd 22 22 22 0.0 0.0 5\n", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    set_up(c.types, c.bonds, rows + c.records);
    kstrbnd();
    ASSERT_EQ(strbnd_terms.strbnd_count, c.bonds.size() == 3 ? 3 : 1) << c.types[0] << " " << c.records;
    for (int t = 1; t <= strbnd_terms.strbnd_count; ++t) {
      EXPECT_EQ(strbnd_terms.strbnd_k(1, t), c.k1) << c.types[0] << " " << c.records;
      EXPECT_EQ(strbnd_terms.strbnd_k(2, t), c.k2) << c.types[0] << " " << c.records;
    }
  }
  // A linear centre has no term; an atom without a periodic-table row neither.
  for (const std::vector<int>& types : {std::vector<int>{1, 4, 1}, std::vector<int>{41, 1, 1}}) {
    set_up(types, {{1, 2}, {2, 3}}, rows);
    kstrbnd();
    EXPECT_EQ(strbnd_terms.strbnd_count, 0);
    EXPECT_FALSE(term_switches.strbndterm);
  }
}

TEST_F(MmffRules, OutOfPlaneLevels) {
  // Trivalent centres of class 8 and class 2 with an entry of level 2 only
  // (the level-2 equivalent of type 5 is 50 here).
  const std::string extra = "mmffequiv 5 50 50 50 0 5\nmmffopbend 1 8 50 50 0.25\nmmffopbend 1 2 50 50 0.35\n";
  for (const auto& [centre, k] : {std::pair<int, double>{8, 0.0}, {2, 0.35}}) {
    set_up({centre, 1, 5, 5}, {{1, 2}, {1, 3}, {1, 4}}, extra);
    kangle();
    kopbend();
    ASSERT_EQ(opbend_terms.opbend_count, 3) << centre;
    // The key holds the three outer types sorted, so all three angles share it.
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(opbend_terms.opbend_k(t), k) << centre;
  }
}

// Folds 1 to 3 of torsion i as (amplitude, phase) pairs.
std::vector<double> folds(int i) {
  std::vector<double> v;
  for (int k = 1; k <= 3; ++k) {
    v.push_back(torsion_params.fold(k)(1, i));
    v.push_back(torsion_params.fold(k)(2, i));
  }
  return v;
}

TEST_F(MmffRules, EmpiricalTorsions) {
  struct Case {
    const char* what;
    std::vector<int> types;
    std::vector<std::string> keywords;
    std::vector<double> folds;
  };
  // U of carbon and nitrogen 2.0, of silicon and phosphorus 1.25.
  const double u_c = 2.0, u_p = 1.25;
  const Case cases[] = {
      {"H-C-C-H, sp3", {5, 1, 1, 5}, {}, {0, 0, 0, 180, 2.12 / 9.0, 0}},
      {"C=C", {5, 2, 2, 5}, {}, {0, 0, 12.0, 180, 0, 0}},
      {"linear centre", {5, 4, 1, 5}, {}, {0, 0, 0, 180, 0, 0}},
      {"two oxygens", {1, 6, 6, 1}, {}, {0, 0, -2.0, 180, 0, 0}},
      {"two oxygens with pi lone pairs", {1, 9, 9, 1}, {}, {0, 0, 0, 180, 0, 0}},
      // A single bond between double-bonded carbons (flagged): 6 x 0.15 x U.
      {"C=C-C=C, flagged single bond", {2, 2, 2, 2}, {"mmff-pibond 2 3"}, {0, 0, 6 * 0.15 * u_c, 180, 0, 0}},
      // Aromatic bond: 6 x 0.5 x U; a flagged bond between two aromatic rings
      // is a single bond between double-bonded carbons.
      {"aromatic bond", {37, 37, 37, 37}, {}, {0, 0, 6 * 0.5 * u_c, 180, 0, 0}},
      {"biaryl bond", {37, 37, 37, 37}, {"mmff-pibond 2 3"}, {0, 0, 6 * 0.15 * u_c, 180, 0, 0}},
      // The carbonyl carbon's double bond is held by its oxygen: a trivalent
      // carbon of valence 4 next to a tetravalent silicon gives no terms.
      {"O=C-Si", {7, 3, 19, 1}, {}, {0, 0, 0, 180, 0, 0}},
      // Phosphorus' lone pair next to a double-bonded carbon, the two in
      // different rows: 6 x 0.15 x sqrt(Uc Up).
      {"C=C-P", {5, 2, 26, 1}, {}, {0, 0, 6 * 0.15 * std::sqrt(u_c * u_p), 180, 0, 0}},
      // The sulfoxide sulfur's double bond is held by its oxygen: a single
      // bond between double-bonded atoms.
      {"C=C-S=O", {5, 2, 17, 7}, {}, {0, 0, 6 * 0.15 * std::sqrt(u_c * u_p), 180, 0, 0}},
      // Amide: the nitrogen's lone pair with its partial multiple bond, 6 x 0.5 x U.
      {"O=C-N-C", {7, 3, 10, 1}, {}, {0, 0, 6 * 0.5 * u_c, 180, 0, 0}},
  };
  for (const Case& c : cases) {
    set_up(c.types, {{1, 2}, {2, 3}, {3, 4}}, "", c.keywords);
    kbond();
    ktors();
    const std::vector<double> got = folds(1);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], c.folds[k], 1e-15) << c.what << " value " << k;
    EXPECT_EQ(console.text(), "") << c.what;
  }
}

TEST_F(MmffRules, TorsionTypeChoice) {
  const std::string t0 = "  1.0 0 1  2.0 180 2  3.0 0 3  ";
  struct Case {
    const char* what;
    std::vector<int> types;
    Bonds bonds;
    std::string records;
    std::vector<std::string> keywords;
    double fold1;  // the 1-fold amplitude found, 0 for the empirical rule
  };
  const Bonds chain{{1, 2}, {2, 3}, {3, 4}};
  const Bonds ring4{{1, 2}, {2, 3}, {3, 4}, {1, 4}};
  const Bonds ring5{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 5}};
  const Case cases[] = {
      {"4-ring", {2, 2, 2, 2}, ring4, "mmfftorsion 2 2 2 2  4.0 0 1  0 0 2  0 0 3  4\n", {}, 4.0},
      {"5-ring with class 1", {1, 2, 2, 2, 2}, ring5, "mmfftorsion 1 2 2 2  5.0 0 1  0 0 2  0 0 3  5\n", {}, 5.0},
      {"5-ring without class 1", {2, 2, 2, 2, 2}, ring5, "mmfftorsion 2 2 2 2  5.0 0 1  0 0 2  0 0 3  5\n", {}, 0.0},
      {"pi pair lower atom first", {1, 1, 1, 1}, chain, "mmfftorsion 1 1 1 1  7.0 0 1  0 0 2  0 0 3  1\n",
       {"mmff-pibond 2 3"}, 7.0},
      {"pi pair higher atom first, refused", {1, 1, 1, 1}, chain, "mmfftorsion 1 1 1 1  7.0 0 1  0 0 2  0 0 3  1\n",
       {"mmff-pibond 3 2"}, 0.0},
      {"type 2 falls back to a level-5 TORSION entry", {1, 1, 1, 1}, chain,
       "mmfftorsion 0 1 1 0  8.0 0 1  0 0 2  0 0 3  0\n", {"mmff-pibond 1 2"}, 8.0},
      {"type 1 does not", {1, 1, 1, 1}, chain, "mmfftorsion 0 1 1 0  8.0 0 1  0 0 2  0 0 3  0\n",
       {"mmff-pibond 2 3"}, 0.0},
      {"type 0", {1, 1, 1, 1}, chain, "mmfftorsion 1 1 1 1" + t0 + "0\n", {}, 1.0},
  };
  for (const Case& c : cases) {
    set_up(c.types, c.bonds, c.records, c.keywords);
    kbond();
    ktors();
    EXPECT_EQ(torsion_params.fold(1)(1, torsion_with(1, 2, 3, 4)), c.fold1) << c.what;
  }
}

TEST_F(MmffRules, AtomsOutsideTheTables) {
  set_up({1, 1}, {{1, 2}});
  atom_properties.atom_class(2) = 150;
  atom_properties.atomic_number(1) = 101;
  mmff_check_atoms();
  EXPECT_EQ(console.text(),
            "\n MECHANIC  --  Atom     1-C   is outside the MMFF94 Tables:  Class     1  Atomic Number   101  Type     1\n"
            "\n MECHANIC  --  Atom     2-C   is outside the MMFF94 Tables:  Class   150  Atomic Number     6  Type     1\n");
  EXPECT_TRUE(output_control.abort_flag);
  // The rules pass such atoms by without reading a table.
  kbond();
  EXPECT_EQ(bond_params.bond_k(1), 0.0);
}

}  // namespace
}  // namespace varnos
