/*
 * Runs the whole force-field set-up on a small ethane system and checks what it leaves in the
 * global tables, what it prints and when it stops. The tests first load coordinates with smoothing
 * switched on, then set keyword lines where needed, and call mechanic last. The smoothing width is
 * either asked for at the console or given by a DEFORM keyword. Since the state is global, the
 * fixture restores the defaults after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forcefield/ff_input_support.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/parameter_file.h"
#include "forcefield/valence_params.h"
#include "frame/fatal.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/ff_settings.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {
namespace {

const std::string width_prompt = "\n Enter the Initial Mean Squared Gaussian Width [200.0] :  ";

// The annealing program's start: coordinates read, smoothing and GDA on.
void start_annealing_run() {
  // The order matters: the state is reset before the arguments are set, and getxyz needs the
  // arguments to find its file. Keyword lines are set by the tests after this call.
  reset_run_state();
  term_switches = TermSwitches{};
  testing::set_arguments({"ethane.xyz", "ethane.prm"});
  getxyz();
  potential_smoothing.use_smoothing = true;
  potential_smoothing.use_gda = true;
}

// Gives each test its own copy of the two input files. The runs name them without a directory.
class MechanicEthane : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const char* name : {"ethane.xyz", "ethane.prm"})
      fs::copy_file(fs::path(VARNOS_TEST_DATA) / name, dir_.path() / name);
  }
  // Settings, switches and run state outlive a test, so they are put back here, also when a test
  // ends early on a failed assertion.
  void TearDown() override {
    reset_run_state();
    ffdefaults();
    term_switches = TermSwitches{};
  }
  testing::TempDir dir_;
};

TEST_F(MechanicEthane, ReachesTheWidthPromptWithTheForceFieldRead) {
  // The console input is one empty line, which answers the width question with its default of
  // 200.0.
  testing::ConsoleCapture console("\n");
  start_annealing_run();
  // Drops whatever the start printed, so that the comparison below sees the output of mechanic
  // alone.
  console.clear();
  mechanic();
  // The parameter file was found by the base name, so the second argument is
  // left to the width question, which cannot read a number from it.
  EXPECT_EQ(console.text(), width_prompt);
  EXPECT_EQ(atom_table.atom_count, 8);
  EXPECT_EQ(bond_list.bond_count, 7);
  // The size is asserted before the loop reads the eight widths, one for each atom.
  ASSERT_EQ(potential_smoothing.m2.size(), 8);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(potential_smoothing.m2(i), 200.0);

  EXPECT_EQ(forcefield_name.forcefield, "ETHANE-TEST");
  EXPECT_EQ(vdw_settings.radiusrule, "GEOMETRIC");
  EXPECT_EQ(vdw_settings.vdw_14_scale, 0.5);
  EXPECT_EQ(charge_settings.chg_14_scale, 0.5);
  EXPECT_EQ(prm_atom_types.type_description(5), "Methyl Hydrogen");
  EXPECT_EQ(prm_atom_types.type_mass(1), 12.011);
  EXPECT_EQ(prm_bond.prm_bond_key.count(), 2);
  // Lookups return the number of the record, counted from 1, and that number indexes the value
  // tables. The C-H bond is the second of the two bond records.
  const int ch = prm_bond.prm_bond_key.lookup(pair_key(2, 1));
  ASSERT_EQ(ch, 2);
  EXPECT_EQ(prm_bond.prm_bond_length(ch), 1.095);
  EXPECT_EQ(prm_angle.prm_angle_key.lookup(angle_key(2, 1, 1)), 1);
  const int hcch = prm_torsion.prm_torsion_key.lookup(torsion_key(2, 1, 1, 2));
  ASSERT_EQ(hcch, 1);
  EXPECT_EQ(prm_torsion.prm_torsion_fold3(1, hcch), 0.25);
  EXPECT_EQ(prm_torsion.prm_torsion_fold2(2, hcch), 180.0);
  EXPECT_EQ(prm_charge.type_charge(5), 0.05);
  EXPECT_EQ(prm_vdw_types.prm_vdw_reduction(2), 0.92);
  EXPECT_FALSE(output_control.abort_flag);
}

TEST_F(MechanicEthane, UndefinedParametersStopAfterAllRoutinesRan) {
  testing::ConsoleCapture console("\n");
  start_annealing_run();
  // DEFORM supplies the width, so no question appears and the output starts with the error.
  testing::set_key_lines({"DEFORM 10"});
  // A routine that met undefined parameters leaves the abort flag set.
  output_control.abort_flag = true;
  console.clear();
  EXPECT_THROW(mechanic(), FatalStop);
  EXPECT_TRUE(console.text().starts_with(
      "\n MECHANIC  --  Some Required Potential Energy Parameters are Undefined\n"
      "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n"))
      << console.text();
  // The width is in place although the run stopped, so the flag is acted on only after the set-up
  // routines have run.
  EXPECT_EQ(potential_smoothing.m2(1), 10.0);
}

// Which parameter routines run follows the switches as the keywords leave them;
// the bond and torsion routines show it by the values they assign.
TEST_F(MechanicEthane, TermSwitchesDecideWhichRoutinesRun) {
  struct Case {
    std::vector<std::string> keys;
    bool bonds, torsions;
  };
  // A routine runs when any active term needs its values, not just its own term. The MM3
  // hydrogen-bond form needs bond values, so VDWTERM ONLY with that form still runs the bond
  // routine, and the torsion-torsion term needs the torsions.
  const Case cases[] = {
      {{}, true, true},
      {{"BONDTERM NONE"}, true, true},  // still needed by stretch-bend and stretch-torsion
      {{"BONDTERM NONE", "STRBNDTERM NONE", "STRTORTERM NONE"}, false, true},
      {{"BONDTERM ONLY"}, true, false},
      {{"VDWTERM ONLY", "VDWTYPE mm3-hbond"}, true, false},
      {{"VDWTERM ONLY"}, false, false},
      {{"TORTORTERM ONLY"}, false, true},
  };
  for (const Case& c : cases) {
    start_annealing_run();
    std::vector<std::string> keys = c.keys;
    // DEFORM keeps the width question away. It goes last so that keys.front() names the case,
    // except in the first one, where DEFORM is the only key.
    keys.push_back("DEFORM 1");
    testing::set_key_lines(keys);
    // Emptied for each case; otherwise values assigned in the case before would look as if the
    // routine had run.
    bond_params = BondParams{};
    torsion_params = TorsionParams{};
    testing::ConsoleCapture console;
    mechanic();
    const std::string label = keys.front();
    // The size test comes first because the array may be empty when the routine did not run, and
    // element 1 must not be read then.
    EXPECT_EQ(bond_params.bond_k.size() > 0 && bond_params.bond_k(1) == 310.0, c.bonds) << label;
    EXPECT_EQ(torsion_params.torsion_fold3.size() > 0 && torsion_params.torsion_fold3(1, 1) == 0.25, c.torsions)
        << label;
  }
}

// The Ewald keywords are read whether or not EWALD selects the sums: a good
// value without EWALD changes nothing, a bad one stops the set-up as it would
// under EWALD.
TEST_F(MechanicEthane, EwaldKeywordsAreCheckedWithoutEwald) {
  start_annealing_run();
  testing::set_key_lines({"EWALD-ALPHA 0.4", "PME-GRID 32 30", "PME-ORDER 6", "FFT-PACKAGE FFTW",
                          "EWALD-BOUNDARY VACUUM", "EWALD-CUTOFF 8", "DEFORM 1"});
  testing::ConsoleCapture console;
  mechanic();
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(output_control.input_refused);

  start_annealing_run();
  // One fault per Ewald line. All five are reported, in line order, before mechanic stops, so a
  // user sees every bad value in one run.
  testing::set_key_lines({"EWALD-ALPHA 0", "PME-GRID abc", "PME-ORDER 5 6", "FFT-PACKAGE FFTWX",
                          "EWALD-BOUNDARY TINFOIL", "DEFORM 1"});
  console.clear();
  EXPECT_THROW(mechanic(), FatalStop);
  EXPECT_EQ(console.text(),
            "\n KEWALD  --  EWALD-ALPHA 0 out of Range at Keyword Line 1; Only Values above 0 through 10 are Allowed\n"
            "\n KEWALD  --  PME-GRID abc is not an Integer at Keyword Line 2\n"
            "\n KEWALD  --  PME-ORDER 6 is an Extra Value at Keyword Line 3\n"
            "\n KEWALD  --  FFT-PACKAGE FFTWX is an Unknown FFT Package at Keyword Line 4; Only FFTW and FFTPACK are "
            "Allowed\n"
            "\n KEWALD  --  EWALD-BOUNDARY TINFOIL is an Unknown Ewald Boundary at Keyword Line 5; Only VACUUM is "
            "Allowed\n"
            "\n MECHANIC  --  Some Keyword or Parameter Values were Refused\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

}  // namespace
}  // namespace varnos
