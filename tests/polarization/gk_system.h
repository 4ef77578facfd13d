// Test support: multipole sites on atoms of ours with Born radii, for the
// generalized-Kirkwood fields and energy (one site per atom, no damping
// unless set, each atom its own polarisation group, no multipole cut-off).
#pragma once

#include <array>
#include <vector>

#include "energy/small_system.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/solvation_tables.h"
#include "system/cutoffs.h"
#include "system/multipole_sites.h"

namespace varnos::testing {

// Charge, dipole and quadrupole (xx, xy, xz, yy, yz, zz) of one site.
struct GkSite {
  std::array<double, 3> at;
  double born = 2.0;
  double q = 0.0;
  std::array<double, 3> d{};
  std::array<double, 6> quad{};
};

inline void place_gk_sites(const std::vector<GkSite>& sites) {
  clean_energy_state();
  std::vector<std::array<double, 3>> xyz;
  for (const GkSite& s : sites) xyz.push_back(s.at);
  place_atoms(xyz);
  const int n = static_cast<int>(sites.size());
  mpole_sites.mpole_count = n;
  mpole_sites.mpole_atom.assign(n, 0);
  polar_sites.polar_alpha.assign(n, 1.0);
  polar_sites.polar_damp.assign(n, 0.0);
  polar_sites.polar_alpha_root6.assign(n, 0.0);
  polar_sites.polar_count = n;
  polar_groups.clear(n);
  for (int i = 1; i <= n; ++i) {
    polar_groups.polgroup_count(i) = 1;
    polar_groups.polgroup_atoms(1, i) = i;
  }
  born_radii.born_radius.assign(n, 0.0);
  solvation_atoms.gk_mixing = 2.455;
  cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = 1e12;
  cutoff_state.current_cutoff_squared = 1e24;
  Array2<double>& g = global_multipoles.mpole_global;
  g.assign(13, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    const GkSite& s = sites[i - 1];
    mpole_sites.mpole_atom(i) = i;
    born_radii.born_radius(i) = s.born;
    g(1, i) = s.q;
    for (int j = 0; j < 3; ++j) g(2 + j, i) = s.d[j];
    const auto& Q = s.quad;  // xx, xy, xz, yy, yz, zz into the full 3 by 3 matrix
    const double full[9] = {Q[0], Q[1], Q[2], Q[1], Q[3], Q[4], Q[2], Q[4], Q[5]};
    for (int j = 0; j < 9; ++j) g(5 + j, i) = full[j];
  }
  for (Array2<double>* u : {&induced_dipoles.induced_d, &induced_dipoles.induced_p,
                            &induced_dipoles.induced_solv_d, &induced_dipoles.induced_solv_p})
    u->assign(3, n, 0.0);
}

}  // namespace varnos::testing
