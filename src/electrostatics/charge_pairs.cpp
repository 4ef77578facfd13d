// Per-atom views of the charged sites and the work arrays of the charge
// routines.
#include "electrostatics/charge_pairs.h"

#include <algorithm>

#include "frame/run_control.h"
#include "system/lights.h"
#include "system/topology.h"

namespace varnos::chg {

// One static set of per-atom arrays is shared by the whole program: filled from the site list,
// then exposed to the pair loops as raw pointers. load_charge_tables must run before
// charge_site_set, which relies on its array sizes and partner tables. A returned SiteSet points
// into these arrays, so a later charge_site_set call overwrites its coordinates and a change of
// atom count invalidates its pointers.
ChargeWork& charge_work() {
  static ChargeWork work;
  return work;
}

int charge_thread_count() { return std::max(1, openmp_settings.thread_count); }

void load_charge_tables() {
  const ChargeSites& c = charge_sites;
  const AtomTable& a = atom_table;
  ChargeWork& w = charge_work();
  const int n = a.atom_count;
  if (w.charge.size() != n) {
    w.charge.allocate(1, n);
    w.neighbor.allocate(1, n);
    w.neutral.allocate(1, n);
    w.own.allocate(1, n);
    w.site.allocate(1, n);
    w.px.allocate(1, n);
    w.py.allocate(1, n);
    w.pz.allocate(1, n);
  }
  // Atoms without a site keep these defaults: zero charge, site 0 and themselves as partner. If
  // site 2 sits on atom 7, the next loop sets site(7) = 2.
  for (int i = 1; i <= n; ++i) {
    w.charge(i) = 0.0;
    w.neighbor(i) = i;
    w.neutral(i) = i;
    w.own(i) = i;
    w.site(i) = 0;
  }
  for (int s = 1; s <= c.charge_count; ++s) {
    const int i = c.charge_atom(s);
    w.charge(i) = c.charge_value(s);
    w.neighbor(i) = c.charge_neighbor_atom(s);
    w.neutral(i) = c.charge_neutral_atom(s);
    w.site(i) = s;
  }
  w.pairs.reset(n);
}

pairs::SiteSet charge_site_set(bool neutral, bool weights_in_pair) {
  const ChargeSites& c = charge_sites;
  const AtomTable& a = atom_table;
  ChargeWork& w = charge_work();
  const int n = a.atom_count;
  // Shifted back by one so that atom numbers, which start at 1, index the raw pointer directly.
  const int* other = neutral ? w.neutral.data() - 1 : w.own.data() - 1;
  // Coordinates are stored under the atom's own number but taken from its partner: with neutral(5)
  // = 4, px(5) holds x(4).
  for (int i = 1; i <= n; ++i) {
    const int p = other[i];
    w.px(i) = a.x(p);
    w.py(i) = a.y(p);
    w.pz(i) = a.z(p);
  }
  pairs::SiteSet s;
  s.count = c.charge_count;
  s.atom = c.charge_atom.data() - 1;
  s.other = other;
  s.x = w.px.data() - 1;
  s.y = w.py.data() - 1;
  s.z = w.pz.data() - 1;
  s.scales = charge_exclusion_scales();
  s.use_groups = atom_groups.use_groups && !weights_in_pair;
  s.active = &active_atoms.atom_active(0);
  // Stays true with no sites; one inactive site atom or partner clears it and ends the scan.
  s.all_active = true;
  for (int k = 1; k <= s.count && s.all_active; ++k) {
    const int i = s.atom[k];
    s.all_active = s.active[i] && s.active[other[i]];
  }
  s.excluder = w.neighbor.data() - 1;
  s.exclusions = false;
  const Connectivity& t = connectivity;
  for (int k = 1; k <= s.count && !s.exclusions; ++k) {
    const int e = s.excluder[s.atom[k]];
    s.exclusions = t.count_12(e) + t.count_13(e) + t.count_14(e) + t.count_15(e) > 0;
  }
  return s;
}

void clear_charge_outputs(bool gradient) {
  energy_components.energy_charge = 0.0;
  if (!gradient) return;
  Array2<double>& g = energy_gradient.gradient_charge;
  const int n = atom_table.atom_count;
  if (!g.allocated() || g.size1() != 3 || g.size2() != n)
    g.assign(3, n, 0.0);
  else
    g.fill(0.0);
}


void charge_lights(double cutoff, const Array1<int>& site_atom) {
  const AtomTable& a = atom_table;
  ChargeWork& w = charge_work();
  const int nion = charge_sites.charge_count;
  // Capacity only grows; entries are indexed by site, not by atom.
  const int size = 8 * a.atom_count;
  if (w.lx.size() < size) {
    w.lx.allocate(1, size);
    w.ly.allocate(1, size);
    w.lz.allocate(1, size);
  }
  for (int s = 1; s <= nion; ++s) {
    const int i = site_atom(s);
    w.lx(s) = a.x(i);
    w.ly(s) = a.y(i);
    w.lz(s) = a.z(i);
  }
  lights(cutoff, nion, w.lx, w.ly, w.lz);
}

}  // namespace varnos::chg
