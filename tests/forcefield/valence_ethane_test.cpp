// Bond, angle and torsion parameters of ethane from a parameter file of ours,
// and the report of a parameter file that lacks a bond record.
#include <gtest/gtest.h>

#include <cmath>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// Ethane with the given parameter-file text: types, bonds, angles, torsions.
void assign_ethane(const std::string& prm) {
  // The parameter tables, switches and flags are shared globals, so the reset comes first to keep
  // one test's results out of the next. The structure and the parameters must both be loaded
  // before the k-routines look up the values for its bonds, angles and torsions.
  testing::reset_valence_state();
  testing::load_structure(testing::read_fixture("valence_ethane.xyz"));
  testing::load_parameters_text(prm);
  katom();
  kbond();
  kangle();
  ktors();
}

TEST(ValenceEthaneTest, BondAngleAndTorsionValues) {
  ConsoleCapture console;
  assign_ethane(testing::read_fixture("valence_ethane.prm"));
  // Silence is part of the result: an item without a record would be listed here.
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(output_control.abort_flag);

  // Bond 1 is C1-C2, bonds 2 to 7 are C-H.
  ASSERT_EQ(bond_list.bond_count, 7);
  EXPECT_DOUBLE_EQ(bond_params.bond_k(1), 322.0);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), 1.526);
  for (int i = 2; i <= 7; ++i) {
    EXPECT_DOUBLE_EQ(bond_params.bond_k(i), 340.0);
    EXPECT_DOUBLE_EQ(bond_params.bond_length(i), 1.09);
  }

  // The ideal angle follows the hydrogens on the centre other than the two
  // end atoms: C-C-H angles have two more (third value), H-C-H angles one
  // more (second value).
  ASSERT_EQ(angle_list.angle_count, 12);
  // Each carbon contributes three C-C-H and three H-C-H angles, which makes 12.
  for (int i = 1; i <= 12; ++i) {
    const int ia = angle_list.angle_atoms(1, i);
    const int ic = angle_list.angle_atoms(3, i);
    // Atoms 1 and 2 are the carbons, so an end atom numbered 2 or less marks a C-C-H angle. Ends 3
    // and 4, for example, belong to an H-C-H angle and expect 33.0 and 108.4.
    const bool ccx = ia <= 2 || ic <= 2;
    SCOPED_TRACE(i);
    EXPECT_EQ(angle_params.angle_kind(i), "HARMONIC");
    EXPECT_DOUBLE_EQ(angle_params.angle_k(i), ccx ? 37.5 : 33.0);
    EXPECT_DOUBLE_EQ(angle_params.angle_ideal(i), ccx ? 110.7 : 108.4);
    EXPECT_DOUBLE_EQ(angle_params.angle_fold(i), 0.0);
  }

  // Every H-C-C-H torsion: 1-fold 0.1 at 0, 2-fold 0.05 at 180, 3-fold 0.15 at 0.
  ASSERT_EQ(torsion_list.torsion_count, 9);
  // Three hydrogens on one carbon times three on the other give the 9 torsions.
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    const double amplitude[6] = {0.1, 0.05, 0.15, 0.0, 0.0, 0.0};
    const double phase[6] = {0.0, 180.0, 0.0, 0.0, 0.0, 0.0};
    for (int k = 1; k <= 6; ++k) {
      const Array2<double>& fold = torsion_params.fold(k);
      EXPECT_DOUBLE_EQ(fold(1, i), amplitude[k - 1]);
      EXPECT_DOUBLE_EQ(fold(2, i), phase[k - 1]);
      // Row 3 holds the cosine of the phase, so it is -1 for the 2-fold term and 1 even for the
      // absent folds 4 to 6, whose phase is 0.
      EXPECT_DOUBLE_EQ(fold(3, i), std::cos(phase[k - 1] * M_PI / 180.0));
      // Row 4 vanishes at 0 and 180 degrees, as a sine does. The tolerance is needed because the
      // sine of M_PI in double precision is about 1.2e-16, not exactly zero.
      EXPECT_NEAR(fold(4, i), 0.0, 1e-15);
    }
  }
  EXPECT_TRUE(term_switches.bondterm);
  EXPECT_TRUE(term_switches.angleterm);
  EXPECT_TRUE(term_switches.torsionterm);
}

TEST(ValenceEthaneTest, MissingBondRecordIsListedAndRaisesTheAbortFlag) {
  ConsoleCapture console;
  assign_ethane(testing::without_lines(testing::read_fixture("valence_ethane.prm"), "bond      1    2"));
  const std::string expected =
      "\n"
      " Undefined Bond Stretching Parameters :\n"
      "\n"
      " Type             Atom Names           Atom Classes\n"
      "\n"
      " Bond            1-C       3-H             1    2\n"
      " Bond            1-C       4-H             1    2\n"
      " Bond            1-C       5-H             1    2\n"
      " Bond            2-C       6-H             1    2\n"
      " Bond            2-C       7-H             1    2\n"
      " Bond            2-C       8-H             1    2\n";
  // The exact match also shows that six undefined bonds share one heading, and that kangle and
  // ktors, which run after kbond, add nothing to the report.
  EXPECT_EQ(console.text(), expected);
  EXPECT_TRUE(output_control.abort_flag);
  // An undefined bond is left with zeros, while bond 1, whose record is still there, gets its
  // values: one missing record does not stop the assignment of the others.
  EXPECT_EQ(bond_params.bond_k(2), 0.0);
  EXPECT_EQ(bond_params.bond_length(2), 0.0);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), 1.526);
}

// Listing and aborting are separate outcomes: with every atom inactive the bonds are still listed
// but the abort flag stays down, and with the bond term off neither happens.
TEST(ValenceEthaneTest, UndefinedItemsStopTheRunOnlyForActiveAtomsAndSwitchedOnTerms) {
  const std::string prm = testing::without_lines(testing::read_fixture("valence_ethane.prm"), "bond      1    2");
  struct Case {
    const char* name;
    bool all_inactive;
    bool bondterm;
    bool listed;
    bool abort;
  };
  const Case cases[] = {
      {"active atoms", false, true, true, true},
      {"inactive atoms", true, true, true, false},
      {"bond term off", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    testing::reset_valence_state();
    testing::load_structure(testing::read_fixture("valence_ethane.xyz"));
    testing::load_parameters_text(prm);
    katom();
    // The activity and the switch change between katom and kbond, a gap that assign_ethane does
    // not offer.
    if (c.all_inactive) active_atoms.atom_active.fill(false);
    term_switches.bondterm = c.bondterm;
    console.clear();
    kbond();
    EXPECT_EQ(console.text().find("Undefined Bond Stretching") != std::string::npos, c.listed);
    EXPECT_EQ(output_control.abort_flag, c.abort);
    // Holds in all three cases: turning off this one switch silences the report, yet kbond still
    // assigns the C-C bond.
    EXPECT_DOUBLE_EQ(bond_params.bond_k(1), 322.0);
  }
}

TEST(ValenceEthaneTest, AtomsOfAtomicNumberZeroAreNotReported) {
  // The hydrogen type gets atomic number 0: its undefined bonds stay silent.
  ConsoleCapture console;
  // Without this record the C-H bonds are undefined, so there is something to keep silent about.
  std::string prm = testing::without_lines(testing::read_fixture("valence_ethane.prm"), "bond      1    2");
  prm = testing::without_lines(prm, "Ethane Hydrogen");
  // The replacement keeps type 2 and class 2, so the structure and the remaining records still
  // refer to it.
  prm += "atom      2    2    H     \"Dummy Hydrogen\"               0     1.008    1\n";
  assign_ethane(prm);
  // Each undefined bond has just one hydrogen, so a single atom of atomic number 0 is enough to
  // leave the bond out of the report and the abort flag down.
  EXPECT_EQ(console.text().find("Undefined"), std::string::npos) << console.text();
  EXPECT_FALSE(output_control.abort_flag);
}

}  // namespace
}  // namespace varnos
