// Implicit-solvation set-up: the model and Born-method words, the surface,
// nonpolar, hydrophobic, Born, Kirkwood and Poisson-Boltzmann parameters,
// and the reports of atoms and terms the models cannot treat.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forcefield/ksolv_setup.h"
#include "forcefield/mechanic.h"
#include "forcefield/pb_interface.h"
#include "forcefield/solvation_tables.h"
#include "frame/fatal.h"
#include "support/console_capture.h"
#include "system/charges.h"
#include "system/nonbonded_sites.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

// Atom types of ours, each its own class: 1 C, 2 H, 3 O, 4 N, 5 a united
// methyl (mass 15), 6 F, 7 P; bonds and angles for the Still terms.
const char* const kSolvPrm =
    "atom 1 1 C \"C\" 6 12.0 4\natom 2 2 H \"H\" 1 1.008 1\natom 3 3 O \"O\" 8 16.0 2\n"
    "atom 4 4 N \"N\" 7 14.0 3\natom 5 5 C \"CH3\" 6 15.0 1\natom 6 6 F \"F\" 9 19.0 1\n"
    "atom 7 7 P \"P\" 15 31.0 4\n"
    "bond 2 3 500.0 0.96\nbond 1 1 300.0 1.5\nbond 1 2 340.0 1.09\nangle 2 3 2 50.0 104.5\n"
    "angle 1 1 1 50.0 60.0\n";

// Fixture for tests that run ksolv() on small molecules given as text. A test calls a set_up
// method, adjusts tables or charges if it needs to, calls ksolv() itself and then reads the global
// records. Those globals outlive a run, so each new case must go through set_up again before its
// results mean anything.
class Ksolv : public ::testing::Test {
 protected:
  // Builds the molecule from types and bonds alone, for tests whose results depend on element and
  // bonding. Tests that need real coordinates, such as the grid test, call set_up_xyz directly.
  void set_up(const std::vector<int>& types, const std::vector<std::pair<int, int>>& bonds,
              const std::vector<std::string>& keywords) {
    set_up_xyz(testing::structure_xyz(types, bonds), keywords);
  }
  void set_up_xyz(const std::string& xyz, const std::vector<std::string>& keywords) {
    testing::set_up_force_field(console, xyz, kSolvPrm, keywords);
    // The records are replaced by fresh ones because several tests run many cases in one body.
    // Without this, a radius, model name or charge list left by one case could satisfy the checks
    // of the next. Anything a test writes into them by hand must therefore come after set_up.
    charge_sites = ChargeSites{};
    solvation_settings = SolvationSettings{};
    solvation_atoms = SolvationAtoms{};
    pb_settings = PbSettings{};
    // Both flags are cleared so that a true value after ksolv() comes from that run. They are
    // checked apart: input_refused goes with a rejected keyword line, abort_flag with atoms or
    // terms that lack parameters.
    output_control.abort_flag = false;
    output_control.input_refused = false;
    // No valence assignment has run: the Still set-up runs it itself.
    term_switches.bondterm = false;
    term_switches.angleterm = false;
  }
  void TearDown() override {
    // A recording solver is a local of the test body and is already destroyed when TearDown runs,
    // so the pointer to it is dropped here before another test can reach it.
    install_poisson_solver(nullptr);
    testing::reset_valence_state();
  }
  // Bound to the global object itself. The assignment in set_up_xyz replaces its contents and not
  // the object, so this reference stays valid and shows the newest run.
  const SolvationAtoms& a = solvation_atoms;
  testing::ConsoleCapture console;
};

TEST_F(Ksolv, ModelAndBornMethodWords) {
  // Keyword lines with the model word, the Born method word and the two switches they must
  // produce.
  struct Case {
    std::vector<std::string> keys;
    const char* model;
    const char* method;
    bool term, born;
  };
  // The cases fix these rules: a bare SOLVATE means ASP; ASP and SASA have no Born method and
  // leave the Born switch off; the GK models default to GRYCUK and GB-HPMF to STILL; an explicit
  // BORN-RADIUS wins whether it stands before or after SOLVATE; and of two SOLVATE lines the later
  // one counts.
  const Case cases[] = {
      {{}, "", "", false, false},
      {{"solvate gbsa"}, "STILL", "STILL", true, true},
      {{"solvate still"}, "STILL", "STILL", true, true},
      {{"solvate onion"}, "ONION", "ONION", true, true},
      {{"solvate HCT"}, "HCT", "HCT", true, true},
      {{"solvate obc"}, "OBC", "OBC", true, true},
      {{"solvate ace"}, "ACE", "ACE", true, true},
      {{"solvate gk"}, "GK", "GRYCUK", true, true},
      {{"solvate gk-hpmf"}, "GK-HPMF", "GRYCUK", true, true},
      {{"solvate gb-hpmf"}, "GB-HPMF", "STILL", true, true},
      {{"solvate gk", "born-radius obc"}, "GK", "OBC", true, true},
      {{"solvate"}, "ASP", "", true, false},
      {{"solvate sasa"}, "SASA", "", true, false},
      {{"solvate hct", "born-radius grycuk"}, "HCT", "GRYCUK", true, true},
      {{"born-radius hct", "solvate obc"}, "OBC", "HCT", true, true},
      {{"solvate obc", "solvate asp"}, "ASP", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.empty() ? "none" : c.keys[0]);
    set_up({1, 2}, {{1, 2}}, c.keys);
    ksolv();
    EXPECT_EQ(solvation_settings.solvation_type, c.model);
    EXPECT_EQ(solvation_settings.born_radius_type, c.method);
    EXPECT_EQ(term_switches.solvateterm, c.term);
    EXPECT_EQ(term_switches.born_radii_term, c.born);
    // The default offset holds in each case, including the one without any solvation keyword.
    EXPECT_DOUBLE_EQ(solvation_settings.dielectric_offset, 0.09);
    EXPECT_FALSE(output_control.abort_flag);
  }
}

TEST_F(Ksolv, UnknownWordsAndNegativePressureStopTheSetUp) {
  // The keyword lines and the one message they must cause. The line number in a message counts the
  // entries of keys from 1.
  struct Case {
    std::vector<std::string> keys;
    std::string message;
  };
  // The tail shared by the messages about an unknown model. The given word must begin with a
  // listed one, not the other way round: "gb" is too short for GBSA or GB-HPMF and is refused,
  // just as "macro" is for MACROMODEL below.
  const std::string models =
      "; Only Words Beginning with ASP, SASA, GBSA, ONION, STILL, HCT, OBC, ACE, GB-HPMF, GK-HPMF, GK, PB-HPMF and PB "
      "are Allowed";
  const std::string methods = "; Only Words Beginning with ONION, STILL, HCT, OBC, ACE, GRYCUK and PERFECT are Allowed";
  const std::string sets = "; Only Words Beginning with VDW, MACROMODEL, AMOEBA, BONDI and TOMASI are Allowed";
  const Case cases[] = {
      {{"solvate gb"}, " KSOLV  --  SOLVATE gb is an Unknown Solvation Model at Keyword Line 1" + models},
      {{"solvate gk", "born-radius bogus"},
       " KSOLV  --  BORN-RADIUS bogus is an Unknown Born Radius Method at Keyword Line 2" + methods},
      {{"born-radius", "solvate hct"}, " KSOLV  --  BORN-RADIUS Lacks a Required Value at Keyword Line 1" + methods},
      {{"solvate gk", "gk-radius macro"},
       " KKIRKWOOD  --  GK-RADIUS macro is an Unknown Radius Set at Keyword Line 2" + sets},
      {{"solvate gk", "gk-radius"}, " KKIRKWOOD  --  GK-RADIUS Lacks a Required Value at Keyword Line 2" + sets},
      {{"solvate gk", "surface-tension 0.1", "solvent-pressure -1"},
       " KNONPOLAR  --  SOLVENT-PRESSURE -1 out of Range at Keyword Line 3; Only Values from 0 are Allowed"},
      {{"solvate gk", "gkc -1.0"}, " KKIRKWOOD  --  GKC -1.0 out of Range at Keyword Line 2; Only Values above 0 are Allowed"},
      // A value that is no word, and a value after the word.
      {{"solvate 5 gk"}, " KSOLV  --  SOLVATE 5 is an Unknown Solvation Model at Keyword Line 1" + models},
      {{"solvate gk x"}, " KSOLV  --  SOLVATE x is an Extra Value at Keyword Line 1"},
      {{"solvate obc", "born-radius hct 2"}, " KSOLV  --  BORN-RADIUS 2 is an Extra Value at Keyword Line 2"},
      {{"solvate gk", "gk-radius bondi vdw"}, " KKIRKWOOD  --  GK-RADIUS vdw is an Extra Value at Keyword Line 2"},
      {{"dielectric-offset 0.1 0.2"}, " KSOLV  --  DIELECTRIC-OFFSET 0.2 is an Extra Value at Keyword Line 1"},
      {{"gkr 5 1,5"}, " KSOLV  --  GKR 1,5 has a Decimal Comma at Keyword Line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back());
    set_up({1, 2}, {{1, 2}}, c.keys);
    // Drops whatever the set-up printed, so that the exact comparison below covers the output of
    // ksolv() alone.
    console.clear();
    ksolv();
    EXPECT_TRUE(output_control.input_refused);
    // Comparing the whole text, instead of searching it, also proves that the message comes once
    // and that nothing else is printed, such as a listing heading for a refused GKR line.
    EXPECT_EQ(console.text(), "\n" + c.message + "\n");
  }
  // The refused line leaves the model of the line before.
  set_up({1, 2}, {{1, 2}}, {"solvate hct", "solvate gk x"});
  ksolv();
  EXPECT_EQ(solvation_settings.solvation_type, "HCT");
}

TEST_F(Ksolv, DielectricOffsetTakesTheAbsoluteValue) {
  // The first line stores |-0.05| = 0.05. The second has no value and must not reset the offset to
  // zero or to the default 0.09.
  set_up({1}, {}, {"dielectric-offset -0.05", "dielectric-offset"});
  ksolv();
  EXPECT_DOUBLE_EQ(solvation_settings.dielectric_offset, 0.05);
}

// A GKR type outside the table and a negative radius are refused, named with
// their lines; the records between them are listed and stored.
TEST_F(Ksolv, GkrTypesAndRadiiOutsideTheirRangesAreRefused) {
  // The lines probe both edges of the ranges: types 0 and 5001 lie just outside 1 through 5000,
  // type 5000 is the last one allowed, and a radius of exactly 0 is accepted while -2.25 is not.
  set_up({1}, {}, {"gkr 12 1.5", "gkr 0 3.0", "gkr 13 -2.25", "gkr 5001 2.0", "gkr 5000 0"});
  ksolv();
  EXPECT_EQ(a.type_solvation_radius(12), 1.5);
  EXPECT_EQ(a.type_solvation_radius(13), 0.0);
  // Rows and refusals appear in the order of the keyword lines. The heading is printed once, ahead
  // of the first accepted record, and the row for type 5000 follows the last refusal without a new
  // heading.
  EXPECT_EQ(console.text(),
            "\n Additional Implicit Solvation Parameters:\n\n     Atom Type          Radius\n\n"
            "        12              1.5000\n"
            "\n KSOLV  --  GKR 0 out of Range at Keyword Line 2; Only Atom Types from 1 through 5000 are Allowed\n"
            "\n KSOLV  --  GKR -2.25 out of Range at Keyword Line 3; Only Radii from 0 are Allowed\n"
            "\n KSOLV  --  GKR 5001 out of Range at Keyword Line 4; Only Atom Types from 1 through 5000 are Allowed\n"
            "      5000              0.0000\n");
  EXPECT_TRUE(output_control.input_refused);
}

TEST_F(Ksolv, NonpolarSwitchingDistancesAndDispersion) {
  set_up({1, 2}, {{1, 2}}, {"solvate gk"});
  // The parameter text has no van der Waals records, so the values are written into the tables by
  // hand. This has to happen between set_up, which loads the force field, and ksolv(), which reads
  // them.
  prm_vdw_types.prm_vdw_radius(1) = 1.9;
  prm_vdw_types.prm_vdw_epsilon(1) = 0.1;
  prm_vdw_types.prm_vdw_radius(2) = 1.3;
  prm_vdw_types.prm_vdw_epsilon(2) = 0.0;
  ksolv();
  const SolvationSettings& s = solvation_settings;
  // The radius r at which the volume term, pressure * 4/3 pi r^3, equals the surface term, tension
  // * 4 pi r^2, is 3 * tension / pressure, here about 7.339. The four switching distances are
  // placed around it.
  EXPECT_DOUBLE_EQ((3.0 / s.solvent_pressure) * s.surface_tension, 7.339449541284404);
  // Both tapers begin 3.5 below the crossover, 7.339 - 3.5 = 3.839. The volume cutoff lies 3.5
  // above it at 10.839 and the surface cutoff 3.9 above it at 11.239.
  EXPECT_DOUBLE_EQ(s.gkv_taper, 3.839449541284404);
  EXPECT_DOUBLE_EQ(s.gksa_taper, 3.839449541284404);
  EXPECT_DOUBLE_EQ(s.gkv_cutoff, 10.839449541284404);
  EXPECT_DOUBLE_EQ(s.gksa_cutoff, 11.239449541284404);
  EXPECT_DOUBLE_EQ(a.solvation_asp(1), 0.08);
  // The cavity radius is the bare table value, whereas the dispersion radius is 0.26 larger: 1.3
  // becomes 1.56 for the hydrogen, and 1.9 becomes the 2.16 used below for the carbon.
  EXPECT_DOUBLE_EQ(a.cavity_radius(1), 1.9);
  EXPECT_DOUBLE_EQ(a.dispersion_radius(2), 1.3 + 0.26);
  // An epsilon of zero must give a coefficient of exactly zero, hence the comparison without a
  // tolerance.
  EXPECT_EQ(a.dispersion_coeff(2), 0.0);
  // R = 2.16 lies inside both mixed radii (short-range form): hydrogen
  // -9.6003685935777, oxygen -42.1239721598727, worked by hand.
  EXPECT_NEAR(a.dispersion_coeff(1), 0.033428 * (2.0 * -9.600368593577711 - 42.12397215987271), 1e-12);
}

TEST_F(Ksolv, SolventPressureZeroIsKeptWithAWarning) {
  // Zero is the edge of the allowed range. Unlike the -1 refused earlier it is kept, and the
  // crossover 3 * tension / pressure then divides by zero.
  set_up({1}, {}, {"solvate gk", "solvent-pressure 0.0"});
  ksolv();
  // An infinite cutoff means that the switch away from the volume term is never reached at a
  // finite radius.
  EXPECT_TRUE(std::isinf(solvation_settings.gkv_cutoff));
  EXPECT_NE(console.text().find("KNONPOLAR  --  Zero Solvent Pressure"), std::string::npos);
}

TEST_F(Ksolv, SurfaceAreaParameters) {
  // 1 C(=O 2)(-O 3)-C 4; N 5 with four neighbours (H 6..9); P 10 with O 11.
  set_up({1, 3, 3, 1, 4, 2, 2, 2, 2, 7, 3}, {{1, 2}, {1, 3}, {1, 4}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {10, 11}},
         {"solvate asp"});
  ksolv();
  // The ASP model decides by surroundings as well as by element. Atom 2 is an oxygen with a single
  // neighbour on a carbon that bears a second such oxygen, atom 11 the same element on phosphorus,
  // and the two get different parameters.
  EXPECT_DOUBLE_EQ(a.solvation_radius(1), 1.9);
  EXPECT_DOUBLE_EQ(a.solvation_asp(2), -0.166);  // carboxylate
  EXPECT_DOUBLE_EQ(a.solvation_asp(5), -0.169);
  EXPECT_DOUBLE_EQ(a.solvation_asp(11), -0.14);  // phosphate
  // A hydrogen gets radius zero in this model.
  EXPECT_DOUBLE_EQ(a.solvation_radius(6), 0.0);
  // The same molecule again under SASA, so that the differences come from the model's own table:
  // carbon 1 goes from radius 1.9 to 1.55.
  set_up({1, 3, 3, 1, 4, 2, 2, 2, 2, 7, 3}, {{1, 2}, {1, 3}, {1, 4}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {10, 11}},
         {"solvate sasa"});
  ksolv();
  EXPECT_DOUBLE_EQ(a.solvation_radius(1), 1.55);
  // Carbon 1 has three neighbours and carbon 4 has one. Their values, 0.427 and 0.008, show that
  // the neighbour count separates atoms of one type.
  EXPECT_DOUBLE_EQ(a.solvation_asp(1), 0.427);
  EXPECT_DOUBLE_EQ(a.solvation_asp(2), -0.77);
  EXPECT_DOUBLE_EQ(a.solvation_asp(4), 0.008);
  EXPECT_DOUBLE_EQ(a.solvation_asp(5), -1.212);
  EXPECT_DOUBLE_EQ(a.solvation_asp(11), -0.717);
  EXPECT_DOUBLE_EQ(a.solvation_radius(10), 2.1);
}

TEST_F(Ksolv, HydrophobicSites) {
  // Carbonyl carbon 1 (C 2, C 3, O 4) is no site; methyl carbon 2 (C 1 and
  // three H) is; carbon 3 (C 1, four H would exceed) with two H and C 1, C 5.
  set_up({1, 1, 1, 3, 1, 2, 2, 2, 2, 2},
         {{1, 2}, {1, 3}, {1, 4}, {2, 6}, {2, 7}, {2, 8}, {3, 5}, {3, 9}, {3, 10}}, {"solvate gb-hpmf"});
  ksolv();
  // An assertion and not an expectation, because the reads of hpmf_atom below need two stored
  // sites. Carbon 5, whose sole neighbour is carbon 3, is not among them.
  ASSERT_EQ(a.hpmf_count, 2);
  // hpmf_atom goes from site number to atom number, so site 1 is atom 2. The weights and radii
  // below are indexed by atom number instead; mixing the two would read the wrong entry.
  EXPECT_EQ(a.hpmf_atom(1), 2);
  EXPECT_EQ(a.hpmf_atom(2), 3);
  EXPECT_DOUBLE_EQ(a.hpmf_weight(2), 0.0029114926119632872 * 0.88);
  EXPECT_EQ(a.hpmf_weight(3), 0.0030425097795016348);
  // Radii are set for atoms that are no sites too, here the oxygen and a hydrogen.
  EXPECT_DOUBLE_EQ(a.hpmf_radius(4), 1.5);
  EXPECT_DOUBLE_EQ(a.hpmf_radius(6), 1.2);
}

TEST_F(Ksolv, KirkwoodRadii) {
  // One atom is checked in each case; the same keywords return with other atoms to reach other
  // elements and bonding.
  struct Case {
    std::vector<std::string> keys;
    int atom;
    double radius;
  };
  // 1 C(C 2)(C 3)=O 4; 2 C with C 1, 5, 6, 7; hydrogen 8 on carbon 3.
  const Case cases[] = {
      {{"solvate gk"}, 1, 1.7 * 1.03},
      {{"solvate gk"}, 8, 1.236},
      {{"solvate gk"}, 4, 1.5656},
      {{"solvate gk", "gk-radius tomasi"}, 1, 1.86},
      {{"solvate gk", "gk-radius tomasi"}, 2, (1.7 + 0.05 - 4 * 0.07) * 1.24},
      {{"solvate gk", "gk-radius macro"}, 4, 1.5656},
      {{"solvate gk", "gk-radius macromodel"}, 4, 1.48},
      {{"solvate gk", "gk-radius amoeba"}, 1, 2.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back() + " atom " + std::to_string(c.atom));
    set_up({1, 1, 1, 3, 1, 1, 1, 2}, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 7}, {3, 8}}, c.keys);
    ksolv();
    EXPECT_NEAR(a.solvation_radius(c.atom), c.radius, 1e-14);
    // The descreening scale follows the radius set: 0.85 for this oxygen with MACROMODEL, and a
    // common 0.69 in the other cases.
    EXPECT_DOUBLE_EQ(a.descreen_scale(c.atom), c.keys.back() == "gk-radius macromodel" ? 0.85 : 0.69);
    EXPECT_DOUBLE_EQ(a.gk_mixing, 2.455);
  }
}

TEST_F(Ksolv, KirkwoodMixingConstantAndVdwRadii) {
  set_up({1}, {}, {"solvate gk", "gkc 2.0", "gk-radius vdw"});
  // Set after set_up and before ksolv(), since the VDW radius set reads this table. The solvation
  // radius expected from 1.95 is 0.1 smaller.
  prm_vdw_types.prm_vdw_radius(1) = 1.95;
  ksolv();
  EXPECT_DOUBLE_EQ(a.gk_mixing, 2.0);
  EXPECT_DOUBLE_EQ(a.solvation_radius(1), 1.85);
  EXPECT_FALSE(output_control.input_refused);
  // A GKC without its constant sets nothing: it is refused.
  set_up({1}, {}, {"solvate gk", "gkc 2.0", "gkc", "gk-radius vdw"});
  // This local capture hides the fixture's member of the same name, so the search below sees what
  // ksolv() prints and not the output of the runs before.
  testing::ConsoleCapture console;
  ksolv();
  EXPECT_DOUBLE_EQ(a.gk_mixing, 2.0);
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_NE(console.text().find("\n KKIRKWOOD  --  GKC Lacks a Required Value at Keyword Line 3\n"), std::string::npos);
}

TEST_F(Ksolv, BornSetUpByMethod) {
  // Water: O 1 with H 2, H 3.
  set_up({3, 2, 2}, {{1, 2}, {1, 3}}, {"solvate hct"});
  ksolv();
  EXPECT_DOUBLE_EQ(a.descreen_scale(1), 0.85);
  EXPECT_DOUBLE_EQ(a.solvation_asp(1), 0.0054);
  // The gamma constant belongs to the OBC method and must stay zero under HCT; the second half of
  // the test finds it filled.
  EXPECT_EQ(a.obc_gamma(1), 0.0);
  EXPECT_DOUBLE_EQ(a.solvation_radius(1), 1.535);
  EXPECT_DOUBLE_EQ(a.solvation_radius(2), 1.05);
  // The set-up clears the atom records, so the beta and gamma values found afterwards come from
  // the OBC run.
  set_up({3, 2, 2}, {{1, 2}, {1, 3}}, {"solvate obc"});
  ksolv();
  EXPECT_DOUBLE_EQ(a.obc_beta(2), 0.8);
  EXPECT_DOUBLE_EQ(a.obc_gamma(3), 4.85);
}

TEST_F(Ksolv, StillVolumesAndSelfTerms) {
  set_up({3, 2, 2}, {{1, 2}, {1, 3}}, {"solvate still"});
  ksolv();
  // The oxygen loses two caps of height 0.40368 from its sphere.
  EXPECT_NEAR(a.gb_atom_f(1), 13.716116042816179, 1e-12);
  // The STILL set-up runs the bond and angle assignment for its ideal values, yet must hand the
  // switch back as it found it: off.
  EXPECT_FALSE(term_switches.bondterm);
  EXPECT_FALSE(output_control.abort_flag);
  // Squared distance between the two hydrogens by the law of cosines, from two ideal bonds of 0.96
  // and the ideal angle of 104.5 degrees; it comes to about 2.305.
  const double d13sq = 2 * 0.96 * 0.96 * (1 - std::cos(104.5 * 0.017453292519943295));
  // The atom's own term uses its radius less the dielectric offset plus 0.073: 1.05 - 0.09 + 0.073
  // = 1.033, so about -160.73.
  const double self = -0.5 * 332.063714 / (1.05 - 0.09 + 0.073);
  // Hydrogen 2 has the oxygen as its one bonded partner and hydrogen 3 as its one partner across
  // an angle. Each adds its factor times the partner's volume over the fourth power of the
  // distance, which for the second is the squared distance squared.
  EXPECT_NEAR(a.gb_atom_a(2), self + 0.921 * a.gb_atom_f(1) / std::pow(0.96, 4) +
                                  6.211 * a.gb_atom_f(3) / (d13sq * d13sq), 1e-10);
}

TEST_F(Ksolv, StillSkipsThreeRingAnglesAndReportsMissingIdealValues) {
  // Cyclopropane carbons: the 1-3 partners are bonded, the angles add nothing.
  set_up({1, 1, 1}, {{1, 2}, {2, 3}, {1, 3}}, {"solvate still"});
  ksolv();
  const double self = -0.5 * 332.063714 / (1.825 - 0.09 + 0.073);
  // Two bonded partners of equal volume at 1.5 are all that is added. The 60 degree angle has
  // parameters, so counting it would bring in the same two carbons a second time with the 6.211
  // factor.
  EXPECT_NEAR(a.gb_atom_a(1), self + 2 * 0.921 * a.gb_atom_f(2) / std::pow(1.5, 4), 1e-10);
  // A C-O bond and an O-C-O angle have no parameters.
  set_up({1, 3, 3}, {{1, 2}, {1, 3}}, {"solvate still"});
  ksolv();
  // Both gaps are reported in one run: the missing bond does not stop the set-up before the angle
  // is looked up.
  EXPECT_TRUE(output_control.abort_flag);
  EXPECT_NE(console.text().find(" Undefined Bond Stretching Parameters :"), std::string::npos);
  EXPECT_NE(console.text().find(" Undefined Angle Bending Parameters :"), std::string::npos);
  // The self term divides by the fourth power of a distance, so a missing ideal length must not
  // reach it as zero.
  EXPECT_TRUE(std::isfinite(a.gb_atom_a(1)));
}

TEST_F(Ksolv, AceRadiiVolumesAndMissingElements) {
  set_up({5, 1, 3}, {{1, 2}, {2, 3}}, {"solvate ace"});
  ksolv();
  // Atom 1 is the united methyl, whose radius and volume must come from its own entry and not from
  // that of a plain carbon.
  EXPECT_DOUBLE_EQ(a.solvation_radius(1), 2.165);
  EXPECT_DOUBLE_EQ(a.gb_atom_f(1), 33.175);
  EXPECT_DOUBLE_EQ(a.solvation_asp(1), 0.003);
  EXPECT_TRUE(std::isfinite(a.gb_pair_3(1, 2)));
  EXPECT_FALSE(output_control.abort_flag);
  set_up({1, 6}, {{1, 2}}, {"solvate ace"});
  ksolv();
  EXPECT_TRUE(output_control.abort_flag);
  EXPECT_NE(console.text().find(" KBORN  --  No ACE Radius and Volume for Atom     2 of Atomic Number   9"),
            std::string::npos);
  // Fluorine has no entry, so its pair constants must stay at zero instead of being computed from
  // a missing radius or volume.
  EXPECT_EQ(a.gb_pair_1(1, 2), 0.0);
}

TEST_F(Ksolv, ChargedAtomWithoutPositiveBornRadius) {
  // The offset is taken off the atomic radius, and 1.5 is large enough to leave the hydrogen
  // nothing positive.
  set_up({1, 2}, {{1, 2}}, {"solvate hct", "dielectric-offset 1.5"});
  charge_sites.charge_count = 1;
  // With vector::assign this means one element of value 2, so the single charge sits on atom 2. It
  // is not a list of atoms 1 and 2.
  charge_sites.charge_atom.assign(1, 2);
  ksolv();
  EXPECT_TRUE(output_control.abort_flag);
  EXPECT_NE(console.text().find(" KSOLV  --  Charged Atom     2 has No Positive Born Radius"), std::string::npos);
}

// A solver that records what its set-up receives instead of stopping.
class RecordingSolver : public NullPoissonSolver {
 public:
  // The arguments are matched by position, and those of no interest here stay unnamed. Strings
  // arrive together with a separate length. Nothing is written back, so the settings remain as
  // ksolv() made them.
  void initial(std::array<int, 3>& dime, std::array<double, 3>& agrid, std::array<double, 3>&,
               std::array<double, 3>&, std::array<double, 3>&, std::array<double, 3>&, std::array<double, 3>&,
               double&, double& sdie, double&, double&, double&, double&, int& ions, std::array<double, 10>&,
               std::array<int, 10>&, std::array<double, 10>&, std::string&, int& equation_length, std::string&, int&,
               std::string& boundary, int& boundary_length, std::string&, int&, std::string&, int&) override {
    // The count runs on over repeated set-ups with the same solver object; the other fields hold
    // the latest call.
    ++calls;
    got_dime = dime;
    got_agrid = agrid[0];
    got_sdie = sdie;
    got_ions = ions;
    got_boundary = boundary;
    lengths = {equation_length, boundary_length};
  }
  int calls = 0, got_ions = 0;
  std::array<int, 3> got_dime{};
  double got_agrid = 0.0, got_sdie = 0.0;
  std::string got_boundary;
  std::array<int, 2> lengths{};
};

TEST_F(Ksolv, PoissonBoltzmannStopsAtSetUp) {
  // No solver is installed here, so the default one stops the program. The third case shows that
  // the PERFECT Born method needs the solver too, even when the model itself is ASP.
  for (const std::vector<std::string>& keys : {std::vector<std::string>{"solvate pbsa"},
                                               std::vector<std::string>{"solvate pb-hpmf"},
                                               std::vector<std::string>{"solvate asp", "born-radius perfect"}}) {
    SCOPED_TRACE(keys.back());
    set_up({1}, {}, keys);
    EXPECT_THROW(ksolv(), FatalStop);
    EXPECT_NE(console.text().find("\n APBSINITIAL  --  APBS Not Supported by This VARNOS Version\n"),
              std::string::npos);
  }
}

TEST_F(Ksolv, PoissonBoltzmannGridAndSettings) {
  // Two equal masses at +-20 Angstrom on every axis, zero radii.
  const std::string xyz = "2 grid\n1 C 20.0 20.0 20.0 1\n2 C -20.0 -20.0 -20.0 1\n";
  // Must stay alive as long as ksolv() may call it, since it is installed by address.
  RecordingSolver solver;
  install_poisson_solver(&solver);
  // The ION line gives charge and concentration but no radius, so that the default of 2.0 is
  // tested as well.
  set_up_xyz(xyz, {"solvate pb", "bcfl zero", "ion -1 0.15", "sdie 80.0"});
  ksolv();
  ASSERT_EQ(solver.calls, 1);
  EXPECT_EQ(solver.got_dime, (std::array<int, 3>{97, 97, 97}));
  // The atoms span 40 on each axis, and the grid takes 3 more on either side: 46 over 97 points is
  // about 0.474.
  EXPECT_DOUBLE_EQ(solver.got_agrid, 46.0 / 97.0);
  EXPECT_EQ(solver.got_boundary, "ZERO");
  EXPECT_EQ(solver.lengths, (std::array<int, 2>{4, 4}));
  EXPECT_FALSE(output_control.input_refused);
  EXPECT_EQ(pb_settings.pb_surface_method, "SPL4");
  EXPECT_EQ(solver.got_ions, 1);
  EXPECT_EQ(pb_settings.pb_ion_charge[0], -1);
  EXPECT_DOUBLE_EQ(pb_settings.pb_ion_radius[0], 2.0);
  EXPECT_DOUBLE_EQ(solver.got_sdie, 80.0);
  EXPECT_DOUBLE_EQ(solvation_atoms.solvation_radius(1), 1.7 * 1.21);

  set_up_xyz(xyz, {"solvate pb", "dime 50 60 65", "mg-auto"});
  ksolv();
  // The sizes 50 and 60 are raised to 65, and the 65 given is kept.
  EXPECT_EQ(solver.got_dime, (std::array<int, 3>{65, 65, 65}));
  // The coarse spacing is twice the fine one, 92 / 97 or about 0.948. It still rests on the
  // default 97 points, not on the 65 asked for.
  EXPECT_DOUBLE_EQ(pb_settings.pb_cgrid[0], 2.0 * 46.0 / 97.0);
  set_up_xyz(xyz, {"solvate pb", "dime 50 60"});
  ksolv();
  // With one of the three sizes missing, none is used and the default grid stays.
  EXPECT_EQ(solver.got_dime, (std::array<int, 3>{97, 97, 97}));
  EXPECT_TRUE(output_control.input_refused);  // the three sizes go together
}

// A word that names none of the solver's settings, or a value after a
// switch, is refused with its line and leaves the setting.
TEST_F(Ksolv, UnknownPoissonBoltzmannWordsAreRefused) {
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"pb-radius macro",
       " KPOISSON  --  PB-RADIUS macro is an Unknown Radius Set at Keyword Line 2; Only Words Beginning with VDW, "
       "MACROMODEL, BONDI and TOMASI are Allowed"},
      {"srfm other",
       " KPOISSON  --  SRFM other is an Unknown Surface Method at Keyword Line 2; Only Words Beginning with MOL, "
       "SMOL, SPL2 and SPL4 are Allowed"},
      {"bcfl",
       " KPOISSON  --  BCFL Lacks a Required Value at Keyword Line 2; Only Words Beginning with ZERO, MDH and SDH "
       "are Allowed"},
      {"mg-auto yes", " KPOISSON  --  MG-AUTO yes is an Extra Value at Keyword Line 2"},
      {"srfm mol smol", " KPOISSON  --  SRFM smol is an Extra Value at Keyword Line 2"},
      // An ion species without charge, of negative concentration or radius,
      // and grid sizes too small for the multigrid, each given or not.
      {"ion 0 0.1 2.0",
       " KPOISSON  --  ION 0 out of Range at Keyword Line 2; Only Charges other than 0 are Allowed"},
      {"ion +0", " KPOISSON  --  ION +0 out of Range at Keyword Line 2; Only Charges other than 0 are Allowed"},
      {"ion 1 -0.1", " KPOISSON  --  ION -0.1 out of Range at Keyword Line 2; Only Values from 0 are Allowed"},
      {"ion -1 0.1 -2", " KPOISSON  --  ION -2 out of Range at Keyword Line 2; Only Values from 0 are Allowed"},
      {"ion 1.5", " KPOISSON  --  ION 1.5 is not an Integer at Keyword Line 2"},
      {"ion 1 0.1 2.0 3", " KPOISSON  --  ION 3 is an Extra Value at Keyword Line 2"},
      {"apbs-grid 65 32",
       " KPOISSON  --  APBS-GRID 32 out of Range at Keyword Line 2; Only Values from 33 through 2147483647 are "
       "Allowed"},
      {"apbs-grid 0", " KPOISSON  --  APBS-GRID 0 out of Range at Keyword Line 2; Only Values from 33 through "
                      "2147483647 are Allowed"},
      {"apbs-grid 65 65 65 65", " KPOISSON  --  APBS-GRID 65 is an Extra Value at Keyword Line 2"},
      {"dime 65 65", " KPOISSON  --  DIME 65 65 Lacks a Required Value at Keyword Line 2"},
      {"agrid 0.5 0,5 0.5", " KPOISSON  --  AGRID 0,5 has a Decimal Comma at Keyword Line 2"},
      {"sdie 80 2", " KPOISSON  --  SDIE 2 is an Extra Value at Keyword Line 2"},
  };
  RecordingSolver solver;
  install_poisson_solver(&solver);
  // What the solver receives without the refused line.
  set_up({1}, {}, {"solvate pb"});
  // This first run has no second keyword line and serves as the reference for the grid comparisons
  // in the loop.
  ksolv();
  const std::array<int, 3> dime = solver.got_dime;
  const double agrid = solver.got_agrid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    set_up({1}, {}, {"solvate pb", c.key});
    console.clear();
    ksolv();
    EXPECT_TRUE(output_control.input_refused);
    EXPECT_EQ(console.text(), "\n" + std::string(c.message) + "\n");
    // The settings are compared with their defaults after each refusal, so a line may not take
    // effect in part: "srfm mol smol" must not leave MOL behind, nor "ion 1 -0.1" a species with
    // its charge alone.
    EXPECT_EQ(pb_settings.pb_solution, "MG-MANUAL");
    EXPECT_EQ(pb_settings.pb_surface_method, "SPL4");
    EXPECT_EQ(pb_settings.pb_boundary, "MDH");
    EXPECT_EQ(solver.got_ions, 0);
    EXPECT_EQ(solver.got_dime, dime);
    // An exact comparison is right here, because an ignored line leaves the same calculation to be
    // repeated.
    EXPECT_EQ(solver.got_agrid, agrid);
    EXPECT_DOUBLE_EQ(solvation_atoms.solvation_radius(1), 1.7 * 1.21);
  }
  // Sizes above 32 and ions of any sign are taken.
  set_up({1}, {}, {"solvate pb", "apbs-grid 200", "ion -2 0.1", "ion"});
  ksolv();
  EXPECT_FALSE(output_control.input_refused);
  EXPECT_EQ(solver.got_ions, 2);
  // The bare ION line is the second species, index 1 from zero, and gets the default charge of 1.
  EXPECT_EQ(pb_settings.pb_ion_charge[1], 1);
  EXPECT_NE(solver.got_agrid, agrid);
}

// The solver holds ten ion species: an eleventh ION line is refused, named
// with its line and its values as written, once, though the keywords are read
// both to check them and to hand them to the solver.
TEST_F(Ksolv, AnEleventhIonSpeciesIsRefused) {
  std::vector<std::string> keys{"solvate pb"};
  for (int k = 1; k <= 11; ++k) keys.push_back("ion 1 0.1 " + std::to_string(k) + ".0");
  RecordingSolver solver;
  install_poisson_solver(&solver);
  set_up({1}, {}, keys);
  ksolv();
  EXPECT_EQ(solver.got_ions, 10);
  // Index 9 is the tenth species: radius 10.0 shows that the refused line did not overwrite the
  // last slot.
  EXPECT_DOUBLE_EQ(pb_settings.pb_ion_radius[9], 10.0);
  const std::string message =
      "\n KPOISSON  --  ION 1 0.1 11.0 is One Species too Many at Keyword Line 12; Only 10 Ion Species are Allowed\n";
  const std::string text = console.text();
  const std::size_t at = text.find(message);
  EXPECT_NE(at, std::string::npos) << text;
  // A second search starts just past the first hit and must find nothing, which proves that the
  // message is not repeated.
  EXPECT_EQ(text.find(message, at + 1), std::string::npos) << text;
  EXPECT_TRUE(output_control.input_refused);
}

}  // namespace
}  // namespace varnos
