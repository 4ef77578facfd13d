// The van der Waals form as set by VDWTYPE: names, the report of a name that
// names no form, each form's own routines, and the annealing's right-hand
// side (gradient and diagonal through one entry) against the separate calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "../support/console_capture.h"
#include "energy/hessian.h"
#include "energy/terms.h"
#include "frame/run_control.h"
#include "vdw/vdw_form_table.h"
#include "vdw/vdw_terms.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

TEST(VdwForms, NamesReadBackAndAnUnknownNameIsReported) {
  for (int k = 0; k < kVdwFormCount; ++k) {
    const VdwForm form = static_cast<VdwForm>(k);
    EXPECT_EQ(vdw_form_named(vdw_form_name(form)), form);
  }
  struct Case {
    const char* line;
    const char* message;  // empty: accepted
    VdwForm form;
  };
  const std::string forms = "; Only LENNARD-JONES, BUCKINGHAM, MM3-HBOND, BUFFERED-14-7 and GAUSSIAN are Allowed\n";
  const std::string bogus =
      "\n FFKEYLINE  --  VDWTYPE BOGUS is an Unknown Van der Waals Potential Type at Keyword Line 0" + forms;
  const std::string none = "\n FFKEYLINE  --  VDWTYPE Lacks a Required Value at Keyword Line 0" + forms;
  const Case cases[] = {
      {"VDWTYPE buffered-14-7", "", VdwForm::buffered_14_7},
      {"vdwtype Gaussian", "", VdwForm::gaussian},
      {"VDWTYPE BOGUS", bogus.c_str(), VdwForm::buckingham},
      {"VDWTYPE", none.c_str(), VdwForm::buckingham},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset_ff_settings();
    ASSERT_TRUE(set_vdw_form("BUCKINGHAM"));
    output_control.abort_flag = false;
    output_control.input_refused = false;
    testing::ConsoleCapture console;
    ffkeyline(c.line);
    EXPECT_EQ(console.text(), c.message);
    EXPECT_EQ(output_control.input_refused, std::string(c.message) != "");
    EXPECT_EQ(vdw_settings.vdwtype, c.form);
  }
  output_control.abort_flag = false;
  output_control.input_refused = false;
  reset_ff_settings();
}

TEST(VdwForms, EachFormHasItsOwnRoutines) {
  std::set<void (*)()> energies, gradients;
  std::set<VdwRowRoutine> rows;
  std::set<VdwDiagonalRoutine> diagonals;
  for (int k = 0; k < kVdwFormCount; ++k) {
    const VdwFormRoutines& r = vdw_form_routines(static_cast<VdwForm>(k));
    energies.insert(r.energy);
    gradients.insert(r.energy_gradient);
    rows.insert(r.rows);
    diagonals.insert(r.diagonal);
  }
  for (const std::size_t size : {energies.size(), gradients.size(), rows.size(), diagonals.size()})
    EXPECT_EQ(size, static_cast<std::size_t>(kVdwFormCount));
  EXPECT_FALSE(energies.contains(nullptr));
  EXPECT_FALSE(rows.contains(nullptr));
  EXPECT_EQ(vdw_form_routines(VdwForm::lennard_jones).energy, &elj);
  EXPECT_EQ(vdw_form_routines(VdwForm::gaussian).energy_gradient, &egauss1);
  EXPECT_EQ(vdw_form_routines(VdwForm::gaussian).tail, VdwTail::none);
}

// A cluster with the van der Waals term (one-pass diagonal) and the wall
// (rows per atom): one entry gives the energy and gradient of GRADIENT bit
// for bit, and the diagonal of the diagonal path to rounding (the smoothed
// forms sum gradient and diagonal in one pass, in another order).
TEST(VdwForms, RightHandSideEqualsGradientThenDiagonal) {
  for (const char* form : {"LENNARD-JONES", "GAUSSIAN", "BUFFERED-14-7"}) {
    for (const bool smoothing : {false, true}) {
      SCOPED_TRACE(std::string(form) + (smoothing ? " smoothed" : ""));
      if (smoothing && std::string(form) == "BUFFERED-14-7") continue;
      testing::vdw_atoms(testing::jittered_grid(3.6, 0.4, 7));
      testing::set_pair_tables({1.9}, {0.24});
      testing::vdw_keys({});
      ASSERT_TRUE(set_vdw_form(form));
      VdwSettings& s = vdw_settings;
      s.gauss_term_count = 2;
      s.gauss_terms(1, 1) = 14487.1, s.gauss_terms(2, 1) = 11.404150184702447;
      s.gauss_terms(1, 2) = -5.55338, s.gauss_terms(2, 2) = 1.5438568576991818;
      potential_smoothing.use_smoothing = smoothing;
      const int n = atom_table.atom_count;
      potential_smoothing.m2.assign(n, 0.3);
      term_switches.restrainterm = true;
      restraints.use_wall = true;
      restraints.wall_value = 6.0;

      double e1 = 0.0, e2 = 0.0;
      Array2<double> g1, g2;
      Array1<double> d1, d2;
      gradient(e1, g1);
      hessian_diagonal(d1);
      gradient_and_diagonal(e2, g2, d2);
      EXPECT_NE(e1, 0.0);
      EXPECT_EQ(e1, e2);
      ASSERT_EQ(d2.size(), 3 * n);
      for (int i = 1; i <= n; ++i)
        for (int a = 1; a <= 3; ++a) EXPECT_EQ(g1(a, i), g2(a, i));
      for (int r = 1; r <= 3 * n; ++r) EXPECT_NEAR(d1(r), d2(r), 1e-12 * std::max(1.0, std::fabs(d1(r)))) << r;
      EXPECT_NE(d1(1), 0.0);
    }
  }
  potential_smoothing = PotentialSmoothing{};
}

}  // namespace
}  // namespace varnos
