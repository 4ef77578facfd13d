// What the charge-charge routines share: per-atom views of the charged sites
// (charge, neighbour atom, neutral atom), the work arrays kept between calls,
// the site sets handed to the pair layer, the writing of results, and the
// Hessian-row sinks (full rows of one atom, or the diagonal alone).
#pragma once

#include <cmath>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "frame/arrays.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/pair_layer.h"
#include "system/periodic_box.h"

namespace varnos::chg {

constexpr double kInvSqrtPi = 0.5641895835477563;  // 1/sqrt(pi)

// Work arrays kept between calls; the exclusion factors are all 1 whenever no
// site is being evaluated.
struct ChargeWork {
  pairs::PairWork pairs;
  Array1<double> charge;    // by atom: the charge of its site, 0 when uncharged
  Array1<int> neighbor;     // by atom: the neighbour atom of its site (itself when uncharged)
  Array1<int> neutral;      // by atom: the neutral atom of its site (itself when uncharged)
  Array1<int> own;          // by atom: the atom itself
  Array1<int> site;         // by atom: its site, 0 when uncharged
  Array1<double> px, py, pz;  // positions handed to the pair layer
  Array1<double> lx, ly, lz;  // points of the method of lights
  Array1<unsigned char> receives;  // by atom: its Hessian diagonal is formed
};
ChargeWork& charge_work();

// Refreshes the per-atom views of the sites and the exclusion arrays
// (every factor 1) for the current atom count.
void load_charge_tables();

// f = electric / dielectric.
inline double coulomb_factor() { return charge_settings.electric / charge_settings.dielectric; }

inline pairs::ExclusionScales charge_exclusion_scales() {
  const ChargeSettings& c = charge_settings;
  return {c.chg_12_scale, c.chg_13_scale, c.chg_14_scale, c.chg_15_scale};
}

// The charged sites for the pair layer.  Positions by atom: those of the
// neutral atoms (neutral true, the cut-off forms) or of the charged atoms
// themselves; the other atom of the active test is the neutral atom or the
// atom itself likewise.  Group weights are left to the pair functor when
// weights_in_pair is set (a weight of 0 then keeps the pair).
pairs::SiteSet charge_site_set(bool neutral, bool weights_in_pair);

// Threads of the threaded charge loops.
int charge_thread_count();

// Sets energy_charge to 0 and, with gradient, gradient_charge to zero for every atom.
void clear_charge_outputs(bool gradient);

// The group weight of the atoms i and k (1 without groups); keep tells
// whether the pair is kept.
inline double pair_group_weight(int i, int k, bool& keep) {
  keep = true;
  if (!atom_groups.use_groups) return 1.0;
  double w;
  groupweight(keep, w, i, k);
  return w;
}

// Hessian-row sinks for the symmetric 3 by 3 block H = t1 I + t2 d d^T of a
// pair of the row atom i with atom k: the block is added at column atom i
// and subtracted at column atom k.
struct RowSink {
  void operator()(int i, int k, double t1, double t2, double dx, double dy, double dz) const {
    HessianRows& h = hessian_rows;
    const double d[3] = {dx, dy, dz};
    Array2<double>* rows[3] = {&h.hessian_x, &h.hessian_y, &h.hessian_z};
    for (int a = 0; a < 3; ++a) {
      Array2<double>& r = *rows[a];
      for (int b = 0; b < 3; ++b) {
        const double v = t2 * d[a] * d[b] + (a == b ? t1 : 0.0);
        r(b + 1, i) += v;
        r(b + 1, k) -= v;
      }
    }
  }
};

// Only the diagonal of the row atom's own block, into diag (3 per atom).
struct DiagonalSink {
  Array1<double>& diag;
  void operator()(int i, int k, double t1, double t2, double dx, double dy, double dz) const {
    const double d[3] = {dx, dy, dz};
    for (int a = 0; a < 3; ++a) {
      const double v = t2 * d[a] * d[a] + t1;
      diag(3 * i - 2 + a) += v;
      if (k == i) diag(3 * i - 2 + a) -= v;
    }
  }
};

// The site of atom i, 0 when it carries no charge.
inline int site_of_atom(int i) {
  const ChargeSites& c = charge_sites;
  for (int s = 1; s <= c.charge_count; ++s)
    if (c.charge_atom(s) == i) return s;
  return 0;
}

// Sorts the positions of the given atom of every site (site order) for the
// method of lights with the cut-off; the sorted points stay in the lights
// arrays of the work.
void charge_lights(double cutoff, const Array1<int>& site_atom);

// The exclusion factors of the 1-2 to 1-5 partners of atom in, set in the
// work's per-atom array while the rows of one atom are built.
class RowExclusions {
 public:
  explicit RowExclusions(int in) : in_(in) {
    ChargeWork& w = charge_work();
    if (w.pairs.scale.size() != atom_table.atom_count) w.pairs.reset(atom_table.atom_count);
    scale_ = w.pairs.scale_data();
    mark_ = w.pairs.mark_data();
    pairs::mark_partners(in_, charge_exclusion_scales(), scale_, mark_);
  }
  ~RowExclusions() { pairs::clear_partners(in_, scale_, mark_); }
  RowExclusions(const RowExclusions&) = delete;
  RowExclusions& operator=(const RowExclusions&) = delete;
  double operator[](int atom) const { return scale_[atom]; }

 private:
  int in_;
  double* scale_;
  int* mark_;
};

// The partners of the row atom i (of site ii) in the Hessian rows of the
// cut-off and Ewald forms: every other site whose neighbour atom is not i, at
// the minimum image (always, or with a periodic cell only), then, when
// replicas are in use, every site with every replica image; pairs beyond the
// squared cut-off off2 are left out, and so are pairs that the group weights
// do not keep when skip_unkept is set.  Calls
// pair(kk, k, xr, yr, zr, r2, weight, replica) for each.
template <class Pair>
void row_partners(int i, int ii, bool always_image, bool skip_unkept, double off2, const Pair& pair) {
  const ChargeSites& cs = charge_sites;
  const AtomTable& a = atom_table;
  const PeriodicBox& box = periodic_box;
  const bool image = always_image || box.use_periodic;
  for (int pass = 0; pass < (box.use_replicas ? 2 : 1); ++pass) {
    for (int kk = 1; kk <= cs.charge_count; ++kk) {
      const int k = cs.charge_atom(kk);
      if (pass == 0 && (kk == ii || cs.charge_neighbor_atom(kk) == i)) continue;
      bool keep;
      const double weight = pair_group_weight(i, k, keep);
      if (skip_unkept && !keep) continue;
      const int cells = pass == 0 ? 1 : replica_cells.replica_count;
      for (int c = 1; c <= cells; ++c) {
        double xr = a.x(i) - a.x(k), yr = a.y(i) - a.y(k), zr = a.z(i) - a.z(k);
        if (pass == 1)
          replimage(xr, yr, zr, c);
        else if (image)
          minimage(xr, yr, zr);
        const double r2 = xr * xr + yr * yr + zr * zr;
        if (r2 > off2) continue;
        pair(kk, k, xr, yr, zr, r2, weight, pass == 1);
      }
    }
  }
}

}  // namespace varnos::chg
