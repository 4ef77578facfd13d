// Van der Waals parameter assignment: the combining rules, the conversions
// of radius type and size, keyword-file records and their listings, pair
// records, reduction partners, the Gaussian expansion and the sites.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../energy/small_system.h"
#include "../support/console_capture.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/parameter_file.h"
#include "frame/format.h"

namespace varnos {
namespace {

using testing::clean_energy_state;
using testing::place_atoms;
using testing::set_keywords;

// The sixth root of 2: a Lennard-Jones minimum lies at this multiple of sigma, so radii given as
// SIGMA grow by this factor.
constexpr double kRoot6of2 = 1.122462048309373;

// Writes straight into the class tables that kvdw reads. It must follow atoms_of_classes, which
// resets the parameter tables.
void set_class(int c, double radius, double epsilon, double reduction = 0.0) {
  prm_vdw_types.prm_vdw_radius(c) = radius;
  prm_vdw_types.prm_vdw_epsilon(c) = epsilon;
  prm_vdw_types.prm_vdw_reduction(c) = reduction;
}

// One atom of each of the given classes.
void atoms_of_classes(std::initializer_list<int> classes) {
  // The tables and switches are globals, and several tests call this once per case, so each set-up
  // starts by clearing what the previous one left.
  clean_energy_state();
  reset_parameter_tables();
  std::vector<std::array<double, 3>> xyz;
  for (std::size_t k = 0; k < classes.size(); ++k) xyz.push_back({3.0 * k, 0.0, 0.0});
  place_atoms(xyz);
  int i = 0;
  // Atom numbers start at 1, hence the increment before use: the first class in the list goes to
  // atom 1.
  for (int c : classes) atom_properties.atom_class(++i) = c;
  // kvdw turns this switch off when it finds no site, so it is set again for every set-up.
  term_switches.vdwterm = true;
}

// Each case rebuilds the tables, runs kvdw under one pair of rules and looks up a single class
// pair. Besides the formulas, the cases pin down what a zero radius or a zero depth gives under
// each rule.
TEST(Kvdw, CombiningRules) {
  // Class 1: radius 1.5, depth 0.1; class 2: 2.0, 0.4; class 3: no radius,
  // depth 0.3; class 4: radius 1.0, no depth.
  struct Case {
    const char* radius_rule;
    const char* epsilon_rule;
    int i, k;
    double radius, epsilon;
  };
  // Pair radii are on the scale of a sum of two radii. For 1-2, ARITHMETIC gives 1.5 + 2.0 = 3.5,
  // GEOMETRIC 2 sqrt(1.5 * 2.0), and CUBIC-MEAN 2 (3.375 + 8) / (2.25 + 4). The depths 0.1 and 0.4
  // give 0.2 by GEOMETRIC, 0.25 by ARITHMETIC, 2 * 0.04 / 0.5 = 0.16 by HARMONIC and 4 * 0.04 /
  // (sqrt(0.1) + sqrt(0.4))^2 = 0.16 / 0.9 by HHG. For 3-3 the cubic mean would be 0/0, and the
  // expected radius is 0.
  const Case cases[] = {
      {"ARITHMETIC", "GEOMETRIC", 1, 2, 3.5, 0.2},
      {"GEOMETRIC", "ARITHMETIC", 1, 2, 2.0 * std::sqrt(3.0), 0.25},
      {"CUBIC-MEAN", "HARMONIC", 1, 2, 2.0 * 11.375 / 6.25, 0.16},
      {"ARITHMETIC", "HHG", 1, 2, 3.5, 0.16 / 0.9},
      {"SUM", "W-H", 1, 2, 3.5, 0.2},  // unknown words: the sum and the geometric mean
      {"ARITHMETIC", "GEOMETRIC", 1, 1, 3.0, 0.1},
      {"ARITHMETIC", "GEOMETRIC", 1, 3, 1.5, std::sqrt(0.03)},
      {"CUBIC-MEAN", "GEOMETRIC", 1, 3, 3.0, std::sqrt(0.03)},
      {"GEOMETRIC", "GEOMETRIC", 1, 3, 0.0, std::sqrt(0.03)},
      {"CUBIC-MEAN", "HARMONIC", 3, 3, 0.0, 0.3},
      {"ARITHMETIC", "GEOMETRIC", 2, 4, 3.0, 0.0},
      {"ARITHMETIC", "ARITHMETIC", 2, 4, 3.0, 0.2},
      {"ARITHMETIC", "HHG", 2, 4, 3.0, 0.0},
  };
  for (const Case& c : cases) {
    atoms_of_classes({1, 2, 3, 4});
    set_class(1, 1.5, 0.1);
    set_class(2, 2.0, -0.4);  // depths count by their magnitude
    set_class(3, 0.0, 0.3);
    set_class(4, 1.0, 0.0);
    vdw_settings.radiusrule = c.radius_rule;
    vdw_settings.epsilonrule = c.epsilon_rule;
    kvdw();
    const VdwPairTables& t = vdw_pair_tables;
    const std::string what =
        std::string(c.radius_rule) + "/" + c.epsilon_rule + " " + std::to_string(c.i) + "-" + std::to_string(c.k);
    EXPECT_NEAR(t.vdw_pair_radius(c.i, c.k), c.radius, 1e-14) << what;
    EXPECT_NEAR(t.vdw_pair_epsilon(c.i, c.k), c.epsilon, 1e-15) << what;
    // Compared exactly, not within a tolerance: both orders of a pair must hold the same number,
    // so a lookup may use either.
    EXPECT_EQ(t.vdw_pair_radius(c.k, c.i), t.vdw_pair_radius(c.i, c.k)) << what;
    EXPECT_EQ(t.vdw_pair_epsilon(c.k, c.i), t.vdw_pair_epsilon(c.i, c.k)) << what;
    // Without 1-4 values the 1-4 tables repeat the ordinary ones.
    EXPECT_EQ(t.vdw_pair_radius14(c.i, c.k), t.vdw_pair_radius(c.i, c.k)) << what;
    EXPECT_EQ(t.vdw_pair_epsilon14(c.i, c.k), t.vdw_pair_epsilon(c.i, c.k)) << what;
  }
}

// The tables are sized by the highest class in use, here 7, and not by the three different classes
// present, so a class number indexes them directly.
TEST(Kvdw, TablesCoverTheClassesInUseAndListTheSites) {
  atoms_of_classes({7, 3, 3, 5});
  set_class(3, 1.7, 0.1);
  set_class(7, 1.2, 0.05);
  // Only class 3 gets 1-4 values. The negative depth checks that its magnitude is used here as
  // well.
  prm_vdw_types.prm_vdw14_radius(3) = 1.4;
  prm_vdw_types.prm_vdw14_epsilon(3) = -0.02;
  kvdw();
  const VdwPairTables& t = vdw_pair_tables;
  EXPECT_EQ(t.vdw_class_count, 7);
  EXPECT_EQ(t.vdw_pair_radius.size1(), 7);
  EXPECT_EQ(t.vdw_pair_radius.size2(), 7);
  EXPECT_NEAR(t.vdw_pair_radius14(3, 3), 2.8, 1e-14);
  EXPECT_NEAR(t.vdw_pair_epsilon14(3, 3), 0.02, 1e-15);
  // Class 7 has no 1-4 radius, so its ordinary one stands in: 1.4 + 1.2 = 2.6.
  EXPECT_NEAR(t.vdw_pair_radius14(3, 7), 2.6, 1e-14);
  // Class 5 has no radius: atom 4 is no site.
  EXPECT_EQ(vdw_sites.vdw_count, 3);
  EXPECT_EQ(vdw_sites.vdw_atom(1), 1);
  EXPECT_EQ(vdw_sites.vdw_atom(3), 3);
  EXPECT_TRUE(term_switches.vdwterm);

  atoms_of_classes({2, 2});
  // A depth alone does not make a site. With both atoms lacking a radius the site list is empty,
  // and kvdw switches the whole term off.
  set_class(2, 0.0, 0.3);
  kvdw();
  EXPECT_EQ(vdw_sites.vdw_count, 0);
  EXPECT_FALSE(term_switches.vdwterm);
}

// Class radii undergo both conversions. A sigma diameter of 3.0 is halved to 1.5 and then
// multiplied by the sixth root of 2, and the sum for the pair 1-1 brings it back to 3.0 times that
// root.
TEST(Kvdw, RadiusTypeAndSizeConversions) {
  atoms_of_classes({1, 2});
  set_class(1, 3.0, 0.1);
  set_class(2, 4.0, 0.2);
  vdw_settings.radiustype = "SIGMA";
  vdw_settings.radiussize = "DIAMETER";
  set_keywords({"VDWPR 1 2 3.0 -0.5"});
  {
    // The capture keeps the listing of the VDWPR record out of the test output; its text is
    // checked in another test.
    testing::ConsoleCapture console;
    kvdw();
  }
  const VdwPairTables& t = vdw_pair_tables;
  // The converted radius is written back to the class table, so after kvdw that table no longer
  // holds the value as it was given.
  EXPECT_NEAR(prm_vdw_types.prm_vdw_radius(1), 1.5 * kRoot6of2, 1e-14);
  EXPECT_NEAR(t.vdw_pair_radius(1, 1), 3.0 * kRoot6of2, 1e-14);
  // Pair radii are converted from sigma but are no diameters.
  EXPECT_NEAR(t.vdw_pair_radius(1, 2), 3.0 * kRoot6of2, 1e-14);
  EXPECT_NEAR(t.vdw_pair_radius14(2, 1), 3.0 * kRoot6of2, 1e-14);
  EXPECT_EQ(t.vdw_pair_epsilon(1, 2), 0.5);
  EXPECT_EQ(t.vdw_pair_epsilon14(1, 2), 0.5);
}

TEST(Kvdw, KeywordRecordsAndTheirListings) {
  atoms_of_classes({12, 31, 40});
  set_class(12, 1.5, 0.11, 0.9);
  set_class(31, 1.9, 0.2);
  set_keywords({"VDW 12 1.7", "vdw14 31 1.6 0.15", "VDWPR 12 31 3.3 0.25", "VDWPR 31 12 3.1 0.27", "VDWPR 40 31 2.9",
                "HBOND 12 40 2.0 4.0", "VDW 0 9.9"});
  testing::ConsoleCapture console;
  kvdw();
  const std::string expected =
      "\n Additional van der Waals Parameters :\n\n"
      "     Atom Class          Size      Epsilon     Reduction\n\n"
      "        12              1.7000      0.1100       0.900\n"
      // A record of class 0 names no class: it is refused, not passed over.
      "\n KVDW  --  VDW 0 out of Range at Keyword Line 7; Only Atom Classes from 1 through 1000 are Allowed\n"
      "\n Additional 1-4 van der Waals Parameters :\n\n"
      "     Atom Class          Size      Epsilon\n\n"
      "        31              1.6000      0.1500\n"
      "\n Additional van der Waals Parameters for Specific Pairs :\n\n"
      "     Atom Classes      Size Sum    Epsilon\n\n"
      "        12  31          3.3000      0.2500\n"
      "        31  12          3.1000      0.2700\n"
      // A pair record without its depth is refused, not passed over.
      "\n KVDW  --  VDWPR 40 31 2.9 Lacks a Required Value at Keyword Line 5\n"
      "\n Additional van der Waals Hydrogen Bonding Parameters :\n\n"
      "     Atom Classes      Size Sum    Epsilon\n\n"
      "        12  40          2.0000      4.0000\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_TRUE(output_control.input_refused);
  // The radius replaced, the depth and reduction kept.
  EXPECT_EQ(prm_vdw_types.prm_vdw_epsilon(12), 0.11);
  EXPECT_EQ(prm_vdw_types.prm_vdw_reduction(12), 0.9);
  // Both orders of a pair share one entry; the later record wins.
  EXPECT_EQ(prm_vdw_pairs.prm_vdwpr_key.count(), 1);
  const VdwPairTables& t = vdw_pair_tables;
  EXPECT_EQ(t.vdw_pair_radius(12, 31), 3.1);
  EXPECT_EQ(t.vdw_pair_radius(31, 12), 3.1);
  EXPECT_EQ(t.vdw_pair_epsilon(12, 31), 0.27);
  // The new radius of 1.7 reaches the pair table as 1.7 + 1.7, so records are applied before the
  // rules combine the classes.
  EXPECT_NEAR(t.vdw_pair_radius(12, 12), 3.4, 1e-14);
  // Hydrogen-bond pairs belong to the MM3 hydrogen-bond form only; class 40,
  // without a radius, is no site.
  EXPECT_EQ(t.hbond_pair_radius(12, 40), 0.0);
  // The refused record for 40 and 31 must not make class 40 a site, though an accepted pair record
  // would. That leaves the atoms of classes 12 and 31.
  EXPECT_EQ(vdw_sites.vdw_count, 2);
}

TEST(Kvdw, PairRecordsMakeSitesAndHydrogenBonds) {
  atoms_of_classes({1, 2, 3});
  set_class(1, 1.5, 0.1);
  // The form has to be chosen before kvdw runs, since it decides whether HBOND records reach the
  // pair tables.
  EXPECT_TRUE(set_vdw_form("MM3-HBOND"));
  vdw_settings.radiustype = "SIGMA";
  set_keywords({"VDWPR 1 2 3.0 0.5", "HBOND 3 1 2.0 -4.0"});
  {
    testing::ConsoleCapture console;
    kvdw();
  }
  const VdwPairTables& t = vdw_pair_tables;
  // Classes 2 and 3 are named only in pair records: a token radius makes their
  // atoms sites, and their pairs with other classes keep the rule values of radius zero.
  EXPECT_EQ(vdw_sites.vdw_count, 3);
  // The token is exactly 0.001, not scaled by the sigma conversion. It only marks the class as
  // having a radius: the pair 1-3 below is 1.5 times the root, with no 0.001 added.
  EXPECT_EQ(prm_vdw_types.prm_vdw_radius(2), 0.001);
  EXPECT_NEAR(t.vdw_pair_radius(1, 3), 1.5 * kRoot6of2, 1e-14);
  EXPECT_NEAR(t.vdw_pair_radius(1, 2), 3.0 * kRoot6of2, 1e-14);
  // Hydrogen-bond values have tables of their own, so 1-3 has 2.0 here while the ordinary table
  // keeps the rule value. The record names 3 before 1, yet either order finds it, and the depth
  // -4.0 counts as 4.0.
  EXPECT_NEAR(t.hbond_pair_radius(1, 3), 2.0 * kRoot6of2, 1e-14);
  EXPECT_EQ(t.hbond_pair_epsilon(3, 1), 4.0);
  EXPECT_EQ(t.hbond_pair_radius(1, 2), 0.0);
}

// The bonds form the chain 1-2-3-4. An atom gets its neighbour as partner only if it has exactly
// one bond and its class has a reduction factor; otherwise it is its own partner. Atoms 1 and 3
// share a class and differ just in their number of bonds.
TEST(Kvdw, ReductionPartners) {
  atoms_of_classes({1, 2, 1, 2});
  set_class(1, 1.5, 0.1, 0.92);
  set_class(2, 1.8, 0.1, 0.0);
  testing::bond_atoms({{1, 2}, {3, 2}, {3, 4}});
  kvdw();
  const VdwSites& v = vdw_sites;
  EXPECT_EQ(v.vdw_reduction_atom(1), 2);  // one bond, reduced
  EXPECT_EQ(v.vdw_reduction_factor(1), 0.92);
  EXPECT_EQ(v.vdw_reduction_atom(3), 3);  // two bonds
  EXPECT_EQ(v.vdw_reduction_atom(4), 4);  // one bond, no reduction
  EXPECT_EQ(v.vdw_class(4), 2);
}

// Row 1 of gauss_terms is compared with the a values and row 2 with the b values, one column per
// term. The first and last columns are checked, which for the two-term sets is the whole table.
// The last case shows that gausstype has no effect unless the form is GAUSSIAN.
TEST(Kvdw, GaussianExpansion) {
  struct Case {
    const char* form;
    const char* gausstype;
    int count;
    double a1, b1, a_last, b_last;
  };
  const Case cases[] = {
      {"GAUSSIAN", "LJ-4", 4, 846706.7, 19.483929383599527, -0.715442, 0.8058719618548087},
      {"GAUSSIAN", "LJ-2", 2, 14487.1, 11.404150184702447, -5.55338, 1.5438568576991818},
      {"GAUSSIAN", "MM3-2", 2, 2438.886, 9.342616, -6.197368, 1.564486},
      {"GAUSSIAN", "MM2-2", 2, 3423.562, 9.692821, -6.50376, 1.585344},
      {"GAUSSIAN", "IN-PLACE", 2, 500.0, 6.143, -18.831, 2.209},
      {"GAUSSIAN", "NONE", 0, 0.0, 0.0, 0.0, 0.0},
      {"LENNARD-JONES", "LJ-2", 0, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    atoms_of_classes({1});
    set_class(1, 1.5, 0.1);
    EXPECT_TRUE(set_vdw_form(c.form));
    vdw_settings.gausstype = c.gausstype;
    kvdw();
    const VdwSettings& s = vdw_settings;
    ASSERT_EQ(s.gauss_term_count, c.count) << c.gausstype;
    // With no terms there is no column to read, and column c.count would be column 0.
    if (c.count == 0) continue;
    EXPECT_EQ(s.gauss_terms(1, 1), c.a1);
    EXPECT_EQ(s.gauss_terms(2, 1), c.b1);
    EXPECT_EQ(s.gauss_terms(1, c.count), c.a_last);
    EXPECT_EQ(s.gauss_terms(2, c.count), c.b_last);
  }
}

// MMFF radii combine as a mean, not a sum, and the depth follows from alpha, N, G and the pair
// radius. The donor and acceptor letters then adjust the result.
TEST(Kvdw, MmffRules) {
  atoms_of_classes({1, 2, 3});
  forcefield_name.forcefield = "MMFF94";
  vdw_settings.radiusrule = "MMFF94";
  vdw_settings.epsilonrule = "MMFF94";
  // MMFFVDW records: class, radius, alpha, N, G and the donor-acceptor letter.
  const char* const records[] = {"mmffvdw 1 1.6 1.2 3.8 1.1 D", "mmffvdw 2 1.8 2.0 4.5 1.2 A",
                                 "mmffvdw 3 2.0 3.1 3.0 1.3 -"};
  // The records are placed where a parameter file's lines are held, so readprm parses them and
  // fills the MMFF tables that kvdw uses.
  parameter_file.parameter_lines.allocate(1, 3);
  for (int i = 1; i <= 3; ++i) {
    parameter_file.parameter_lines(i) = records[i - 1];
    parameter_file.parameter_lines(i).resize(120, ' ');
  }
  parameter_file.parameter_line_count = 3;
  readprm();
  // The lines are global, so the count goes back to 0 and later set-ups do not find these records.
  parameter_file.parameter_line_count = 0;
  // Entry 0 is filler, so that the class number is the index.
  const double alpha[4] = {0, 1.2, 2.0, 3.1}, nn[4] = {0, 3.8, 4.5, 3.0}, gg[4] = {0, 1.1, 1.2, 1.3};
  kvdw();
  // The Slater-Kirkwood depth for classes i and k at pair radius r.
  const auto epsilon = [&](int i, int k, double r) {
    return 181.16 * gg[i] * gg[k] * alpha[i] * alpha[k] /
           ((std::sqrt(alpha[i] / nn[i]) + std::sqrt(alpha[k] / nn[k])) * std::pow(r, 6));
  };
  const VdwPairTables& t = vdw_pair_tables;
  // Donor with acceptor: the plain mean radius, then both scaled down.
  EXPECT_NEAR(t.vdw_pair_radius(1, 2), 0.8 * 1.7, 1e-14);
  // The depth is worked out at the unscaled radius of 1.7 and then halved. Taking 0.8 * 1.7 = 1.36
  // first would make it about 3.8 times larger through the sixth power.
  EXPECT_NEAR(t.vdw_pair_epsilon(2, 1), 0.5 * epsilon(1, 2, 1.7), 1e-13);
  // Without a donor the mean is widened by the size difference.
  const double g = -0.2 / 3.8, r23 = 1.9 * (1.0 + 0.2 * (1.0 - std::exp(-12.0 * g * g)));
  EXPECT_NEAR(t.vdw_pair_radius(2, 3), r23, 1e-14);
  EXPECT_NEAR(t.vdw_pair_epsilon(2, 3), epsilon(2, 3, r23), 1e-13);
  EXPECT_NEAR(t.vdw_pair_radius(3, 3), 2.0, 1e-15);
  // The diagonal becomes the class's own depth; the 1-4 tables equal the others.
  EXPECT_NEAR(prm_vdw_types.prm_vdw_epsilon(3), epsilon(3, 3, 2.0), 1e-13);
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(t.vdw_pair_radius14(i, k), t.vdw_pair_radius(i, k));
      EXPECT_EQ(t.vdw_pair_epsilon14(i, k), t.vdw_pair_epsilon(i, k));
    }
  }
}

// Every case but the last is a single bad record and expects one message and no listing. The last
// has an empty line and an atom of class 1001, beyond the table.
TEST(Kvdw, RecordsAndClassesOutOfRange) {
  struct Case {
    const char* line;
    int atom_class;
    std::string output;
  };
  const Case cases[] = {
      {"VDW 1001 1.0 0.1", 1,
       "\n KVDW  --  VDW 1001 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed\n"},
      {"VDW14 1001 1.0 0.1", 1,
       "\n KVDW  --  VDW14 1001 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed\n"},
      {"VDW 99999999999 3.4 0.2", 1,
       "\n KVDW  --  VDW 99999999999 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are "
       "Allowed\n"},
      {"VDWPR 0 5 1.0 0.1", 1,
       "\n KVDW  --  VDWPR 0 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed\n"},
      {"HBOND 1 -5 1.0 0.1", 1,
       "\n KVDW  --  HBOND -5 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed\n"},
      {"VDW 1 inf", 1, "\n KVDW  --  VDW inf is not a Finite Number at Keyword Line 1\n"},
      {"VDW 1 abc", 1, "\n KVDW  --  VDW abc is not a Finite Number at Keyword Line 1\n"},
      // The class is read as the values after it are: a word, a number with
      // letters after it or a class of 0 names no class.
      {"VDW abc 3.4 0.2", 1, "\n KVDW  --  VDW abc is not an Integer at Keyword Line 1\n"},
      {"VDW 1x 3.4 0.2", 1, "\n KVDW  --  VDW 1x is not an Integer at Keyword Line 1\n"},
      {"VDW 0 3.4 0.2", 1,
       "\n KVDW  --  VDW 0 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed\n"},
      {"VDW", 1, "\n KVDW  --  VDW Lacks a Required Value at Keyword Line 1\n"},
      {"VDWPR 1 3.4 0.2", 1, "\n KVDW  --  VDWPR 3.4 is not an Integer at Keyword Line 1\n"},
      {"VDW 1 3.4 0.2 0.9 1.0", 1, "\n KVDW  --  VDW 1.0 is an Extra Value at Keyword Line 1\n"},
      {"VDW 1 3,4050 0,2381", 1, "\n KVDW  --  VDW 3,4050 has a Decimal Comma at Keyword Line 1\n"},
      {"VDW 1 1e10 0.1", 1,
       "\n KVDW  --  VDW 1e10 out of Range at Keyword Line 1; Only Van der Waals Radii from 0 through 1000 Angstroms are Allowed\n"},
      {"VDW14 1 -0.5 0.1", 1,
       "\n KVDW  --  VDW14 -0.5 out of Range at Keyword Line 1; Only Van der Waals Radii from 0 through 1000 Angstroms are Allowed\n"},
      {"", 1001, "\n KVDW  --  Unable to Index VDW Parameters; Increase MAXCLASS\n"},
  };
  for (const Case& c : cases) {
    // The second atom is always of class 1, the class whose radius is checked at the end of each
    // case.
    atoms_of_classes({c.atom_class, 1});
    set_class(1, 1.5, 0.1);
    set_keywords({c.line});
    testing::ConsoleCapture console;
    kvdw();
    EXPECT_EQ(console.text(), c.output) << c.line;
    // A full table is a missing parameter; every other case a refused record.
    EXPECT_EQ(output_control.input_refused, *c.line != '\0') << c.line;
    EXPECT_EQ(output_control.abort_flag, *c.line == '\0') << c.line;
    // Both flags are global, so they are cleared here and do not carry into the next case or test.
    output_control.input_refused = output_control.abort_flag = false;
    EXPECT_EQ(prm_vdw_pairs.prm_vdwpr_key.count(), 0);
    // A record is refused as a whole: VDW 1 3.4 0.2 0.9 1.0 has a good radius, yet class 1 keeps
    // 1.5 because of the extra value.
    EXPECT_EQ(prm_vdw_types.prm_vdw_radius(1), 1.5);
  }
}

TEST(Kvdw, FullPairTableIsReported) {
  atoms_of_classes({1});
  set_class(1, 1.5, 0.1);
  // 500 different pairs fill the table. None of them is 1-2, so the keyword record needs a new
  // entry and cannot reuse one.
  for (int k = 1; k <= 500; ++k) {
    const int e = prm_vdw_pairs.prm_vdwpr_key.store(pair_key(k, 1000));
    prm_vdw_pairs.prm_vdwpr_radius(e) = 3.0;
  }
  set_keywords({"VDWPR 1 2 3.0 0.1"});
  testing::ConsoleCapture console;
  kvdw();
  const std::string text = console.text();
  // Listing text may come before the message, so only the part after the last blank line is
  // compared. The + 1 keeps the second newline of that blank line, which is the one the message
  // begins with.
  EXPECT_EQ(text.substr(text.rfind("\n\n") + 1), "\n KVDW  --  Too many Special VDW Pair Parameters\n");
  EXPECT_TRUE(output_control.abort_flag);
}

}  // namespace
}  // namespace varnos
