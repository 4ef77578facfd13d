// Polarisation solvation energy: zero when the solvent leaves the induced
// dipoles unchanged, the charge-dipole hand case, the bonded scalings, and
// the activity of a site through a frame atom with a signed y-axis entry.
// Its gradient: the same energy, zero when the solvent changes nothing, and
// central differences on damped sites in local frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "electrostatics/thole_damping.h"
#include "energy/energy.h"
#include "polarization/gk_system.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/polarization_solvation.h"
#include "system/ff_settings.h"

namespace varnos {
namespace {

using testing::GkSite;

void place(const std::vector<GkSite>& sites) {
  testing::place_gk_sites(sites);
  const int n = static_cast<int>(sites.size());
  mpole_sites.mpole_zaxis.assign(n, 0);
  mpole_sites.mpole_xaxis.assign(n, 0);
  mpole_sites.mpole_yaxis.assign(n, 0);
}

double polarisation_energy() {
  energy_components.energy_solv = 0.0;
  epolsolv();
  return energy_components.energy_solv;
}

TEST(PolarisationSolvation, EqualVacuumAndSolvatedSetsGiveZero) {
  place({{{0, 0, 0}, 2.0, 0.4, {0.1, -0.2, 0.3}, {0.2, 0.1, -0.05, -0.3, 0.08, 0.1}},
         {{1.2, 0.4, -0.3}, 2.0, -0.5, {-0.3, 0.1, 0.2}, {-0.1, 0.02, 0.12, 0.25, -0.07, -0.15}},
         {{-0.5, 1.5, 0.8}, 2.0, 0.2}});
  for (int s = 1; s <= 3; ++s)
    for (int j = 1; j <= 3; ++j)
      induced_dipoles.induced_d(j, s) = induced_dipoles.induced_solv_d(j, s) = std::sin(s + 2.0 * j);
  EXPECT_EQ(polarisation_energy(), 0.0);
}

// A charge q on site 1 and a change of dipole D on site 2 at R from it: the
// dipole's energy in the charge's field, halved, -f q D.R / (2 r^3).
double charge_dipole_energy(double q, const double d[3], const double r[3]) {
  const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  return -0.5 * charge_settings.electric * q * (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / (r2 * std::sqrt(r2));
}

TEST(PolarisationSolvation, ChargeAndDipoleChangeByHandAndBondedScalings) {
  // Sites on atoms 1 and 4 of a chain 1-2-3-4 (atoms 2 and 3 carry no
  // site); a 1-4 pair is scaled by polar_14_scale, by polar_14_intra too when
  // both atoms share a polarisation group, and a 1-2 pair is left out.
  struct Case {
    const char* name;
    bool bonded14, same_group;
    double factor;
  };
  const Case cases[] = {{"unbonded", false, false, 1.0},
                        {"1-4, other group", true, false, 1.0},
                        {"1-4, own group", true, true, 0.5}};
  const double q = 0.6, d[3] = {0.05, -0.02, 0.03}, r[3] = {2.1, 1.0, -0.8};
  for (const Case& c : cases) {
    place({{{0, 0, 0}, 2.0, q}, {{r[0], r[1], r[2]}, 2.0}});
    if (c.bonded14) {
      connectivity.count_14(1) = connectivity.count_14(2) = 1;
      connectivity.list_14(1, 1) = 2, connectivity.list_14(1, 2) = 1;
    }
    if (c.same_group) {
      polar_groups.polgroup_count(1) = 1, polar_groups.polgroup_atoms(1, 1) = 2;
    }
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_d(j, 2) = d[j - 1];
    EXPECT_NEAR(polarisation_energy(), c.factor * charge_dipole_energy(q, d, r), 1e-12) << c.name;
  }
  place({{{0, 0, 0}, 2.0, q}, {{r[0], r[1], r[2]}, 2.0}});
  testing::bond_atoms({{1, 2}});
  for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_d(j, 2) = d[j - 1];
  EXPECT_EQ(polarisation_energy(), 0.0) << "1-2";
}

TEST(PolarisationSolvation, SiteIsActiveThroughASignedYAxisAtom) {
  // Sites on atoms 1 and 2; site 1 has the frame z = 2, x = 3, y = -4.
  for (const auto& [active4, counted] : {std::pair{true, true}, std::pair{false, false}}) {
    place({{{0, 0, 0}, 2.0, 0.5}, {{1.5, 0.5, 0.0}, 2.0}, {{0, 1, 0}, 2.0}, {{0, 0, 1}, 2.0}});
    mpole_sites.mpole_count = 2;
    mpole_sites.mpole_zaxis(1) = 2, mpole_sites.mpole_xaxis(1) = 3, mpole_sites.mpole_yaxis(1) = -4;
    for (int a : {1, 2, 3}) active_atoms.atom_active(a) = false;
    active_atoms.atom_active(4) = active4;
    induced_dipoles.induced_solv_d(1, 2) = 0.1;
    const double e = polarisation_energy();
    EXPECT_EQ(e != 0.0, counted) << active4;
  }
}

// Four damped sites in local frames (site 4 without one), charges, dipoles
// and traceless quadrupoles in the local frames, vacuum and solvated dipoles
// of their own; the p sets equal the d sets.
void place_framed_sites() {
  place({{{0.1, -0.2, 0.05}}, {{1.6, 0.3, -0.4}}, {{-0.3, 1.4, 0.6}}, {{0.9, 0.8, 1.9}}});
  MpoleSites& m = mpole_sites;
  m.mpole_frame.assign(4, std::string("None"));
  m.mpole_frame(1) = "Z-then-X", m.mpole_zaxis(1) = 2, m.mpole_xaxis(1) = 3;
  m.mpole_frame(2) = "Bisector", m.mpole_zaxis(2) = 1, m.mpole_xaxis(2) = 4;
  m.mpole_frame(3) = "Z-then-X", m.mpole_zaxis(3) = 4, m.mpole_xaxis(3) = 1;
  m.mpole_local.assign(13, 4, 0.0);
  for (int s = 1; s <= 4; ++s) {
    m.mpole_local(1, s) = 0.3 * std::cos(1.7 * s);
    for (int j = 1; j <= 3; ++j) m.mpole_local(1 + j, s) = 0.2 * std::sin(s + 1.3 * j);
    const double xx = 0.15 * std::sin(2.0 * s), yy = -0.1 * std::cos(s), xy = 0.07 * s, xz = -0.05, yz = 0.04 * s;
    const double q[9] = {xx, xy, xz, xy, yy, yz, xz, yz, -xx - yy};
    for (int j = 0; j < 9; ++j) m.mpole_local(5 + j, s) = q[j];
    for (int j = 1; j <= 3; ++j) {
      induced_dipoles.induced_d(j, s) = induced_dipoles.induced_p(j, s) = 0.1 * std::cos(2.0 * s + j);
      induced_dipoles.induced_solv_d(j, s) = induced_dipoles.induced_solv_p(j, s) = 0.12 * std::sin(s - 0.7 * j);
    }
  }
  polar_sites.polar_alpha_root6.assign(4, 1.1);
  polar_sites.polar_damp.assign(4, 0.39);
  energy_gradient.gradient_solv.assign(3, 4, 0.0);
}

// Damped interaction energy of the induced dipoles of one set with each other.
double induced_pair_energy(const Array2<double>& u) {
  double e = 0.0;
  const AtomTable& at = atom_table;
  for (int i = 1; i <= 4; ++i)
    for (int k = i + 1; k <= 4; ++k) {
      const double r[3] = {at.x(k) - at.x(i), at.y(k) - at.y(i), at.z(k) - at.z(i)};
      const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2], rr = std::sqrt(r2);
      const TholeFactors t = thole_damping(rr, 1.1, 1.1, 0.39, 0.39);
      double uik = 0.0, ui = 0.0, uk = 0.0;
      for (int j = 0; j < 3; ++j) {
        uik += u(j + 1, i) * u(j + 1, k);
        ui += u(j + 1, i) * r[j];
        uk += u(j + 1, k) * r[j];
      }
      e += t.s3 * uik / (r2 * rr) - 3.0 * t.s5 * ui * uk / (r2 * r2 * rr);
    }
  return charge_settings.electric * e;
}

// The function whose negative derivative the forces are, with the induced
// dipoles fixed and the permanent multipoles turning with their frames:
// twice the polarisation solvation energy (the dipoles respond to first
// order without changing the energy), and under mutual polarisation the
// change of the induced dipoles' interaction with each other.
double force_potential(bool mutual) {
  mpolerotate();
  double w = 2.0 * polarisation_energy();
  if (mutual) w += induced_pair_energy(induced_dipoles.induced_solv_d) - induced_pair_energy(induced_dipoles.induced_d);
  return w;
}

TEST(PolarisationSolvationGradient, CentralDifferencesOnDampedFramedSites) {
  for (const std::string type : {"DIRECT", "MUTUAL"}) {
    SCOPED_TRACE(type);
    place_framed_sites();
    polar_solver_settings.polarization_type = type;
    mpolerotate();
    const double e = polarisation_energy();
    energy_components.energy_solv = 0.0;
    epolsolv1();
    EXPECT_NEAR(energy_components.energy_solv, e, 1e-12 * std::abs(e));
    const Array2<double> grad = energy_gradient.gradient_solv;
    Array1<double>* axes[3] = {&atom_table.x, &atom_table.y, &atom_table.z};
    const double h = 1e-5;
    double largest = 0.0;
    for (int a = 1; a <= 4; ++a)
      for (int j = 1; j <= 3; ++j) {
        double& c = (*axes[j - 1])(a);
        const double c0 = c;
        c = c0 + h;
        const double up = force_potential(type == "MUTUAL");
        c = c0 - h;
        const double down = force_potential(type == "MUTUAL");
        c = c0;
        EXPECT_NEAR(grad(j, a), (up - down) / (2.0 * h), 1e-6) << "atom " << a << " axis " << j;
        largest = std::max(largest, std::abs(grad(j, a)));
      }
    EXPECT_GT(largest, 0.1);
  }
  polar_solver_settings.polarization_type = "MUTUAL";
}

TEST(PolarisationSolvationGradient, SameEnergyUnderBondedScalingAndZeroWithoutChange) {
  place_framed_sites();
  testing::bond_atoms({{1, 2}, {2, 3}, {3, 4}});
  for (int s = 1; s <= 4; ++s)
    for (int j = 1; j <= 3; ++j) induced_dipoles.induced_solv_p(j, s) = 0.05 * j - 0.02 * s;
  mpolerotate();
  const double e = polarisation_energy();
  energy_components.energy_solv = 0.0;
  epolsolv1();
  EXPECT_NE(e, 0.0);
  EXPECT_NEAR(energy_components.energy_solv, e, 1e-12 * std::abs(e));

  induced_dipoles.induced_solv_d = induced_dipoles.induced_d;
  induced_dipoles.induced_solv_p = induced_dipoles.induced_p;
  energy_components.energy_solv = 0.0;
  energy_gradient.gradient_solv.fill(0.0);
  epolsolv1();
  EXPECT_EQ(energy_components.energy_solv, 0.0);
  for (int a = 1; a <= 4; ++a)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(energy_gradient.gradient_solv(j, a), 0.0);
}

}  // namespace
}  // namespace varnos
