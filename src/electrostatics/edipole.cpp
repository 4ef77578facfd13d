// The dipole-dipole term: the classical interaction of the bond dipoles as
// point dipoles on their bonds, by double loop over the dipole pairs with the
// cell replicas, as energy, energy with gradient, virial and inter-molecular
// energy, and the Hessian rows of one atom.
//
// Dipoles i and k with bond vectors U and V, sites S_i and S_k, R = S_i - S_k
// (imaged), r = |R|, interact with
//   e = g F (U.V - 3 (U.R)(V.R) / r^2) / (|U| |V| r^3),
// F = f mu_i mu_k, f = electric / (23.0708263041 dielectric), g the group
// weight, tapered in r beyond the taper start.  Dipoles on bonds that share an
// atom do not meet in the central cell.  A dipole meets its own replica
// images at half weight: energy, gradient, virial and Hessian rows are all
// those of half the pair energy, so its own images exert no net force on it.
#include <cmath>
#include <ranges>
#include <vector>

#include "electrostatics/bond_dipole_pairs.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "system/active.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/pair_replica_loop.h"

namespace varnos {

namespace {

using dipoles::VectorPair;

// The pair energy in the vectors R (site to site), U and V (bonds), with F
// the product of the conversion factor, both moments and the group weight;
// order 0 the energy, 1 also its gradient, 2 also its second derivatives.
VectorPair<3> dipole_pair(const Vec3& R, double r2, const Vec3& U, const Vec3& V, double F, int order,
                          const vdw::Taper& taper) {
  VectorPair<3> p;
  p.x[0] = R;
  p.x[1] = U;
  p.x[2] = V;
  const double ri2 = norm2(U), rk2 = norm2(V);
  const double dotp = dot(U, V), doti = dot(U, R), dotk = dot(V, R);
  const double rirkr3 = std::sqrt(ri2 * rk2 * r2) * r2;
  p.e = F * (dotp - 3.0 * doti * dotk / r2) / rirkr3;
  if (order >= 1) {
    const double de = -F / (rirkr3 * r2);
    p.g[0] = de * (3.0 * dotk * U + 3.0 * doti * V + (3.0 * dotp - 15.0 * doti * dotk / r2) * R);
    p.g[1] = (-de * r2) * V + (3.0 * dotk * de) * R - (p.e / ri2) * U;
    p.g[2] = (-de * r2) * U + (3.0 * doti * de) * R - (p.e / rk2) * V;
  }
  if (order >= 2) {
    // e = C h m with h = U.V / r^3 - 3 (U.R)(V.R) / r^5 (bilinear in U, V)
    // and m = 1 / (|U| |V|); the second derivatives by the product rule.
    const double cm = F / std::sqrt(ri2 * rk2);
    const double r = std::sqrt(r2);
    const double q3 = 1.0 / (r2 * r), q5 = q3 / r2, q7 = q5 / r2, q9 = q7 / r2;
    const double a = doti, b = dotk, ab = doti * dotk;
    const double h = dotp * q3 - 3.0 * ab * q5;
    const Vec3 bu_av = b * U + a * V;
    const Vec3 hR = (-3.0 * q5) * bu_av + (15.0 * ab * q7 - 3.0 * dotp * q5) * R;
    const Vec3 hU = q3 * V - (3.0 * b * q5) * R;
    const Vec3 hV = q3 * U - (3.0 * a * q5) * R;
    const Mat3 hRR = radial_block(15.0 * ab * q7 - 3.0 * dotp * q5, 15.0 * dotp * q7 - 105.0 * ab * q9, R) +
                     (15.0 * q7) * (outer(bu_av, R) + outer(R, bu_av)) - (3.0 * q5) * (outer(U, V) + outer(V, U));
    const Mat3 hRU = radial_block(-3.0 * q5 * b, 15.0 * b * q7, R) - (3.0 * q5) * (outer(R, V) + outer(V, R));
    const Mat3 hRV = radial_block(-3.0 * q5 * a, 15.0 * a * q7, R) - (3.0 * q5) * (outer(R, U) + outer(U, R));
    const Mat3 hUV = radial_block(q3, -3.0 * q5, R);
    p.h[0][0] = cm * hRR;
    p.h[0][1] = cm * (hRU - (1.0 / ri2) * outer(hR, U));
    p.h[0][2] = cm * (hRV - (1.0 / rk2) * outer(hR, V));
    p.h[1][1] = cm * (radial_block(-h / ri2, 3.0 * h / (ri2 * ri2), U) - (1.0 / ri2) * (outer(hU, U) + outer(U, hU)));
    p.h[2][2] = cm * (radial_block(-h / rk2, 3.0 * h / (rk2 * rk2), V) - (1.0 / rk2) * (outer(hV, V) + outer(V, hV)));
    p.h[1][2] = cm * (hUV - (1.0 / rk2) * outer(hU, V) - (1.0 / ri2) * outer(U, hV) + (h / (ri2 * rk2)) * outer(U, V));
    p.h[1][0] = transpose(p.h[0][1]);
    p.h[2][0] = transpose(p.h[0][2]);
    p.h[2][1] = transpose(p.h[1][2]);
  }
  if (r2 > taper.start_squared) dipoles::taper_pair(p, std::sqrt(r2), taper, order);
  return p;
}

// The dipole pairs for the pair layer's double loop.  Order 0 sums the
// energy, 1 also the gradient, virial and inter-molecular energy, both over
// the pairs k > i directly and k >= i among the replicas; order 2 takes the
// outer dipoles on the current atom against every dipole and adds that
// atom's rows.
struct DipolePairs {
  const BondDipoles& dpl = bond_dipoles;
  const bool use_groups = atom_groups.use_groups;
  const int order;
  const int row_atom;   // order 2: the current atom
  const double factor;  // f
  const dipoles::DipoleSites sites{periodic_box.use_polymer};
  const vdw::Taper taper{cutoff_state};
  const int inner_count = bond_dipoles.bdipole_count;
  pairs::PairSums sums;

  DipolePairs(int order_, int row_atom_, double f) : order(order_), row_atom(row_atom_), factor(f) {
    if (order == 1) sums.grad = energy_gradient.gradient_dipole.data();
  }

  int first_inner(int o, bool replica) const { return order == 2 ? 1 : replica ? o : o + 1; }
  void begin(int) const {}

  bool admit(int o, int k, double& w) const {
    const int i1 = dpl.bdipole_list(1, o), i2 = dpl.bdipole_list(2, o);
    const int k1 = dpl.bdipole_list(1, k), k2 = dpl.bdipole_list(2, k);
    w = 1.0;
    if (use_groups) {
      bool proceed;
      groupweight(proceed, w, i1, i2, k1, k2);
      if (!proceed) return false;
    }
    if (order == 2) return true;
    const Array1<bool>& active = active_atoms.atom_active;
    return active(i1) || active(i2) || active(k1) || active(k2);
  }

  // Bonds that share an atom (a dipole shares both of its own).
  bool excluded(int o, int k) const {
    const int i1 = dpl.bdipole_list(1, o), i2 = dpl.bdipole_list(2, o);
    const int k1 = dpl.bdipole_list(1, k), k2 = dpl.bdipole_list(2, k);
    return k1 == i1 || k1 == i2 || k2 == i1 || k2 == i2;
  }

  void separation(int o, int k, double& x, double& y, double& z) const {
    const Vec3 r = sites.site[o] - sites.site[k];
    x = r.x;
    y = r.y;
    z = r.z;
  }

  void pair(int o, int k, const pairs::ImagedPair& q) {
    const bool self = o == k;
    double F = factor * dpl.bdipole_moment(o) * dpl.bdipole_moment(k) * q.weight;
    if (self) F *= 0.5;
    const VectorPair<3> p = dipole_pair(Vec3{q.x, q.y, q.z}, q.r2, sites.bond[o], sites.bond[k], F, order, taper);
    sums.energy += p.e;
    if (order == 0) return;
    const int i1 = dpl.bdipole_list(1, o), i2 = dpl.bdipole_list(2, o);
    const int k1 = dpl.bdipole_list(1, k), k2 = dpl.bdipole_list(2, k);
    const double fi = dpl.bdipole_position(o), fk = dpl.bdipole_position(k);
    // R depends on i1, i2, k1, k2 with 1 - fi, fi, -(1 - fk), -fk; U and V
    // on their own bonds with -1, +1.
    const dipoles::AtomWeights<4, 3> w{
        {i1, i2, k1, k2},
        {{1.0 - fi, -1.0, 0.0}, {fi, 1.0, 0.0}, {-(1.0 - fk), 0.0, -1.0}, {-fk, 0.0, 1.0}}};
    if (order == 2) {
      // The outer role of the current atom, and with its own image its
      // inner role too.
      const int place = i1 == row_atom ? 0 : 1;
      dipoles::add_atom_rows(p, w, place);
      if (self) dipoles::add_atom_rows(p, w, place + 2);
      return;
    }
    dipoles::add_atom_gradients(p, w, sums.grad);
    dipoles::add_virial(p, 1.0, sums);
    const Array1<int>& molecule = molecules.atom_molecule;
    if (q.replica || molecule(i1) != molecule(k1)) sums.inter += p.e;
  }
};

double conversion_factor() {
  return charge_settings.electric / (dipoles::kDebyeSquared * charge_settings.dielectric);
}

// The energy (order 0) or the energy with gradient, virial and
// inter-molecular energy (order 1).
void dipole_term(int order) {
  energy_components.energy_dipole = 0.0;
  if (order == 1) clear_gradient(energy_gradient.gradient_dipole);
  const int n = bond_dipoles.bdipole_count;
  if (n == 0) return;
  const double f = conversion_factor();
  cuttaper("DIPOLE");
  DipolePairs loop(order, 0, f);
  pairs::replica_double_loop(std::views::iota(1, n + 1), loop, cutoff_state.current_cutoff_squared);
  energy_components.energy_dipole = loop.sums.energy;
  if (order == 1) dipoles::store_intermolecular_and_virial(loop.sums);
}

}  // namespace

void edipole() { dipole_term(0); }
void edipole1() { dipole_term(1); }

// Rows of atom i: the dipoles on i against every dipole.
void edipole2(int i) {
  const BondDipoles& b = bond_dipoles;
  if (b.bdipole_count == 0) return;
  const double f = conversion_factor();
  cuttaper("DIPOLE");
  std::vector<int> on_i;
  for (int d = 1; d <= b.bdipole_count; ++d)
    if (b.bdipole_list(1, d) == i || b.bdipole_list(2, d) == i) on_i.push_back(d);
  if (on_i.empty()) return;
  DipolePairs loop(2, i, f);
  pairs::replica_double_loop(on_i, loop, cutoff_state.current_cutoff_squared);
}

}  // namespace varnos
