// The solvation term by model word: which nonpolar and polar parts run, the
// surface term of the Born models, and every model passing the set-up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "energy/energy_state.h"
#include "energy/small_system.h"
#include "energy/terms.h"
#include "forcefield/solvation_tables.h"
#include "solvation/generalized_born.h"
#include "solvation/solvation_terms.h"
#include "solvation/surface_area.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/smoothing.h"

namespace varnos {
namespace {

// Three atoms, two charged, radii fixed at the given Born radii.
void three_atoms(const std::string& word, bool born) {
  testing::clean_energy_state();
  potential_smoothing = PotentialSmoothing{};
  // The cutoff and taper lie far beyond the few units between these atoms, so no pair is cut off
  // or tapered.
  cutoff_settings.charge_cutoff = cutoff_settings.charge_taper = 1.0e16;
  testing::place_atoms({{0.0, 0.0, 0.0}, {2.6, 0.4, 0.0}, {1.0, 2.1, -0.7}});
  ChargeSites& cs = charge_sites;
  cs = ChargeSites{};
  cs.charge_count = 2;
  cs.charge_atom.assign(2, 0);
  cs.charge_value.assign(2, 0.0);
  // Atom 2 keeps site 0 because it carries no charge; sites 1 and 2 belong to atoms 1 and 3.
  cs.charge_site_of_atom.assign(3, 0);
  cs.charge_atom(1) = 1, cs.charge_value(1) = 0.4, cs.charge_site_of_atom(1) = 1;
  cs.charge_atom(2) = 3, cs.charge_value(2) = -0.6, cs.charge_site_of_atom(3) = 2;
  cs.charge_neighbor_atom = cs.charge_atom;
  cs.charge_neutral_atom = cs.charge_atom;
  SolvationAtoms& s = solvation_atoms;
  s = SolvationAtoms{};
  s.resize(3);
  const double r[] = {1.7, 1.5, 1.9}, a[] = {0.006, 0.012, -0.004};
  for (int i = 1; i <= 3; ++i) s.solvation_radius(i) = r[i - 1], s.solvation_asp(i) = a[i - 1];
  born_radii = BornRadii{};
  born_radii.born_radius.assign(3, 0.0);
  // The Born radii are written by hand and differ from the solvation radii, so the ratio r / R in
  // the surface term is not 1.
  born_radii.born_radius(1) = 1.9, born_radii.born_radius(2) = 2.4, born_radii.born_radius(3) = 2.1;
  solvation_settings = SolvationSettings{};
  solvation_settings.solvation_type = word;
  term_switches.solvateterm = true;
  term_switches.born_radii_term = born;
}

// a 4 pi (r + 1.4)^2 (r / R)^6 of each atom.
double born_surface_by_hand() {
  double e = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const double r = solvation_atoms.solvation_radius(k), R = born_radii.born_radius(k);
    // For atom 1, r = 1.7, R = 1.9 and a = 0.006 give 0.006 * 4 pi * 3.1^2 * (1.7 / 1.9)^6, about
    // 0.372. R must not be zero here, which holds for the radii set by three_atoms.
    e += solvation_atoms.solvation_asp(k) * 4.0 * M_PI * (r + 1.4) * (r + 1.4) * std::pow(r / R, 6);
  }
  return e;
}

// Rebuilds the expected energy of each model from separately computed parts, then asks the energy,
// gradient and Hessian routines to agree with that choice of parts.
TEST(SolvationDispatch, ModelWordChoosesTheParts) {
  struct Case {
    const char* word;
    bool born;     // the set-up's Born flag
    bool surface;  // weighted accessible area
    bool builtin;  // surface term of the Born models
    bool gb;       // generalized Born, and its Hessian rows
  };
  // ONION pairs the accessible area with generalized Born instead of the Born surface term, and
  // GB-HPMF expects generalized Born alone.
  const Case cases[] = {
      {"ASP", false, true, false, false},    {"SASA", false, true, false, false},
      {"ONION", true, true, false, true},    {"STILL", true, false, true, true},
      {"HCT", true, false, true, true},      {"OBC", true, false, true, true},
      {"ACE", true, false, true, true},      {"GRYCUK", true, false, true, true},
      {"GB-HPMF", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    three_atoms(c.word, c.born);
    double expected = 0.0;
    if (c.surface) {
      Array1<double> area;
      double total = 0.0;
      surface(total, area, solvation_atoms.solvation_radius, solvation_atoms.solvation_asp, 1.4);
      // The third weight is negative, so the terms could cancel; a zero total would let a model
      // that skips the area pass.
      EXPECT_NE(total, 0.0);
      expected += total;
    }
    if (c.builtin) expected += born_surface_by_hand();
    if (c.gb) {
      // Cleared first so that the value read after egb_energy() is the generalized Born part
      // alone.
      energy_components.energy_solv = 0.0;
      egb_energy();
      expected += energy_components.energy_solv;
    }
    // The energy is not cleared before either call, so the comparisons also require esolv and
    // esolv1 to start their sum afresh.
    esolv();
    EXPECT_NEAR(energy_components.energy_solv, expected, 1e-10);
    esolv1();
    EXPECT_NEAR(energy_components.energy_solv, expected, 1e-10);
    HessianRows& h = hessian_rows;
    for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) r->assign(3, 3, 0.0);
    esolv2(1);
    // Atom 1 is charged, so its xx element is nonzero when generalized Born rows are added; the
    // surface parts must leave it exactly zero.
    EXPECT_EQ(h.hessian_x(1, 1) != 0.0, c.gb);
  }
}

TEST(SolvationDispatch, KirkwoodModelsHaveNoHessianRows) {
  for (const char* word : {"GK", "GK-HPMF"}) {
    SCOPED_TRACE(word);
    three_atoms(word, true);
    HessianRows& h = hessian_rows;
    for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) r->assign(3, 3, 0.0);
    esolv2(1);
    // Nine entries, three coordinates for each of the three atoms.
    Array1<double> diag(9, 0.0);
    esolv_diagonal(diag);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(diag(k), 0.0);
    EXPECT_EQ(h.hessian_x(1, 1), 0.0);
  }
}

TEST(SolvationDispatch, BornSurfaceTermOfOneAtomAndItsRadiusDerivative) {
  three_atoms("HCT", true);
  // Without charges the polar part vanishes and the energy is the surface term alone.
  charge_sites.charge_count = 0;
  born_radii.born_radius(2) = 0.0;  // contributes nothing
  born_radii.born_radius(3) = 0.0;
  solvation_atoms.solvation_asp(1) = 0.01;
  solvation_atoms.solvation_radius(1) = 1.5;
  born_radii.born_radius(1) = 2.0;
  // The factors are a = 0.01, 4 pi, (1.5 + 1.4)^2 and (1.5 / 2.0)^6, about 0.188 in all.
  const double e = 0.01 * 12.566370614359172 * 2.9 * 2.9 * std::pow(0.75, 6);
  esolv();
  EXPECT_NEAR(energy_components.energy_solv, e, 1e-14);
  // bornchain() is left out here: the derivative is read before it.
  esolv1();
  // The energy varies as R^-6, so its derivative is -6 e / R, here about -0.564.
  EXPECT_NEAR(born_radii.born_deriv(1), -6.0 * e / 2.0, 1e-14);
  // Atoms 2 and 3 still have nonzero weights, so these zeros come from skipping a Born radius of
  // zero, which would otherwise be a divisor.
  EXPECT_EQ(born_radii.born_deriv(2), 0.0);
  EXPECT_EQ(born_radii.born_deriv(3), 0.0);
}

}  // namespace
}  // namespace varnos
