// The energy and gradient dispatchers: totals as sums of the components and
// term gradients, the switches, the tables each dispatcher leaves alone, and
// the stop on a total that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "../support/console_capture.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "frame/fatal.h"
#include "frame/recoverable_stop.h"
#include "small_system.h"

namespace varnos {
namespace {

using testing::clean_energy_state;
using testing::place_atoms;

// Four atoms with a distance restraint, a copper centre with one nitrogen
// ligand, and the wall; restraint, metal and extra terms switched on.
void restrained_copper() {
  clean_energy_state();
  reset_parameter_tables();
  prm_charge.type_charge(2) = 2.0;
  place_atoms({{0.0, 0.1, 0.0}, {2.0, 0.2, -0.1}, {3.1, 0.3, 0.2}, {-1.0, 1.5, 0.7}});
  testing::bond_atoms({{2, 3}});
  atom_table.atom_type(1) = 2;
  atom_properties.atomic_number(1) = 29;
  atom_properties.atomic_number(2) = 7;
  Restraints& t = restraints;
  t.resdist_count = 1;
  t.resdist_atoms.assign(2, 1, 0);
  t.resdist_values.assign(3, 1, 0.0);
  t.resdist_atoms(1, 1) = 1;
  t.resdist_atoms(2, 1) = 4;
  t.resdist_values(1, 1) = 3.0;
  t.resdist_values(2, 1) = 1.0;
  t.resdist_values(3, 1) = 1.2;
  t.use_wall = true;
  t.wall_value = 3.0;
  term_switches.restrainterm = term_switches.metalterm = term_switches.extraterm = true;
}

TEST(Dispatchers, TotalsAreTheSumsOfTheTerms) {
  restrained_copper();
  energy_components.energy_intermolecular = 0.5;
  const double e0 = energy();
  EXPECT_EQ(energy_components.energy_total, e0);
  EXPECT_EQ(e0, energy_components.energy_geom + energy_components.energy_metal);
  EXPECT_LT(energy_components.energy_metal, 0.0);
  EXPECT_GT(energy_components.energy_geom, 0.0);
  // The energy alone touches neither gradients nor the inter-molecular energy.
  EXPECT_FALSE(energy_gradient.gradient_geom.allocated());
  EXPECT_EQ(energy_components.energy_intermolecular, 0.5);

  Array2<double> derivs;
  double e1 = 0.0;
  gradient(e1, derivs);
  EXPECT_EQ(e1, e0);
  EXPECT_EQ(energy_components.energy_total, e0);
  ASSERT_EQ(derivs.size2(), 4);
  for (int i = 1; i <= 4; ++i) {
    for (int a = 1; a <= 3; ++a) {
      double sum = 0.0;
      for (int k = 1; k <= ENERGY_SLOTS; ++k) sum += energy_gradient.slot(k)(a, i);
      EXPECT_EQ(derivs(a, i), sum);
      EXPECT_EQ(energy_gradient.gradient_total(a, i), sum);
    }
  }
  EXPECT_NE(derivs(1, 1), 0.0);
  // The copper term adds nothing to the virial; the wall and the restraint do.
  EXPECT_NE(energy_gradient.virial(1, 1), 0.0);
}

TEST(Dispatchers, SwitchedOffTermsGiveZeroAndStaleArraysAreCleared) {
  restrained_copper();
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  energy_gradient.resize(4);
  energy_gradient.gradient_angle.fill(7.0);
  energy_gradient.virial(2, 3) = 1.0;
  energy_components.energy_intermolecular = 2.0;
  testing::ConsoleCapture console;
  EXPECT_EQ(energy(), 0.0);
  Array2<double> derivs(3, 4, 9.0);
  double e = 1.0;
  gradient(e, derivs);
  EXPECT_EQ(e, 0.0);
  for (int i = 1; i <= 4; ++i) {
    for (int a = 1; a <= 3; ++a) {
      EXPECT_EQ(derivs(a, i), 0.0);
      EXPECT_FALSE(std::signbit(derivs(a, i)));  // the sum of 24 zero arrays is +0
      EXPECT_EQ(energy_gradient.gradient_angle(a, i), 0.0);
    }
  }
  EXPECT_EQ(energy_gradient.virial(2, 3), 0.0);
  EXPECT_EQ(energy_components.energy_intermolecular, 0.0);
  EXPECT_EQ(console.text(), "");
}

TEST(Dispatchers, NonFiniteTotalsStopTheRunOrTheAnnealingAttempt) {
  const std::string fatal = "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n";
  struct Call {
    const char* name;
    std::function<void()> call;
  };
  const Call calls[] = {{"ENERGY", [] { energy(); }}, {"GRADIENT", [] {
                                                         Array2<double> d;
                                                         double e;
                                                         gradient(e, d);
                                                       }}};
  struct Spoil {
    const char* what;
    std::function<void()> spoil;
  };
  const Spoil spoils[] = {
      {"not a number", [] { atom_table.x(4) = std::numeric_limits<double>::quiet_NaN(); }},
      // A restraint too stiff for the range of numbers gives an infinite energy.
      {"infinity", [] {
         restraints.resdist_values(1, 1) = 1.0e308;
         restraints.resdist_values(2, 1) = restraints.resdist_values(3, 1) = 0.0;
       }}};
  for (const Spoil& s : spoils) {
    for (const Call& c : calls) {
      const std::string message = " " + std::string(c.name) + "  --  Illegal Value for the Total Potential Energy";
      restrained_copper();
      s.spoil();
      testing::ConsoleCapture console;
      EXPECT_THROW(c.call(), FatalStop) << c.name << ' ' << s.what;
      EXPECT_EQ(console.text(), "\n" + message + "\n" + fatal) << s.what;

      // Inside an annealing step only the attempt ends, and nothing is written.
      console.clear();
      RecoverableScope scope;
      try {
        c.call();
        ADD_FAILURE() << c.name << ' ' << s.what << ": no stop";
      } catch (const RecoverableStop& stop) {
        EXPECT_EQ(stop.message, message) << s.what;
      }
      EXPECT_EQ(console.text(), "") << c.name << ' ' << s.what;
    }
  }
}

TEST(Dispatchers, PeriodicMoleculesAreFoldedUnlessSuppressed) {
  for (bool use_gradient : {false, true}) {
    for (bool suppressed : {false, true}) {
      clean_energy_state();
      place_atoms({{12.0, 1.0, -1.0}, {13.0, 1.0, -1.0}});
      testing::periodic_cube(10.0);
      Molecules& m = molecules;
      m.molecule_count = 1;
      m.molecule_atoms.assign(2, 0);
      m.molecule_atoms(1) = 1;
      m.molecule_atoms(2) = 2;
      m.molecule_range.assign(2, 1, 0);
      m.molecule_range(1, 1) = 1;
      m.molecule_range(2, 1) = 2;
      m.molecule_mass.assign(1, 24.0);
      fold_control.fold_suppressed = suppressed;
      if (use_gradient) {
        Array2<double> d;
        double e;
        gradient(e, d);
      } else {
        energy();
      }
      // The molecule's centre at x = 12.5 lies one cell length beyond the central cell.
      EXPECT_EQ(atom_table.x(1), suppressed ? 12.0 : 2.0) << use_gradient;
      EXPECT_EQ(atom_table.x(2), suppressed ? 13.0 : 3.0) << use_gradient;
    }
  }
}

}  // namespace
}  // namespace varnos
