#include "solvation/pb_terms.h"

#include "electrostatics/mpole_frames.h"
#include "energy/energy.h"
#include "forcefield/ff_settings.h"
#include "forcefield/multipole_sites.h"
#include "forcefield/term_switches.h"
#include "solvation/pb_interface.h"
#include "solvation/solvation_tables.h"
#include "system/atoms.h"

namespace varnos {

void pbenergy() {
  const int n = atom_table.atom_count;
  Array2<double> positions(3, n), multipoles(13, n, 0.0);
  for (int k = 1; k <= n; ++k)
    positions(1, k) = atom_table.x(k), positions(2, k) = atom_table.y(k), positions(3, k) = atom_table.z(k);
  const MpoleSites& m = mpole_sites;
  const Array2<double>& global = global_multipoles.mpole_global;
  for (int s = 1; s <= m.mpole_count; ++s) {
    const int a = m.mpole_atom(s);
    for (int j = 1; j <= 4; ++j) multipoles(j, a) = global(j, s);
    for (int j = 5; j <= 13; ++j) multipoles(j, a) = 3.0 * global(j, s);
  }
  size_pb_results(n);
  PbSolvation& p = pb_solvation;
  apbsenergy(n, positions, solvation_atoms.solvation_radius, multipoles, p.pb_energy, p.pb_atom_energy, p.pb_perm_a,
             p.pb_perm_b, p.pb_perm_c);
}

void pb_polar_energy() {
  PbSolvation& p = pb_solvation;
  if (term_switches.polarizeterm) {
    const MpoleSites& m = mpole_sites;
    const Array2<double>& d = induced_dipoles.induced_solv_d;
    double sum = 0.0;
    for (int s = 1; s <= m.mpole_count; ++s) {
      const int a = m.mpole_atom(s);
      sum += d(1, s) * p.pb_perm_a(1, a) + d(2, s) * p.pb_perm_a(2, a) + d(3, s) * p.pb_perm_a(3, a);
    }
    p.pb_energy -= 0.5 * charge_settings.electric * sum;
  } else {
    pbenergy();
  }
  energy_components.energy_solv += p.pb_energy;
}

}  // namespace varnos
