/*
 * These tests drive piupdate() and piadjust() on two separate ethylenes and check when the SCF
 * runs, how bond orders change the bond and torsion parameters, and what the debug tables print.
 * Every test calls set_up() first, which assigns the parameters and the pi pieces in globals; the
 * test then sets pi_scf_interval or the bond orders and reads the results back from those globals
 * or from the console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "pisystem/pi_test_support.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

class PiUpdate : public ::testing::Test {
 protected:
  void TearDown() override {
    testing::reset_valence_state();
    testing::reset_pi_state();
  }
  // Two ethylenes 5 Angstrom apart, C1=C2 and C7=C8, each a pi piece, with
  // set-up bond and torsion values.
  void set_up() {
    std::vector<testing::Atom> atoms = testing::ethylene();
    for (testing::Atom a : testing::ethylene()) {
      a.z += 5.0;
      // The second molecule follows the six atoms of the first, so its neighbour numbers move up
      // by 6 and C1=C2 becomes C7=C8.
      for (int& b : a.bonded) b += 6;
      atoms.push_back(a);
    }
    testing::reset_pi_state();
    testing::reset_valence_state();
    testing::load_structure(testing::xyz_text(atoms));
    testing::set_keywords({"PISYSTEM 1 2 7 8", "PIATOM 1 1.0 -11.16 11.13", "PIBOND 1 1 100.0 0.2"});
    testing::load_parameters_text(testing::pi_atom_types() + "bond 1 1 500.0 1.34\nbond 1 4 340.0 1.09\n"
                                  "torsion 4 1 1 4 0.0 0.0 1 5.0 180.0 2 0.0 0.0 3\n");
    output_control.suppress_listings = true;
    katom();
    kbond();
    ktors();
    pisetup();
    korbit();
    // Drops the output of the set-up, so a test sees only what its own calls print.
    console_.clear();
  }
  // Counts the headings of piece 1, which stand for one run each, although a run handles both
  // pieces. It needs debug output switched on, and since the console is not cleared between steps
  // the count accumulates.
  int scf_runs() {
    const std::string text = console_.text();
    int runs = 0;
    for (std::size_t p = text.find(" MOs for Pi-System   1 :"); p != std::string::npos;
         p = text.find(" MOs for Pi-System   1 :", p + 1))
      ++runs;
    return runs;
  }
  ConsoleCapture console_;
};

TEST_F(PiUpdate, TheIntervalDecidesWhichCallsRunTheScf) {
  set_up();
  output_control.debug = true;
  struct Step {
    int interval, calls, runs, counter;
  };
  // Runs accumulate over the steps.
  const Step steps[] = {{0, 3, 0, 3}, {1, 1, 1, 0}, {1, 2, 3, 0}, {3, 2, 3, 2}, {3, 1, 4, 0}, {3, 6, 6, 0}};
  for (const Step& s : steps) {
    pi_system.pi_scf_interval = s.interval;
    for (int k = 0; k < s.calls; ++k) piupdate();
    EXPECT_EQ(scf_runs(), s.runs);
    EXPECT_EQ(pi_system.pi_scf_call_count, s.counter);
  }
  // After a run the lists hold the last piece.
  EXPECT_EQ(pi_system.pi_atom_count, 2);
  EXPECT_EQ(pi_system.pi_atom_list(1), 7);
  EXPECT_EQ(pi_system.pi_bond_count, 1);
  EXPECT_EQ(pi_system.pi_tors_count, 4);
  // The counter saturates instead of overflowing.
  pi_system.pi_scf_interval = 0;
  pi_system.pi_scf_call_count = 2147483647;
  piupdate();
  EXPECT_EQ(pi_system.pi_scf_call_count, 2147483647);
}

TEST_F(PiUpdate, WithoutPiAtomsNothingIsCounted) {
  set_up();
  pi_system.pi_atom_count = 0;
  // A nonzero start shows both an increment and a reset to zero.
  pi_system.pi_scf_call_count = 5;
  piupdate();
  EXPECT_EQ(pi_system.pi_scf_call_count, 5);
}

TEST_F(PiUpdate, AdjustmentStartsFromTheSetUpValues) {
  set_up();
  PiSystem& ps = pi_system;
  // The lists hold the last piece: C7=C8 and its four torsions.
  ps.pi_scf_interval = 1;
  // This run fills the bond and torsion lists, which are read from here on.
  piupdate();
  const int b = ps.pi_bond_list(1, 1);
  struct Case {
    double order, planar, k, length, amplitude;
  };
  // An order of exactly 1 gives back the set-up values exactly.
  const Case cases[] = {{1.0, 1.0, 500.0, 1.34, 5.0}, {0.5, 0.5, 450.0, 1.44, 2.5}, {1.0, 0.8, 500.0, 1.34, 4.0}};
  for (const Case& c : cases) {
    for (int m = 1; m <= ps.pi_bond_count; ++m) {
      ps.pi_bond_order_nonplanar(m) = c.order;
      ps.pi_bond_order_planar(m) = c.planar;
    }
    piadjust();
    EXPECT_EQ(bond_params.bond_k(b), c.k);
    EXPECT_DOUBLE_EQ(bond_params.bond_length(b), c.length);
    for (int e = 1; e <= ps.pi_tors_count; ++e)
      EXPECT_DOUBLE_EQ(torsion_params.torsion_fold2(1, ps.pi_tors_list(1, e)), c.amplitude);
  }
}

TEST_F(PiUpdate, DebugTablesOfTheAlteredParameters) {
  set_up();
  output_control.debug = true;
  pi_system.pi_scf_interval = 1;
  piupdate();
  const std::string text = console_.text();
  EXPECT_NE(text.find("\n Modified Pariser-Parr-Pople MOs for Pi-System   2 :\n"), std::string::npos);
  // The expected text stops at the arrow: the initial values are known from set_up(), the final
  // ones depend on the computed bond orders.
  EXPECT_NE(text.find("\n Altered Bond Stretching Parameters for Pi-System :\n\n"
                      " Type              Atom Names                 Initial                Final\n\n"
                      " Bond            1-C        2-C          500.000  1.3400  -->"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n Altered 2-Fold Torsional Parameters for Pi-System :\n\n"
                      " Type                         Atom Names                  Initial        Final\n\n"
                      " Torsion         3-H        1-C        2-C        5-H       5.000  -->"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace varnos
