// What the multipole variants share: the conversion factor, the site
// moments, damping and activity, the part weights and switch tails, and the
// pair-scale arrays.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "electrostatics/empole.h"
#include "energy/energy.h"
#include "forcefield/mpole_frames.h"
#include "system/active.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

double mpole_conversion() { return charge_settings.electric / charge_settings.dielectric; }

namespace {

// While no activity table is set up, an atom numbered 1 or higher counts as active. Once there is
// one, an index outside its bounds is inactive rather than read out of range.
bool atom_is_active(int a) {
  const Array1<bool>& act = active_atoms.atom_active;
  if (!act.allocated()) return a >= 1;
  return a >= act.lower() && a <= act.upper() && act(a);
}

// Gives 0 for a table that is not set up or does not reach k, so callers need no checks of their
// own.
double site_value(const Array1<double>& a, int k) {
  return a.allocated() && k >= a.lower() && k <= a.upper() ? a(k) : 0.0;
}

}  // namespace

// Global multipoles and induced dipoles of every site (index 0 unused).
std::vector<SiteMoments> mpole_site_moments() {
  const int n = mpole_sites.mpole_count;
  std::vector<SiteMoments> s(static_cast<std::size_t>(n) + 1);
  const Array2<double>& g = global_multipoles.mpole_global;
  const InducedDipoles& id = induced_dipoles;
  // A dipole set is copied only when it covers all n sites; a missing or shorter one is ignored as
  // a whole, and its vectors stay as constructed.
  const bool with_d = id.induced_d.allocated() && id.induced_d.size2() >= n;
  const bool with_p = id.induced_p.allocated() && id.induced_p.size2() >= n;
  for (int k = 1; k <= n; ++k) {
    SiteMoments& m = s[static_cast<std::size_t>(k)];
    m.c = g(1, k);
    for (int c = 0; c < 3; ++c) {
      m.d[c] = g(2 + c, k);
      // The nine quadrupole components follow charge and dipole in rows 5 to 13, with r running
      // fastest: r = 2, c = 1 reads row 5 + 2 + 3 = 10.
      for (int r = 0; r < 3; ++r) m.q[r][c] = g(5 + r + 3 * c, k);
      if (with_d) m.u[c] = id.induced_d(1 + c, k);
      if (with_p) m.v[c] = id.induced_p(1 + c, k);
    }
  }
  return s;
}

// Thole damping of a pair of sites.
TholeFactors mpole_pair_damping(int i, int k, double r2) {
  const PolarSites& ps = polar_sites;
  return thole_damping(std::sqrt(r2), site_value(ps.polar_alpha_root6, i), site_value(ps.polar_alpha_root6, k),
                       site_value(ps.polar_damp, i), site_value(ps.polar_damp, k));
}

// A site counts as active when its own atom or one of its frame atoms is, because its torque is
// turned into forces on those frame atoms. The y axis entry can be negative, so its magnitude
// gives the atom.
bool mpole_site_active(int site) {
  const MpoleSites& m = mpole_sites;
  return atom_is_active(m.mpole_atom(site)) || atom_is_active(m.mpole_zaxis(site)) ||
         atom_is_active(m.mpole_xaxis(site)) || atom_is_active(std::abs(m.mpole_yaxis(site)));
}

// The weights multiply energies and forces, and callers also test them against 0 to skip a part's
// work altogether.
MpolePartWeights mpole_part_weights() {
  MpolePartWeights w;
  w.mpole = term_switches.mpoleterm ? 1.0 : 0.0;
  w.polar = term_switches.polarizeterm ? 1.0 : 0.0;
  return w;
}

// The Ewald parts add to these totals, so the clearing has to come before them. The virial is left
// as it is.
void empole1_clear() {
  energy_components.energy_mpole = 0.0;
  energy_components.energy_polar = 0.0;
  energy_gradient.gradient_mpole.fill(0.0);
  energy_gradient.gradient_polar.fill(0.0);
}

// Runs after the parts have been summed, since it discards whatever a switched-off term has
// gathered by then.
void empole_switch_tail() {
  if (!term_switches.mpoleterm) energy_components.energy_mpole = 0.0;
  if (!term_switches.polarizeterm) energy_components.energy_polar = 0.0;
}

void empole1_switch_tail() {
  empole_switch_tail();
  if (!term_switches.mpoleterm) energy_gradient.gradient_mpole.fill(0.0);
  if (!term_switches.polarizeterm) energy_gradient.gradient_polar.fill(0.0);
}

namespace {

// The count and the members of a list of atom ii, (entry, atom); none when
// the table is not set up (no bonds, no polarisation groups).
struct AtomList {
  const int* members = nullptr;
  int count = 0;
};

// The column is taken only for a positive count, so an empty list keeps a null pointer, which the
// helpers below accept because they then visit nothing.
AtomList atom_list(const Array1<int>& counts, const Array2<int>& lists, int ii) {
  AtomList l;
  if (!counts.allocated() || ii < counts.lower() || ii > counts.upper()) return l;
  l.count = counts(ii);
  if (l.count > 0) l.members = lists.column(ii);
  return l;
}

bool contains(const AtomList& l, int atom) { return std::find(l.members, l.members + l.count, atom) != l.members + l.count; }

template <class F>
void for_each(const AtomList& l, F f) {
  for (int j = 0; j < l.count; ++j) f(l.members[j]);
}

}  // namespace

// Slot 0 is spare so that atom numbers index directly. Every factor starts at 1, the state
// set_site expects and reset_site restores.
void MpolePairScales::allocate(int atom_count) {
  const std::size_t n = static_cast<std::size_t>(std::max(atom_count, 0)) + 1;
  mpole.assign(n, 1.0);
  polar.assign(n, 1.0);
  direct.assign(n, 1.0);
  mutual.assign(n, 1.0);
}

// Writes only the entries of atoms related to ii and relies on the rest being 1. Lists are applied
// from near to far, so an atom found in two of them keeps the factor of the later one.
void MpolePairScales::set_site(int ii, bool plain_14, bool groups) {
  const Connectivity& c = connectivity;
  const MpoleScales& ms = mpole_scales;
  const PolarScales& ps = polar_scales;
  const PolarGroups& g = polar_groups;
  const AtomList own = atom_list(g.polgroup_count, g.polgroup_atoms, ii);
  for_each(atom_list(c.count_12, c.list_12, ii), [&](int a) {
    mpole[a] = ms.mpole_12_scale;
    polar[a] = ps.polar_12_scale;
  });
  for_each(atom_list(c.count_13, c.list_13, ii), [&](int a) {
    mpole[a] = ms.mpole_13_scale;
    polar[a] = ps.polar_13_scale;
  });
  for_each(atom_list(c.count_14, c.list_14, ii), [&](int a) {
    mpole[a] = ms.mpole_14_scale;
    polar[a] = ps.polar_14_scale;
    // Has to follow the assignment above, which would otherwise overwrite it. With a 1-4 factor of
    // 0.8 and an intragroup factor of 0.5, a partner in the same group ends at 0.4.
    if (!plain_14 && contains(own, a)) polar[a] *= ps.polar_14_intra;
  });
  for_each(atom_list(c.count_15, c.list_15, ii), [&](int a) {
    mpole[a] = ms.mpole_15_scale;
    polar[a] = ps.polar_15_scale;
  });
  // Without groups, direct and mutual are not touched and stay at 1.
  if (!groups) return;
  for_each(own, [&](int a) {
    direct[a] = ps.direct_11_scale;
    mutual[a] = ps.mutual_11_scale;
  });
  for_each(atom_list(g.polgroup12_count, g.polgroup12_atoms, ii), [&](int a) {
    direct[a] = ps.direct_12_scale;
    mutual[a] = ps.mutual_12_scale;
  });
  for_each(atom_list(g.polgroup13_count, g.polgroup13_atoms, ii), [&](int a) {
    direct[a] = ps.direct_13_scale;
    mutual[a] = ps.mutual_13_scale;
  });
  for_each(atom_list(g.polgroup14_count, g.polgroup14_atoms, ii), [&](int a) {
    direct[a] = ps.direct_14_scale;
    mutual[a] = ps.mutual_14_scale;
  });
}

// Walks the same lists as set_site instead of refilling the arrays, so the cost follows the number
// of related atoms and not the system size. Call it with the same ii and groups before the next
// site is set; otherwise factors of the old site would leak into the pairs of the new one.
void MpolePairScales::reset_site(int ii, bool groups) {
  const Connectivity& c = connectivity;
  const PolarGroups& g = polar_groups;
  const auto unset = [&](int a) { mpole[a] = polar[a] = 1.0; };
  for_each(atom_list(c.count_12, c.list_12, ii), unset);
  for_each(atom_list(c.count_13, c.list_13, ii), unset);
  for_each(atom_list(c.count_14, c.list_14, ii), unset);
  for_each(atom_list(c.count_15, c.list_15, ii), unset);
  if (!groups) return;
  const auto unset_group = [&](int a) { direct[a] = mutual[a] = 1.0; };
  for_each(atom_list(g.polgroup_count, g.polgroup_atoms, ii), unset_group);
  for_each(atom_list(g.polgroup12_count, g.polgroup12_atoms, ii), unset_group);
  for_each(atom_list(g.polgroup13_count, g.polgroup13_atoms, ii), unset_group);
  for_each(atom_list(g.polgroup14_count, g.polgroup14_atoms, ii), unset_group);
}

}  // namespace varnos
