/*
 * Compares the analytic gradient of a conjugated molecule with finite differences of its energy.
 * The fixture is read through getxyz and mechanic and its atoms are displaced; one energy call
 * then runs the SCF that alters the bond parameters, and both gradients are taken with those
 * parameters held. The work goes through global state, which is reset before the set-up and again
 * at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "energy/energy.h"
#include "forcefield/assignment_frame.h"
#include "forcefield/ff_input_support.h"
#include "forcefield/mechanic.h"
#include "forcefield/parameter_file.h"
#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "pisystem/pi_test_support.h"
#include "support/console_capture.h"
#include "support/finite_difference.h"
#include "support/temp_dir.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {
namespace {

// The butadiene fixture, twisted and stretched away from its planar start so
// that every term and the non-planar SCF pass contribute.
TEST(ButadienePiSystem, GradientWithFrozenPiParametersMatchesDifferences) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  for (const char* name : {"butadiene.xyz", "conjugated.prm"})
    fs::copy_file(fs::path(VARNOS_TEST_DATA) / name, dir.path() / name);
  testing::ConsoleCapture console;
  reset_run_state();
  term_switches = TermSwitches{};
  testing::reset_pi_state();
  testing::set_arguments({"butadiene.xyz", "conjugated.prm"});
  getxyz();
  testing::set_key_lines({"PISYSTEM -1 4"});
  mechanic();
  ASSERT_TRUE(term_switches.pisystem_term);
  // The offsets differ from atom to atom, so the molecule is distorted rather than shifted as a
  // whole: in z, atom 1 moves up by 0.196 and atom 4 down by 0.111.
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    atom_table.x(i) += 0.03 * std::sin(1.7 * i);
    atom_table.y(i) += 0.04 * std::cos(2.3 * i);
    atom_table.z(i) += 0.25 * std::sin(0.9 * i);
  }

  // One SCF run, then the parameters stay as it left them.
  energy();
  // If the SCF ran again at each displaced geometry, the differences would also contain the change
  // of the bond parameters, and the two gradients would no longer describe the same energy.
  pi_system.pi_scf_interval = 0;
  const int central = bond_between(2, 3);
  EXPECT_LT(bond_params.bond_k(central), 560.0 - 100.0);
  EXPECT_GT(bond_params.bond_length(central), 1.34 + 0.1);

  const int n = atom_table.atom_count;
  Array2<double> analytic(3, n, 0.0);
  double e = 0.0;
  gradient(e, analytic);
  const Array2<double> numeric = testing::numerical_gradient([] { return energy(); });
  EXPECT_LT(testing::gradient_deviation(analytic, numeric), 1e-6);
  EXPECT_EQ(console.text().find("Failed to Converge"), std::string::npos);

  reset_run_state();
  ffdefaults();
  term_switches = TermSwitches{};
  testing::reset_pi_state();
}

}  // namespace
}  // namespace varnos
