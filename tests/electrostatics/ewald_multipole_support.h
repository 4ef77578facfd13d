// Test support for the Ewald multipole sums: a periodic box of random
// neutral multipole sites (charge, dipole, symmetric quadrupole) held fixed in
// the global frame, with optional induced dipoles and Thole values, and the
// particle-mesh grid of the run.
#pragma once

#include <cmath>
#include <random>

#include "electrostatics/empole.h"
#include "electrostatics/empole_pme.h"
#include "electrostatics/ereal.h"
#include "electrostatics/mpole_sites_support.h"
#include "energy/energy.h"
#include "energy/small_system.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_test_support.h"
#include "forcefield/mpole_frames.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos::testing {

struct MultipoleBox {
  int n = 8;
  double edge = 10.0;
  double cutoff = 4.9;
  double alpha = 0.4;
  int grid = 32;
  int order = 8;
  bool polar = false;  // random induced dipoles and Thole values
  unsigned seed = 7;
};

// Sets up the tables of the box; every site on its own atom and molecule,
// frame "None", no bonds.
inline void set_up_multipole_box(const MultipoleBox& b) {
  // Nothing of an earlier system (groups, activity, replicas, scale factors).
  clean_energy_state();
  const int n = b.n;
  std::mt19937 gen(b.seed);
  std::uniform_real_distribution<double> pos(0.0, b.edge), val(-0.5, 0.5);
  atom_table.atom_count = n;
  atom_table.resize(n);
  for (int i = 1; i <= n; ++i) {
    for (bool ok = false; !ok;) {
      atom_table.x(i) = pos(gen);
      atom_table.y(i) = pos(gen);
      atom_table.z(i) = pos(gen);
      ok = true;
      for (int k = 1; k < i && ok; ++k) {
        const double dx = atom_table.x(i) - atom_table.x(k), dy = atom_table.y(i) - atom_table.y(k),
                     dz = atom_table.z(i) - atom_table.z(k);
        ok = dx * dx + dy * dy + dz * dz > 2.0 * 2.0;
      }
    }
  }
  connectivity.resize(n);
  for (Array1<int>* c :
       {&connectivity.count_12, &connectivity.count_13, &connectivity.count_14, &connectivity.count_15})
    c->assign(n, 0);
  polar_groups.clear(n);
  molecules.atom_molecule.assign(n, 0);
  for (int i = 1; i <= n; ++i) molecules.atom_molecule(i) = i;

  blank_mpole_sites(n);
  MpoleSites& m = mpole_sites;
  m.mpole_size.assign(n, 13);
  Array2<double>& g = global_multipoles.mpole_global;
  g.assign(MPOLE_VALUES, n, 0.0);
  double total = 0.0;
  for (int i = 1; i <= n; ++i) {
    m.mpole_atom(i) = i;
    g(1, i) = val(gen);
    total += g(1, i);
    for (int j = 2; j <= 4; ++j) g(j, i) = 0.4 * val(gen);
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c <= a; ++c) g(5 + a + 3 * c, i) = g(5 + c + 3 * a, i) = 0.3 * val(gen);
    // Traceless, as the force field's quadrupoles are.
    const double third = (g(5, i) + g(9, i) + g(13, i)) / 3.0;
    for (int a = 0; a < 3; ++a) g(5 + 4 * a, i) -= third;
  }
  for (int i = 1; i <= n; ++i) g(1, i) -= total / n;

  PolarSites& p = polar_sites;
  p.polar_alpha.assign(n, 0.0);
  p.polar_alpha_root6.assign(n, 0.0);
  p.polar_damp.assign(n, 0.0);
  p.polar_count = b.polar ? n : 0;
  InducedDipoles& id = induced_dipoles;
  id.induced_d.assign(3, n, 0.0);
  id.induced_p.assign(3, n, 0.0);
  if (b.polar) {
    for (int i = 1; i <= n; ++i) {
      p.polar_alpha(i) = 0.8 + val(gen);
      p.polar_alpha_root6(i) = std::pow(p.polar_alpha(i), 1.0 / 6.0);
      p.polar_damp(i) = 0.39;
      for (int j = 1; j <= 3; ++j) {
        id.induced_d(j, i) = 0.2 * val(gen);
        id.induced_p(j, i) = 0.2 * val(gen);
      }
    }
  }

  make_cell(b.edge, b.edge, b.edge);
  cutoff_settings.use_ewald = true;
  cutoff_settings.ewald_cutoff = b.cutoff;
  ewald_settings.ewald_alpha = b.alpha;
  ewald_settings.ewald_boundary = "TINFOIL";
  Fixed1<int, 3> sizes;
  sizes(1) = sizes(2) = sizes(3) = b.grid;
  pme_layout(pme_state, sizes, b.order, 1, n);
  ewald_settings.pme_fft.setup(b.grid, b.grid, b.grid, false, 1);
  charge_settings.electric = 332.063714;
  charge_settings.dielectric = 1.0;
  term_switches.mpoleterm = true;
  term_switches.polarizeterm = b.polar;
  polar_solver_settings.polarization_type = "MUTUAL";
  polar_solver_settings.polar_eps = 1.0e-10;
  energy_components = EnergyComponents{};
  energy_gradient.resize(n);

  // A neighbour list holding every pair once.
  NeighborLists& nl = neighbor_lists;
  nl.mpole_list_count.assign(n, 0);
  nl.mpole_list.assign(std::max(1, n), n, 0);
  for (int i = 1; i <= n; ++i)
    for (int k = i + 1; k <= n; ++k) nl.mpole_list(++nl.mpole_list_count(i), i) = k;
}

}  // namespace varnos::testing
