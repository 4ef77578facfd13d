// The solvation term of the continuum and hydrophobic models by model word:
// the whole word picks the nonpolar part (cavity and dispersion, or the
// hydrophobic term), its first two letters the polar part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "energy/energy_state.h"
#include "energy/small_system.h"
#include "energy/terms.h"
#include "forcefield/mechanic.h"
#include "forcefield/pb_interface.h"
#include "solute_fixture.h"
#include "solvation/generalized_born.h"
#include "solvation/nonpolar.h"
#include "solvation/solvation_models.h"
#include "solvation/solvation_terms.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/multipole_sites.h"
#include "system/smoothing.h"

namespace varnos {
namespace {

using namespace varnos::testing;

// A solver of ours that answers every energy call with 2.5 and the force
// (k, -k, 0.5) on atom k.
class FixedEnergySolver : public NullPoissonSolver {
 public:
  // Only the atom count, the energy and the forces are used. The other arrays stay as the caller
  // passed them, and forces must already hold n columns, counted from 1.
  void energy(int n, Array2<double>&, Array1<double>&, Array2<double>&, double& energy, Array1<double>&,
              Array2<double>&, Array2<double>& forces, Array2<double>&) override {
    energy = 2.5;
    for (int k = 1; k <= n; ++k) forces(1, k) = k, forces(2, k) = -k, forces(3, k) = 0.5;
  }
};

// The fixture swaps global state for each test: the base class prepares the atoms, then the solver
// goes in. Teardown runs in reverse order, so the base class cleans up last.
class ModelBranches : public SoluteTest {
 protected:
  void SetUp() override {
    SoluteTest::SetUp();
    install_poisson_solver(&solver_);
  }
  void TearDown() override {
    // The solver is a member of the fixture and dies with it, so the global pointer to it is
    // cleared here first.
    install_poisson_solver(nullptr);
    charge_sites = ChargeSites{};
    born_radii = BornRadii{};
    mpole_sites = MpoleSites{};
    SoluteTest::TearDown();
  }

  // Two methyl-like carbons 4.6 A apart and a charged oxygen, with the
  // cavity, dispersion, hydrophobic and Born tables filled by hand.
  void solute(const std::string& word, bool born) {
    // The test calls this once per case, so everything a former case left is reset before the
    // tables are filled.
    clean_energy_state();
    potential_smoothing = PotentialSmoothing{};
    // A cut-off and taper far beyond any distance here leave the charge pairs at full strength.
    cutoff_settings.charge_cutoff = cutoff_settings.charge_taper = 1.0e16;
    place({{0.0, 0.0, 0.0, 1}, {4.6, 0.3, 0.2, 1}, {1.9, 2.4, -0.6, 2, 8}});
    vdw_class(1, 1.95, 0.1);
    vdw_class(2, 1.7, 0.12);
    SolvationAtoms& s = solvation_atoms;
    SolvationSettings& st = solvation_settings;
    st = SolvationSettings{};
    st.solvation_type = word;
    st.surface_tension = 0.08, st.solvent_pressure = 0.0327;
    // With both tapers at 3.84 the row of fading volume alone has no width: an effective radius
    // below 3.84 takes the volume term, and one from there to 10.84 blends volume and area.
    st.gkv_taper = st.gksa_taper = 3.84, st.gkv_cutoff = 10.84, st.gksa_cutoff = 11.24;
    for (int i = 1; i <= 3; ++i) {
      s.cavity_radius(i) = i == 3 ? 1.7 : 1.95;
      s.solvation_asp(i) = 0.08;
      s.dispersion_coeff(i) = -1.5;
      s.solvation_radius(i) = i == 3 ? 1.6 : 1.9;
      s.hpmf_radius(i) = i == 3 ? 1.5 : 1.7;
    }
    // Only the two carbons are listed for the hydrophobic term; the oxygen has a radius but no
    // entry.
    s.hpmf_count = 2;
    s.hpmf_atom(1) = 1, s.hpmf_atom(2) = 2;
    s.hpmf_weight(1) = s.hpmf_weight(2) = 0.0029114926119632872;
    // Left-over multipole sites would give the GK words a polar part and break the exact gradient
    // comparison.
    mpole_sites = MpoleSites{};
    Array1<double> q(3, 0.0);
    q(1) = 0.3, q(3) = -0.3;
    make_charge_sites(q);
    born_radii = BornRadii{};
    born_radii.born_radius.assign(3, 0.0);
    born_radii.born_radius(1) = 2.1, born_radii.born_radius(2) = 2.2, born_radii.born_radius(3) = 1.8;
    term_switches.solvateterm = true;
    term_switches.born_radii_term = born;
  }

 private:
  FixedEnergySolver solver_;
};

TEST_F(ModelBranches, ModelWordChoosesTheParts) {
  enum class Nonpolar { cavity, hydrophobic };
  enum class Polar { none, born, poisson };
  struct Case {
    const char* word;
    bool born;
    Nonpolar nonpolar;
    Polar polar;
  };
  const std::vector<Case> cases = {
      {"GK", true, Nonpolar::cavity, Polar::none},  // Kirkwood: no multipole sites, no polar part
      {"PB", false, Nonpolar::cavity, Polar::poisson},
      {"GB-HPMF", true, Nonpolar::hydrophobic, Polar::born},
      {"GK-HPMF", true, Nonpolar::hydrophobic, Polar::none},
      {"PB-HPMF", false, Nonpolar::hydrophobic, Polar::poisson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    solute(c.word, c.born);
    double nonpolar = 0.0;
    Array2<double> nonpolar_gradient;
    // The reference parts come from direct calls, before the dispatching routines run on the same
    // atoms.
    if (c.nonpolar == Nonpolar::cavity) {
      double ecav = 0.0, edisp = 0.0;
      enonpolar(ecav, edisp);
      nonpolar = ecav + edisp;
      nonpolar_gradient = solvation_gradient([&] { enonpolar1(ecav, edisp); });
    } else {
      ehydropmf(nonpolar);
      nonpolar_gradient = solvation_gradient([&] { ehydropmf1(nonpolar); });
    }
    // A zero part would let the sums below agree even if the wrong branch ran.
    EXPECT_NE(nonpolar, 0.0);
    double polar = 0.0;
    if (c.polar == Polar::born) {
      // Cleared so that the value read back is the Born energy alone.
      energy_components.energy_solv = 0.0;
      egb_energy();
      polar = energy_components.energy_solv;
      EXPECT_NE(polar, 0.0);
    } else if (c.polar == Polar::poisson) {
      polar = 2.5;
    }
    // For GB-HPMF the total still holds the Born energy at this point, so the check passes only if
    // esolv starts its sum afresh; likewise esolv1 after esolv.
    esolv();
    EXPECT_NEAR(energy_components.energy_solv, nonpolar + polar, 1e-12);
    esolv1();
    EXPECT_NEAR(energy_components.energy_solv, nonpolar + polar, 1e-12);
    // With no polar part the nonpolar gradient must come through bit for bit, hence no tolerance.
    if (c.polar == Polar::none) {
      for (int i = 1; i <= 3; ++i)
        for (int a = 1; a <= 3; ++a) EXPECT_EQ(energy_gradient.gradient_solv(a, i), nonpolar_gradient(a, i));
    }
    if (c.polar == Polar::poisson) {  // minus the solver's forces
      for (int i = 1; i <= 3; ++i) {
        // For atom 2 the force is (2, -2, 0.5), so its gradient is the nonpolar one changed by
        // (-2, +2, -0.5).
        const double force[3] = {1.0 * i, -1.0 * i, 0.5};
        for (int a = 1; a <= 3; ++a)
          EXPECT_NEAR(energy_gradient.gradient_solv(a, i), nonpolar_gradient(a, i) - force[a - 1], 1e-12);
      }
    }
  }
}

}  // namespace
}  // namespace varnos
