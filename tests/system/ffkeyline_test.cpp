#include <gtest/gtest.h>

#include <cctype>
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
      // Words: upper-cased; a name is cut to its field width, blank when none.
      {"FORCEFIELD mmff94", [] { return forcefield_name.forcefield == "MMFF94"; }},
      {"FORCEFIELD", [] { return forcefield_name.forcefield.empty(); }},
      {"VDWTYPE mm3-hbond", [] { return vdw_settings.vdwtype == VdwForm::mm3_hbond; }},
      {"VDWINDEX type", [] { return vdw_settings.vdwindex == "TYPE"; }},
      {"POLARIZATION direct", [] { return polar_solver_settings.polarization_type == "DIRECT"; }},
      // Flags ignore the rest of the line.
      {"VDW-CORRECTION NONE", [] { return vdw_settings.vdw_correction; }},
      {"NEUTRAL-GROUPS", [] { return charge_settings.neutral_groups; }},
      // Switches: NONE clears, no word sets (other words: below).
      {"torsionterm none", [] { return !term_switches.torsionterm; }},
      {"METALTERM", [] { return term_switches.metalterm; }},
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
      {"DIELECTRIC 4,5", " FFKEYLINE  --  DIELECTRIC 4,5 has a Decimal Comma at Keyword Line 7"},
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
  // In the parameter file the same value is refused, as a bad record is.
  output_control.input_refused = false;
  testing::ConsoleCapture console;
  ffkeyline("bond-quartic 2.3333x", ValueLine{ValueLine::File::parameter, 12});
  EXPECT_EQ(console.text(), "\n READPRM  --  BOND-QUARTIC 2.3333x is not a Finite Number at Line 12\n");
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_EQ(valence_units.bond_quartic, 0.0);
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
       " FFKEYLINE  --  POLARIZATION mutal is an Unknown Polarization Type at Keyword Line 3; Only MUTUAL and "
       "DIRECT are Allowed"},
      {"POLARIZATION DIRECTLY",
       " FFKEYLINE  --  POLARIZATION DIRECTLY is an Unknown Polarization Type at Keyword Line 3; Only MUTUAL and "
       "DIRECT are Allowed"},
      {"POLARIZATION",
       " FFKEYLINE  --  POLARIZATION Lacks a Required Value at Keyword Line 3; Only MUTUAL and DIRECT are Allowed"},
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

// Every keyword that takes a word from a fixed set knows the words the
// reference page gives it, and refuses any other, a missing word and a value
// after the word, keeping its setting: a misspelt rule or form would
// otherwise run another one (or, for BONDTYPE, no bond energy at all).
TEST(FfKeyLine, WordsOutsideTheirSetAreRefused) {
  struct Case {
    const char* keyword;
    const std::string* field;
    std::vector<const char*> words;  // the words it knows; the first is its default
    const char* what;
    const char* allowed;
  };
  const Case cases[] = {
      {"BONDTYPE", &valence_units.bondtype, {"HARMONIC", "MORSE"}, "Bond Stretching Type",
       "Only HARMONIC and MORSE are Allowed"},
      {"OPBENDTYPE", &angle_units.opbendtype, {"W-D-C", "ALLINGER"}, "Out-of-Plane Bending Type",
       "Only W-D-C and ALLINGER are Allowed"},
      {"VDWINDEX", &vdw_settings.vdwindex, {"CLASS", "TYPE"}, "Van der Waals Index", "Only CLASS and TYPE are Allowed"},
      {"RADIUSTYPE", &vdw_settings.radiustype, {"R-MIN", "SIGMA"}, "Radius Type", "Only R-MIN and SIGMA are Allowed"},
      {"RADIUSSIZE", &vdw_settings.radiussize, {"RADIUS", "DIAMETER"}, "Radius Size",
       "Only RADIUS and DIAMETER are Allowed"},
      {"RADIUSRULE", &vdw_settings.radiusrule, {"ARITHMETIC", "GEOMETRIC", "CUBIC-MEAN", "MMFF94"}, "Radius Rule",
       "Only ARITHMETIC, GEOMETRIC, CUBIC-MEAN and MMFF94 are Allowed"},
      {"EPSILONRULE", &vdw_settings.epsilonrule, {"GEOMETRIC", "ARITHMETIC", "HARMONIC", "HHG", "MMFF94"},
       "Well Depth Rule", "Only GEOMETRIC, ARITHMETIC, HARMONIC, HHG and MMFF94 are Allowed"},
      {"GAUSSTYPE", &vdw_settings.gausstype, {"NONE", "LJ-4", "LJ-2", "MM3-2", "MM2-2", "IN-PLACE"},
       "Gaussian Expansion", "Only LJ-4, LJ-2, MM3-2, MM2-2, IN-PLACE and NONE are Allowed"},
      {"POLARIZATION", &polar_solver_settings.polarization_type, {"MUTUAL", "DIRECT"}, "Polarization Type",
       "Only MUTUAL and DIRECT are Allowed"},
  };
  auto refused = [](const std::string& line, const std::string& message) {
    output_control.input_refused = false;
    testing::ConsoleCapture console;
    ffkeyline(line, ValueLine{ValueLine::File::keyword, 4});
    EXPECT_EQ(console.text(), "\n" + message + "\n");
    EXPECT_TRUE(output_control.input_refused) << line;
  };
  for (const Case& c : cases) {
    const std::string keyword = c.keyword, start = " FFKEYLINE  --  " + keyword;
    for (const char* w : c.words) {
      reset_settings();
      std::string lower = w;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      ffkeyline(keyword + " " + lower);
      EXPECT_EQ(*c.field, w) << keyword;
    }
    reset_settings();
    // The misspelt word of the last one, a word cut short, a number.
    const std::string last = c.words.back();
    for (const std::string& bad : {last + "X", last.substr(0, last.size() - 1), std::string("12")}) {
      refused(keyword + " " + bad,
              start + " " + bad + " is an Unknown " + c.what + " at Keyword Line 4; " + c.allowed);
      EXPECT_EQ(*c.field, c.words.front()) << bad;
    }
    refused(keyword, start + " Lacks a Required Value at Keyword Line 4; " + c.allowed);
    refused(keyword + " " + last + " 2", start + " 2 is an Extra Value at Keyword Line 4");
    EXPECT_EQ(*c.field, c.words.front()) << keyword;
  }
  // In the parameter file an unknown word is refused, as a bad record is.
  output_control.input_refused = false;
  testing::ConsoleCapture console;
  ffkeyline("radiusrule arithmetric", ValueLine{ValueLine::File::parameter, 5});
  EXPECT_EQ(console.text(), "\n READPRM  --  RADIUSRULE arithmetric is an Unknown Radius Rule at Line 5; Only "
                            "ARITHMETIC, GEOMETRIC, CUBIC-MEAN and MMFF94 are Allowed\n");
  EXPECT_TRUE(output_control.input_refused);
  output_control.input_refused = false;
  reset_settings();
}

// A term switch knows NONE and ONLY: any other word, a number, or a value
// after the word would switch the term on whatever it says ("VDWTERM OFF"),
// so it is refused with the keyword and its line, and the switches are kept.
TEST(FfKeyLine, TermSwitchWordsOtherThanNoneAndOnlyAreRefused) {
  const char* const switches[] = {"BONDTERM",   "ANGLETERM",    "STRBNDTERM",   "UREYTERM",    "ANGANGTERM",
                                  "OPBENDTERM", "OPDISTTERM",   "IMPROPTERM",   "IMPTORSTERM", "TORSIONTERM",
                                  "PITORSTERM", "STRTORTERM",   "TORTORTERM",   "VDWTERM",     "CHARGETERM",
                                  "CHGDPLTERM", "DIPOLETERM",   "MPOLETERM",    "POLARIZETERM", "RXNFIELDTERM",
                                  "SOLVATETERM", "METALTERM",   "RESTRAINTERM", "EXTRATERM"};
  const std::string allowed = "Only NONE and ONLY are Allowed";
  for (int slot = 1; slot <= 24; ++slot) {
    const std::string keyword = switches[slot - 1];
    // The words it knows, in any case: NONE clears, ONLY keeps this one
    // alone, no word sets it.
    reset_settings();
    ffkeyline(keyword + " none");
    EXPECT_FALSE(term_switches.slot(slot)) << keyword;
    ffkeyline(keyword);
    EXPECT_TRUE(term_switches.slot(slot)) << keyword;
    ffkeyline(keyword + " Only");
    for (int k = 1; k <= 24; ++k) EXPECT_EQ(term_switches.slot(k), k == slot) << keyword << " slot " << k;

    const struct {
      std::string value, message;
    } cases[] = {
        {"OFF", "OFF is an Unknown Term Switch Word at Keyword Line 6; " + allowed},
        {"nonexistent", "nonexistent is an Unknown Term Switch Word at Keyword Line 6; " + allowed},
        {"0", "0 is an Unknown Term Switch Word at Keyword Line 6; " + allowed},
        {"yes", "yes is an Unknown Term Switch Word at Keyword Line 6; " + allowed},
        {"5 NONE", "5 is an Unknown Term Switch Word at Keyword Line 6; " + allowed},
        {"NONE x", "x is an Extra Value at Keyword Line 6"},
    };
    for (const auto& c : cases) {
      reset_settings();
      term_switches.slot(slot) = false;
      output_control.input_refused = false;
      testing::ConsoleCapture console;
      ffkeyline(keyword + " " + c.value, ValueLine{ValueLine::File::keyword, 6});
      EXPECT_EQ(console.text(), "\n FFKEYLINE  --  " + keyword + " " + c.message + "\n");
      EXPECT_TRUE(output_control.input_refused) << keyword << " " << c.value;
      EXPECT_FALSE(term_switches.slot(slot)) << keyword << " " << c.value;
      for (int k = 1; k <= 24; ++k) {
        if (k == slot) continue;
        EXPECT_EQ(term_switches.slot(k), k != 20 && k != 22) << keyword << " " << c.value;  // the defaults
      }
    }
  }
  // In the parameter file it is refused, as a bad record is.
  reset_settings();
  output_control.input_refused = false;
  testing::ConsoleCapture console;
  ffkeyline("vdwterm off", ValueLine{ValueLine::File::parameter, 2});
  EXPECT_EQ(console.text(),
            "\n READPRM  --  VDWTERM off is an Unknown Term Switch Word at Line 2; Only NONE and ONLY are Allowed\n");
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_TRUE(term_switches.vdwterm);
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
