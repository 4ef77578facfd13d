// What the charge-charge routines share: per-atom views of the charged sites
// (charge, neighbour atom, neutral atom), the work arrays kept between calls,
// the site sets handed to the pair layer, the writing of results, and the
// Hessian-row sinks (full rows of one atom, or the diagonal alone).
#pragma once

#include <cmath>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "forcefield/charges.h"
#include "forcefield/ff_settings.h"
#include "frame/arrays.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/pair_layer.h"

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
// Adds the virial sums of a loop to the virial.
void add_virial(const pairs::PairSums& s);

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

}  // namespace varnos::chg
