// Polarizabilities and polarisation groups: keyword-file records and their
// listings, specific atoms, the reduction to sites, the sixth roots, the
// groups of water and of asymmetric group relations, and group overflows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// The multipole and polarizability set-up of a structure.
void set_up_sites(ConsoleCapture& console, const std::string& xyz, const std::string& prm,
                  const std::vector<std::string>& keys) {
  // The records in prm are appended to the generic atom types, while keys acts as the keyword
  // file. The stages then run in a fixed order, multipoles before polarizabilities, and leave
  // their results in globals that the tests read.
  testing::set_up_force_field(console, xyz, testing::generic_atom_types() + prm, keys);
  kmpole();
  kpolar();
}

// Copies one atom's group out of a padded table. The first index is the place in the group and the
// second the atom, and only the first count(i) places are meaningful. The same helper serves the
// own, 1-2, 1-3 and 1-4 lists.
std::vector<int> group(const Array1<int>& count, const Array2<int>& atoms, int i) {
  std::vector<int> g;
  for (int j = 1; j <= count(i); ++j) g.push_back(atoms(j, i));
  return g;
}

// Returns the types and appends the bonds to the caller's vector without clearing it, so the
// caller must pass an empty one.
std::vector<int> chain_bonds(int n, std::vector<std::pair<int, int>>& bonds) {
  std::vector<int> types(static_cast<std::size_t>(n), 3);
  for (int i = 1; i < n; ++i) bonds.push_back({i, i + 1});
  return types;
}

TEST(KpolarTest, WaterMoleculesFormOneGroupEachAndGroupsFollowTheBondsOutward) {
  ConsoleCapture console;
  // Two waters (oxygen type 1, hydrogen type 2) whose group types name each other.
  set_up_sites(console, testing::structure_xyz({1, 2, 2, 1, 2, 2}, {{1, 2}, {1, 3}, {4, 5}, {4, 6}}),
               "polarize 1 0.837 0.39 2\npolarize 2 0.496 0.39 1\n", {});
  const PolarGroups& g = polar_groups;
  // The two hydrogens of a water are not bonded to each other, yet they share a group because both
  // are joined to it through the oxygen. No bond leaves a molecule, so the 1-2 groups are empty.
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(group(g.polgroup_count, g.polgroup_atoms, i), i <= 3 ? std::vector<int>({1, 2, 3})
                                                                      : std::vector<int>({4, 5, 6}));
    EXPECT_EQ(g.polgroup12_count(i), 0);
  }
  EXPECT_EQ(polar_sites.polar_count, 6);

  // A chain of five atoms, each its own group.
  std::vector<std::pair<int, int>> bonds;
  // Type 3 names no group types here, so bonds separate the groups. From atom 1 the lists step
  // outward through 2, 3 and 4, and atom 5, four bonds away, is in none of them. From atom 3 they
  // spread both ways, to 2 and 4, then 1 and 5, leaving nothing for the 1-4 list.
  const std::vector<int> types = chain_bonds(5, bonds);
  set_up_sites(console, testing::structure_xyz(types, bonds), "polarize 3 1.0 0.39\n", {});
  EXPECT_EQ(group(g.polgroup_count, g.polgroup_atoms, 1), std::vector<int>({1}));
  EXPECT_EQ(group(g.polgroup12_count, g.polgroup12_atoms, 1), std::vector<int>({2}));
  EXPECT_EQ(group(g.polgroup13_count, g.polgroup13_atoms, 1), std::vector<int>({3}));
  EXPECT_EQ(group(g.polgroup14_count, g.polgroup14_atoms, 1), std::vector<int>({4}));
  EXPECT_EQ(group(g.polgroup12_count, g.polgroup12_atoms, 3), std::vector<int>({2, 4}));
  EXPECT_EQ(group(g.polgroup13_count, g.polgroup13_atoms, 3), std::vector<int>({1, 5}));
  EXPECT_EQ(g.polgroup14_count(3), 0);
  EXPECT_EQ(console.text(), "");
}

TEST(KpolarTest, AnAsymmetricGroupRelationFollowsTheLowerNumberedAtom) {
  // Type 1 names type 2 in its group; type 2 names nobody.
  const std::string prm = "polarize 1 1.0 0.39 2\npolarize 2 1.0 0.39\n";
  struct Case {
    std::vector<int> types;
    std::vector<int> group1, group2;
  };
  // In the first case atom 1 names atom 2's type and gets {1, 2}, while atom 2 names nobody and
  // keeps {2}. In the second, atom 1 stands alone and atom 2 copies that group, so atom 2 is not a
  // member of its own group. Membership therefore need not be mutual.
  const Case cases[] = {
      {{1, 2}, {1, 2}, {2}},
      {{2, 1}, {1}, {1}},  // atom 2's direct group holds atom 1: it takes atom 1's group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types[0]);
    ConsoleCapture console;
    set_up_sites(console, testing::structure_xyz(c.types, {{1, 2}}), prm, {});
    const PolarGroups& g = polar_groups;
    EXPECT_EQ(group(g.polgroup_count, g.polgroup_atoms, 1), c.group1);
    EXPECT_EQ(group(g.polgroup_count, g.polgroup_atoms, 2), c.group2);
  }
}

TEST(KpolarTest, GroupOverflowsStopTheRunAndTheLaterStagesStayInsideTheLists) {
  struct Case {
    const char* name;
    std::vector<int> types;
    std::string prm;
    const char* message;
  };
  // 151 atoms in one group; three bonded groups of 30, the middle one with 60
  // atoms in its 1-2 group.
  std::vector<int> three(90);
  // Integer division by 30 gives type 1 to atoms 1 to 30, type 2 to atoms 31 to 60 and type 3 to
  // atoms 61 to 90. As each type names only itself, the chain falls into three groups, and the
  // middle one touches both others: 30 + 30 atoms in its 1-2 group.
  for (std::size_t i = 0; i < 90; ++i) three[i] = 1 + static_cast<int>(i / 30);
  const Case cases[] = {
      // The stage ends at atom 1, whose 150 members then reach atom 3's 1-2 group.
      {"own group", std::vector<int>(151, 1), "polarize 1 1.0 0.39 1\n",
       " POLARGRP  --  Too many Atoms in Polarization Group\n\n"
       " POLARGRP  --  Too many Atoms in 1-2 Polarization Group"},
      {"1-2 group", three, "polarize 1 1.0 0.39 1\npolarize 2 1.0 0.39 2\npolarize 3 1.0 0.39 3\n",
       " POLARGRP  --  Too many Atoms in 1-2 Polarization Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, int>> bonds;
    for (int i = 1; i < static_cast<int>(c.types.size()); ++i) bonds.push_back({i, i + 1});
    ConsoleCapture console;
    set_up_sites(console, testing::structure_xyz(c.types, bonds), c.prm, {});
    EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n");
    // An overflow raises abort_flag, whereas the tests of bad records look at input_refused.
    EXPECT_TRUE(output_control.abort_flag);
    const PolarGroups& g = polar_groups;
    // Even after an overflow each stored count must stay within its list's capacity, because
    // readers such as group() use the count as their loop limit. Every atom is checked, not just
    // the one that overflowed.
    for (int i = 1; i <= static_cast<int>(c.types.size()); ++i) {
      EXPECT_LE(g.polgroup_count(i), MAXPOLAR_GROUP);
      EXPECT_LE(g.polgroup12_count(i), MAXPOLAR_GROUP1X);
      EXPECT_LE(g.polgroup13_count(i), MAXPOLAR_GROUP1X);
      EXPECT_LE(g.polgroup14_count(i), MAXPOLAR_GROUP1X);
    }
  }
}

TEST(KpolarTest, KeywordRecordsAreListedAndEveryPolarizableAtomBecomesASite) {
  ConsoleCapture console;
  set_up_sites(console, testing::structure_xyz({1, 2, 3, 4}, {{1, 2}, {2, 3}, {3, 4}}),
               "polarize 3 9.0 9.0 1 2 3 4\n",
               {"polarize 1 1.5 0 2 3 4 5 6 7 8 9", "polarize 2 0.64", "polarize 3 2.0 0.39 3 0 5",
                "polarize 6000 1.0"});
  // The refusal is printed ahead of the table although its record comes last. The keyword record
  // for type 3 replaces the 9.0 of the parameter file, group types included. A type record without
  // a damping value is listed with -1, which differs from a written 0.
  EXPECT_EQ(console.text(),
            "\n"
            " KPOLAR  --  POLARIZE 6000 out of Range at Keyword Line 4; Only Atom Types from 1 through 5000 and "
            "Negative Atom Numbers from -4 through -1 are Allowed\n"
            "\n"
            " Additional Atomic Dipole Polarizability Parameters :\n"
            "\n"
            "     Atom Type           Alpha        Damp     Group Atom Types\n"
            "\n"
            "         1               1.500       0.000           2    3    4    5    6    7    8    9\n"
            "         2               0.640      -1.000       \n"
            "         3               2.000       0.390           3\n");
  EXPECT_TRUE(output_control.input_refused);
  output_control.input_refused = false;
  const PrmPolarize& p = prm_polarize;
  // Type 1 fills all eight group places, the last with 9. For type 3 the zero ends the list, so
  // the 5 after it is dropped and place 2 stays 0.
  EXPECT_EQ(p.prm_polarize_group_types(8, 1), 9);
  EXPECT_EQ(p.prm_polarize_group_types(1, 3), 3);
  EXPECT_EQ(p.prm_polarize_group_types(2, 3), 0);
  // Sites 1 to 3 carry a polarizability and no multipole; atom 4 is no site.
  const PolarSites& s = polar_sites;
  EXPECT_EQ(mpole_sites.mpole_count, 3);
  EXPECT_EQ(s.polar_count, 3);
  EXPECT_EQ(mpole_sites.mpole_frame(1), "");
  EXPECT_EQ(mpole_sites.mpole_local(1, 1), 0.0);
  // A site number of 0 means that the atom has no site. Type 4 appears only as a group type in the
  // parameter file and never has a polarizability of its own.
  EXPECT_EQ(mpole_sites.mpole_site_of_atom(4), 0);
  EXPECT_EQ(s.polar_alpha_root6(1), 0.0);  // damping 0
  // A negative damping value still gets the sixth root of the polarizability; in this test only
  // the damping of 0 on site 1 gives a root of 0.
  EXPECT_EQ(s.polar_alpha_root6(2), std::pow(0.64, 1.0 / 6.0));
  EXPECT_EQ(s.polar_damp(2), -1.0);
  EXPECT_TRUE(term_switches.polarizeterm);
}

TEST(KpolarTest, SpecificAtomsGetTheirOwnValuesAndTheTitleStandsEvenWhenListingsAreSuppressed) {
  for (bool suppress : {false, true}) {
    SCOPED_TRACE(suppress);
    ConsoleCapture console;
    testing::set_up_force_field(console, testing::structure_xyz({1, 2}, {{1, 2}}),
                                testing::generic_atom_types() + "polarize 1 1.0 0.39\n",
                                {"polarize -2 3.0", "polarize -1 0.5 0.2", "polarize -3 1.0", "polarize -1 inf"});
    // Set after the force field set-up and before the two stages, so that it governs just their
    // listings. It is a global and is put back at the end of each pass.
    output_control.suppress_listings = suppress;
    kmpole();
    kpolar();
    const std::string title =
        "\n"
        " Additional Dipole Polarizabilities for Specific Atoms :\n"
        "\n"
        "      Atom               Alpha        Damp\n"
        "\n";
    const std::string rejected =
        "\n KPOLAR  --  POLARIZE -3 out of Range at Keyword Line 3; Only Atom Types from 1 through 5000 and "
        "Negative Atom Numbers from -2 through -1 are Allowed\n"
        "\n KPOLAR  --  POLARIZE inf is not a Finite Number at Keyword Line 4\n";
    // Suppression removes the rows but neither the title nor the refusals. Rows follow the order
    // of the records, so atom 2 comes before atom 1, and both refusals come before the title
    // although their records are on later lines.
    EXPECT_EQ(console.text(), suppress ? rejected + title
                                       : rejected + title + "         2               3.000       0.000\n"
                                                            "         1               0.500       0.200\n");
    // Atom 1 has 1.0 and 0.39 through its type, and its own record replaces both. Atom 2 has no
    // type value and takes everything from its record, where an omitted damping becomes 0 rather
    // than the -1 of a type record.
    EXPECT_EQ(polar_sites.polar_alpha(1), 0.5);
    EXPECT_EQ(polar_sites.polar_damp(1), 0.2);
    EXPECT_EQ(polar_sites.polar_alpha(2), 3.0);
    EXPECT_EQ(polar_sites.polar_damp(2), 0.0);
    output_control.suppress_listings = false;
  }
}

// A record that does not read whole is refused once, with its line and the
// value as written, whichever pass (types or atoms) it belongs to, and
// changes nothing.
TEST(KpolarTest, RecordsThatDoNotReadAreRefusedWithTheValueAndLine) {
  struct Case {
    const char* record;
    std::string fault;
  };
  // The negative limit is the number of atoms, which is two here, so -2 is the lowest atom number
  // allowed and -3 is refused.
  const std::string range =
      " out of Range at Keyword Line 1; Only Atom Types from 1 through 5000 and Negative Atom Numbers from -2 "
      "through -1 are Allowed";
  // Group types have a range of their own: 0 is allowed as the end of the list, and negative
  // numbers are not, since no atom can be named there.
  const std::string groups = " out of Range at Keyword Line 1; Only Atom Types from 0 through 5000 are Allowed";
  // The numbers 2 to 10 are nine group types where eight fit, so 10 is the extra one. A record for
  // a specific atom takes no group types at all, which makes the 7 after its damping extra. An
  // atom number too large for an int is reported as out of range with its digits intact.
  const Case cases[] = {
      {"polarize abc 1.0", "abc is not an Integer at Keyword Line 1"},
      {"polarize 1x 1.0", "1x is not an Integer at Keyword Line 1"},
      {"polarize 1.5 1.0", "1.5 is not an Integer at Keyword Line 1"},
      {"polarize", "Lacks a Required Value at Keyword Line 1"},
      {"polarize 0 1.0 0.39", "0" + range},
      {"polarize 5001 1.0 0.39", "5001" + range},
      {"polarize 99999999999 1.0", "99999999999" + range},
      {"polarize 1 abc 0.39", "abc is not a Finite Number at Keyword Line 1"},
      {"polarize 1 nan 0.39", "nan is not a Finite Number at Keyword Line 1"},
      {"polarize 1 1.0 0,39", "0,39 has a Decimal Comma at Keyword Line 1"},
      {"polarize 1 1.5 0.39 2 3 4 5 6 7 8 9 10", "10 is an Extra Value at Keyword Line 1"},
      {"polarize 1 1.5 0.39 -2", "-2" + groups},
      {"polarize 1 1.5 0.39 2x", "2x is not an Integer at Keyword Line 1"},
      {"polarize -1 abc", "abc is not a Finite Number at Keyword Line 1"},
      {"polarize -1 0,9 0.39", "0,9 has a Decimal Comma at Keyword Line 1"},
      {"polarize -1 0.9 0.39 7", "7 is an Extra Value at Keyword Line 1"},
      {"polarize -3 0.9", "-3" + range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ConsoleCapture console;
    // Cleared before each case, so that the check below proves this record was refused and not an
    // earlier one.
    output_control.input_refused = false;
    set_up_sites(console, testing::structure_xyz({1, 2}, {{1, 2}}), "polarize 1 1.0 0.39\n", {c.record});
    // The whole console text is compared, so a second message from the other pass would fail the
    // test.
    EXPECT_EQ(console.text(), "\n KPOLAR  --  POLARIZE " + std::string(c.fault) + "\n");
    EXPECT_TRUE(output_control.input_refused);
    // These are the parameter file's values for type 1. A record such as "polarize 1 1.5 0.39 2x"
    // fails only at its last field, so this shows that nothing is stored until the record has been
    // read whole.
    EXPECT_EQ(polar_sites.polar_alpha(1), 1.0);
    EXPECT_EQ(polar_sites.polar_damp(1), 0.39);
    EXPECT_EQ(prm_polarize.prm_polarize_group_types(1, 1), 0);
  }
  output_control.input_refused = false;
}

TEST(KpolarTest, WithoutPolarizabilitiesPolarizationIsOffAndMultipoleSitesRemain) {
  ConsoleCapture console;
  set_up_sites(console, testing::structure_xyz({1, 2, 3}, {{1, 2}, {2, 3}}),
               "multipole 2 0.3\n0 0 0\n0\n0 0\n0 0 0\n", {});
  // The single site lies on atom 2, so site numbers and atom numbers differ here. Having no
  // polarizability turns off the polarization term but does not remove a site that carries a
  // multipole.
  EXPECT_EQ(mpole_sites.mpole_count, 1);
  EXPECT_EQ(mpole_sites.mpole_atom(1), 2);
  EXPECT_EQ(polar_sites.polar_count, 0);
  EXPECT_FALSE(term_switches.polarizeterm);
  EXPECT_TRUE(term_switches.mpoleterm);
}

}  // namespace
}  // namespace varnos
