// Cut-off charge-charge term: a shifted Coulomb energy, f qi qk s / (r + b)
// less its value at the middle of the taper range, multiplied beyond the
// taper start by the fifth-order taper and completed by the seventh-order
// polynomial, both taken at the distance of the neutral atoms.  Energy,
// gradient (with virial and inter-molecular energy) by the neighbour list,
// the method of lights or the double loop with replicas; Hessian rows of one
// atom over all sites.
#include <cmath>

#include "electrostatics/charge_cluster.h"
#include "electrostatics/charge_pairs.h"
#include "electrostatics/charge_routines.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

// The taper and the charge polynomial of the current cut-off state.
struct CutoffForm {
  double off2, cut2, shift;  // shift: 1 / (0.5 (off + cut))
  double c[6], t[8];
  CutoffForm() {
    const CutoffState& s = cutoff_state;
    off2 = s.current_cutoff_squared;
    cut2 = s.current_taper_start_squared;
    const double sum = s.current_cutoff + s.current_taper_start;
    shift = sum != 0.0 ? 1.0 / (0.5 * sum) : 0.0;
    for (int j = 0; j < 6; ++j) c[j] = s.taper_coefficients(j + 1);
    for (int j = 0; j < 8; ++j) t[j] = s.charge_shift_coefficients(j + 1);
  }
  double taper(double r) const { return ((((c[5] * r + c[4]) * r + c[3]) * r + c[2]) * r + c[1]) * r + c[0]; }
  double dtaper(double r) const {
    return (((5.0 * c[5] * r + 4.0 * c[4]) * r + 3.0 * c[3]) * r + 2.0 * c[2]) * r + c[1];
  }
  double d2taper(double r) const { return ((20.0 * c[5] * r + 12.0 * c[4]) * r + 6.0 * c[3]) * r + 2.0 * c[2]; }
  double trans(double r) const {
    return ((((((t[7] * r + t[6]) * r + t[5]) * r + t[4]) * r + t[3]) * r + t[2]) * r + t[1]) * r + t[0];
  }
  double dtrans(double r) const {
    return (((((7.0 * t[7] * r + 6.0 * t[6]) * r + 5.0 * t[5]) * r + 4.0 * t[4]) * r + 3.0 * t[3]) * r +
            2.0 * t[2]) * r + t[1];
  }
  double d2trans(double r) const {
    return ((((42.0 * t[7] * r + 30.0 * t[6]) * r + 20.0 * t[5]) * r + 12.0 * t[4]) * r + 6.0 * t[3]) * r +
           2.0 * t[2];
  }
};

struct CutoffOuter {
  int i, ic, mol;
  double fi, dx, dy, dz;  // f q of the site; x(i) - x(ic)
  bool active;
};

// The pair functor of the three searches.  Positions of the pair layer are
// those of the neutral atoms, so its vector is the cut-off vector.
template <bool Grad>
struct CutoffPair {
  const double *x, *y, *z, *q;
  const int *neighbor, *neutral, *molecule;
  const bool* act;
  double f, buffer;
  CutoffForm form;

  CutoffOuter outer(int i) const {
    const int ic = neutral[i];
    return {i, ic, molecule[i], f * q[i], x[i] - x[ic], y[i] - y[ic], z[i] - z[ic], act[i] || act[ic]};
  }
  bool active(const CutoffOuter& o) const { return o.active; }

  void operator()(const CutoffOuter& o, const pairs::PairGeometry& g, const double* scale, const int*,
                  pairs::PairSums& s) const {
    const int k = g.k, kc = neutral[k];
    const double xc = g.xr, yc = g.yr, zc = g.zr;
    const double xr = xc + o.dx - (x[k] - x[kc]), yr = yc + o.dy - (y[k] - y[kc]), zr = zc + o.dz - (z[k] - z[kc]);
    const double r = std::sqrt(xr * xr + yr * yr + zr * zr);
    const double sc = g.exclusions ? scale[neighbor[k]] : 1.0;
    const double fik = o.fi * q[k] * sc;
    const double rb = r + buffer;
    double e = fik / rb - fik * form.shift;
    double de = -fik / (rb * rb);
    double dc = 0.0;
    if (g.r2 > form.cut2) {
      const double rc = std::sqrt(g.r2);
      const double taper = form.taper(rc), trans = form.trans(rc);
      dc = (e * form.dtaper(rc) + fik * form.dtrans(rc)) / rc;
      de *= taper;
      e = e * taper + fik * trans;
    }
    e *= g.weight;
    de *= g.weight;
    dc *= g.weight;
    if (g.self_image) e *= 0.5;
    s.energy += e;
    if constexpr (Grad) {
      de /= r;
      const double dedx = de * xr, dedy = de * yr, dedz = de * zr;
      const double dcx = dc * xc, dcy = dc * yc, dcz = dc * zc;
      s.add(o.i, dedx, dedy, dedz);
      s.add(o.ic, dcx, dcy, dcz);
      if (!g.self_image) {
        s.add(k, -dedx, -dedy, -dedz);
        s.add(kc, -dcx, -dcy, -dcz);
      }
      s.vxx += xr * dedx + xc * dcx;
      s.vyx += yr * dedx + yc * dcx;
      s.vzx += zr * dedx + zc * dcx;
      s.vyy += yr * dedy + yc * dcy;
      s.vzy += zr * dedy + zc * dcy;
      s.vzz += zr * dedz + zc * dcz;
      if (g.always_inter || o.mol != molecule[k]) s.inter += e;
    }
  }
};

enum class Search { list, lights, double_loop };

template <bool Grad>
void run_cutoff(Search search) {
  chg::clear_charge_outputs(Grad);
  if (charge_sites.charge_count == 0) return;
  chg::load_charge_tables();
  chg::ChargeWork& w = chg::charge_work();
  cuttaper("CHARGE");
  const pairs::SiteSet sites = chg::charge_site_set(true, false);
  const AtomTable& a = atom_table;
  CutoffPair<Grad> pair{a.x.data() - 1,
                        a.y.data() - 1,
                        a.z.data() - 1,
                        w.charge.data() - 1,
                        w.neighbor.data() - 1,
                        w.neutral.data() - 1,
                        molecules.atom_molecule.data() - 1,
                        &active_atoms.atom_active(0),
                        chg::coulomb_factor(),
                        charge_settings.chg_buffer,
                        CutoffForm{}};
  pairs::PairSums sums;
  if (Grad) sums.grad = energy_gradient.gradient_charge.data();
  const double off2 = cutoff_state.current_cutoff_squared;
  switch (search) {
    case Search::list: {
      const NeighborLists& l = neighbor_lists;
      pairs::list_driver(sites, pair, l.charge_list_count, l.charge_list, off2, pairs::list_block_policy(HUGE_VAL, 0), 1,
                         w.pairs, sums);
      break;
    }
    case Search::lights: {
      chg::charge_lights(cutoff_state.current_cutoff, charge_sites.charge_neutral_atom);
      pairs::lights_driver(sites, pair, w.lx.data() - 1, w.ly.data() - 1, w.lz.data() - 1, off2, w.pairs, sums);
      break;
    }
    case Search::double_loop: {
      // Every pair once on the threads (about 4,000 pairs a thread at least),
      // the replica pass after it on this one; a cluster that no cut-off,
      // taper or image reaches in vector rows.
      const double m = sites.count;
      const int threads = pairs::threads_for(0.5 * m * (m - 1), chg::charge_thread_count(), 4000.0);
      if (!chg::cluster_pairs(Grad, sites, pair.buffer, pair.form.shift, pair.form.cut2, off2, threads, sums))
        pairs::double_driver(sites, pair, off2, threads, w.pairs, sums);
      break;
    }
  }
  energy_components.energy_charge = sums.energy;
  if (Grad) {
    energy_components.energy_intermolecular += sums.inter;
    sums.add_virial_to(energy_gradient.virial);
  }
}

}  // namespace

void echarge0a() { run_cutoff<false>(Search::double_loop); }
void echarge0b() { run_cutoff<false>(Search::lights); }
void echarge0c() { run_cutoff<false>(Search::list); }
void echarge1a() { run_cutoff<true>(Search::double_loop); }
void echarge1b() { run_cutoff<true>(Search::lights); }
void echarge1c() { run_cutoff<true>(Search::list); }

// Rows of atom i: every other site at the charged atoms' own distance, the
// minimum image when periodic, then the replica images; no active test.
template <class Sink>
void echarge2a_rows(int i, const Sink& sink) {
  const ChargeSites& cs = charge_sites;
  const int ii = chg::site_of_atom(i);
  if (ii == 0) return;
  const chg::RowExclusions scale(cs.charge_neighbor_atom(ii));
  cuttaper("CHARGE");
  const CutoffForm form;
  const double fi = chg::coulomb_factor() * cs.charge_value(ii);
  const double off = cutoff_state.current_cutoff, cut = cutoff_state.current_taper_start;
  const double b = charge_settings.chg_buffer;
  const PeriodicBox& box = periodic_box;
  chg::row_partners(i, ii, false, true, form.off2,
                    [&](int kk, int k, double xr, double yr, double zr, double r2, double weight, bool replica) {
                      const int kn = cs.charge_neighbor_atom(kk);
                      const bool scaled = !replica || (box.use_polymer && r2 <= box.polymer_cutoff_squared);
                      const double fik = fi * cs.charge_value(kk) * (scaled ? scale[kn] : 1.0);
                      const double r = std::sqrt(r2), rb = r + b;
                      double de = -fik / (rb * rb);
                      double d2e = -2.0 * de / rb;
                      if (r2 > form.cut2) {
                        const double e = fik / rb - fik / (0.5 * (off + cut));
                        const double taper = form.taper(r), dtaper = form.dtaper(r);
                        d2e = d2e * taper + 2.0 * de * dtaper + e * form.d2taper(r) + fik * form.d2trans(r);
                        de = de * taper + e * dtaper + fik * form.dtrans(r);
                      }
                      de *= weight;
                      d2e *= weight;
                      de /= r;
                      d2e = (d2e - de) / r2;
                      sink(i, k, de, d2e, xr, yr, zr);
                    });
}

void echarge2a(int i) { echarge2a_rows(i, chg::RowSink{}); }
void echarge2a_diagonal(int i, Array1<double>& diag) { echarge2a_rows(i, chg::DiagonalSink{diag}); }

}  // namespace varnos
