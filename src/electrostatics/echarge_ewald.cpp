// Ewald charge-charge term: the self energy, the "VACUUM" boundary term of
// the cell's net dipole, the reciprocal sum by particle-mesh Ewald and the
// real-space pairs f qi qk (erfc(alpha r) + s - 1) / (r + b), where a scaled
// or excluded pair removes its share of the reciprocal sum.  Real-space pairs
// by the neighbour list (threaded), the method of lights or the double loop
// with replicas; Hessian rows of the real-space part for one atom.
//
// A neighbour-list call whose pairs need no group weight or activity test,
// in an orthogonal cell or none, takes the rows of pairs::list_row_pairs:
// every pair within the cut-off as a full pair (s = 1), erfc and the
// derivative from one exponential, as a vector loop; after each row its
// scaled and excluded pairs add their (s - 1) share in a short loop over the
// bonded partners.  The pair values are those of the general pair functor.
#include <cmath>
#include <utility>
#include <vector>

#include "electrostatics/charge_pairs.h"
#include "electrostatics/charge_routines.h"
#include "electrostatics/echarge_ewald_pairs.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_charges.h"
#include "frame/special_functions.h"
#include "frame/vector_clones.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/neighbor_lists.h"
#include "system/pair_block_sums.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

constexpr double kTwoPiOverThree = 2.0943951023931953;

// Listed pairs below which a block of sites does not pay for its sums (and
// for waking a thread).
constexpr double kListPairsPerBlock = 20000.0;

struct EwaldOuter {
  int i, mol;
  double fi;
  bool active;
};

// The real-space pair functor.  The group weight multiplies the scale
// factor: a pair of weight 0 keeps its exclusion correction.  The
// inter-molecular sum of the loop holds the intra-molecular Coulomb energy
// of the central-cell pairs (scaled and weighed, unscreened).
template <bool Grad>
struct EwaldPair {
  const double* q;
  const int *neighbor, *molecule;
  const bool* act;
  double f, alpha, buffer;
  bool groups = atom_groups.use_groups;

  EwaldOuter outer(int i) const { return {i, molecule[i], f * q[i], act[i]}; }
  bool active(const EwaldOuter& o) const { return o.active; }

  void operator()(const EwaldOuter& o, const pairs::PairGeometry& g, const double* scale, const int*,
                  pairs::PairSums& s) const {
    const int k = g.k;
    double weight = 1.0;
    if (groups) {
      bool keep;
      groupweight(keep, weight, o.i, k);
    }
    const double sc = (g.exclusions ? scale[neighbor[k]] : 1.0) * weight;
    const double r = std::sqrt(g.r2), inv_r = 1.0 / r;
    const double fik = o.fi * q[k];
    double erfc_value, exp_value, e, de, bare;
    erfc_and_exp_minus_square(alpha * r, erfc_value, exp_value);
    chg::ewald_pair_value(inv_r, chg::buffered_inverse(r, inv_r, buffer), fik, erfc_value, exp_value,
                          chg::ewald_slope(alpha), sc - 1.0, e, de, bare);
    if (g.self_image) e *= 0.5;
    s.energy += e;
    if constexpr (Grad) {
      const double dedx = de * g.xr, dedy = de * g.yr, dedz = de * g.zr;
      s.add(o.i, dedx, dedy, dedz);
      if (!g.self_image) s.add(k, -dedx, -dedy, -dedz);
      s.vxx += g.xr * dedx;
      s.vyx += g.yr * dedx;
      s.vzx += g.zr * dedx;
      s.vyy += g.yr * dedy;
      s.vzy += g.zr * dedy;
      s.vzz += g.zr * dedz;
      if (!g.always_inter && o.mol == molecule[k]) s.inter += sc * bare;
    }
  }
};

// The pair values of the neighbour-list rows (pairs::list_row_pairs): every
// partner within the cut-off as a full pair (chg::ewald_full_pairs), its
// charge read from its packed record.  With Grad, the inter-molecular share
// is the bare Coulomb energy of a pair within the outer site's molecule
// mol_i.  Buffered: the charges carry a buffer b.
template <bool Grad, bool Buffered>
struct EwaldRowValues {
  double fi, alpha, buffer;
  int mol_i;
  [[gnu::always_inline]] void operator()(const pairs::RowChunk& c, double* e, double* g, double* inter) const {
    double bare[pairs::kRowChunk];
    static_assert(pairs::kRowChunk <= chg::kMaxFullPairs);
    chg::ewald_full_pairs<Grad, Buffered>(c.count, c.r2, c.value, fi, alpha, buffer, e, g, bare);
    if constexpr (Grad)
      for (int j = 0; j < c.count; ++j) inter[j] = c.molecule_of(j) == mol_i ? bare[j] : 0.0;
  }
};

// One neighbour-list row, of slot k (count slots from row; the rows carry
// the molecules).  Compiled also for AVX2 and AVX-512 and chosen at load
// time.
[[VARNOS_WIDE_CLONES]] void ewald_row(bool grad, const pairs::ListRows& x, int k,
                                                                    const int* row, int count, double fi,
                                                                    double alpha, double buffer,
                                                                    pairs::PairSums& sums, unsigned char* touched) {
  const int mol = x.molecule[k];
  if (grad) {
    if (buffer != 0.0)
      pairs::list_row_pairs<true, true>(x, k, row, count, EwaldRowValues<true, true>{fi, alpha, buffer, mol}, sums,
                                        touched);
    else
      pairs::list_row_pairs<true, true>(x, k, row, count, EwaldRowValues<true, false>{fi, alpha, buffer, mol}, sums,
                                        touched);
  } else {
    if (buffer != 0.0)
      pairs::list_row_pairs<false, true>(x, k, row, count, EwaldRowValues<false, true>{fi, alpha, buffer, mol}, sums,
                                         touched);
    else
      pairs::list_row_pairs<false, true>(x, k, row, count, EwaldRowValues<false, false>{fi, alpha, buffer, mol},
                                         sums, touched);
  }
}

// The (s - 1) share of the scaled and excluded pairs of the site s of slot k
// that its row took as full pairs: each bonded partner with a factor other
// than 1, a later site, within the cut-off at the minimum image; into sums
// (by slot, the pages marked in touched) right after the row, so that the
// sums never carry the full pairs' excess (as large as the bare Coulomb
// energy of every bonded pair).  scale and mark: the factors and marks of the
// thread, all 1 and 0.
template <bool Grad>
void scaled_pairs(const pairs::SiteSet& sites, const pairs::ListRows& x, int k, int s, const double* charge, double f,
                  double buffer, const int* molecule, double* scale, int* mark, pairs::PairSums& sums,
                  unsigned char* touched) {
  chg::ChargeWork& w = chg::charge_work();
  const Connectivity& t = connectivity;
  const int i = sites.atom[s];
  if (t.count_12(i) + t.count_13(i) + t.count_14(i) + t.count_15(i) == 0) return;
  pairs::mark_partners(i, sites.scales, scale, mark);
  const double* pi = x.packed + 4L * (k - 1);
  for (const auto& [count, list] : {std::pair{t.count_12(i), t.list_12.column(i)},
                                    std::pair{t.count_13(i), t.list_13.column(i)},
                                    std::pair{t.count_14(i), t.list_14.column(i)},
                                    std::pair{t.count_15(i), t.list_15.column(i)}}) {
    for (int j = 0; j < count; ++j) {
      const int a = list[j];
      const double factor = scale[a];
      const int sa = w.site(a);
      if (factor == 1.0 || sa <= s) continue;
      scale[a] = 1.0;  // a partner in two lists counts once
      const int ka = x.slot[sa];
      const double* pk = x.packed + 4L * (ka - 1);
      double xr = pi[0] - pk[0], yr = pi[1] - pk[1], zr = pi[2] - pk[2];
      x.image.selected(xr, yr, zr);
      const double r2 = xr * xr + yr * yr + zr * zr;
      if (r2 > x.cutoff_squared) continue;
      const double r = std::sqrt(r2), inv_r = 1.0 / r, fik = f * charge[i] * charge[a];
      double e, de, bare;
      chg::ewald_pair_value(inv_r, chg::buffered_inverse(r, inv_r, buffer), fik, 0.0, 0.0, 0.0, factor - 1.0, e, de,
                            bare);
      sums.energy += e;
      if constexpr (Grad) {
        const double dedx = de * xr, dedy = de * yr, dedz = de * zr;
        sums.add(k, dedx, dedy, dedz);
        sums.add(ka, -dedx, -dedy, -dedz);
        touched[(k - 1) >> pairs::kPageShift] = 1;
        touched[(ka - 1) >> pairs::kPageShift] = 1;
        sums.vxx += xr * dedx;
        sums.vyx += yr * dedx;
        sums.vzx += zr * dedx;
        sums.vyy += yr * dedy;
        sums.vzy += zr * dedy;
        sums.vzz += zr * dedz;
        if (molecule[i] == molecule[a]) sums.inter += (factor - 1.0) * bare;
      }
    }
  }
  pairs::clear_partners(i, scale, mark);
}

// The neighbour-list rows and the scaled pairs of a call whose pairs need no
// group weight or activity test, every site its own excluder, in an
// orthogonal cell or none, the rows in the order of space; false (nothing
// done) otherwise.
template <bool Grad>
bool ewald_list_rows(const pairs::SiteSet& sites, const EwaldPair<Grad>& pair, double cut2, double min_pairs,
                     int threads, pairs::PairSums& sums) {
  const pairs::FastImage image;
  if (atom_groups.use_groups || !sites.all_active || !(image.none || image.orthogonal)) return false;
  for (int s = 1; s <= sites.count; ++s)
    if (sites.excluder[sites.atom[s]] != sites.atom[s]) return false;
  static pairs::SpaceRows space;
  const double* charge = pair.q;
  const NeighborLists& nl = neighbor_lists;
  const pairs::ListRows rows =
      pairs::pack_rows_in_space(sites, [&](int i) { return charge[i]; }, image, cut2, nl.charge_list_count,
                                nl.charge_list, nl.list_stamp(2), pair.molecule, space);
  pairs::rows_in_space<Grad>(space, pairs::space_block_policy(min_pairs), threads,
                             sites.exclusions ? atom_table.atom_count : 0, sums,
                             [&](int k, pairs::PairSums& row_sums, unsigned char* touched, double* scale, int* mark) {
                               const int s = space.site[k];
                               const int i = sites.atom[s];
                               ewald_row(Grad, rows, k, space.row(k), space.row_length(k), pair.f * charge[i],
                                         pair.alpha, pair.buffer, row_sums, touched);
                               if (sites.exclusions)
                                 scaled_pairs<Grad>(sites, rows, k, s, charge, pair.f, pair.buffer, pair.molecule,
                                                    scale, mark, row_sums, touched);
                             });
  return true;
}

enum class Search { list, lights, double_loop };

// Self and boundary energies (and the boundary gradient).
double self_and_boundary(bool grad) {
  const ChargeSites& c = charge_sites;
  const AtomTable& a = atom_table;
  const double f = chg::coulomb_factor(), alpha = ewald_settings.ewald_alpha;
  double e = 0.0;
  for (int s = 1; s <= c.charge_count; ++s) e -= alpha * chg::kInvSqrtPi * f * c.charge_value(s) * c.charge_value(s);
  if (ewald_settings.ewald_boundary == "VACUUM") {
    double mx = 0.0, my = 0.0, mz = 0.0;
    for (int s = 1; s <= c.charge_count; ++s) {
      const int i = c.charge_atom(s);
      mx += c.charge_value(s) * a.x(i);
      my += c.charge_value(s) * a.y(i);
      mz += c.charge_value(s) * a.z(i);
    }
    const double t = kTwoPiOverThree * f / periodic_box.box_volume;
    e += t * (mx * mx + my * my + mz * mz);
    if (grad) {
      Array2<double>& g = energy_gradient.gradient_charge;
      for (int s = 1; s <= c.charge_count; ++s) {
        const int i = c.charge_atom(s);
        const double u = 2.0 * t * c.charge_value(s);
        g(1, i) += u * mx;
        g(2, i) += u * my;
        g(3, i) += u * mz;
      }
    }
  }
  return e;
}

template <bool Grad>
void run_ewald(Search search) {
  chg::clear_charge_outputs(Grad);
  const int nion = charge_sites.charge_count;
  if (nion == 0) return;
  chg::load_charge_tables();
  chg::ChargeWork& w = chg::charge_work();
  cuttaper("EWALD");
  energy_components.energy_charge = self_and_boundary(Grad);
  if (Grad)
    echargepme1();
  else
    echargepme();
  const pairs::SiteSet sites = chg::charge_site_set(false, true);
  const EwaldPair<Grad> pair{w.charge.data() - 1,
                             w.neighbor.data() - 1,
                             molecules.atom_molecule.data() - 1,
                             &active_atoms.atom_active(0),
                             chg::coulomb_factor(),
                             ewald_settings.ewald_alpha,
                             charge_settings.chg_buffer};
  pairs::PairSums sums;
  if (Grad) sums.grad = energy_gradient.gradient_charge.data();
  const double cut2 = cutoff_state.current_cutoff_squared;
  switch (search) {
    case Search::list: {
      const NeighborLists& l = neighbor_lists;
      if (!ewald_list_rows(sites, pair, cut2, kListPairsPerBlock, chg::charge_thread_count(), sums))
        pairs::list_driver(sites, pair, l.charge_list_count, l.charge_list, cut2,
                           pairs::list_block_policy(kListPairsPerBlock, atom_table.atom_count),
                           chg::charge_thread_count(), w.pairs, sums);
      break;
    }
    case Search::lights: {
      chg::charge_lights(cutoff_state.current_cutoff, charge_sites.charge_atom);
      pairs::lights_driver(sites, pair, w.lx.data() - 1, w.ly.data() - 1, w.lz.data() - 1, cut2, w.pairs, sums);
      break;
    }
    case Search::double_loop:
      pairs::double_driver(sites, pair, cut2, w.pairs, sums);
      break;
  }
  energy_components.energy_charge += sums.energy;
  if (Grad) {
    energy_components.energy_intermolecular += energy_components.energy_charge - sums.inter;
    sums.add_virial_to(energy_gradient.virial);
  }
}

}  // namespace

void echarge0d() { run_ewald<false>(Search::double_loop); }
void echarge0e() { run_ewald<false>(Search::lights); }
void echarge0f() { run_ewald<false>(Search::list); }
void echarge1d() { run_ewald<true>(Search::double_loop); }
void echarge1e() { run_ewald<true>(Search::lights); }
void echarge1f() { run_ewald<true>(Search::list); }

// Real-space rows of atom i.  The Ewald cut-off is selected first, so that
// the replica cells do not depend on the terms evaluated before.  The block
// is the exact second derivative for unscaled pairs without buffer; scaled
// pairs keep the preconditioner's approximate values.
template <class Sink>
void echarge2d_rows(int i, const Sink& sink) {
  const ChargeSites& cs = charge_sites;
  const int ii = chg::site_of_atom(i);
  if (ii == 0) return;
  const chg::RowExclusions scale(cs.charge_neighbor_atom(ii));
  cuttaper("EWALD");
  const double fi = chg::coulomb_factor() * cs.charge_value(ii);
  const double alpha = ewald_settings.ewald_alpha, b = charge_settings.chg_buffer;
  const double off2 = cutoff_settings.ewald_cutoff * cutoff_settings.ewald_cutoff;
  const PeriodicBox& box = periodic_box;
  chg::row_partners(i, ii, true, false, off2,
                    [&](int kk, int k, double xr, double yr, double zr, double r2, double weight, bool replica) {
                      const int kn = cs.charge_neighbor_atom(kk);
                      // The central pass scales the prefactor too; the replica pass
                      // scales only near partners of a polymer.
                      const bool scaled = !replica || (box.use_polymer && r2 <= box.polymer_cutoff_squared);
                      const double fik = fi * cs.charge_value(kk) * (replica ? 1.0 : scale[kn]);
                      const double sc = (scaled ? scale[kn] : 1.0) * weight;
                      const double r = std::sqrt(r2), rb = r + b;
                      double e1, e2;
                      erfc_and_exp_minus_square(alpha * r, e1, e2);
                      const double de = -fik * ((e1 + sc - 1.0) / (rb * rb) + 2.0 * alpha * chg::kInvSqrtPi * e2 / r);
                      const double d2e = -2.0 * de / rb + fik * (2.256758334191025 * alpha * alpha * alpha * e2 +
                                                                 4.0 * (sc - 1.0) / (rb * rb * rb));
                      const double t1 = de / r, t2 = (d2e - t1) / r2;
                      sink(i, k, t1, t2, xr, yr, zr);
                    });
}

void echarge2d(int i) { echarge2d_rows(i, chg::RowSink{}); }
void echarge2d_diagonal(int i, Array1<double>& diag) { echarge2d_rows(i, chg::DiagonalSink{diag}); }

}  // namespace varnos
