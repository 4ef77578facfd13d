// Ewald charge-charge term: the self energy, the "VACUUM" boundary term of
// the cell's net dipole, the reciprocal sum by particle-mesh Ewald and the
// real-space pairs f qi qk (erfc(alpha r) + s - 1) / (r + b), where a scaled
// or excluded pair removes its share of the reciprocal sum.  Real-space pairs
// by the neighbour list (threaded), the method of lights or the double loop
// with replicas; Hessian rows of the real-space part for one atom.
#include <cmath>

#include "electrostatics/charge_pairs.h"
#include "electrostatics/charge_routines.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_charges.h"
#include "frame/special_functions.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

constexpr double kTwoPiOverThree = 2.0943951023931953;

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
    const double r = std::sqrt(g.r2), rb = r + buffer;
    const double fik = o.fi * q[k];
    const double erfterm = erfc(alpha * r);
    const double factor = erfterm + sc - 1.0;
    double e = fik / rb * factor;
    if (g.self_image) e *= 0.5;
    s.energy += e;
    if constexpr (Grad) {
      // The derivative of the energy as written, buffer included.
      const double ar = alpha * r;
      double de = -fik * (factor / (rb * rb) + 2.0 * alpha * chg::kInvSqrtPi * std::exp(-ar * ar) / rb);
      de /= r;
      const double dedx = de * g.xr, dedy = de * g.yr, dedz = de * g.zr;
      s.add(o.i, dedx, dedy, dedz);
      if (!g.self_image) s.add(k, -dedx, -dedy, -dedz);
      s.vxx += g.xr * dedx;
      s.vyx += g.yr * dedx;
      s.vzx += g.zr * dedx;
      s.vyy += g.yr * dedy;
      s.vzy += g.zr * dedy;
      s.vzz += g.zr * dedz;
      if (!g.always_inter && o.mol == molecule[k]) s.inter += sc * fik / rb;
    }
  }
};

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
      pairs::list_driver(sites, pair, l.charge_list_count, l.charge_list, cut2, chg::charge_thread_count(), w.pairs,
                         sums);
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
                      const double e1 = erfc(alpha * r), e2 = std::exp(-alpha * alpha * r2);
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
