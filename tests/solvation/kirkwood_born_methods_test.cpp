// The Kirkwood models with every Born-radius method: the method's constants
// are prepared from the Kirkwood radii, the radii are descreened by the
// method's formula, and the gradient matches differences of the energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/small_system.h"
#include "forcefield/ff_input_support.h"
#include "forcefield/mechanic.h"
#include "forcefield/solvation_tables.h"
#include "forcefield/valence_setup_support.h"
#include "support/console_capture.h"
#include "support/finite_difference.h"
#include "support/temp_dir.h"
#include "system/ff_settings.h"

namespace varnos {
namespace {

class KirkwoodBornMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(VARNOS_TEST_DATA) / "gk_methanol_dimer.xyz", dir_.path() / "mol.xyz");
    fs::copy_file(fs::path(VARNOS_TEST_DATA) / "gk_methanol_dimer.prm", dir_.path() / "methanol.prm");
  }
  void TearDown() override { clean(); }
  static void clean() {
    testing::reset_valence_state();
    testing::clean_energy_state();
    ffdefaults();
    solvation_atoms = SolvationAtoms{};
    born_radii = BornRadii{};
  }
  // Sets up the structure of the file with the keyword lines, as the program
  // does, and returns the Born radii of the current coordinates.
  std::vector<double> set_up(const std::string& xyz, const std::vector<std::string>& keys) {
    clean();
    testing::set_arguments({xyz, "methanol.prm"});
    getxyz();
    testing::set_key_lines(keys);
    mechanic();
    energy();
    std::vector<double> r;
    for (int i = 1; i <= atom_table.atom_count; ++i) r.push_back(born_radii.born_radius(i));
    return r;
  }
  testing::TempDir dir_;
  testing::ConsoleCapture console_;
};

TEST_F(KirkwoodBornMethods, EveryMethodDescreensAndDifferentiates) {
  for (const char* model : {"GK", "GK-HPMF"}) {
    for (const char* method : {"ONION", "STILL", "HCT", "OBC", "ACE", "GRYCUK"}) {
      SCOPED_TRACE(std::string(model) + " " + method);
      // No solvent pressure: the cavity volume's derivative is resolved only
      // to the slices of the spheres.
      const std::vector<double> r = set_up("mol.xyz", {"solvate " + std::string(model), "born-radius " + std::string(method),
                                                       "polar-eps 1e-10", "solvent-pressure 0.0"});
      ASSERT_EQ(solvation_settings.born_radius_type, method);
      // Within the physical range, never the clamp's 500.
      EXPECT_GT(*std::min_element(r.begin(), r.end()), 0.5);
      EXPECT_LT(*std::max_element(r.begin(), r.end()), 5.0);
      // Methyl hydrogens 4 and 5 share type and base radius; descreening
      // by their different surroundings separates their Born radii.
      EXPECT_GT(std::abs(r[3] - r[4]), 1e-3);
      // ONION radii count as constants in the gradient.
      if (std::string(method) == "ONION") continue;
      const int n = atom_table.atom_count;
      Array2<double> analytic(3, n, 0.0);
      double e = 0.0;
      gradient(e, analytic);
      const Array2<double> numeric = testing::numerical_gradient([] { return energy(); });
      EXPECT_LT(testing::gradient_deviation(analytic, numeric), 1e-6);
    }
  }
}

TEST_F(KirkwoodBornMethods, MacromodelRadiiGiveTheBornModelsRadii) {
  // The Kirkwood "MACROMODEL" set has the Born models' radii and descreening
  // factors, so each method must give exactly the Born model's radii.
  for (const char* method : {"ONION", "STILL", "HCT", "OBC"}) {
    SCOPED_TRACE(method);
    const std::vector<double> born = set_up("mol.xyz", {"solvate " + std::string(method)});
    const std::vector<double> kirkwood =
        set_up("mol.xyz", {"solvate gk", "gk-radius macromodel", "born-radius " + std::string(method)});
    EXPECT_EQ(kirkwood, born);
  }
}

TEST_F(KirkwoodBornMethods, AceSelfTermOnTheKirkwoodRadius) {
  // A lone oxygen: Bondi radius r = 1.52 x 1.03 and the ACE self term of
  // its own class, 1/R = 1/r + 2 P1 with alpha = 1.2.
  testing::TempDir::write("lone.xyz", "     1  lone oxygen\n     1  O  0.0  0.0  0.0     2\n");
  const std::vector<double> r = set_up("lone.xyz", {"solvate gk", "born-radius ace"});
  const double base = 1.52 * 1.03, alpha = 1.2, pi = 3.141592653589793;
  const double tau = 0.5 * pi * alpha * alpha, q = tau / std::sqrt(1.0 + 2.0 * tau);
  const double p1 = 4.0 / (3.0 * pi) * (q - std::atan(q)) / (base * std::pow(alpha, 4));
  EXPECT_DOUBLE_EQ(solvation_atoms.solvation_radius(1), base);
  EXPECT_DOUBLE_EQ(solvation_atoms.gb_atom_f(1), 12.0);
  EXPECT_NEAR(r[0], 1.0 / (1.0 / base + 2.0 * p1), 1e-12);
}

}  // namespace
}  // namespace varnos
