// The charge-dipole term: the energy of the point charges in the field of
// the bond dipoles, by double loop over charged sites and dipoles with the
// cell replicas, as energy, energy with gradient, virial and inter-molecular
// energy, and the Hessian rows of one atom.
//
// A charge q on atom a and a dipole of moment mu (Debye) on the bond b1-b2,
// sited at P = x(b1) + s k with k = x(b2) - x(b1), interact with
//   E = f q mu (k . r) / (|k| rho^3),   r = P - x(a) (imaged), rho = |r|,
// f = electric / (4.80321 dielectric), tapered in rho beyond the taper start.
// A charge on a dipole atom or on an atom bonded to one does not meet that
// dipole in the central cell; its replica images do, except within the
// polymer cut-off of an infinite polymer.
#include <cmath>
#include <ranges>
#include <vector>

#include "electrostatics/bond_dipole_pairs.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "system/active.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/pair_replica_loop.h"
#include "system/topology.h"

namespace varnos {

namespace {

using dipoles::VectorPair;

// The pair energy of a charge and a dipole in the vectors r (charge to
// dipole site) and k (bond), with F = f q mu times the group weight; order 0
// the energy, 1 also its gradient, 2 also its second derivatives.
VectorPair<2> charge_dipole_pair(const Vec3& r, double r2, const Vec3& k, double F, int order,
                                 const vdw::Taper& taper) {
  VectorPair<2> p;
  p.x[0] = r;
  p.x[1] = k;
  const double c = dot(k, r), k2 = norm2(k);
  const double denominator = std::sqrt(k2 * r2) * r2;
  p.e = F * c / denominator;
  if (order >= 1) {
    const double A = F / denominator;
    p.g[0] = A * (k - (3.0 * c / r2) * r);
    p.g[1] = A * (r - (c / k2) * k);
    if (order >= 2) {
      const Mat3 kr = outer(k, r), rk = outer(r, k);
      p.h[0][0] = A * (radial_block(-3.0 * c / r2, 15.0 * c / (r2 * r2), r) - (3.0 / r2) * (kr + rk));
      p.h[0][1] = A * (identity3() - (3.0 / r2) * outer(r, r) - (1.0 / k2) * outer(k, k) +
                       (3.0 * c / (r2 * k2)) * rk);
      p.h[1][0] = transpose(p.h[0][1]);
      p.h[1][1] = A * (radial_block(-c / k2, 3.0 * c / (k2 * k2), k) - (1.0 / k2) * (kr + rk));
    }
  }
  if (r2 > taper.start_squared) dipoles::taper_pair(p, std::sqrt(r2), taper, order);
  return p;
}

// The pairs of charged sites and bond dipoles for the pair layer's double
// loop, with the charges outer (ChargeOuter) or the dipoles outer (the
// Hessian rows of a dipole atom).  Order 0 sums the energy, 1 also the
// gradient, virial and inter-molecular energy, 2 adds the rows of the
// current atom in its outer role.
template <bool ChargeOuter>
struct ChargeDipolePairs {
  const ChargeSites& chg = charge_sites;
  const BondDipoles& dpl = bond_dipoles;
  const Connectivity& bonds = connectivity;
  const bool use_groups = atom_groups.use_groups;
  const int order;
  const int row_atom;      // order 2: the current atom
  const double factor;     // f
  const dipoles::DipoleSites sites{false};
  const vdw::Taper taper{cutoff_state};
  std::vector<int> mark;   // by atom: the charge atom (charges outer) or the dipole (dipoles outer) that marked it
  int inner_count;
  pairs::PairSums sums;

  ChargeDipolePairs(int order_, int row_atom_, double f)
      : order(order_), row_atom(row_atom_), factor(f), mark(atom_table.atom_count + 1, 0) {
    inner_count = ChargeOuter ? dpl.bdipole_count : chg.charge_count;
    if (order == 1) sums.grad = energy_gradient.gradient_chgdpl.data();
  }

  static int charge_of(int o, int k) { return ChargeOuter ? o : k; }
  static int dipole_of(int o, int k) { return ChargeOuter ? k : o; }

  int first_inner(int, bool) const { return 1; }

  // The charge atom with its bonded neighbours, or the neighbours of both
  // dipole atoms (which include the dipole atoms themselves).
  void begin(int o) {
    if (ChargeOuter) {
      const int a = chg.charge_atom(o);
      mark[a] = a;
      for (int j = 1; j <= bonds.count_12(a); ++j) mark[bonds.list_12(j, a)] = a;
    } else {
      for (int end = 1; end <= 2; ++end) {
        const int b = dpl.bdipole_list(end, o);
        for (int j = 1; j <= bonds.count_12(b); ++j) mark[bonds.list_12(j, b)] = o;
      }
    }
  }

  bool admit(int o, int k, double& w) const {
    const int a = chg.charge_atom(charge_of(o, k)), d = dipole_of(o, k);
    const int b1 = dpl.bdipole_list(1, d), b2 = dpl.bdipole_list(2, d);
    w = 1.0;
    if (use_groups) {
      bool proceed;
      groupweight(proceed, w, a, b1, b2);
      if (!proceed) return false;
    }
    if (order == 2) return true;
    const Array1<bool>& active = active_atoms.atom_active;
    return active(a) || active(b1) || active(b2);
  }

  bool excluded(int o, int k) const {
    const int a = chg.charge_atom(charge_of(o, k)), d = dipole_of(o, k);
    if (ChargeOuter) return mark[dpl.bdipole_list(1, d)] == a || mark[dpl.bdipole_list(2, d)] == a;
    return mark[a] == d;
  }

  void separation(int o, int k, double& x, double& y, double& z) const {
    const int a = chg.charge_atom(charge_of(o, k));
    const Vec3 r = sites.site[dipole_of(o, k)] - position(a);
    x = r.x;
    y = r.y;
    z = r.z;
  }

  void pair(int o, int k, const pairs::ImagedPair& q) {
    const int c = charge_of(o, k), d = dipole_of(o, k);
    const int a = chg.charge_atom(c);
    const int b1 = dpl.bdipole_list(1, d), b2 = dpl.bdipole_list(2, d);
    const double s = dpl.bdipole_position(d);
    const double F = chg.charge_value(c) * factor * dpl.bdipole_moment(d) * q.weight;
    const VectorPair<2> p = charge_dipole_pair(Vec3{q.x, q.y, q.z}, q.r2, sites.bond[d], F, order, taper);
    sums.energy += p.e;
    if (order == 0) return;
    // r depends on a, b1, b2 with -1, 1 - s, s; k with 0, -1, +1.
    const dipoles::AtomWeights<3, 2> w{{a, b1, b2}, {{-1.0, 0.0}, {1.0 - s, -1.0}, {s, 1.0}}};
    if (order == 2) {
      dipoles::add_atom_rows(p, w, ChargeOuter ? 0 : (b1 == row_atom ? 1 : 2));
      return;
    }
    dipoles::add_atom_gradients(p, w, sums.grad);
    dipoles::add_virial(p, 1.0, sums);
    const Array1<int>& molecule = molecules.atom_molecule;
    if (q.replica || molecule(a) != molecule(b1)) sums.inter += p.e;
  }
};

double conversion_factor() { return charge_settings.electric / (dipoles::kDebye * charge_settings.dielectric); }

// The energy (order 0) or the energy with gradient, virial and
// inter-molecular energy (order 1).
void charge_dipole_term(int order) {
  if (order == 1) clear_gradient(energy_gradient.gradient_chgdpl);
  energy_components.energy_chgdpl = 0.0;
  const int ncharge = charge_sites.charge_count;
  if (bond_dipoles.bdipole_count == 0 || ncharge == 0) return;
  const double f = conversion_factor();
  cuttaper("CHGDPL");
  ChargeDipolePairs<true> loop(order, 0, f);
  pairs::replica_double_loop(std::views::iota(1, ncharge + 1), loop, cutoff_state.current_cutoff_squared);
  energy_components.energy_chgdpl = loop.sums.energy;
  if (order == 1) dipoles::store_intermolecular_and_virial(loop.sums);
}

}  // namespace

void echgdpl() { charge_dipole_term(0); }
void echgdpl1() { charge_dipole_term(1); }

// Rows of atom i: the pairs of the charges on i with every dipole, then of
// the dipoles on i with every charge; with replicas a charge on a dipole
// atom meets its own dipole's images in both roles.
void echgdpl2(int i) {
  const ChargeSites& c = charge_sites;
  const BondDipoles& b = bond_dipoles;
  if (b.bdipole_count == 0 || c.charge_count == 0) return;
  const double f = conversion_factor();
  cuttaper("CHGDPL");
  std::vector<int> charges_on_i, dipoles_on_i;
  for (int s = 1; s <= c.charge_count; ++s)
    if (c.charge_atom(s) == i) charges_on_i.push_back(s);
  for (int d = 1; d <= b.bdipole_count; ++d)
    if (b.bdipole_list(1, d) == i || b.bdipole_list(2, d) == i) dipoles_on_i.push_back(d);
  const double cutoff_squared = cutoff_state.current_cutoff_squared;
  if (!charges_on_i.empty()) {
    ChargeDipolePairs<true> loop(2, i, f);
    pairs::replica_double_loop(charges_on_i, loop, cutoff_squared);
  }
  if (!dipoles_on_i.empty()) {
    ChargeDipolePairs<false> loop(2, i, f);
    pairs::replica_double_loop(dipoles_on_i, loop, cutoff_squared);
  }
}

}  // namespace varnos
