// Cut-off keywords and the switching polynomials of the pair terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "system/atoms.h"
#include "system/cell_test_support.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/neighbor_lists.h"

namespace varnos {
namespace {

using testing::fresh_state;
using testing::make_cell;
using testing::set_keys;

class CutoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_state();
    polar_solver_settings = PolarSolverSettings{};
  }
  void periodic_keys(const std::vector<std::string>& keys) {
    make_cell(30, 30, 30);
    key_file.key_lines.assign(static_cast<long>(keys.size()), "");
    for (std::size_t k = 0; k < keys.size(); ++k) key_file.key_lines(static_cast<long>(k) + 1) = keys[k];
    key_file.key_line_count = static_cast<int>(keys.size());
    cutoffkeys();
  }
};

TEST_F(CutoffTest, DefaultsWithAndWithoutCell) {
  periodic_keys({});
  const CutoffSettings& s = cutoff_settings;
  EXPECT_EQ(s.vdw_cutoff, 9.0);
  EXPECT_DOUBLE_EQ(s.vdw_taper, 8.1);
  EXPECT_DOUBLE_EQ(s.charge_taper, 5.85);
  EXPECT_DOUBLE_EQ(s.dipole_taper, 6.75);
  EXPECT_DOUBLE_EQ(s.mpole_taper, 5.85);
  EXPECT_EQ(s.ewald_cutoff, 7.0);
  EXPECT_EQ(s.usolve_cutoff, 4.5);
  EXPECT_EQ(neighbor_lists.list_move_squared, 1.0);
  EXPECT_EQ(neighbor_lists.vdw_list_radius_squared, 121.0);
  EXPECT_EQ(neighbor_lists.vdw_list_reach_squared, 169.0);

  fresh_state();
  cutoffkeys();
  EXPECT_EQ(s.charge_cutoff, 1.0e12);
  EXPECT_DOUBLE_EQ(s.vdw_taper, 0.9e12);
  EXPECT_DOUBLE_EQ(s.charge_taper, 0.65e12);
  cuttaper("VDW");
  EXPECT_NE(cutoff_state.taper_coefficients(6), 0.0);
}

TEST_F(CutoffTest, KeywordsInFileOrder) {
  struct Case {
    std::initializer_list<std::string> keys;
    double vdw, charge, mpole, ewald, vdw_taper, charge_taper;
  };
  const Case cases[] = {
      {{"CUTOFF 10", "VDW-CUTOFF 12"}, 12, 10, 10, 10, 10.8, 6.5},
      {{"VDW-CUTOFF 12", "CUTOFF 10"}, 10, 10, 10, 10, 9.0, 6.5},
      {{"EWALD", "CHG-CUTOFF 12", "EWALD-CUTOFF 8"}, 9, 8, 8, 8, 8.1, 5.2},
      {{"VDW-TAPER 7.5"}, 9, 9, 9, 7, 7.5, 5.85},
      {{"VDW-TAPER 0.5"}, 9, 9, 9, 7, 4.5, 5.85},
      {{"CUTOFF abc", "TAPER x"}, 9, 9, 9, 7, 8.1, 5.85},  // unreadable values change nothing
      {{"TRUNCATE"}, 9, 9, 9, 7, 1e12, 1e12},
  };
  for (const Case& c : cases) {
    fresh_state();
    periodic_keys(c.keys);
    const CutoffSettings& s = cutoff_settings;
    EXPECT_EQ(s.vdw_cutoff, c.vdw);
    EXPECT_EQ(s.charge_cutoff, c.charge);
    EXPECT_EQ(s.mpole_cutoff, c.mpole);
    EXPECT_EQ(s.ewald_cutoff, c.ewald);
    EXPECT_DOUBLE_EQ(s.vdw_taper, c.vdw_taper);
    EXPECT_DOUBLE_EQ(s.charge_taper, c.charge_taper);
  }
  periodic_keys({"TRUNCATE"});
  cuttaper("VDW");
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(cutoff_state.taper_coefficients(k), 0.0);

  periodic_keys({"LIST-BUFFER 1", "USOLVE-BUFFER 3"});
  EXPECT_EQ(neighbor_lists.list_move_squared, 0.25);
  EXPECT_EQ(neighbor_lists.usolve_move_squared, 2.25);
}

TEST_F(CutoffTest, CutoffsThatAreNotPositiveAreRefused) {
  // Each line is reported and leaves the cut-offs at their defaults.
  for (const char* line : {"CUTOFF 0", "CUTOFF -5", "VDW-CUTOFF -3", "VDW-CUTOFF 0.0", "CHG-CUTOFF -1",
                           "DPL-CUTOFF 0", "MPOLE-CUTOFF -2"}) {
    fresh_state();
    testing::ConsoleCapture console;
    periodic_keys({line});
    EXPECT_TRUE(output_control.input_refused) << line;
    EXPECT_FALSE(output_control.abort_flag) << line;
    EXPECT_EQ(console.text(), "\n CUTOFFKEYS  --  " + std::string(line) +
                                  " out of Range at Keyword Line 1; Only Values above 0 are Allowed\n");
    EXPECT_EQ(cutoff_settings.vdw_cutoff, 9.0) << line;
    EXPECT_EQ(cutoff_settings.charge_cutoff, 9.0) << line;
    EXPECT_EQ(cutoff_settings.ewald_cutoff, 7.0) << line;
  }
  fresh_state();
  periodic_keys({"CUTOFF 1e-3", "USOLVE-CUTOFF 0"});
  EXPECT_FALSE(output_control.abort_flag);
  EXPECT_FALSE(output_control.input_refused);
  EXPECT_EQ(cutoff_settings.vdw_cutoff, 1.0e-3);
  EXPECT_EQ(cutoff_settings.usolve_cutoff, 0.0);
  // A preconditioner cut-off or a list buffer may be 0, not negative.
  for (const char* line : {"USOLVE-CUTOFF -1", "LIST-BUFFER -1", "USOLVE-BUFFER -0.5"}) {
    fresh_state();
    testing::ConsoleCapture console;
    periodic_keys({line});
    EXPECT_EQ(console.text(), "\n CUTOFFKEYS  --  " + std::string(line) +
                                  " out of Range at Keyword Line 1; Only Values from 0 are Allowed\n");
  }
}

// An Ewald cut-off is at least 1 Angstrom: EWALD-CUTOFF is read within that
// range, whether or not EWALD is given, and states it in one sentence for
// every value below it.  CUTOFF sets the Ewald cut-off with the others, and
// under EWALD (wherever it stands) a CUTOFF line whose value became the Ewald
// cut-off is held to the same range; without it a short CUTOFF is a van der
// Waals matter.
TEST_F(CutoffTest, EwaldCutoffBelowOneAngstromIsRefused) {
  struct Case {
    std::vector<std::string> keys;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {{"EWALD", "EWALD-CUTOFF 1e-6"},
       "\n CUTOFFKEYS  --  EWALD-CUTOFF 1e-6 out of Range at Keyword Line 2; Only Ewald Cut-offs from 1 Angstrom are "
       "Allowed\n"},
      {{"EWALD-CUTOFF -3.0"},
       "\n CUTOFFKEYS  --  EWALD-CUTOFF -3.0 out of Range at Keyword Line 1; Only Ewald Cut-offs from 1 Angstrom are "
       "Allowed\n"},
      {{"EWALD-CUTOFF 0"},
       "\n CUTOFFKEYS  --  EWALD-CUTOFF 0 out of Range at Keyword Line 1; Only Ewald Cut-offs from 1 Angstrom are "
       "Allowed\n"},
      {{"EWALD-CUTOFF 8", "CUTOFF 0.5", "EWALD"},
       "\n CUTOFFKEYS  --  CUTOFF 0.5 out of Range at Keyword Line 2; Only Ewald Cut-offs from 1 Angstrom are "
       "Allowed\n"},
      {{"EWALD", "CUTOFF 0.5", "EWALD-CUTOFF 1"}, ""},
      {{"CUTOFF 0.5"}, ""},
      {{"VERBOSE", "EWALD-CUTOFF 0.5"},
       "\n CUTOFFKEYS  --  EWALD-CUTOFF 0.5 out of Range at Keyword Line 2; Only Ewald Cut-offs from 1 Angstrom are "
       "Allowed\n"},
      // Each line's value is its own: a later line does not excuse it.
      {{"EWALD-CUTOFF 0.5", "EWALD-CUTOFF 8"},
       "\n CUTOFFKEYS  --  EWALD-CUTOFF 0.5 out of Range at Keyword Line 1; Only Ewald Cut-offs from 1 Angstrom are "
       "Allowed\n"},
  };
  for (const Case& c : cases) {
    fresh_state();
    testing::ConsoleCapture console;
    periodic_keys(c.keys);
    EXPECT_EQ(console.text(), c.message) << c.keys.back();
    EXPECT_EQ(output_control.input_refused, *c.message != '\0') << c.keys.back();
  }
}

TEST_F(CutoffTest, NeighbourListSwitchesAndStorage) {
  atom_table.atom_count = 50;
  periodic_keys({"NEIGHBOR-LIST"});
  const CutoffSettings& s = cutoff_settings;
  EXPECT_TRUE(s.use_lists && s.use_vdw_list && s.use_charge_list && s.use_mpole_list && s.use_usolve_list);
  EXPECT_EQ(s.usolve_cutoff, 2.5);
  EXPECT_EQ(neighbor_lists.usolve_list_radius_squared, 4.5 * 4.5);
  // The charge and multipole lists have storage of their own.
  EXPECT_EQ(neighbor_lists.charge_list_count.size(), 50);
  EXPECT_EQ(neighbor_lists.mpole_list_count.size(), 50);
  EXPECT_NE(neighbor_lists.charge_list.data(), neighbor_lists.mpole_list.data());

  polar_solver_settings.polarization_type = "DIRECT";
  periodic_keys({"NEIGHBOR-LIST"});
  EXPECT_FALSE(s.use_usolve_list);
  EXPECT_FALSE(neighbor_lists.usolve_list_count.allocated());

  polar_solver_settings.polarization_type = "MUTUAL";
  periodic_keys({"VDW-LIST"});
  EXPECT_TRUE(neighbor_lists.vdw_list_count.allocated());
  EXPECT_FALSE(neighbor_lists.charge_list_count.allocated());
  EXPECT_EQ(s.usolve_cutoff, 2.5);
}

// The quintic switch for a cut-off of 9 and a taper start of 6: hand-computed
// coefficients, and value 1 at the start and 0 at the cut-off with vanishing
// first and second derivatives at both ends.
TEST_F(CutoffTest, TaperAndChargeShiftCoefficients) {
  periodic_keys({"CHG-CUTOFF 9", "CHG-TAPER 6", "VDW-TAPER 6"});
  cuttaper("CHARGE");
  const CutoffState& st = cutoff_state;
  EXPECT_EQ(st.current_cutoff, 9.0);
  EXPECT_EQ(st.current_taper_start_squared, 36.0);
  const auto& c = st.taper_coefficients;
  EXPECT_NEAR(c(1), 513.0, 1e-10);
  EXPECT_NEAR(c(2), -360.0, 1e-10);
  EXPECT_NEAR(c(3), 100.0, 1e-10);
  EXPECT_NEAR(c(4), -370.0 / 27.0, 1e-12);
  EXPECT_NEAR(c(5), 25.0 / 27.0, 1e-13);
  EXPECT_NEAR(c(6), -2.0 / 81.0, 1e-15);
  for (double r : {6.0, 9.0}) {
    const double value = c(1) + r * (c(2) + r * (c(3) + r * (c(4) + r * (c(5) + r * c(6)))));
    const double first = c(2) + r * (2 * c(3) + r * (3 * c(4) + r * (4 * c(5) + r * 5 * c(6))));
    const double second = 2 * c(3) + r * (6 * c(4) + r * (12 * c(5) + r * 20 * c(6)));
    EXPECT_NEAR(value, r == 6.0 ? 1.0 : 0.0, 1e-9) << r;
    EXPECT_NEAR(first, 0.0, 1e-9) << r;
    EXPECT_NEAR(second, 0.0, 1e-9) << r;
  }
  EXPECT_NEAR(st.charge_shift_coefficients(1), -147.0967, 1e-4);
  EXPECT_NEAR(st.charge_shift_coefficients(8), 6.8286e-5, 1e-9);

  cuttaper("VDW");
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(st.charge_shift_coefficients(k), 0.0);
  EXPECT_NEAR(st.taper_coefficients(1), 513.0, 1e-10);
  cuttaper("EWALD");
  EXPECT_EQ(st.current_cutoff, st.current_taper_start);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(st.taper_coefficients(k), 0.0);
}

TEST_F(CutoffTest, UnknownModeTakesTheSmallestCutoffAndTaper) {
  periodic_keys({"VDW-CUTOFF 9", "CHG-CUTOFF 10", "DPL-CUTOFF 11", "MPOLE-CUTOFF 12", "VDW-TAPER 6.4",
                 "CHG-TAPER 6.3", "DPL-TAPER 6.2", "MPOLE-TAPER 6.1"});
  cuttaper("OTHER");
  EXPECT_EQ(cutoff_state.current_cutoff, 9.0);
  EXPECT_EQ(cutoff_state.current_taper_start, 6.1);
  cuttaper("CHGDPL");
  EXPECT_DOUBLE_EQ(cutoff_state.current_cutoff, std::sqrt(110.0));
  // Each kind's cut-off decides the replicas: in a 20 Angstrom cube the
  // multipole cut-off of 12 needs them, the van der Waals cut-off of 9 not.
  make_cell(20, 20, 20);
  cuttaper("MPOLE");
  EXPECT_TRUE(periodic_box.use_replicas);
  cuttaper("VDW");
  EXPECT_FALSE(periodic_box.use_replicas);
}

}  // namespace
}  // namespace varnos
