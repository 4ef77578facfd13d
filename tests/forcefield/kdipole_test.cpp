// Bond dipoles: type records referred to the smaller type, ring tables,
// specific bonds, and the list of bonds with a moment.
#include <gtest/gtest.h>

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

// Position and vector (along x) of dipole k.
void dipole_on_line(int k, double& at, double& vector) {
  const BondDipoles& b = bond_dipoles;
  const double first = atom_table.x(b.bdipole_list(1, k)), second = atom_table.x(b.bdipole_list(2, k));
  at = first + b.bdipole_position(k) * (second - first);
  vector = b.bdipole_moment(k) * (second > first ? 1.0 : -1.0);
}

TEST(KdipoleTest, ATypeRecordGivesTheSameDipoleWhicheverAtomComesFirst) {
  // Record 7 3: moment 1.5 from the type-7 atom towards the type-3 atom, 0.3 of
  // the way from the type-7 atom.
  for (const std::vector<int>& types : {std::vector<int>{7, 3}, std::vector<int>{3, 7}}) {
    SCOPED_TRACE(types[0]);
    ConsoleCapture console;
    testing::set_up_force_field(console, testing::structure_xyz(types, {{1, 2}}), testing::generic_atom_types(),
                                {"dipole 7 3 1.5 0.3"});
    kdipole();
    EXPECT_EQ(console.text(),
              "\n"
              " Additional Bond Dipole Moment Parameters :\n"
              "\n"
              "     Atom Types         Moment     Position\n"
              "\n"
              "         7   3           1.500       0.300\n");
    EXPECT_EQ(prm_dipole.prm_dipole_key(1), "00030007");
    EXPECT_EQ(prm_dipole.prm_dipole_moment(1), -1.5);
    EXPECT_DOUBLE_EQ(prm_dipole.prm_dipole_position(1), 0.7);
    ASSERT_EQ(bond_dipoles.bdipole_count, 1);
    EXPECT_EQ(atom_table.atom_type(bond_dipoles.bdipole_list(1, 1)), 3);
    const int a7 = types[0] == 7 ? 1 : 2, a3 = 3 - a7;
    const double x7 = atom_table.x(a7), x3 = atom_table.x(a3);
    double at, vector;
    dipole_on_line(1, at, vector);
    EXPECT_NEAR(at, x7 + 0.3 * (x3 - x7), 1e-12);
    EXPECT_EQ(vector, 1.5 * (x3 > x7 ? 1.0 : -1.0));
    EXPECT_TRUE(term_switches.dipoleterm);
  }
}

TEST(KdipoleTest, RingTablesServeOnlyWhenAllThreeHoldEntries) {
  // Cyclopentane (type 1) with a type-2 substituent on atom 1, and cyclohexane.
  const std::string cyclopentane =
      testing::structure_xyz({1, 1, 1, 1, 1, 2}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}});
  const std::string cyclohexane =
      testing::structure_xyz({1, 1, 1, 1, 1, 1, 2}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}});
  const std::string general = "dipole 1 1 0.8\ndipole 1 2 0.3\n";
  struct Case {
    const char* name;
    const std::string& xyz;
    std::string records;
    double ring_moment;  // moment of the ring bonds, 0 for none
  };
  const Case cases[] = {
      {"5-ring entry", cyclopentane, "dipole5 1 1 0.5\ndipole4 9 9 1\ndipole3 9 9 1\n", 0.5},
      {"5-ring table without the pair", cyclopentane, "dipole5 9 9 1\ndipole4 9 9 1\ndipole3 9 9 1\n", 0.0},
      {"no 3-ring entry", cyclopentane, "dipole5 1 1 0.5\ndipole4 9 9 1\n", 0.8},
      {"6-ring", cyclohexane, "dipole5 1 1 0.5\ndipole4 9 9 1\ndipole3 9 9 1\n", 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    testing::set_up_force_field(console, c.xyz, testing::generic_atom_types() + general + c.records, {});
    kdipole();
    const BondDipoles& b = bond_dipoles;
    const int ring_bonds = bond_list.bond_count - 1;
    ASSERT_EQ(b.bdipole_count, c.ring_moment == 0.0 ? 1 : ring_bonds + 1);
    for (int k = 1; k <= b.bdipole_count; ++k) {
      const bool exocyclic = atom_table.atom_type(b.bdipole_list(2, k)) == 2;
      EXPECT_EQ(b.bdipole_moment(k), exocyclic ? 0.3 : c.ring_moment) << k;
      EXPECT_EQ(b.bdipole_position(k), 0.5);
    }
  }
}

TEST(KdipoleTest, SpecificBondsPointFromTheirSecondAtom) {
  // Chain of types 1, 2, 3; only the 1-2 bond has a type record.
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::structure_xyz({1, 2, 3}, {{1, 2}, {2, 3}}),
                              testing::generic_atom_types() + "dipole 1 2 1.0 0.4\n",
                              {"dipole -1 -3 1.0", "DIPOLE -2 -1 2.0", "dipole -3 -2 0.7 0.25", "dipole -1 -9 1.0",
                               "dipole5 -1 -2 3.0", "dipole -1 2 3.0", "dipole -1 -2 nan"});
  kdipole();
  // Records of atoms beyond the structure, of atoms in a ring table, of an
  // atom and a type, or with a value that is no number, are refused.
  EXPECT_EQ(console.text(),
            "\n"
            " KDIPOLE  --  DIPOLE -9 out of Range at Keyword Line 4; Only Negative Atom Numbers from -3 through -1 "
            "are Allowed\n"
            "\n"
            " KDIPOLE  --  DIPOLE5 -1 out of Range at Keyword Line 5; Only Atom Types from 1 through 5000 are "
            "Allowed\n"
            "\n"
            " KDIPOLE  --  DIPOLE 2 out of Range at Keyword Line 6; Only Negative Atom Numbers from -3 through -1 "
            "are Allowed\n"
            "\n"
            " KDIPOLE  --  DIPOLE nan is not a Finite Number at Keyword Line 7\n"
            "\n"
            " Additional Bond Dipoles for Specific Bonds :\n"
            "\n"
            "     Bonded Atoms       Moment     Position\n"
            "\n"
            "        2 -    1         2.000       0.500\n"
            "        3 -    2         0.700       0.250\n");
  EXPECT_TRUE(output_control.input_refused);
  const BondDipoles& b = bond_dipoles;
  ASSERT_EQ(b.bdipole_count, 2);
  // Record -2 -1: 2.0 Debye from atom 1 (its second atom, also the lower type) towards atom 2.
  EXPECT_EQ(b.bdipole_list(1, 1), 1);
  EXPECT_EQ(b.bdipole_list(2, 1), 2);
  EXPECT_EQ(b.bdipole_moment(1), 2.0);
  EXPECT_EQ(b.bdipole_position(1), 0.5);
  EXPECT_EQ(b.bdipole_list(1, 2), 2);
  EXPECT_EQ(b.bdipole_list(2, 2), 3);
  EXPECT_EQ(b.bdipole_moment(2), 0.7);
  EXPECT_EQ(b.bdipole_position(2), 0.25);
}

TEST(KdipoleTest, AZeroMomentRemovesTheDipoleAndNoDipoleSwitchesBothTermsOff) {
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::structure_xyz({1, 2}, {{1, 2}}),
                              testing::generic_atom_types() + "dipole 1 2 1.0\n", {"dipole -1 -2 0"});
  kdipole();
  EXPECT_EQ(bond_dipoles.bdipole_count, 0);
  EXPECT_FALSE(term_switches.dipoleterm);
  EXPECT_FALSE(term_switches.chgdplterm);
  EXPECT_FALSE(output_control.abort_flag);
}

}  // namespace
}  // namespace varnos
