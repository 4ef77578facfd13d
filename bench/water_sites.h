// One polarisable water molecule of the induced-dipole benchmarks: three
// sites (O, H, H) with charges, a dipole along the bisector and a traceless
// quadrupole, Thole-damped polarizabilities, the molecule one polarisation
// group, and its 1-2 and 1-3 connectivity.
#pragma once

#include <cmath>
#include <random>

#include "forcefield/mpole_frames.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"
#include "system/topology.h"

namespace varnos::bench {

// Sizes the site tables for n atoms, every atom a polarisable site: sites,
// global multipoles, polarisation values and groups (three wide), all zero.
inline void size_water_sites(int n) {
  MpoleSites& m = mpole_sites;
  m.mpole_count = n;
  m.mpole_atom.assign(n, 0);
  m.mpole_site_of_atom.assign(n, 0);
  global_multipoles.mpole_global.assign(MPOLE_VALUES, n, 0.0);
  PolarSites& p = polar_sites;
  p.polar_alpha.assign(n, 0.0);
  p.polar_damp.assign(n, 0.0);
  p.polar_alpha_root6.assign(n, 0.0);
  p.polar_count = n;
  polar_groups.clear(n);
  polar_groups.polgroup_atoms.assign(3, n, 0);
}

// Thole-damped polarizabilities of the molecule whose oxygen is atom o, the
// molecule one polarisation group, in tables sized for it.
inline void water_polarisation(int o) {
  PolarSites& p = polar_sites;
  PolarGroups& g = polar_groups;
  for (int i = o; i < o + 3; ++i) {
    p.polar_alpha(i) = i == o ? 0.837 : 0.496;
    p.polar_damp(i) = 0.39;
    p.polar_alpha_root6(i) = std::pow(p.polar_alpha(i), 1.0 / 6.0);
    g.polgroup_count(i) = 3;
    for (int k = 1; k <= 3; ++k) g.polgroup_atoms(k, i) = o + k - 1;
  }
}

// The 1-2 and 1-3 connectivity of the molecule whose oxygen is atom o.
inline void water_connectivity(int o) {
  Connectivity& t = connectivity;
  t.count_12(o) = 2;
  t.list_12(1, o) = o + 1;
  t.list_12(2, o) = o + 2;
  for (int h : {o + 1, o + 2}) {
    t.count_12(h) = 1;
    t.list_12(1, h) = o;
    t.count_13(h) = 1;
    t.list_13(1, h) = h == o + 1 ? o + 2 : o + 1;
  }
}

// Places the molecule whose oxygen is atom o (hydrogens o + 1, o + 2) at
// centre c in a random orientation drawn from gauss: coordinates, global
// multipoles, polarisation values and group, connectivity, in tables that
// size_water_sites has sized.
inline void place_water(int o, const double c[3], std::mt19937& rng, std::normal_distribution<double>& gauss) {
  const double bond = 0.9572, half = 0.5 * 104.52 * 3.141592653589793 / 180.0;
  // A random frame: bisector b and in-plane direction e.
  double b[3] = {gauss(rng), gauss(rng), gauss(rng)}, e[3] = {gauss(rng), gauss(rng), gauss(rng)};
  normalize_axis(b);
  const double be = b[0] * e[0] + b[1] * e[1] + b[2] * e[2];
  for (int k = 0; k < 3; ++k) e[k] -= be * b[k];
  normalize_axis(e);
  MpoleSites& m = mpole_sites;
  Array2<double>& pole = global_multipoles.mpole_global;
  for (int a = 0; a < 3; ++a) {
    const int i = o + a;
    const double sign = a == 1 ? 1.0 : -1.0;
    double xyz[3];
    for (int k = 0; k < 3; ++k)
      xyz[k] = c[k] + (a == 0 ? 0.0 : bond * (std::cos(half) * b[k] + sign * std::sin(half) * e[k]));
    atom_table.x(i) = xyz[0];
    atom_table.y(i) = xyz[1];
    atom_table.z(i) = xyz[2];
    m.mpole_atom(i) = m.mpole_site_of_atom(i) = i;
    pole(1, i) = a == 0 ? -0.52 : 0.26;
    for (int k = 0; k < 3; ++k) pole(2 + k, i) = (a == 0 ? 0.15 : -0.05) * b[k];
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) pole(5 + 3 * k + l, i) = 0.1 * (b[k] * b[l] - (k == l ? 1.0 / 3.0 : 0.0));
  }
  water_polarisation(o);
  water_connectivity(o);
}

}  // namespace varnos::bench
