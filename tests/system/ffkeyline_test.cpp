#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "forcefield/parameter_file.h"
#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"
#include "support/shared_tables.h"

namespace varnos {
namespace {

void reset_settings() { testing::reset_shared_tables(); }

TEST(FfKeyLine, ValuesOfEveryForm) {
  struct Case {
    std::string line;
    std::function<bool()> holds;
  };
  const std::vector<Case> cases = {
      // Scale values above 1 are stored as their reciprocal.
      {"VDW-14-SCALE 2.0", [] { return vdw_settings.vdw_14_scale == 0.5; }},
      {"vdw-14-scale 0.5", [] { return vdw_settings.vdw_14_scale == 0.5; }},
      {"VDW-14-SCALE 1.0", [] { return vdw_settings.vdw_14_scale == 1.0; }},
      {"POLAR-14-INTRA 4", [] { return polar_scales.polar_14_intra == 0.25; }},
      {"CHG-13-SCALE", [] { return charge_settings.chg_13_scale == 0.0; }},
      {"CHG-14-SCALE abc", [] { return charge_settings.chg_14_scale == 1.0; }},
      // Real, integer and the three-valued reaction field.
      {"ANGLEUNIT 0.5d0", [] { return angle_units.angleunit == 0.5; }},
      {"ELECTRIC 332.05", [] { return charge_settings.electric == 332.05; }},
      {"POLAR-ITER 100", [] { return polar_solver_settings.polar_iter == 100; }},
      {"POLAR-ITER 1.5", [] { return polar_solver_settings.polar_iter == 500; }},
      {"REACTIONFIELD 50", [] {
         return reaction_field.reactionfield_radius == 50.0 && reaction_field.reactionfield_dielectric == 80.0 &&
                reaction_field.reactionfield_terms == 1;
       }},
      {"REACTIONFIELD 5 2.5 3", [] {
         return reaction_field.reactionfield_radius == 5.0 && reaction_field.reactionfield_dielectric == 2.5 &&
                reaction_field.reactionfield_terms == 3;
       }},
      // Words: upper-cased, cut to the field width, blank when none.
      {"FORCEFIELD mmff94", [] { return forcefield_name.forcefield == "MMFF94"; }},
      {"VDWTYPE mm3-hbond", [] { return vdw_settings.vdwtype == VdwForm::mm3_hbond; }},
      {"VDWINDEX typeahead", [] { return vdw_settings.vdwindex == "TYPEA"; }},
      {"POLARIZATION direct", [] { return polar_solver_settings.polarization_type == "DIRECT"; }},
      {"OPBENDTYPE 12", [] { return angle_units.opbendtype.empty(); }},
      // Flags ignore the rest of the line.
      {"VDW-CORRECTION NONE", [] { return vdw_settings.vdw_correction; }},
      {"NEUTRAL-GROUPS", [] { return charge_settings.neutral_groups; }},
      // Switches: NONE clears, four letters count, any other word or none sets.
      {"torsionterm none", [] { return !term_switches.torsionterm; }},
      {"TORSIONTERM nonexistent", [] { return !term_switches.torsionterm; }},
      {"TORSIONTERM 5", [] { return term_switches.torsionterm; }},
      {"METALTERM", [] { return term_switches.metalterm; }},
      {"RXNFIELDTERM yes", [] { return term_switches.rxnfieldterm; }},
      {"BONDTERM ONLY", [] {
         bool others = false;
         for (int k = 2; k <= 24; ++k) others = others || term_switches.slot(k);
         return term_switches.bondterm && !others;
       }},
      // Not a keyword (abbreviation, comment): nothing changes.
      {"VDW-14 2.0", [] { return vdw_settings.vdw_14_scale == 1.0; }},
  };
  for (const Case& c : cases) {
    reset_settings();
    ffkeyline(c.line);
    EXPECT_TRUE(c.holds()) << c.line;
  }
  reset_settings();
}

TEST(FfKeyLine, OnlyLeavesTheTwoFurtherSwitchesAlone) {
  reset_settings();
  term_switches.born_radii_term = true;
  term_switches.pisystem_term = true;
  ffkeyline("VDWTERM ONLY");
  EXPECT_TRUE(term_switches.born_radii_term);
  EXPECT_TRUE(term_switches.pisystem_term);
  ffkeyline("ANGLETERM");
  for (int k = 1; k <= 24; ++k) EXPECT_EQ(term_switches.slot(k), k == 2 || k == 14) << "slot " << k;
  reset_settings();
}

// A value that is no number of its kind, or is not finite, is refused with the
// keyword and its line and leaves the setting: a keyword-file line marks the
// set-up as refused, a setting of the parameter file stops the run at once.
TEST(FfKeyLine, ValuesThatAreNoNumbersOfTheirKindAreRefused) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"BONDUNIT inf", " FFKEYLINE  --  BONDUNIT inf is not a Finite Number at Keyword Line 7"},
      {"bond-quartic 2.3333x", " FFKEYLINE  --  BOND-QUARTIC 2.3333x is not a Finite Number at Keyword Line 7"},
      {"DIELECTRIC 4,5", " FFKEYLINE  --  DIELECTRIC 4,5 is not a Finite Number at Keyword Line 7"},
      {"DIELECTRIC 4 5", " FFKEYLINE  --  DIELECTRIC 5 is an Extra Value at Keyword Line 7"},
      {"REACTIONFIELD 20 nan 2", " FFKEYLINE  --  REACTIONFIELD nan is not a Finite Number at Keyword Line 7"},
      {"REACTIONFIELD 20 80 2.5", " FFKEYLINE  --  REACTIONFIELD 2.5 is not an Integer at Keyword Line 7"},
      {"POLAR-ITER abc", " FFKEYLINE  --  POLAR-ITER abc is not an Integer at Keyword Line 7"},
      {"VDW-CORRECTION yes", " FFKEYLINE  --  VDW-CORRECTION yes is an Extra Value at Keyword Line 7"},
  };
  for (const Case& c : cases) {
    reset_settings();
    output_control.input_refused = false;
    testing::ConsoleCapture console;
    ffkeyline(c.line, ValueLine{ValueLine::File::keyword, 7});
    EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n");
    EXPECT_TRUE(output_control.input_refused) << c.line;
    EXPECT_EQ(valence_units.bondunit, 1.0);
    EXPECT_EQ(valence_units.bond_quartic, 0.0);
    EXPECT_EQ(charge_settings.dielectric, 1.0);
    EXPECT_EQ(polar_solver_settings.polar_iter, 500);
  }
  // In the parameter file the same value ends the run, as a bad record does.
  testing::ConsoleCapture console;
  EXPECT_THROW(ffkeyline("bond-quartic 2.3333x", ValueLine{ValueLine::File::parameter, 12}), FatalStop);
  EXPECT_EQ(console.text().rfind("\n READPRM  --  BOND-QUARTIC 2.3333x is not a Finite Number at Line 12\n", 0), 0u);
  output_control.input_refused = false;
  reset_settings();
}

// POLARIZATION knows two words, and the dipole solver's limits must be above
// 0: anything else is reported, leaves the setting and stops the set-up.
TEST(FfKeyLine, UnknownPolarizationWordsAndLimitsNotPositiveStopTheSetUp) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"POLARIZATION OPT",
       " FFKEYLINE  --  POLARIZATION OPT is an Unknown Polarization Type at Keyword Line 3; Only MUTUAL and DIRECT "
       "are Allowed"},
      {"polarization mutal",
       " FFKEYLINE  --  POLARIZATION MUTAL is an Unknown Polarization Type at Keyword Line 3; Only MUTUAL and "
       "DIRECT are Allowed"},
      {"POLARIZATION DIRECTLY",
       " FFKEYLINE  --  POLARIZATION DIRECTLY is an Unknown Polarization Type at Keyword Line 3; Only MUTUAL and "
       "DIRECT are Allowed"},
      {"POLARIZATION",
       " FFKEYLINE  --  POLARIZATION without a Value at Keyword Line 3; Only MUTUAL and DIRECT are Allowed"},
      {"POLAR-EPS 0", " FFKEYLINE  --  POLAR-EPS 0 out of Range at Keyword Line 3; Only Values above 0 are Allowed"},
      {"POLAR-EPS -1E-6",
       " FFKEYLINE  --  POLAR-EPS -1E-6 out of Range at Keyword Line 3; Only Values above 0 are Allowed"},
      {"POLAR-ITER 0",
       " FFKEYLINE  --  POLAR-ITER 0 out of Range at Keyword Line 3; Only Values from 1 through 2147483647 are "
       "Allowed"},
      {"polar-iter -5",
       " FFKEYLINE  --  POLAR-ITER -5 out of Range at Keyword Line 3; Only Values from 1 through 2147483647 are "
       "Allowed"},
  };
  for (const Case& c : cases) {
    reset_settings();
    output_control.abort_flag = false;
    output_control.input_refused = false;
    testing::ConsoleCapture console;
    ffkeyline(c.line, ValueLine{ValueLine::File::keyword, 3});
    EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n");
    EXPECT_TRUE(output_control.input_refused) << c.line;
    EXPECT_FALSE(output_control.abort_flag) << c.line;
    EXPECT_EQ(polar_solver_settings.polarization_type, "MUTUAL") << c.line;
    EXPECT_EQ(polar_solver_settings.polar_eps, 1.0e-6) << c.line;
    EXPECT_EQ(polar_solver_settings.polar_iter, 500) << c.line;
  }
  output_control.abort_flag = false;
  output_control.input_refused = false;
  reset_settings();
}

TEST(FfKeys, KeywordFileOverridesParameterFileLine) {
  // The parameter file's ONLY rule clears the other switches; the keyword
  // file's later line then decides the van der Waals switch alone.
  reset_settings();
  ffkeyline("VDWTERM ONLY");  // as read from the parameter file
  key_file.key_line_count = 1;
  key_file.key_lines.assign(1, "VDWTERM NONE");
  for (int i = 1; i <= key_file.key_line_count; ++i) ffkeyline(key_file.key_lines(i));
  for (int k = 1; k <= 24; ++k) EXPECT_FALSE(term_switches.slot(k)) << "slot " << k;
  key_file.key_line_count = 0;
  key_file.key_lines.release();
  reset_settings();
}

TEST(FfDefaults, RestoresEverySettingButTheSwitches) {
  ffkeyline("VDWTYPE BUFFERED-14-7");
  ffkeyline("DIELECTRIC 4");
  ffkeyline("BONDTERM NONE");
  ffdefaults();
  EXPECT_EQ(vdw_settings.vdwtype, VdwForm::lennard_jones);
  EXPECT_EQ(charge_settings.dielectric, 1.0);
  EXPECT_EQ(angle_units.angleunit, 0.00030461741978670857);
  EXPECT_EQ(angle_units.strbndunit, 0.017453292519943295);
  EXPECT_FALSE(term_switches.bondterm);
  reset_settings();
}

}  // namespace
}  // namespace varnos
