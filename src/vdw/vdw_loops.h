// The pair loops shared by every van der Waals form: per-call set-up (reduced
// site positions, exclusion factors of bonded partners, cut-off and taper),
// the pair tests (groups, active atoms, cut-off), the pair parameters with
// the 1-4 tables, taper and group weight, and the accumulation of energy,
// gradient split over reduced sites, virial and inter-molecular energy.
//
// Four ways of enumerating pairs, each a driver of the pair layer
// (system/pair_layer.h) over the reduced van der Waals sites:
//   list_loop     the van der Waals neighbour list with the minimum image,
//                 optionally in fixed blocks of sites on the threads;
//   lights_loop   the method of lights over the sites and their replica images;
//   double_loop   all site pairs with the minimum image, in parallel over the
//                 sites, then the pairs of each site with the replica images of
//                 the others and of itself;
//   direct_loop   all site pairs at their direct distance, without cut-off,
//                 taper or images (the smoothed forms).
// A form supplies only its pair function (a functor, so that the loops are
// instantiated per form and the pair function is inlined).
#pragma once

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "energy/energy.h"
#include "frame/arrays.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/pair_layer.h"
#include "system/periodic_box.h"
#include "system/topology.h"
#include "vdw/vdw_pair_functions.h"

namespace varnos::vdw {

// ---------------------------------------------------------------------------
// Work arrays, kept between calls (every call starts them from all factors 1
// and all marks 0, and every site resets the factors it set).

struct VdwWork {
  pairs::PairWork pairs;
  Array1<double> reduced_x, reduced_y, reduced_z;
  Array1<double> sorted_x, sorted_y, sorted_z;
  std::vector<unsigned char> mutated;  // by atom, index 0 unused: lowest bit of the free-energy flag
};
VdwWork& vdw_work();

// Sizes the exclusion work arrays for n atoms: every factor 1, every mark 0.
void reset_exclusions(int n);
// Reduced positions of every site, indexed by atom (by_site false) or by site.
void reduce_sites(bool by_site);
// Mutated flags of the atoms for the soft core; false when no atom is mutated.
bool load_mutated_flags();
// Sets energy_vdw to 0 and gradient_vdw to zero for n atoms.
void clear_vdw_outputs(bool gradient);

// The van der Waals exclusion factors of the 1-2 to 1-5 partners.
inline pairs::ExclusionScales vdw_exclusion_scales() {
  const VdwSettings& s = vdw_settings;
  return {s.vdw_12_scale, s.vdw_13_scale, s.vdw_14_scale, s.vdw_15_scale};
}

inline void mark_partners(int i, double* scale, int* mark) {
  pairs::mark_partners(i, vdw_exclusion_scales(), scale, mark);
}

// ---------------------------------------------------------------------------
// Read-only views of the tables for one call.

struct CallTables {
  int n = 0;
  const int* vdw_atom = nullptr;  // by site, index 0 unused
  const int* red_atom = nullptr;  // by atom
  const double* red_factor = nullptr;
  const int* vdw_class = nullptr;
  const bool* active = nullptr;
  const int* molecule = nullptr;
  const unsigned char* mutated = nullptr;
  int class_rows = 0;  // leading dimension of the class-pair tables
  const double *radius = nullptr, *epsilon = nullptr, *radius14 = nullptr, *epsilon14 = nullptr;
  bool use_groups = false;
  double cutoff_squared = 0.0;
  Taper taper{cutoff_state};

  // soft_core: the mutated flags of load_mutated_flags() are read.
  explicit CallTables(bool soft_core) {
    const VdwSites& v = vdw_sites;
    const VdwPairTables& t = vdw_pair_tables;
    n = atom_table.atom_count;
    vdw_atom = v.vdw_atom.data() - 1;
    red_atom = v.vdw_reduction_atom.data() - 1;
    red_factor = v.vdw_reduction_factor.data() - 1;
    vdw_class = v.vdw_class.data() - 1;
    active = &active_atoms.atom_active(0);
    molecule = molecules.atom_molecule.data() - 1;
    class_rows = static_cast<int>(t.vdw_pair_radius.size1());
    radius = t.vdw_pair_radius.data();
    epsilon = t.vdw_pair_epsilon.data();
    radius14 = t.vdw_pair_radius14.data();
    epsilon14 = t.vdw_pair_epsilon14.data();
    use_groups = atom_groups.use_groups;
    cutoff_squared = cutoff_state.current_cutoff_squared;
    if (soft_core) mutated = vdw_work().mutated.data();
  }
};

// The outer site of the pairs being evaluated.
struct OuterSite {
  int i, iv, it, mol;
  double fi;
  bool active;
  bool mutated;
  double x, y, z;  // its reduced position (the frame of the driver)
  const double *r, *e, *r14, *e14;  // columns of the class-pair tables, index class - 1

  OuterSite(const CallTables& t, int atom) {
    i = atom;
    iv = t.red_atom[i];
    fi = t.red_factor[i];
    it = t.vdw_class[i];
    mol = t.molecule[i];
    active = t.active[i] || t.active[iv];
    mutated = t.mutated ? t.mutated[i] != 0 : false;
    const long off = static_cast<long>(t.class_rows) * (it - 1);
    r = t.radius + off;
    e = t.epsilon + off;
    r14 = t.radius14 + off;
    e14 = t.epsilon14 + off;
    x = y = z = 0.0;
  }
};

// Sums of a loop (one per thread in the parallel loops).
using Sums = pairs::PairSums;

// The hydrogen-bond part of an MM3 pair: the attraction c6 = eps C (rv/r)^6
// that the directional factor scales, and the factor's derivatives with
// respect to the hydrogen H (vector u from the donor) and the acceptor P
// (vector w from the donor), each per unit of c6.
struct Directional {
  bool active = false;
  int h = 0, d = 0, p = 0;
  double c6 = 0.0;
  double ux = 0, uy = 0, uz = 0, wx = 0, wy = 0, wz = 0;
  double fhx = 0, fhy = 0, fhz = 0, fpx = 0, fpy = 0, fpz = 0;  // -df/du, -df/dw
};

// Facts of one pair for the pair body.
struct PairFacts {
  int k, kv, kt, kmol;
  double fk;
  double xr, yr, zr, r2;
  double x0, y0, z0;   // the separation before imaging: xr - x0 is the cell translation of the partner
  double weight;       // group weight (1 without groups)
  bool tables14;       // the 1-4 tables and the exclusion factor apply
  bool self_image;     // a site with its own replica image: half energy, no inner gradient
  bool always_inter;   // replica and image pairs count as inter-molecular
  bool taper;          // taper beyond the taper start (off for the smoothed forms)
};

// Adds the gradient (gx, gy, gz) of the site of atom a to the atoms it moves
// with: a alone when the site is not reduced (av == a), otherwise f of it to a
// and 1 - f to its reduction atom av.
[[gnu::always_inline]] inline void add_site_gradient(Sums& s, int a, int av, double f, double gx, double gy,
                                                     double gz) {
  if (av == a) {
    s.add(a, gx, gy, gz);
  } else {
    s.add(a, f * gx, f * gy, f * gz);
    const double f1 = 1.0 - f;
    s.add(av, f1 * gx, f1 * gy, f1 * gz);
  }
}

// Evaluates one pair that passed the group, active and cut-off tests and adds
// it to the sums.  Form::pair gives the energy e and the gradient factor g.
template <bool Grad, bool Virial, class Form>
[[gnu::always_inline]] inline void evaluate_pair(const Form& form, const CallTables& t, const OuterSite& o, const PairFacts& p,
                          const double* scale, const int* mark, Sums& s) {
  const bool use14 = p.tables14 && mark[p.k] == o.i;
  const double factor = p.tables14 ? scale[p.k] : 1.0;
  double e = 0.0, g = 0.0;
  Directional dir;
  if constexpr (Form::kDirectional) {
    form.template pair<Grad>(t, o, p, use14, factor, e, g, dir);
  } else {
    const int c = p.kt - 1;
    const double rv = use14 ? o.r14[c] : o.r[c];
    const double eps = (use14 ? o.e14[c] : o.e[c]) * factor;
    if constexpr (Form::kSoftCore) {
      const bool soft = t.mutated && (t.mutated[p.k] != 0) != o.mutated;
      form.template pair<Grad>(p.r2, rv, eps, soft, e, g);
    } else {
      form.template pair<Grad>(t, o, p, rv, eps, e, g);
    }
  }
  double tap = 1.0;
  if (p.taper && p.r2 > t.taper.start_squared) {
    const double d = std::sqrt(p.r2);
    tap = t.taper.value(d);
    if (Grad) g = e * t.taper.slope(d) / d + g * tap;
    e *= tap;
  }
  if (t.use_groups) {
    e *= p.weight;
    g *= p.weight;
  }
  const double eh = p.self_image ? 0.5 * e : e;
  s.energy += eh;
  if constexpr (Grad) {
    const double dedx = g * p.xr, dedy = g * p.yr, dedz = g * p.zr;
    add_site_gradient(s, o.i, o.iv, o.fi, dedx, dedy, dedz);
    if (!p.self_image) add_site_gradient(s, p.k, p.kv, p.fk, -dedx, -dedy, -dedz);
    if (Virial) {
      s.vxx += p.xr * dedx;
      s.vyx += p.yr * dedx;
      s.vzx += p.zr * dedx;
      s.vyy += p.yr * dedy;
      s.vzy += p.zr * dedy;
      s.vzz += p.zr * dedz;
    }
    if (p.always_inter || o.mol != p.kmol) s.inter += eh;
    if constexpr (Form::kDirectional) {
      if (dir.active) {
        double kk = dir.c6 * tap;
        if (t.use_groups) kk *= p.weight;
        const double hx = kk * dir.fhx, hy = kk * dir.fhy, hz = kk * dir.fhz;
        const double px = kk * dir.fpx, py = kk * dir.fpy, pz = kk * dir.fpz;
        s.add(dir.h, hx, hy, hz);
        s.add(dir.p, px, py, pz);
        s.add(dir.d, -(hx + px), -(hy + py), -(hz + pz));
        if (Virial) {
          s.vxx += dir.ux * hx + dir.wx * px;
          s.vyx += dir.uy * hx + dir.wy * px;
          s.vzx += dir.uz * hx + dir.wz * px;
          s.vyy += dir.uy * hy + dir.wy * py;
          s.vzy += dir.uz * hy + dir.wz * py;
          s.vzz += dir.uz * hz + dir.wz * pz;
        }
      }
    }
  }
}

// One pair of the drivers of the pair layer, evaluated by the form.
template <bool Grad, bool Virial, class Form>
struct VdwPair {
  const Form& form;
  const CallTables& t;
  OuterSite outer(int i) const { return OuterSite(t, i); }
  bool active(const OuterSite& o) const { return o.active; }
  [[gnu::always_inline]] void operator()(const OuterSite& o, const pairs::PairGeometry& g, const double* scale,
                                         const int* mark, Sums& s) const {
    const int k = g.k;
    const PairFacts p{k,    t.red_atom[k], t.vdw_class[k], t.molecule[k], t.red_factor[k], g.xr,
                      g.yr, g.zr,          g.r2,           g.x0,          g.y0,            g.z0,
                      g.weight, g.exclusions, g.self_image, g.always_inter, g.taper};
    evaluate_pair<Grad, Virial>(form, t, o, p, scale, mark, s);
  }
};

// Stores the sums of a loop into the shared outputs.
void store_sums(bool grad, const Sums& s, bool virial);

// ---------------------------------------------------------------------------
// Drivers.

// Neighbour list (the reduced positions indexed by atom); parallel: in fixed
// blocks of sites on the threads, else in one.
template <bool Grad, class Form>
void list_loop(const Form& form, bool parallel);
// Method of lights (reduced positions by site, copied into the sort arrays).
template <bool Grad, class Form>
void lights_loop(const Form& form);
// Double loop with the minimum image (threaded above a work size), then the
// replica pass.
template <bool Grad, class Form>
void double_loop(const Form& form);
// All pairs at their direct distance: no cut-off, taper, images or replicas.
// The form's pair function receives the pair facts (for a per-pair width).
template <bool Grad, bool Virial, class Form>
void direct_loop(const Form& form);

int vdw_thread_count();

// Pairs per thread below which one more thread does not pay: waking a
// sleeping thread, merging its sums and waiting for the slowest take about
// as long as these pairs.  Measured with bench/anneal_bench on argon clusters
// on a shared 8-core machine (forced threads): 2 to 8 threads were slower
// than one up to 233 atoms (27,000 pairs) and broke even at 309 (47,500
// pairs on 8 threads, 6,000 each); the value keeps small systems on one
// thread also when the processors are busy.  A benchmark may lower them to
// time the threads on small work.
struct VdwThreadWork {
  double list_pairs = 20000.0;    // neighbour-list pairs (of a block of sites)
  double direct_pairs = 20000.0;  // all-pairs loops
  // The packed all-pairs passes (vdw_packed_pairs.h) for calls whose pairs
  // need no test; false leaves every call to the general drivers (the tests
  // compare the two).
  bool packed = true;
};
extern VdwThreadWork vdw_thread_work;

template <bool Grad, class Form>
void list_loop(const Form& form, bool parallel) {
  clear_vdw_outputs(Grad);
  const int n = atom_table.atom_count;
  reset_exclusions(n);
  cuttaper("VDW");
  reduce_sites(false);
  const CallTables t(Form::kSoftCore && load_mutated_flags());
  VdwWork& w = vdw_work();
  const pairs::SiteSet sites =
      pairs::reduced_vdw_sites(w.reduced_x.data(), w.reduced_y.data(), w.reduced_z.data(), vdw_exclusion_scales());
  Sums total;
  total.grad = Grad ? energy_gradient.gradient_vdw.data() : nullptr;
  const NeighborLists& nl = neighbor_lists;
  pairs::list_driver(sites, VdwPair<Grad, true, Form>{form, t}, nl.vdw_list_count, nl.vdw_list,
                     t.cutoff_squared, pairs::list_block_policy(parallel ? vdw_thread_work.list_pairs : HUGE_VAL, n),
                     vdw_thread_count(), w.pairs, total);
  store_sums(Grad, total, true);
}

template <bool Grad, class Form>
void lights_loop(const Form& form) {
  clear_vdw_outputs(Grad);
  const int n = atom_table.atom_count;
  reset_exclusions(n);
  cuttaper("VDW");
  reduce_sites(true);
  const bool soft_core = Form::kSoftCore && load_mutated_flags();
  const int nsite = vdw_sites.vdw_count;
  VdwWork& w = vdw_work();
  if (w.sorted_x.size() < nsite) {
    w.sorted_x.allocate(1, nsite);
    w.sorted_y.allocate(1, nsite);
    w.sorted_z.allocate(1, nsite);
  }
  for (int s = 1; s <= nsite; ++s) {
    w.sorted_x(s) = w.reduced_x(s);
    w.sorted_y(s) = w.reduced_y(s);
    w.sorted_z(s) = w.reduced_z(s);
  }
  lights(cutoff_state.current_cutoff, nsite, w.sorted_x, w.sorted_y, w.sorted_z);
  const CallTables t(soft_core);
  const pairs::SiteSet sites =
      pairs::reduced_vdw_sites(w.reduced_x.data(), w.reduced_y.data(), w.reduced_z.data(), vdw_exclusion_scales());
  Sums sums;
  sums.grad = Grad ? energy_gradient.gradient_vdw.data() : nullptr;
  pairs::lights_driver(sites, VdwPair<Grad, true, Form>{form, t}, w.sorted_x.data() - 1, w.sorted_y.data() - 1,
                       w.sorted_z.data() - 1, t.cutoff_squared, w.pairs, sums);
  store_sums(Grad, sums, true);
}

// Common start of the double and direct loops: outputs cleared, exclusions
// reset, the cut-off selected (unless the loop has none), reduced positions
// by atom, and the views of the tables.
struct LoopFrame {
  CallTables t;
  pairs::SiteSet sites;
  Sums sums;
  LoopFrame(bool grad, bool cutoff, bool soft_core) : t(prepare(grad, cutoff, soft_core)) {
    VdwWork& w = vdw_work();
    sites = pairs::reduced_vdw_sites(w.reduced_x.data(), w.reduced_y.data(), w.reduced_z.data(),
                                     vdw_exclusion_scales());
    sums.grad = grad ? energy_gradient.gradient_vdw.data() : nullptr;
  }
  static bool prepare(bool grad, bool cutoff, bool soft_core) {
    clear_vdw_outputs(grad);
    reset_exclusions(atom_table.atom_count);
    if (cutoff) cuttaper("VDW");
    reduce_sites(false);
    return soft_core && load_mutated_flags();
  }
};

template <bool Grad, class Form>
void double_loop(const Form& form) {
  LoopFrame f(Grad, true, Form::kSoftCore);
  const double n = f.sites.count;
  const int threads = pairs::threads_for(0.5 * n * (n - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
  pairs::double_driver(f.sites, VdwPair<Grad, true, Form>{form, f.t}, f.t.cutoff_squared, threads,
                       vdw_work().pairs, f.sums);
  store_sums(Grad, f.sums, true);
}

template <bool Grad, bool Virial, class Form>
void direct_loop(const Form& form) {
  LoopFrame f(Grad, false, Form::kSoftCore);
  const double n = f.sites.count;
  const int threads = pairs::threads_for(0.5 * n * (n - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
  pairs::direct_driver(f.sites, VdwPair<Grad, Virial, Form>{form, f.t}, threads, vdw_work().pairs, f.sums);
  store_sums(Grad, f.sums, Virial);
}

}  // namespace varnos::vdw
