// Polarisation solvation energy: zero when the solvent leaves the induced
// dipoles unchanged, the charge-dipole hand case, the bonded scalings, and
// the activity of a site through a frame atom with a signed y-axis entry.
#include <gtest/gtest.h>

#include <cmath>

#include "energy/energy.h"
#include "forcefield/ff_settings.h"
#include "polarization/gk_system.h"
#include "solvation/kirkwood_energy.h"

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

}  // namespace
}  // namespace varnos
