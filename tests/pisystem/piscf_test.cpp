#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "pisystem/pi_test_support.h"
#include "support/console_capture.h"
#include "system/atoms.h"

namespace varnos {
namespace {

using testing::Atom;
using testing::ConsoleCapture;
using testing::ethylene;
using testing::xyz_text;

// Regular benzene (to the 6 decimals of the coordinate text) with bonds of 1.397 Angstrom, carbons 1..6, hydrogens 7..12.
std::vector<Atom> benzene() {
  std::vector<Atom> atoms;
  for (int i = 0; i < 6; ++i) {
    const double a = i * std::numbers::pi / 3.0;
    atoms.push_back({1, 1.397 * std::cos(a), 1.397 * std::sin(a), 0.0, {(i + 5) % 6 + 1, (i + 1) % 6 + 1, i + 7}});
  }
  for (int i = 0; i < 6; ++i) {
    const double a = i * std::numbers::pi / 3.0;
    atoms.push_back({4, 2.481 * std::cos(a), 2.481 * std::sin(a), 0.0, {i + 1}});
  }
  return atoms;
}

class PiScf : public ::testing::Test {
 protected:
  void TearDown() override {
    testing::reset_valence_state();
    testing::reset_pi_state();
  }
  // The molecule with its carbons as the pi system and carbon pi values.
  void set_up(const std::vector<Atom>& atoms, const std::string& pisystem, const std::string& piatom) {
    testing::reset_pi_state();
    testing::reset_valence_state();
    testing::load_structure(xyz_text(atoms));
    testing::set_keywords({"PISYSTEM " + pisystem, piatom, "PIBOND 1 1 100.0 0.2"});
    testing::load_parameters_text(testing::pi_atom_types());
    output_control.suppress_listings = true;
    katom();
    pisetup();
    korbit();
    console_.clear();
  }
  ConsoleCapture console_;
};

const std::string carbon = "PIATOM 1 1.0 -11.16 11.13";

TEST_F(PiScf, EthyleneHasBondOrderOne) {
  set_up(ethylene(), "1 2", carbon);
  piscf();
  EXPECT_NEAR(pi_system.pi_bond_order_nonplanar(1), 1.0, 1e-15);
  // The planar value is the order times the resonance integral over -0.0757 hartree.
  EXPECT_GT(pi_system.pi_bond_order_planar(1), 0.5);
  EXPECT_LT(pi_system.pi_bond_order_planar(1), 1.5);
  EXPECT_EQ(console_.text(), "");
}

TEST_F(PiScf, RegularBenzeneHasTwoThirdsOnEveryBond) {
  set_up(benzene(), "-1 6", carbon);
  piscf();
  ASSERT_EQ(pi_system.pi_bond_count, 6);
  for (int m = 1; m <= 6; ++m) {
    EXPECT_NEAR(pi_system.pi_bond_order_nonplanar(m), 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(pi_system.pi_bond_order_planar(m), pi_system.pi_bond_order_planar(1), 1e-6);
  }
}

TEST_F(PiScf, NoElectronsGiveZeroOrders) {
  set_up(benzene(), "-1 6", "PIATOM 1 0.0 -11.16 11.13");
  output_control.debug = true;
  piscf();
  for (int m = 1; m <= 6; ++m) {
    EXPECT_EQ(pi_system.pi_bond_order_nonplanar(m), 0.0);
    EXPECT_EQ(pi_system.pi_bond_order_planar(m), 0.0);
  }
  EXPECT_NE(console_.text().find(" Iterations                        2\n"), std::string::npos);
}

TEST_F(PiScf, TwistingOneEndGivesTheCosineAsAlignment) {
  for (double theta : {0.0, 30.0, 60.0, 90.0, 135.0, 180.0}) {
    set_up(ethylene(theta), "1 2", carbon);
    Array1<double> factor(1);
    pialign(factor);
    EXPECT_NEAR(factor(1), std::fabs(std::cos(theta * std::numbers::pi / 180.0)), 1e-5) << theta;
  }
}

// Flat formaldimine H2C=N-H: the resonance integral of the C=N bond is the
// carbon-carbon one scaled by the overlap ratio and by the two core
// ionizations, the nitrogen's multiplied by 0.595 only when it gives two
// electrons.  In a flat molecule both passes give the same order, so the
// planar value over the order recovers the resonance integral.
TEST_F(PiScf, HeteroatomResonanceFollowsTheCoreIonizations) {
  const std::vector<Atom> imine = {{1, 0.0, 0.0, 0.0, {2, 3, 4}}, {2, 1.28, 0.0, 0.0, {1, 5}},
                                   {4, -0.55, 0.94, 0.0, {1}},   {4, -0.55, -0.94, 0.0, {1}},
                                   {4, 1.65, 0.95, 0.0, {2}}};
  const double ic = -11.16, in = -14.5, rn = 12.3;
  double resonance[2];
  for (int k = 0; k < 2; ++k) {
    const double qn = k + 1.0;
    set_up(imine, "1 2", carbon);
    pi_orbital_params.pi_electrons(2) = qn;
    pi_orbital_params.pi_ionization(2) = in / 27.21138503;
    pi_orbital_params.pi_repulsion(2) = rn / 27.21138503;
    piscf();
    resonance[k] = pi_system.pi_bond_order_planar(1) / (-13.21003963011889 * pi_system.pi_bond_order_nonplanar(1));
  }
  // W = I + (1 - q) R: the nitrogen's I with one electron, (I - R) x 0.595 with two.
  // The two passes agree to the convergence of the SCF, about 1e-5 here.
  EXPECT_NEAR(resonance[1] / resonance[0], (ic + 0.595 * (in - rn)) / (ic + in), 5e-5);
}

// Flat formaldehyde and formaldimine, each atom giving one electron, with
// ionization potentials entered as negative energies: the C=O and C=N pi
// bonds are nearly whole, and the altered bonds are close to their double
// bond values, far shorter than without a pi bond.
TEST_F(PiScf, FlatCarbonylAndImineHaveShortPiBonds) {
  struct Case {
    const char* what;
    std::vector<Atom> atoms;
    double base_length, dlength;
  };
  const Case cases[] = {
      {"H2C=O", {{1, 0.0, 0.0, 0.0, {2, 3, 4}}, {3, 1.22, 0.0, 0.0, {1}}, {4, -0.55, 0.94, 0.0, {1}},
                 {4, -0.55, -0.94, 0.0, {1}}},
       1.22, 0.21},
      {"H2C=NH", {{1, 0.0, 0.0, 0.0, {2, 3, 4}}, {2, 1.28, 0.0, 0.0, {1, 5}}, {4, -0.55, 0.94, 0.0, {1}},
                  {4, -0.55, -0.94, 0.0, {1}}, {4, 1.65, 0.95, 0.0, {2}}},
       1.28, 0.19},
  };
  for (const Case& c : cases) {
    testing::reset_pi_state();
    testing::reset_valence_state();
    testing::load_structure(xyz_text(c.atoms));
    testing::set_keywords({"PISYSTEM 1 2", "PIATOM 1 1.0 -11.16 11.13", "PIATOM 2 1.0 -14.12 12.34",
                           "PIATOM 3 1.0 -17.70 15.23", "PIBOND 1 2 300.0 0.19", "PIBOND 1 3 400.0 0.21"});
    testing::load_parameters_text(testing::pi_atom_types() +
                                  "bond 1 2 620.0 1.28\nbond 1 3 570.0 1.22\nbond 1 4 340.0 1.09\n"
                                  "bond 2 4 460.0 1.01\n");
    output_control.suppress_listings = true;
    katom();
    kbond();
    pisetup();
    korbit();
    ASSERT_FALSE(output_control.abort_flag) << c.what;
    console_.clear();  // the set-up's listing of unusual valences
    piupdate();
    // About 0.90 for C=O and 0.96 for the less polar C=N.
    const double order = pi_system.pi_bond_order_nonplanar(1);
    EXPECT_GT(order, 0.85) << c.what;
    EXPECT_LT(order, 0.97) << c.what;
    // A flat molecule: both passes see the same resonance integral, whose
    // sign the planar value keeps (order times the integral over -0.0757).
    EXPECT_GT(pi_system.pi_bond_order_planar(1), 0.0) << c.what;
    const int b = pi_system.pi_bond_list(1, 1);
    EXPECT_NEAR(bond_params.bond_length(b), c.base_length + c.dlength * (1.0 - order), 1e-12) << c.what;
    EXPECT_LT(bond_params.bond_length(b), c.base_length + 0.15 * c.dlength) << c.what;
    EXPECT_EQ(console_.text(), "") << c.what;
  }
}

TEST_F(PiScf, DegeneratePlanesKeepTheWholeResonanceIntegral) {
  // O1=C2 alone: the oxygen's plane has no third atom.
  testing::reset_pi_state();
  testing::reset_valence_state();
  testing::load_structure(xyz_text({{3, 0.0, 0.0, 0.0, {2}}, {1, 1.22, 0.0, 0.0, {1, 3, 4}},
                                    {4, 1.8, 0.9, 0.0, {2}}, {4, 1.8, -0.9, 0.0, {2}}}));
  testing::set_keywords({"PISYSTEM 1 2"});
  testing::load_parameters_text(testing::pi_atom_types());
  katom();
  pisetup();
  pi_system.pi_plane_atoms(3, 1) = 0;
  Array1<double> factor(1);
  pialign(factor);
  EXPECT_EQ(factor(1), 1.0);
  pi_system.pi_plane_atoms(3, 1) = 2;  // a repeated atom
  factor(1) = 0.0;
  pialign(factor);
  EXPECT_EQ(factor(1), 1.0);
}

TEST_F(PiScf, CollinearReferenceAtomsKeepTheWholeResonanceIntegral) {
  // Ethylene with both hydrogens of carbon 1 moved onto the C=C axis: its
  // reference points lie on one line and span no plane.
  set_up(ethylene(), "1 2", carbon);
  for (int h : {3, 4}) {
    atom_table.x(h) = h == 3 ? -1.09 : -2.0;
    atom_table.y(h) = 0.0;
    atom_table.z(h) = 0.0;
  }
  Array1<double> factor(1);
  pialign(factor);
  EXPECT_EQ(factor(1), 1.0);
}

TEST_F(PiScf, DebugListingOfBothPasses) {
  set_up(ethylene(), "1 2", carbon);
  output_control.debug = true;
  piscf();
  const std::string text = console_.text();
  for (const char* line : {"\n SCF-MO Calculation for Planar System :\n\n Total Energy",
                           "\n SCF-MO Calculation for Non-Planar System :\n", " Number of Orbitals                2\n",
                           "\n Orbital Energies\n", "\n Molecular Orbitals\n", "\n Fock Matrix\n",
                           "\n Density Matrix\n   1.0000   1.0000\n   1.0000   1.0000\n", "\n H-Core Matrix\n",
                           "\n Gamma Matrix\n", "\n Pisystem Bond Orders\n        1     2      1.0000\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  const std::size_t convergence = text.find(" Convergence");
  ASSERT_NE(convergence, std::string::npos);
  // 12 blanks, then a D12.4 field such as "  0.1234D-09".
  const std::string field = text.substr(convergence + 24, 12);
  EXPECT_EQ(field.substr(2, 2), "0.");
  EXPECT_EQ(field[8], 'D');
}

TEST_F(PiScf, OscillatingOrbitalsReportFailureToConverge) {
  // Square cyclobutadiene: its two degenerate highest orbitals share two
  // electrons, and the closed-shell iteration never settles.
  const double e = 1.45, h = 0.77;
  const std::vector<Atom> square = {{1, 0.0, 0.0, 0.0, {2, 4, 5}},       {1, e, 0.0, 0.0, {1, 3, 6}},
                                    {1, e, e, 0.0, {2, 4, 7}},          {1, 0.0, e, 0.0, {1, 3, 8}},
                                    {4, -h, -h, 0.0, {1}},              {4, e + h, -h, 0.0, {2}},
                                    {4, e + h, e + h, 0.0, {3}},        {4, -h, e + h, 0.0, {4}}};
  set_up(square, "-1 4", carbon);
  piscf();
  EXPECT_NE(console_.text().find(" PISCF  --  The SCF Molecular Orbitals have Failed to Converge\n"), std::string::npos)
      << console_.text();
}

}  // namespace
}  // namespace varnos
