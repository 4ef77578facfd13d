// Test support for the induced dipoles: polarisable multipole sites built
// directly in the shared tables, one site per atom unless an atom is left
// without one, with no cut-off, no cell and default factors.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "energy/small_system.h"
#include "forcefield/mpole_frames.h"
#include "frame/run_control.h"
#include "polarization/induce.h"
#include "polarization/pair_cache.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos::testing {

struct PolarSite {
  std::array<double, 3> xyz;
  double charge = 0.0;
  std::array<double, 3> dipole{};
  std::array<double, 6> quad{};  // xx, xy, xz, yy, yz, zz
  double alpha = 0.0, damp = 0.0;
  bool site = true;  // false: the atom carries no multipole site
};

// Sites of the given atoms; each atom its own polarisation group.
inline void build_polar_system(const std::vector<PolarSite>& atoms) {
  clean_energy_state();
  const int n = static_cast<int>(atoms.size());
  std::vector<std::array<double, 3>> xyz;
  for (const PolarSite& a : atoms) xyz.push_back(a.xyz);
  place_atoms(xyz);
  periodic_box = PeriodicBox{};
  cutoff_settings = CutoffSettings{};
  cutoff_settings.mpole_cutoff = cutoff_settings.mpole_taper = 1.0e12;
  cutoff_settings.ewald_cutoff = 9.0;
  cutoff_settings.usolve_cutoff = 4.5;
  term_switches.polarizeterm = true;
  MpoleSites& m = mpole_sites;
  m = MpoleSites{};
  m.mpole_site_of_atom.assign(n, 0);
  int count = 0;
  for (int i = 1; i <= n; ++i)
    if (atoms[i - 1].site) m.mpole_site_of_atom(i) = ++count;
  m.mpole_count = count;
  m.mpole_atom.assign(count, 0);
  global_multipoles.mpole_global.assign(MPOLE_VALUES, count, 0.0);
  PolarSites& p = polar_sites;
  p = PolarSites{};
  p.polar_alpha.assign(count, 0.0);
  p.polar_damp.assign(count, 0.0);
  p.polar_alpha_root6.assign(count, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int s = m.mpole_site_of_atom(i);
    if (s == 0) continue;
    const PolarSite& a = atoms[i - 1];
    m.mpole_atom(s) = i;
    Array2<double>& g = global_multipoles.mpole_global;
    g(1, s) = a.charge;
    for (int j = 0; j < 3; ++j) g(2 + j, s) = a.dipole[j];
    const double* q = a.quad.data();
    const double full[9] = {q[0], q[1], q[2], q[1], q[3], q[4], q[2], q[4], q[5]};
    for (int j = 0; j < 9; ++j) g(5 + j, s) = full[j];
    p.polar_alpha(s) = a.alpha;
    p.polar_damp(s) = a.damp;
    p.polar_alpha_root6(s) = a.damp != 0.0 ? std::pow(a.alpha, 1.0 / 6.0) : 0.0;
    if (a.alpha != 0.0) ++p.polar_count;
  }
  PolarGroups& pg = polar_groups;
  for (Array1<int>* c : {&pg.polgroup_count, &pg.polgroup12_count, &pg.polgroup13_count, &pg.polgroup14_count})
    c->assign(n, 0);
  for (Array2<int>* a : {&pg.polgroup_atoms, &pg.polgroup12_atoms, &pg.polgroup13_atoms, &pg.polgroup14_atoms})
    a->assign(8, n, 0);
  for (int i = 1; i <= n; ++i) {
    pg.polgroup_count(i) = 1;
    pg.polgroup_atoms(1, i) = i;
  }
  InducedDipoles& u = induced_dipoles;
  for (Array2<double>* a : {&u.induced_d, &u.induced_p, &u.induced_solv_d, &u.induced_solv_p})
    a->assign(3, count, 0.0);
  openmp_settings.thread_count = 1;
  udirect_pair_cache = UdirectPairCache{};
}

// Polarisation groups: atoms listed together form one group; group_bonds
// join groups (by index into `groups`) as 1-2 groups of each other.
inline void set_polar_groups(const std::vector<std::vector<int>>& groups,
                             const std::vector<std::pair<int, int>>& group_bonds = {}) {
  PolarGroups& pg = polar_groups;
  for (const std::vector<int>& g : groups)
    for (int a : g) {
      pg.polgroup_count(a) = 0;
      for (int b : g) pg.polgroup_atoms(++pg.polgroup_count(a), a) = b;
    }
  for (auto [g1, g2] : group_bonds)
    for (auto [from, to] : {std::pair{g1, g2}, std::pair{g2, g1}})
      for (int a : groups[from])
        for (int b : groups[to]) pg.polgroup12_atoms(++pg.polgroup12_count(a), a) = b;
}

// Complete neighbour lists of the multipole sites: every pair k > i, in the
// multipole list and in the preconditioner list.
inline void complete_lists() {
  const int n = mpole_sites.mpole_count;
  NeighborLists& nl = neighbor_lists;
  nl.mpole_list_count.assign(n, 0);
  nl.mpole_list.assign(n > 1 ? n : 1, n, 0);
  nl.usolve_list_count.assign(n, 0);
  nl.usolve_list.assign(n > 1 ? n : 1, n, 0);
  for (int i = 1; i <= n; ++i)
    for (int k = i + 1; k <= n; ++k) {
      nl.mpole_list(++nl.mpole_list_count(i), i) = k;
      nl.usolve_list(++nl.usolve_list_count(i), i) = k;
    }
}

// Field routine of two output sets.
using FieldRoutine = void (*)(Array2<double>&, Array2<double>&);

// The fields of a routine, cleared first (for the routines that only add).
inline void fields_of(FieldRoutine f, Array2<double>& fd, Array2<double>& fp) {
  const int n = mpole_sites.mpole_count;
  fd.assign(3, n, 0.0);
  fp.assign(3, n, 0.0);
  f(fd, fp);
}

// x solving A x = b by elimination with partial pivoting.
inline std::vector<double> dense_solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return x;
}

}  // namespace varnos::testing
