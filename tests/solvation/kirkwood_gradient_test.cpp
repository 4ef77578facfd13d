// Generalized Kirkwood gradient: the energy of egk; forces with the torques
// resolved through the local frames and both Born-radius derivatives against
// central differences at fixed induced dipoles; a lone site adds no force
// or virial; the virial of charges against a strain; the energy and forces
// under rotation; a group weight scales every result alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "energy/energy.h"
#include "energy/small_system.h"
#include "forcefield/mpole_frames.h"
#include "polarization/gk_system.h"
#include "solvation/kirkwood_energy.h"
#include "support/finite_difference.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

using testing::GkSite;

void place(const std::vector<GkSite>& sites) {
  testing::place_gk_sites(sites);
  const int n = static_cast<int>(sites.size());
  mpole_sites.mpole_zaxis.assign(n, 0);
  mpole_sites.mpole_xaxis.assign(n, 0);
  mpole_sites.mpole_yaxis.assign(n, 0);
  mpole_sites.mpole_frame.assign(n, std::string("None"));
  born_radii.born_deriv.assign(n, 0.0);
  born_radii.born_deriv_polar.assign(n, 0.0);
  energy_gradient.gradient_solv.assign(3, n, 0.0);
  term_switches.mpoleterm = true;  // the multipoles are already global
}

// Four sites close enough for the Kirkwood exponential to matter, with
// charges, dipoles, quadrupoles with a trace, and solvated d and p dipoles
// that differ.
std::vector<GkSite> cluster() {
  return {{{0, 0, 0}, 1.6, 0.4, {0.1, -0.2, 0.3}, {0.2, 0.1, -0.05, -0.3, 0.08, 0.14}},
          {{1.2, 0.4, -0.3}, 1.3, -0.5, {-0.3, 0.1, 0.2}, {-0.1, 0.02, 0.12, 0.25, -0.07, -0.15}},
          {{-0.5, 1.5, 0.8}, 2.1, 0.2, {0.05, 0.3, -0.1}, {0.3, -0.1, 0.0, -0.1, 0.2, -0.2}},
          {{0.7, -1.1, 1.4}, 1.8, -0.1, {0.2, 0.2, 0.1}, {0.0, 0.05, 0.1, 0.1, -0.04, -0.1}}};
}

void set_induced_dipoles() {
  const int n = mpole_sites.mpole_count;
  for (int s = 1; s <= n; ++s)
    for (int j = 1; j <= 3; ++j) {
      induced_dipoles.induced_solv_d(j, s) = 0.2 * std::cos(1.3 * s + 0.7 * j);
      induced_dipoles.induced_solv_p(j, s) = 0.15 * std::sin(0.9 * s - 0.4 * j);
    }
}

// The cluster with local frames on three sites (the multipoles of the
// cluster taken as local values), rotated by egk itself.
void place_framed_cluster() {
  place(cluster());
  MpoleSites& m = mpole_sites;
  m.mpole_frame(1) = "Z-then-X", m.mpole_zaxis(1) = 2, m.mpole_xaxis(1) = 3;
  m.mpole_frame(2) = "Bisector", m.mpole_zaxis(2) = 1, m.mpole_xaxis(2) = 4;
  m.mpole_frame(3) = "Z-then-X", m.mpole_zaxis(3) = 4, m.mpole_xaxis(3) = 1;
  m.mpole_local = global_multipoles.mpole_global;
  term_switches.mpoleterm = term_switches.polarizeterm = false;
  set_induced_dipoles();
}

double kirkwood_energy() {
  energy_components.energy_solv = 0.0;
  egk();
  return energy_components.energy_solv;
}

// egk1 from zeroed accumulators.
void kirkwood_gradient() {
  const int n = mpole_sites.mpole_count;
  energy_components = EnergyComponents{};
  energy_gradient.gradient_solv.assign(3, n, 0.0);
  energy_gradient.virial.fill(0.0);
  born_radii.born_deriv.assign(n, 0.0);
  born_radii.born_deriv_polar.assign(n, 0.0);
  egk1();
}

// Sum over site pairs (each site with itself at half weight) of the pair form
// of the dipole set u with itself, at the current positions.
double dipole_form(const Array2<double>& u) {
  const Array2<double> saved = global_multipoles.mpole_global;
  const bool mpole = term_switches.mpoleterm, polar = term_switches.polarizeterm;
  const Array2<double> d = induced_dipoles.induced_solv_d;
  Array2<double>& g = global_multipoles.mpole_global;
  g.assign(13, mpole_sites.mpole_count, 0.0);
  for (int s = 1; s <= mpole_sites.mpole_count; ++s)
    for (int j = 1; j <= 3; ++j) g(1 + j, s) = u(j, s);
  induced_dipoles.induced_solv_d.assign(3, mpole_sites.mpole_count, 0.0);
  term_switches.mpoleterm = true;
  const double e = kirkwood_energy();
  term_switches.mpoleterm = mpole, term_switches.polarizeterm = polar;
  global_multipoles.mpole_global = saved;
  induced_dipoles.induced_solv_d = d;
  return e;
}

// Energy of the permanent moments alone.
double permanent_energy() {
  const Array2<double> d = induced_dipoles.induced_solv_d;
  induced_dipoles.induced_solv_d.assign(3, mpole_sites.mpole_count, 0.0);
  const double e = kirkwood_energy();
  induced_dipoles.induced_solv_d = d;
  return e;
}

// The induced-dipole function whose derivatives egk1 adds, with the dipoles
// fixed: the permanent moments against the sum S of the d and p dipoles, and
// under mutual polarisation the d and p dipoles against each other,
// [Q(D + P) - Q(D) - Q(P)] / 2 for the quadratic dipole form Q.
double induced_function(bool mutual) {
  const Array2<double> d = induced_dipoles.induced_solv_d, p = induced_dipoles.induced_solv_p;
  Array2<double> s = d;
  for (int site = 1; site <= s.size2(); ++site)
    for (int j = 1; j <= 3; ++j) s(j, site) += p(j, site);
  induced_dipoles.induced_solv_d = s;
  double w = kirkwood_energy();
  induced_dipoles.induced_solv_d = d;
  w -= permanent_energy();
  if (mutual) w += 0.5 * (dipole_form(s) - dipole_form(d) - dipole_form(p));
  return w;
}

TEST(KirkwoodGradient, EnergyEqualsThatOfTheEnergyRoutine) {
  place(cluster());
  set_induced_dipoles();
  const double e = kirkwood_energy();
  kirkwood_gradient();
  EXPECT_NE(e, 0.0);
  EXPECT_EQ(energy_components.energy_solv, e);
  const double inter = energy_components.energy_intermolecular;
  // Every atom its own molecule: all but the self energies are inter-molecular.
  double self = 0.0;
  const std::vector<GkSite> sites = cluster();
  for (int s = 1; s <= 4; ++s) {
    place({sites[s - 1]});
    for (int j = 1; j <= 3; ++j)
      induced_dipoles.induced_solv_d(j, 1) = 0.2 * std::cos(1.3 * s + 0.7 * j);
    self += kirkwood_energy();
  }
  EXPECT_NEAR(inter, e - self, 1e-10 * std::abs(e));
}

// Forces with the torques of the local frames against differences of the
// function whose derivatives they are, and both Born-radius derivatives
// against differences in each radius.
TEST(KirkwoodGradient, ForcesTorquesAndRadiusDerivativesAgainstCentralDifferences) {
  for (const char* type : {"DIRECT", "MUTUAL"}) {
    SCOPED_TRACE(type);
    place_framed_cluster();
    const bool mutual = std::string(type) == "MUTUAL";
    polar_solver_settings.polarization_type = type;
    kirkwood_gradient();
    const Array2<double> grad = energy_gradient.gradient_solv;
    const Array1<double> drb = born_radii.born_deriv, dpb = born_radii.born_deriv_polar;
    const Array2<double> numeric =
        testing::numerical_gradient([&] { return permanent_energy() + induced_function(mutual); }, 1e-5);
    double largest = 0.0;
    const double h = 1e-5;
    for (int a = 1; a <= 4; ++a) {
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(grad(j, a), numeric(j, a), 1e-6) << "atom " << a << " axis " << j;
        largest = std::max(largest, std::abs(grad(j, a)));
      }
      double& R = born_radii.born_radius(a);
      const double R0 = R;
      R = R0 + h;
      const double ep = permanent_energy(), gp = induced_function(mutual);
      R = R0 - h;
      const double em = permanent_energy(), gm = induced_function(mutual);
      R = R0;
      EXPECT_NEAR(drb(a), (ep - em) / (2 * h), 1e-6) << "atom " << a;
      EXPECT_NEAR(dpb(a), (gp - gm) / (2 * h), 1e-6) << "atom " << a;
      EXPECT_GT(std::abs(drb(a)), 1.0);
      EXPECT_GT(std::abs(dpb(a)), 0.1);
    }
    EXPECT_GT(largest, 1.0);
  }
  polar_solver_settings.polarization_type = "MUTUAL";
}

TEST(KirkwoodGradient, LoneSiteAddsRadiusDerivativesButNoForceOrVirial) {
  place({cluster()[0]});
  set_induced_dipoles();
  const double R = born_radii.born_radius(1);
  kirkwood_gradient();
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(energy_gradient.gradient_solv(j, 1), 0.0);
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(energy_gradient.virial(j, k), 0.0);
  EXPECT_EQ(energy_components.energy_intermolecular, 0.0);
  const double drb = born_radii.born_deriv(1), dpb = born_radii.born_deriv_polar(1);
  const double h = 1e-6;
  born_radii.born_radius(1) = R + h;
  const double ep = permanent_energy(), gp = induced_function(true);
  born_radii.born_radius(1) = R - h;
  const double em = permanent_energy(), gm = induced_function(true);
  EXPECT_NEAR(drb, (ep - em) / (2 * h), 1e-6);
  EXPECT_NEAR(dpb, (gp - gm) / (2 * h), 1e-6);
  EXPECT_GT(std::abs(drb), 1.0);
  EXPECT_GT(std::abs(dpb), 0.1);
}

TEST(KirkwoodGradient, VirialOfChargesIsTheStrainDerivative) {
  // Charges only, no induced dipoles: every force is a pair force along the
  // separation, and the virial entry (i, j) is dE/de for x_j -> x_j + e x_i.
  std::vector<GkSite> sites = cluster();
  for (GkSite& s : sites) s.d = {}, s.quad = {};
  place(sites);
  kirkwood_gradient();
  const auto vir = energy_gradient.virial;
  Array1<double>* axes[3] = {&atom_table.x, &atom_table.y, &atom_table.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      auto strained = [&](double e) {
        const Array1<double> saved = *axes[j];
        for (int a = 1; a <= 4; ++a) (*axes[j])(a) += e * (*axes[i])(a);
        const double energy = kirkwood_energy();
        *axes[j] = saved;
        return energy;
      };
      const double h = 1e-6;
      EXPECT_NEAR(vir(i + 1, j + 1), (strained(h) - strained(-h)) / (2 * h), 1e-6) << i << " " << j;
    }
}

TEST(KirkwoodGradient, EnergyInvariantAndForcesTurnUnderRotation) {
  // Rotation about the axis (2, -1, 2) / 3 by 1.1 rad, of positions, dipoles
  // (permanent and induced) and quadrupoles.
  const double ax[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3}, t = 1.1, c = std::cos(t), s = std::sin(t);
  double rot[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rot[i][j] = (i == j ? c : 0.0) + (1 - c) * ax[i] * ax[j];
  rot[0][1] -= s * ax[2], rot[1][0] += s * ax[2], rot[0][2] += s * ax[1];
  rot[2][0] -= s * ax[1], rot[1][2] -= s * ax[0], rot[2][1] += s * ax[0];
  auto turn = [&](const double v[3], double w[3]) {
    for (int i = 0; i < 3; ++i) w[i] = rot[i][0] * v[0] + rot[i][1] * v[1] + rot[i][2] * v[2];
  };
  place(cluster());
  set_induced_dipoles();
  polar_solver_settings.polarization_type = "MUTUAL";
  kirkwood_gradient();
  const double e0 = energy_components.energy_solv;
  const Array2<double> g0 = energy_gradient.gradient_solv;
  const Array1<double> drb0 = born_radii.born_deriv, dpb0 = born_radii.born_deriv_polar;
  std::vector<GkSite> turned = cluster();
  for (GkSite& site : turned) {
    double v[3];
    turn(site.at.data(), v);
    site.at = {v[0], v[1], v[2]};
    turn(site.d.data(), v);
    site.d = {v[0], v[1], v[2]};
    const auto& q = site.quad;
    const double full[3][3] = {{q[0], q[1], q[2]}, {q[1], q[3], q[4]}, {q[2], q[4], q[5]}};
    double out[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) out[i][j] += rot[i][k] * full[k][l] * rot[j][l];
    site.quad = {out[0][0], out[0][1], out[0][2], out[1][1], out[1][2], out[2][2]};
  }
  const Array2<double> d = induced_dipoles.induced_solv_d, p = induced_dipoles.induced_solv_p;
  place(turned);
  for (int st = 1; st <= 4; ++st) {
    const double ud[3] = {d(1, st), d(2, st), d(3, st)}, up[3] = {p(1, st), p(2, st), p(3, st)};
    double vd[3], vp[3];
    turn(ud, vd);
    turn(up, vp);
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_d(j, st) = vd[j - 1];
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_p(j, st) = vp[j - 1];
  }
  kirkwood_gradient();
  EXPECT_NEAR(energy_components.energy_solv, e0, 1e-10 * std::abs(e0));
  for (int a = 1; a <= 4; ++a) {
    const double g[3] = {g0(1, a), g0(2, a), g0(3, a)};
    double w[3];
    turn(g, w);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(energy_gradient.gradient_solv(j, a), w[j - 1], 1e-9) << a;
    EXPECT_NEAR(born_radii.born_deriv(a), drb0(a), 1e-9);
    EXPECT_NEAR(born_radii.born_deriv_polar(a), dpb0(a), 1e-9);
  }
}

TEST(KirkwoodGradient, GroupWeightScalesEveryResult) {
  // Sites 1, 2 in group 1 and 3, 4 in group 2; the results at the weight 1/2
  // between the groups are the mean of those at weights 0 and 1.
  struct Results {
    double energy, inter;
    Array2<double> grad;
    Array1<double> drb, dpb;
    double virial[9];
  };
  auto run = [](double weight) {
    place_framed_cluster();
    testing::set_groups({1, 1, 2, 2}, 2);
    atom_groups.group_weight(1, 2) = atom_groups.group_weight(2, 1) = weight;
    kirkwood_gradient();
    Results r{energy_components.energy_solv, energy_components.energy_intermolecular, energy_gradient.gradient_solv,
              born_radii.born_deriv, born_radii.born_deriv_polar, {}};
    for (int j = 0; j < 9; ++j) r.virial[j] = energy_gradient.virial(1 + j % 3, 1 + j / 3);
    return r;
  };
  const Results none = run(0.0), full = run(1.0), half = run(0.5);
  atom_groups = AtomGroups{};
  auto mean = [](double a, double b) { return 0.5 * (a + b); };
  EXPECT_GT(std::abs(full.energy - none.energy), 1.0);
  EXPECT_NEAR(half.energy, mean(none.energy, full.energy), 1e-9);
  EXPECT_NEAR(half.inter, mean(none.inter, full.inter), 1e-9);
  for (int a = 1; a <= 4; ++a) {
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(half.grad(j, a), mean(none.grad(j, a), full.grad(j, a)), 1e-9);
    EXPECT_NEAR(half.drb(a), mean(none.drb(a), full.drb(a)), 1e-9);
    EXPECT_NEAR(half.dpb(a), mean(none.dpb(a), full.dpb(a)), 1e-9);
  }
  for (int j = 0; j < 9; ++j) EXPECT_NEAR(half.virial[j], mean(none.virial[j], full.virial[j]), 1e-9);
}

}  // namespace
}  // namespace varnos
