// Generalized Kirkwood electrostatic energy: every site pair within the
// multipole cut-off, each site with itself included at half weight, through
// the pair form of kirkwood_pair.h; the rows of pairs in fixed blocks on the
// threads of the run, their sums merged in block order.
#include "solvation/kirkwood_energy.h"

#include <algorithm>
#include <cmath>

#include "energy/energy.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/solvation_tables.h"
#include "frame/run_control.h"
#include "solvation/gk_fields.h"
#include "solvation/kirkwood_pair.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/multipole_sites.h"
#include "system/term_switches.h"

namespace varnos {

namespace kirkwood {

namespace {

// The least pairs of a block of the energy walk (about a microsecond each).
constexpr double kEnergyPairsPerBlock = 2000.0;

}  // namespace

Dielectric setup() {
  const double electric = charge_settings.electric;
  // The dipole factor as twice (1 - e) / (1 + 2 e) times electric.
  const Dielectric f{GK_FC * electric, 2.0 * electric * -0.49048223350253806, GK_FQ * electric};
  cuttaper("MPOLE");
  if (!term_switches.mpoleterm && !term_switches.polarizeterm) {
    mpolechiral();
    mpolerotate();
  }
  return f;
}

bool select_pair(int a, int b, double cut2, double r[3], double& r2, double& weight) {
  weight = 1.0;
  if (atom_groups.use_groups) {
    bool proceed = true;
    groupweight(proceed, weight, a, b, 0, 0, 0, 0);
    if (!proceed) return false;
  }
  if (!active_atoms.atom_active(a) && !active_atoms.atom_active(b)) return false;
  const AtomTable& at = atom_table;
  r[0] = at.x(b) - at.x(a), r[1] = at.y(b) - at.y(a), r[2] = at.z(b) - at.z(a);
  r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  return r2 <= cut2;
}

std::vector<SiteData> gather_sites() {
  const int n = mpole_sites.mpole_count;
  const Array1<double>& born = born_radii.born_radius;
  std::vector<SiteData> sites(n + 1);
  for (int i = 1; i <= n; ++i) {
    SiteData& t = sites[i];
    t.atom = mpole_sites.mpole_atom(i);
    t.born = born(t.atom);
    t.m = permanent_moments(i);
    t.s = signed_moments(t.m);
    dipole_of(induced_dipoles.induced_solv_d, i, t.d);
    dipole_of(induced_dipoles.induced_solv_p, i, t.p);
  }
  return sites;
}

int pair_threads(int sites, double pairs_per_thread) {
  return pairs::threads_for(0.5 * sites * (sites + 1.0), std::max(1, openmp_settings.thread_count),
                            pairs_per_thread);
}

int plan_rows(int n, double pairs_per_block, long part_values) {
  pairs::plan_triangle(walk_work().plan, 1, n, n + 1L, pairs_per_block, part_values);
  return walk_work().plan.count();
}

pairs::PairWork& walk_work() {
  static pairs::PairWork work;
  if (work.scale.size() != atom_table.atom_count) work.reset(atom_table.atom_count);
  return work;
}

}  // namespace kirkwood

void egk() {
  using namespace kirkwood;
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const Dielectric f = setup();
  const double cut2 = cutoff_state.current_cutoff_squared;
  const double c = solvation_atoms.gk_mixing;
  const std::vector<SiteData> site = gather_sites();
  // The pairs add to the energy as they come (on one thread, in order).
  pairs::PairSums sums;
  sums.energy = energy_components.energy_solv;
  plan_rows(n, kEnergyPairsPerBlock, 0);
  for_each_row(pair_threads(n), sums, [&](int i, int, pairs::PairSums& s) {
    Radial rad;
    Monomials q;
    FullTables g;
    Tables h;
    double hi[10], hk[10], r[3], r2, weight;
    const SiteData& si = site[i];
    double energy = s.energy;
    for (int k = i; k <= n; ++k) {
      const SiteData& sk = site[k];
      if (!select_pair(si.atom, sk.atom, cut2, r, r2, weight)) continue;
      radial(r2, si.born, sk.born, c, rad);
      monomials(r, q);
      source_tables<10>(q, rad.a, f.fc, f.fd, f.fq, g);
      symmetrize<NO_AXIS>(g, h);
      double e, ei;
      pair_energies(h, si.s, sk.m, si.d, sk.d, hi, hk, e, ei);
      energy += counted_energy(e, ei, atom_groups.use_groups, weight, si.atom == sk.atom);
    }
    s.energy = energy;
  });
  energy_components.energy_solv = sums.energy;
}

}  // namespace varnos
