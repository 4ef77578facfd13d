// Improper dihedrals and improper torsions at trivalent centres: orderings
// with their symmetry factor, wildcard entries, and the listings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// Centre atom 1 of class 1 bonded to atoms 2, 3 and 4 of the given classes.
std::string star(int p, int q, int r) { return testing::structure_xyz({1, p, q, r}, {{1, 2}, {1, 3}, {1, 4}}); }

struct Term {
  std::array<int, 4> atoms;
  double k;
};

std::vector<Term> improp_result() {
  std::vector<Term> terms;
  for (int t = 1; t <= improp_terms.improp_count; ++t)
    terms.push_back({{improp_terms.improp_list(1, t), improp_terms.improp_list(2, t), improp_terms.improp_list(3, t),
                      improp_terms.improp_list(4, t)},
                     improp_terms.improp_k(t)});
  return terms;
}

TEST(KimpropTest, OrderingsSymmetryFactorsAndWildcards) {
  struct Case {
    const char* name;
    std::array<int, 3> neighbours;
    std::vector<std::string> records;
    std::vector<Term> terms;
  };
  const Case cases[] = {
      {"three different classes", {2, 3, 4}, {"improper 1 2 3 4 6.0 0.0"}, {{{1, 2, 3, 4}, 6.0}}},
      {"two equal classes: two orderings at half", {2, 2, 3}, {"improper 1 2 2 3 6.0 0.0"},
       {{{1, 2, 3, 4}, 3.0}, {{1, 3, 2, 4}, 3.0}}},
      {"three equal classes: six orderings at a sixth", {2, 2, 2}, {"improper 1 2 2 2 6.0 0.0"},
       {{{1, 2, 3, 4}, 1.0}, {{1, 2, 4, 3}, 1.0}, {{1, 3, 2, 4}, 1.0}, {{1, 3, 4, 2}, 1.0}, {{1, 4, 2, 3}, 1.0},
        {{1, 4, 3, 2}, 1.0}}},
      {"two entries for two orderings, in entry order", {2, 3, 4}, {"improper 1 3 2 4 4.0 0.0", "improper 1 2 3 4 6.0 0.0"},
       {{{1, 3, 2, 4}, 4.0}, {{1, 2, 3, 4}, 6.0}}},
      {"centre-only wildcard: three terms at a third", {2, 2, 2}, {"improper 1 0 0 0 6.0 0.0"},
       {{{1, 2, 3, 4}, 2.0}, {{1, 3, 4, 2}, 2.0}, {{1, 4, 2, 3}, 2.0}}},
      {"one-neighbour wildcard before the centre-only one", {2, 3, 4}, {"improper 1 0 0 0 9.0 0.0", "improper 1 3 0 0 3.0 0.0"},
       {{{1, 2, 3, 4}, 1.0}, {{1, 3, 4, 2}, 1.0}, {{1, 4, 2, 3}, 1.0}}},
      {"exact entry before wildcards", {2, 3, 4}, {"improper 1 0 0 0 9.0 0.0", "improper 1 4 3 2 6.0 0.0"},
       {{{1, 4, 3, 2}, 6.0}}},
      {"no matching entry", {2, 3, 4}, {"improper 1 5 5 5 6.0 0.0"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    testing::set_up_force_field(console, star(c.neighbours[0], c.neighbours[1], c.neighbours[2]),
                                testing::generic_atom_types(), c.records);
    kimprop();
    const std::vector<Term> got = improp_result();
    ASSERT_EQ(got.size(), c.terms.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
      EXPECT_EQ(got[t].atoms, c.terms[t].atoms) << "term " << t + 1;
      EXPECT_NEAR(got[t].k, c.terms[t].k, 1e-15) << "term " << t + 1;
    }
    EXPECT_EQ(term_switches.impropterm, !c.terms.empty());
    EXPECT_FALSE(output_control.abort_flag);
  }
}

TEST(KimpropTest, ListingAndCentresWithFourNeighbours) {
  ConsoleCapture console;
  // Atom 1 has four neighbours: never a centre, whatever the table holds.  A
  // record without its ideal angle has the planar one, 0.
  testing::set_up_force_field(console, testing::structure_xyz({1, 2, 2, 2, 2}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}),
                              testing::generic_atom_types(), {"improper 1 0 0 0 6.0 12.5", "improper 1 2 2 2 6.0"});
  kimprop();
  const std::string expected =
      "\n"
      " Additional Improper Dihedral Parameters :\n"
      "\n"
      "     Atom Classes                    K(ID)       Angle\n"
      "\n"
      "       1   0   0   0                 6.000      12.500\n"
      "       1   2   2   2                 6.000       0.000\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_EQ(improp_terms.improp_count, 0);
  EXPECT_FALSE(term_switches.impropterm);
}

TEST(KimptorTest, ExactOrderWildcardsAndPhases) {
  ConsoleCapture console;
  // Neighbours p, q, r of classes 2, 3, 4: the record written p q x r serves
  // the centre with the full amplitudes; a phase of 540 files as 180.  A
  // record without triples has every term zero.
  testing::set_up_force_field(console, star(2, 3, 4), testing::generic_atom_types(),
                              {"imptors 2 3 1 4  1.5 540 1  0.5 0 3", "imptors 2 3 1 5"});
  kimptor();
  const std::string expected =
      "\n"
      " Additional Improper Torsion Parameters :\n"
      "\n"
      "     Atom Classes               1-Fold            2-Fold            3-Fold\n"
      "\n"
      "       2   3   1   4        1.500  180.0      0.000    0.0      0.500    0.0\n"
      "       2   3   1   5        0.000    0.0      0.000    0.0      0.000    0.0\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_EQ(prm_torsion.prm_imptors_key.count(), 2);
  ASSERT_EQ(imptor_terms.imptor_count, 1);
  EXPECT_EQ(imptor_terms.imptor_list(1, 1), 2);
  EXPECT_EQ(imptor_terms.imptor_list(2, 1), 3);
  EXPECT_EQ(imptor_terms.imptor_list(3, 1), 1);
  EXPECT_EQ(imptor_terms.imptor_list(4, 1), 4);
  EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold1(1, 1), 1.5);
  EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold1(2, 1), 180.0);
  EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold1(3, 1), -1.0);
  EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold2(1, 1), 0.0);
  EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold2(3, 1), 1.0);
  EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold3(1, 1), 0.5);

  // Three equal neighbour classes and a centre-only wildcard: three terms at
  // a third, atoms (p, q, x, r), (q, r, x, p), (r, p, x, q).
  testing::set_up_force_field(console, star(2, 2, 2), testing::generic_atom_types(), {"imptors 0 0 1 0  3.0 0 2"});
  kimptor();
  ASSERT_EQ(imptor_terms.imptor_count, 3);
  const int atoms[3][4] = {{2, 3, 1, 4}, {3, 4, 1, 2}, {4, 2, 1, 3}};
  for (int t = 1; t <= 3; ++t) {
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(imptor_terms.imptor_list(m, t), atoms[t - 1][m - 1]);
    EXPECT_DOUBLE_EQ(imptor_terms.imptor_fold2(1, t), 3.0 * 0.3333333333333333);
  }
}

}  // namespace
}  // namespace varnos
