// Test support: a generalized-Kirkwood system of polarisable three-site
// molecules with local frames, for the field walks and the Kirkwood energy
// and gradient.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "polarization/gk_system.h"
#include "system/molecules.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos::testing {

// Fifty three-site molecules on a jittered grid (150 sites, enough pairs
// for every walk to run on four threads): random charges, dipoles and
// quadrupoles taken as local moments in Z-then-X frames, Born radii 1.4 to
// 2.4 A, Thole damping, each molecule bonded (1-2 and 1-3) and one
// polarisation group, solvated and vacuum induced dipoles of both sets.
inline void place_gk_molecules() {
  constexpr int kMolecules = 50;
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0), born(1.4, 2.4);
  std::vector<GkSite> sites;
  for (int w = 0; w < kMolecules; ++w) {
    const double c[3] = {3.1 * (w % 4), 3.1 * (w / 4 % 4), 3.1 * (w / 16)};
    for (int a = 0; a < 3; ++a) {
      GkSite s;
      for (int j = 0; j < 3; ++j) s.at[j] = c[j] + (a == 0 ? 0.0 : 0.9 * u(rng)) + 0.2 * u(rng);
      s.born = born(rng);
      s.q = 0.5 * u(rng);
      for (double& d : s.d) d = 0.2 * u(rng);
      for (double& q : s.quad) q = 0.1 * u(rng);
      sites.push_back(s);
    }
  }
  place_gk_sites(sites);
  const int n = static_cast<int>(sites.size());
  MpoleSites& m = mpole_sites;
  m.mpole_frame.assign(n, std::string("Z-then-X"));
  m.mpole_zaxis.assign(n, 0);
  m.mpole_xaxis.assign(n, 0);
  m.mpole_yaxis.assign(n, 0);
  polar_groups.polgroup_atoms.assign(3, n, 0);
  Connectivity& t = connectivity;
  for (int w = 0; w < kMolecules; ++w) {
    const int o = 3 * w + 1;
    for (int i = o; i <= o + 2; ++i) {
      m.mpole_zaxis(i) = i == o ? o + 1 : o;
      m.mpole_xaxis(i) = i == o + 2 ? o + 1 : o + 2;
      molecules.atom_molecule(i) = w + 1;
      polar_groups.polgroup_count(i) = 3;
      for (int k = 1; k <= 3; ++k) polar_groups.polgroup_atoms(k, i) = o + k - 1;
      polar_sites.polar_alpha(i) = i == o ? 0.84 : 0.5;
      polar_sites.polar_alpha_root6(i) = std::pow(polar_sites.polar_alpha(i), 1.0 / 6.0);
      polar_sites.polar_damp(i) = 0.39;
    }
    t.count_12(o) = 2, t.list_12(1, o) = o + 1, t.list_12(2, o) = o + 2;
    for (int h : {o + 1, o + 2}) t.count_12(h) = 1, t.list_12(1, h) = o;
  }
  attach();
  // The moments as local ones, rotated into the global frame here for the
  // fields, and again by each Kirkwood evaluation.
  m.mpole_local = global_multipoles.mpole_global;
  mpolechiral();
  mpolerotate();
  term_switches.mpoleterm = term_switches.polarizeterm = false;
  polar_scales.polar_13_scale = 0.4;
  polar_scales.direct_12_scale = 0.7;
  polar_scales.mutual_11_scale = 0.9;
  polar_solver_settings.polarization_type = "MUTUAL";
  InducedDipoles& d = induced_dipoles;
  int set = 0;
  for (Array2<double>* u : {&d.induced_d, &d.induced_p, &d.induced_solv_d, &d.induced_solv_p}) {
    ++set;
    for (int s = 1; s <= n; ++s)
      for (int j = 1; j <= 3; ++j) (*u)(j, s) = 0.05 * std::sin(1.3 * s + 0.7 * j + set);
  }
}

}  // namespace varnos::testing
