/*
 * Checks how korbit turns the PIATOM and PIBOND keyword records into values for the atoms and
 * bonds of the pi system, and what it prints and flags when records are bad or missing. Each test
 * builds a small structure with its keyword lines, runs pisetup and then korbit, and compares the
 * console text, the parameter tables and the run flags. A refused record raises input_refused,
 * while a parameter that is needed but missing raises abort_flag. The tables and flags are global,
 * so the fixture resets the tables after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "pisystem/pi_test_support.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

class Korbit : public ::testing::Test {
 protected:
  void TearDown() override {
    testing::reset_valence_state();
    testing::reset_pi_state();
  }
  // Ethylene-like pair C1=C2 with two hydrogens on each carbon, the carbons
  // named as the pi system, and the keyword lines given.
  void set_up_pair(const std::vector<std::string>& keys, int second_type = 1, const std::string& extra = "") {
    std::vector<std::string> all = {"PISYSTEM 1 2"};
    all.insert(all.end(), keys.begin(), keys.end());
    testing::set_up_pi_structure(console_, {1, second_type, 4, 4, 4, 4}, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}},
                                 all, extra);
    pisetup();
    // Only what korbit prints is left for the tests to compare.
    console_.clear();
  }
  ConsoleCapture console_;
};

TEST_F(Korbit, KeywordRecordsAreListedAndStored) {
  set_up_pair({"PIATOM 1 1.0 -27.21138503 11.0", "PIBOND 12 3 1.5 0.2", "pibond 3 12 2.5 0.25",
               "PIBOND5 1 1 3.0 0.3", "PIBOND 1 1 100.0 0.17"});
  korbit();
  EXPECT_EQ(console_.text(),
            "\n Additional Pisystem Atom Parameters :\n\n"
            "      Atom Type   Electron   Ionization   Repulsion\n\n"
            "           1        1.000      -27.211      11.000\n"
            "\n Additional Pisystem Bond Parameters :\n\n"
            "      Atom Types       d Force    d Length\n\n"
            "        12   3           1.500      0.200\n"
            "         3  12           2.500      0.250\n"
            "         1   1           3.000      0.300   5-Ring\n"
            "         1   1         100.000      0.170\n");
  // Four bond records leave two entries here: the 5-ring record goes to its own table, and 12 3
  // and 3 12 share one key.
  EXPECT_EQ(prm_pi.prm_pibond_key.count(), 2);
  // The key holds the two classes in ascending order, four digits each, so the order in the record
  // does not matter. The later record wins, which is why the force value below is 2.5 and not 1.5.
  EXPECT_EQ(prm_pi.prm_pibond_key(1), "00030012");
  EXPECT_EQ(prm_pi.prm_pibond_dforce(1), 2.5);
  EXPECT_EQ(prm_pi.prm_pibond5_key.count(), 1);
  // The electronvolt value becomes exactly one hartree.
  EXPECT_NEAR(pi_orbital_params.pi_ionization(1), -1.0, 1e-15);
  EXPECT_EQ(pi_orbital_params.pi_electrons(2), 1.0);
  // The C1=C2 bond lies in no ring, so it takes the general record and not the 3.0 of the 5-ring
  // one.
  EXPECT_EQ(pi_orbital_params.pi_bond_force_slope(1), 100.0);
  EXPECT_EQ(pi_orbital_params.pi_bond_length_slope(1), 0.17);
  EXPECT_FALSE(output_control.abort_flag);
}

TEST_F(Korbit, ValuesGoByAtomTypeAndOutOfRangeTypesAreRefused) {
  // Atom 2 is type 7 of class 1: it takes the values of type 7, not those
  // of its class.
  set_up_pair({"PIATOM 1 2.0 -20.0 20.0", "PIATOM 7 1.0 -11.16 11.13", "PIATOM 0 1.0 -1.0 1.0",
               "PIATOM 1001 1.0 -1.0 1.0"}, 7,
              "atom  7  1  C  \"Carbon Too\"  6  12.011  3\n");
  korbit();
  const std::string text = console_.text();
  EXPECT_EQ(text.find("           0        1.000"), std::string::npos);  // a refused record is not listed
  EXPECT_NE(text.find("\n KORBIT  --  PIATOM 0 out of Range at Keyword Line 4; Only Atom Types from 1 through 1000 "
                      "are Allowed\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n KORBIT  --  PIATOM 1001 out of Range at Keyword Line 5; Only Atom Types from 1 through "
                      "1000 are Allowed\n"),
            std::string::npos);
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_TRUE(output_control.abort_flag);  // no PIBOND values for the pi bond
  EXPECT_EQ(pi_orbital_params.pi_electrons(1), 2.0);
  EXPECT_EQ(pi_orbital_params.pi_electrons(2), 1.0);
  // Repulsions are entered in electronvolts and stored in hartree, as the ionizations are: 11.13
  // becomes about 0.409.
  EXPECT_NEAR(pi_orbital_params.pi_repulsion(2), 11.13 / 27.21138503, 1e-15);
}

// Ionization potentials are negative energies; a positive one is named once
// per atom type, whatever the number of its atoms, and the run goes on.
TEST_F(Korbit, PositiveIonizationPotentialsAreWarnedOnce) {
  struct Case {
    std::string piatom;
    std::string message;
  };
  const Case cases[] = {
      {"PIATOM 1 1.0 11.16 11.13",
       "\n KORBIT  --  Warning, Positive Ionization Potential of   11.160 eV for Pi-System Atom Type    1\n"},
      {"PIATOM 1 1.0 -11.16 11.13", ""},
      {"PIATOM 1 1.0 0.0 11.13", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piatom);
    // Both carbons are of type 1, so the single expected message shows that the warning goes by
    // type and not by atom. The case with 0.0 marks the boundary: zero is not warned about.
    set_up_pair({c.piatom, "PIBOND 1 1 1.0 0.1"});
    output_control.suppress_listings = true;
    korbit();
    EXPECT_EQ(console_.text(), c.message);
    EXPECT_FALSE(output_control.abort_flag);
  }
}

// Pi electrons outside 0 to 2 are refused at their record (the orbitals of a
// piece could not hold them), and the atoms keep none; an atom without a
// Slater exponent is a missing parameter.
TEST_F(Korbit, UnusablePiAtomsStopTheSetUp) {
  // A second_type of 1 tests the electron range; 8 makes atom 2 the potassium of the extra
  // parameter line, with a valid PIATOM record.
  struct Case {
    std::string piatom;
    int second_type;
    std::string message;
  };
  const Case cases[] = {
      {"PIATOM 1 3.0 -11.0 11.0", 1,
       "\n KORBIT  --  PIATOM 3.0 out of Range at Keyword Line 2; Only Pi Electrons from 0 through 2 are Allowed\n"},
      {"PIATOM 1 -0.5 -11.0 11.0", 1,
       "\n KORBIT  --  PIATOM -0.5 out of Range at Keyword Line 2; Only Pi Electrons from 0 through 2 are Allowed\n"},
      {"PIATOM 1 1.0 -11.0 11.0", 8, "\n KORBIT  --  Pi-System Atom     2 of Atomic Number  19 has no Slater Exponent\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piatom);
    // The PIBOND 1 8 record covers the bond to the potassium, so the Slater exponent is the only
    // thing missing in that case.
    set_up_pair({c.piatom, "PIBOND 1 1 1.0 0.1", "PIBOND 1 8 1.0 0.1"}, c.second_type,
                "atom  8  8  K  \"Potassium\"  19  39.1  3\n");
    output_control.suppress_listings = true;
    korbit();
    EXPECT_EQ(console_.text(), c.message);
    // The two kinds of failure raise different flags: a bad record sets input_refused alone, a
    // missing exponent abort_flag alone.
    const bool refused = c.second_type == 1;
    EXPECT_EQ(output_control.input_refused, refused);
    EXPECT_EQ(output_control.abort_flag, !refused);
    if (refused) {
      EXPECT_EQ(pi_orbital_params.pi_electrons(1), 0.0);
    }
    // Cleared so that the flags of one case cannot carry over into the next.
    output_control.input_refused = output_control.abort_flag = false;
  }
}

// The three carbon-carbon bonds are pi bonds and are listed one by one below a single heading. The
// bonds to hydrogen need no pi values and must not appear.
TEST_F(Korbit, UndefinedPiBondsAreReportedUnderOneHeader) {
  // C1=C2-C3=C4, no PIBOND records at all.
  testing::set_up_pi_structure(console_, {1, 1, 1, 1, 4, 4, 4, 4, 4, 4},
                               {{1, 2}, {2, 3}, {3, 4}, {1, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}, {4, 10}},
                               {"PISYSTEM 1 2 3 4"});
  pisetup();
  console_.clear();
  korbit();
  EXPECT_EQ(console_.text(),
            "\n Undefined Conjugated Pibond Parameters :\n\n"
            " Type             Atom Names           Atom Classes\n\n"
            " Pibond          1-C       2-C             1    1\n"
            " Pibond          2-C       3-C             1    1\n"
            " Pibond          3-C       4-C             1    1\n");
  EXPECT_TRUE(output_control.abort_flag);
}

TEST_F(Korbit, FiveRingBondsUseTheirOwnTableWhileItHasEntries) {
  // Five ring carbons, each with one hydrogen.
  std::vector<std::pair<int, int>> bonds = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 5}};
  // Carbon i carries hydrogen i + 5, so the hydrogens are atoms 6 to 10.
  for (int i = 1; i <= 5; ++i) bonds.push_back({i, i + 5});
  // The slope is the value expected on the first ring bond. The PIBOND4 record has no effect on a
  // five-membered ring. In the last case the 5-ring table has an entry, but only for classes 4 4:
  // the lookup does not fall back to the general 1 1 record, so the bond is undefined and its
  // slope stays 0.
  struct Case {
    std::vector<std::string> records;
    bool undefined;
    double slope;
  };
  const Case cases[] = {
      {{"PIBOND 1 1 1.0 0.1"}, false, 1.0},
      {{"PIBOND 1 1 1.0 0.1", "PIBOND4 1 1 4.0 0.1"}, false, 1.0},
      {{"PIBOND 1 1 1.0 0.1", "PIBOND5 1 1 5.0 0.1"}, false, 5.0},
      {{"PIBOND 1 1 1.0 0.1", "PIBOND5 4 4 5.0 0.1"}, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records.back());
    std::vector<std::string> keys = {"PISYSTEM -1 5"};
    keys.insert(keys.end(), c.records.begin(), c.records.end());
    testing::set_up_pi_structure(console_, {1, 1, 1, 1, 1, 4, 4, 4, 4, 4}, bonds, keys);
    output_control.suppress_listings = true;
    pisetup();
    korbit();
    EXPECT_EQ(output_control.abort_flag, c.undefined);
    EXPECT_EQ(pi_orbital_params.pi_bond_force_slope(1), c.slope);
    // The comparison of the search result with npos is made first, so the 5-Ring line must be
    // present exactly when the case expects an undefined bond.
    EXPECT_EQ(console_.text().find(" 5-Ring          1-C       2-C") != std::string::npos, c.undefined);
  }
}

TEST_F(Korbit, FullPiBondTableRefusesNewKeysOnly) {
  std::vector<std::string> keys;
  // These 500 distinct keys fill the table. The 501 record then needs a new entry and is refused,
  // while the second record for 7 999 finds its key and only replaces the values.
  for (int i = 1; i <= 500; ++i) keys.push_back("PIBOND " + std::to_string(i) + " 999 1.0 0.1");
  keys.push_back("PIBOND 501 999 1.0 0.1");
  keys.push_back("PIBOND 7 999 9.0 0.1");
  set_up_pair(keys);
  output_control.suppress_listings = true;
  korbit();
  // No record names classes 1 1, so the C1=C2 bond is reported as undefined after the message
  // about the full table.
  EXPECT_EQ(console_.text(), "\n KORBIT  --  Too many Pisystem Bond Type Parameters\n"
                             "\n Undefined Conjugated Pibond Parameters :\n\n"
                             " Type             Atom Names           Atom Classes\n\n"
                             " Pibond          1-C       2-C             1    1\n");
  // Entry 7 belongs to 7 999, since the records were stored in order; 9.0 shows that the update
  // went through with the table full.
  EXPECT_EQ(prm_pi.prm_pibond_dforce(7), 9.0);
}

}  // namespace
}  // namespace varnos
