// Generalized Kirkwood energy: Born self energies of a charge and a dipole,
// the far-field pair energy of two charges, invariance under rotation, and
// the energy's derivative along a permanent dipole against the reaction
// field that the induced-dipole solver sees.
#include "solvation/kirkwood_energy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "energy/energy.h"
#include "polarization/gk_system.h"
#include "solvation/gk_fields.h"
#include "support/finite_difference.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

using testing::GkSite;

void place(const std::vector<GkSite>& sites) {
  testing::place_gk_sites(sites);
  term_switches.mpoleterm = true;  // the multipoles are already global
}

double kirkwood_energy() {
  energy_components.energy_solv = 0.0;
  egk();
  return energy_components.energy_solv;
}

TEST(KirkwoodEnergy, SelfEnergiesOfAChargeAndADipole) {
  struct Case {
    GkSite site;
    double energy;
  };
  const Case cases[] = {
      {{{0.4, 0.1, -2.0}, 2.0, 1.0}, -81.9556995281},                   // fc q^2 / 2R
      {{{1.0, 0.0, 0.0}, 2.0, 0.0, {0.0, 0.6, 0.8}}, -20.3589190135},  // fd u^2 / 2R^3
  };
  for (const Case& c : cases) {
    place({c.site});
    EXPECT_NEAR(kirkwood_energy(), c.energy, 5e-11);
  }
}

TEST(KirkwoodEnergy, DistantChargesInteractThroughTheChargeFactor) {
  const double q1 = 0.7, q2 = -1.3, b = 1.5;
  place({{{0, 0, 0}, b, q1}, {{0, 24, 32}, b, q2}});
  const double fc = GK_FC * charge_settings.electric;
  const double self = 0.5 * fc * (q1 * q1 + q2 * q2) / b;
  EXPECT_NEAR(kirkwood_energy() - self, fc * q1 * q2 / 40.0, 1e-12);
}

// Four sites close enough for the Kirkwood exponential to matter, with
// charges, dipoles, traceless quadrupoles and solvated induced dipoles.
std::vector<GkSite> cluster() {
  return {{{0, 0, 0}, 1.6, 0.4, {0.1, -0.2, 0.3}, {0.2, 0.1, -0.05, -0.3, 0.08, 0.1}},
          {{1.2, 0.4, -0.3}, 1.3, -0.5, {-0.3, 0.1, 0.2}, {-0.1, 0.02, 0.12, 0.25, -0.07, -0.15}},
          {{-0.5, 1.5, 0.8}, 2.1, 0.2, {0.05, 0.3, -0.1}, {0.3, -0.1, 0.0, -0.1, 0.2, -0.2}},
          {{0.7, -1.1, 1.4}, 1.8, -0.1, {0.2, 0.2, 0.1}, {0.0, 0.05, 0.1, 0.1, -0.04, -0.1}}};
}

void set_solvated_dipoles() {
  for (int s = 1; s <= 4; ++s)
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_d(j, s) = 0.2 * std::cos(1.3 * s + 0.7 * j);
}

TEST(KirkwoodEnergy, InvariantUnderRotation) {
  // Rotation about the axis (1, 2, 2) / 3 by 0.9 rad, applied to positions,
  // dipoles and quadrupoles.
  const double n[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3}, t = 0.9, c = std::cos(t), s = std::sin(t);
  double rot[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rot[i][j] = (i == j ? c : 0.0) + (1 - c) * n[i] * n[j];
  rot[0][1] -= s * n[2], rot[1][0] += s * n[2], rot[0][2] += s * n[1];
  rot[2][0] -= s * n[1], rot[1][2] -= s * n[0], rot[2][1] += s * n[0];
  auto turn = [&](const std::array<double, 3>& v) {
    std::array<double, 3> w{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) w[i] += rot[i][j] * v[j];
    return w;
  };
  place(cluster());
  set_solvated_dipoles();
  const Array2<double> solv = induced_dipoles.induced_solv_d;
  const double e0 = kirkwood_energy();
  std::vector<GkSite> turned = cluster();
  for (GkSite& site : turned) {
    site.at = turn(site.at);
    site.d = turn(site.d);
    const auto& q = site.quad;
    const double full[3][3] = {{q[0], q[1], q[2]}, {q[1], q[3], q[4]}, {q[2], q[4], q[5]}};
    double out[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) out[i][j] += rot[i][k] * full[k][l] * rot[j][l];
    site.quad = {out[0][0], out[0][1], out[0][2], out[1][1], out[1][2], out[2][2]};
  }
  place(turned);
  for (int st = 1; st <= 4; ++st) {
    const auto u = turn({solv(1, st), solv(2, st), solv(3, st)});
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_d(j, st) = u[j - 1];
  }
  const double e1 = kirkwood_energy();
  EXPECT_LT(std::abs(e0), 1e4);
  EXPECT_NEAR(e1, e0, 1e-10 * std::abs(e0));
}

TEST(KirkwoodEnergy, DipoleDerivativeIsMinusTheReactionField) {
  // dE/du of a permanent dipole is -electric times the reaction field of the
  // permanent multipoles at its site (traceless quadrupoles); the induced
  // part of the energy is linear in the solvated dipoles.
  place(cluster());
  Array2<double> fd, fp, fsd, fsp;
  for (Array2<double>* f : {&fd, &fp, &fsd, &fsp}) f->assign(3, 4, 0.0);
  dirfieldgk(fd, fp, fsd, fsp);
  const double electric = charge_settings.electric;
  const Array2<double> de = testing::central_differences(
      4, [](int axis, int site) -> double& { return global_multipoles.mpole_global(1 + axis, site); },
      kirkwood_energy, 1e-5);
  for (int s = 1; s <= 4; ++s)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(de(j, s), -electric * (fsd(j, s) - fd(j, s)), 1e-6) << s << " " << j;
  // A solvated induced dipole meets the same field with half the weight.
  const Array2<double> di = testing::central_differences(
      4, [](int axis, int site) -> double& { return induced_dipoles.induced_solv_d(axis, site); },
      kirkwood_energy, 1e-5);
  for (int s = 1; s <= 4; ++s)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(di(j, s), -0.5 * electric * (fsd(j, s) - fd(j, s)), 1e-6) << s << " " << j;
}

TEST(KirkwoodEnergy, NoSitesChangeNothing) {
  place({});
  cutoff_state.current_cutoff_squared = 3.0;
  energy_components.energy_solv = 1.5;
  egk();
  EXPECT_EQ(energy_components.energy_solv, 1.5);
  EXPECT_EQ(cutoff_state.current_cutoff_squared, 3.0);
}

}  // namespace
}  // namespace varnos
