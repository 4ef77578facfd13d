// The pair loops shared by every van der Waals form: per-call set-up (reduced
// site positions, exclusion factors of bonded partners, cut-off and taper),
// the pair tests (groups, active atoms, cut-off), the pair parameters with
// the 1-4 tables, taper and group weight, and the accumulation of energy,
// gradient split over reduced sites, virial and inter-molecular energy.
//
// Four ways of enumerating pairs:
//   list_loop     the van der Waals neighbour list with the minimum image,
//                 optionally in parallel over the sites;
//   lights_loop   the method of lights over the sites and their replica images;
//   double_loop   all site pairs with the minimum image, then the pairs of each
//                 site with the replica images of the others and of itself;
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
#include "forcefield/ff_settings.h"
#include "forcefield/nonbonded_sites.h"
#include "frame/arrays.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/topology.h"
#include "vdw/vdw_pair_functions.h"

namespace varnos::vdw {

// ---------------------------------------------------------------------------
// Work arrays, kept between calls (every call starts them from all factors 1
// and all marks 0, and every site resets the factors it set).

struct ThreadWork {
  std::vector<double> vdw_exclusion_scale;  // by atom, index 0 unused
  std::vector<int> vdw_14_mark;
  std::vector<double> gradient;  // 3 per atom, atom 1 first
};

struct VdwWork {
  Array1<double> vdw_exclusion_scale;
  Array1<int> vdw_14_mark;
  Array1<double> reduced_x, reduced_y, reduced_z;
  Array1<double> sorted_x, sorted_y, sorted_z;
  std::vector<unsigned char> mutated;  // by atom, index 0 unused: lowest bit of the free-energy flag
  std::vector<ThreadWork> threads;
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

// ---------------------------------------------------------------------------
// Exclusions of one site atom: 1-2 to 1-5 partners get their factor (a later
// list wins), 1-4 partners the mark of the site atom.

inline void mark_partners(int i, double* scale, int* mark) {
  const Connectivity& c = connectivity;
  const VdwSettings& s = vdw_settings;
  const int* l12 = c.list_12.column(i);
  for (int j = 0, n = c.count_12(i); j < n; ++j) scale[l12[j]] = s.vdw_12_scale;
  const int* l13 = c.list_13.column(i);
  for (int j = 0, n = c.count_13(i); j < n; ++j) scale[l13[j]] = s.vdw_13_scale;
  const int* l14 = c.list_14.column(i);
  for (int j = 0, n = c.count_14(i); j < n; ++j) {
    scale[l14[j]] = s.vdw_14_scale;
    mark[l14[j]] = i;
  }
  const int* l15 = c.list_15.column(i);
  for (int j = 0, n = c.count_15(i); j < n; ++j) scale[l15[j]] = s.vdw_15_scale;
}

inline void unmark_partners(int i, double* scale) {
  const Connectivity& c = connectivity;
  const int* l12 = c.list_12.column(i);
  for (int j = 0, n = c.count_12(i); j < n; ++j) scale[l12[j]] = 1.0;
  const int* l13 = c.list_13.column(i);
  for (int j = 0, n = c.count_13(i); j < n; ++j) scale[l13[j]] = 1.0;
  const int* l14 = c.list_14.column(i);
  for (int j = 0, n = c.count_14(i); j < n; ++j) scale[l14[j]] = 1.0;
  const int* l15 = c.list_15.column(i);
  for (int j = 0, n = c.count_15(i); j < n; ++j) scale[l15[j]] = 1.0;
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

// Private sums of a loop (one per thread in the parallel list loop).
struct Sums {
  double energy = 0.0, inter = 0.0;
  double vxx = 0.0, vyx = 0.0, vzx = 0.0, vyy = 0.0, vzy = 0.0, vzz = 0.0;
  double* grad = nullptr;  // 3 per atom; grad[3 (a - 1) + c]
  void add(int atom, double fx, double fy, double fz) const {
    double* p = grad + 3L * (atom - 1);
    p[0] += fx;
    p[1] += fy;
    p[2] += fz;
  }
};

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
    if (o.iv == o.i) {
      s.add(o.i, dedx, dedy, dedz);
    } else {
      s.add(o.i, o.fi * dedx, o.fi * dedy, o.fi * dedz);
      const double f1 = 1.0 - o.fi;
      s.add(o.iv, f1 * dedx, f1 * dedy, f1 * dedz);
    }
    if (!p.self_image) {
      if (p.kv == p.k) {
        s.add(p.k, -dedx, -dedy, -dedz);
      } else {
        s.add(p.k, -p.fk * dedx, -p.fk * dedy, -p.fk * dedz);
        const double f1 = 1.0 - p.fk;
        s.add(p.kv, -f1 * dedx, -f1 * dedy, -f1 * dedz);
      }
    }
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

// The minimum image of a pair vector, with the common orthogonal cell folded
// here so that the hot loops need no call.
struct FastImage {
  bool orthogonal = periodic_box.box_orthogonal;
  double lx = replica_cells.replica_length(1), ly = replica_cells.replica_length(2),
         lz = replica_cells.replica_length(3);
  double hx = replica_cells.replica_half_length(1), hy = replica_cells.replica_half_length(2),
         hz = replica_cells.replica_half_length(3);
  [[gnu::always_inline]] void operator()(double& x, double& y, double& z) const {
    if (orthogonal) {
      x = fold_component(x, lx, hx);
      y = fold_component(y, ly, hy);
      z = fold_component(z, lz, hz);
    } else {
      minimage(x, y, z);
    }
  }
};

// Group and active tests of a pair; false when it is skipped.
inline bool pair_admitted(const CallTables& t, const OuterSite& o, int k, int kv, double& weight) {
  weight = 1.0;
  if (t.use_groups) {
    bool proceed;
    groupweight(proceed, weight, o.i, k);
    if (!proceed) return false;
  }
  return o.active || t.active[k] || t.active[kv];
}

// Stores the sums of a loop into the shared outputs.
void store_sums(bool grad, const Sums& s, bool virial);

// ---------------------------------------------------------------------------
// Drivers.

// Neighbour list (the reduced positions indexed by atom).
template <bool Grad, class Form>
void list_loop(const Form& form, bool parallel);
// Method of lights (reduced positions by site, copied into the sort arrays).
template <bool Grad, class Form>
void lights_loop(const Form& form);
// Double loop with the minimum image, then the replica pass.
template <bool Grad, class Form>
void double_loop(const Form& form);
// All pairs at their direct distance: no cut-off, taper, images or replicas.
// The form's pair function receives the pair facts (for a per-pair width).
template <bool Grad, bool Virial, class Form>
void direct_loop(const Form& form);

int vdw_thread_count();

template <bool Grad, class Form>
void site_list_pairs(const Form& form, const CallTables& t, int s, const double* rx, const double* ry,
                     const double* rz, double* scale, int* mark, Sums& sums) {
  const NeighborLists& nl = neighbor_lists;
  const int i = t.vdw_atom[s];
  OuterSite o(t, i);
  mark_partners(i, scale, mark);
  const double xi = rx[i], yi = ry[i], zi = rz[i];
  const int count = nl.vdw_list_count(s);
  const int* list = nl.vdw_list.column(s);
  const FastImage image;
  for (int j = 0; j < count; ++j) {
    const int kk = list[j];
    const int k = t.vdw_atom[kk];
    const int kv = t.red_atom[k];
    double weight;
    if (!pair_admitted(t, o, k, kv, weight)) continue;
    const double x0 = xi - rx[k], y0 = yi - ry[k], z0 = zi - rz[k];
    double xr = x0, yr = y0, zr = z0;
    image(xr, yr, zr);
    const double r2 = xr * xr + yr * yr + zr * zr;
    if (r2 > t.cutoff_squared) continue;
    const PairFacts p{k, kv, t.vdw_class[k], t.molecule[k], t.red_factor[k], xr, yr, zr, r2, x0, y0, z0, weight,
                      true, false, false, true};
    evaluate_pair<Grad, true>(form, t, o, p, scale, mark, sums);
  }
  unmark_partners(i, scale);
}

template <bool Grad, class Form>
void list_loop(const Form& form, bool parallel) {
  clear_vdw_outputs(Grad);
  const int n = atom_table.atom_count;
  reset_exclusions(n);
  cuttaper("VDW");
  reduce_sites(false);
  const CallTables t(Form::kSoftCore && load_mutated_flags());
  VdwWork& w = vdw_work();
  const double* rx = w.reduced_x.data() - 1;
  const double* ry = w.reduced_y.data() - 1;
  const double* rz = w.reduced_z.data() - 1;
  const int nsite = vdw_sites.vdw_count;

  Sums total;
  total.grad = Grad ? energy_gradient.gradient_vdw.data() : nullptr;
  const int threads = parallel ? vdw_thread_count() : 1;
  if (threads <= 1) {
    double* scale = w.vdw_exclusion_scale.data() - 1;
    int* mark = w.vdw_14_mark.data() - 1;
    for (int s = 1; s <= nsite; ++s) site_list_pairs<Grad>(form, t, s, rx, ry, rz, scale, mark, total);
    store_sums(Grad, total, true);
    return;
  }
  if (static_cast<int>(w.threads.size()) < threads) w.threads.resize(threads);
#pragma omp parallel num_threads(threads)
  {
    const int id = omp_get_thread_num();
    ThreadWork& tw = w.threads[id];
    tw.vdw_exclusion_scale.assign(n + 1, 1.0);
    tw.vdw_14_mark.assign(n + 1, 0);
    if (Grad) tw.gradient.assign(3L * n, 0.0);
    Sums mine;
    mine.grad = Grad ? tw.gradient.data() : nullptr;
#pragma omp for schedule(guided, 1) nowait
    for (int s = 1; s <= nsite; ++s)
      site_list_pairs<Grad>(form, t, s, rx, ry, rz, tw.vdw_exclusion_scale.data(), tw.vdw_14_mark.data(), mine);
#pragma omp critical(vdw_list_merge)
    {
      total.energy += mine.energy;
      if (Grad) {
        double* to = total.grad;
        const double* from = mine.grad;
        for (long q = 0, m = 3L * n; q < m; ++q) to[q] += from[q];
        total.vxx += mine.vxx;
        total.vyx += mine.vyx;
        total.vzx += mine.vzx;
        total.vyy += mine.vyy;
        total.vzy += mine.vzy;
        total.vzz += mine.vzz;
        total.inter += mine.inter;
      }
    }
#pragma omp barrier
  }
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
  const LightsState& ls = lights_state;
  const int npoint = ls.light_count;
  const double* sx = w.sorted_x.data() - 1;
  const double* sy = w.sorted_y.data() - 1;
  const double* sz = w.sorted_z.data() - 1;
  const int* order_x = ls.light_order.column(1) - 1;
  const int* rank_x = ls.light_rank.column(1) - 1;
  const int* rank_y = ls.light_rank.column(2) - 1;
  const int* rank_z = ls.light_rank.column(3) - 1;
  const PeriodicBox& b = periodic_box;
  const ReplicaCells& rc = replica_cells;
  const bool periodic = b.use_periodic;
  double* scale = w.vdw_exclusion_scale.data() - 1;
  int* mark = w.vdw_14_mark.data() - 1;

  Sums sums;
  sums.grad = Grad ? energy_gradient.gradient_vdw.data() : nullptr;
  for (int s = 1; s <= nsite; ++s) {
    const int i = t.vdw_atom[s];
    OuterSite o(t, i);
    const double xi = sx[rank_x[s]], yi = sy[rank_y[s]], zi = sz[rank_z[s]];
    mark_partners(i, scale, mark);
    const int first_x = ls.light_window(1, s), first_y = ls.light_window(2, s), first_z = ls.light_window(3, s);
    const int last_x = ls.light_window(4, s), last_y = ls.light_window(5, s), last_z = ls.light_window(6, s);
    // The x window, in one or two runs of sorted positions.
    int run_from[2], run_to[2], runs = 0;
    if (first_x <= last_x) {
      run_from[runs] = first_x + 1;
      run_to[runs++] = last_x;
    } else {
      run_from[runs] = 1;
      run_to[runs++] = last_x;
      run_from[runs] = first_x + 1;
      run_to[runs++] = npoint;
    }
    for (int run = 0; run < runs; ++run) {
      for (int q = run_from[run]; q <= run_to[run]; ++q) {
        const int pt = order_x[q];
        const int gy = rank_y[pt], gz = rank_z[pt];
        if (!in_light_window(gy, first_y, last_y) || !in_light_window(gz, first_z, last_z)) continue;
        const int kk = (pt - 1) % nsite + 1;
        const int k = t.vdw_atom[kk];
        const int kv = t.red_atom[k];
        double weight;
        if (!pair_admitted(t, o, k, kv, weight)) continue;
        double xr = xi - sx[q], yr = yi - sy[gy], zr = zi - sz[gz];
        if (periodic) {
          xr = shift_once(xr, rc.replica_length(1), rc.replica_half_length(1));
          yr = shift_once(yr, rc.replica_length(2), rc.replica_half_length(2));
          zr = shift_once(zr, rc.replica_length(3), rc.replica_half_length(3));
          if (b.box_monoclinic || b.box_triclinic) {
            const double u = xr, v = yr, ww = zr;
            from_lattice(u, v, ww, xr, yr, zr);
          }
        }
        const double r2 = xr * xr + yr * yr + zr * zr;
        if (r2 > t.cutoff_squared) continue;
        const bool site = pt <= nsite;
        const PairFacts p{k, kv, t.vdw_class[k], t.molecule[k], t.red_factor[k], xr, yr, zr, r2,
                          w.reduced_x(s) - w.reduced_x(kk), w.reduced_y(s) - w.reduced_y(kk),
                          w.reduced_z(s) - w.reduced_z(kk), weight, site, false, !site, true};
        evaluate_pair<Grad, true>(form, t, o, p, scale, mark, sums);
      }
    }
    unmark_partners(i, scale);
  }
  store_sums(Grad, sums, true);
}

// Common start of the double and direct loops: outputs cleared, exclusions
// reset, the cut-off selected (unless the loop has none), reduced positions
// by atom, and the views of the tables.
struct LoopFrame {
  CallTables t;
  const double *rx, *ry, *rz;
  double* scale;
  int* mark;
  int nsite;
  Sums sums;
  LoopFrame(bool grad, bool cutoff, bool soft_core) : t(prepare(grad, cutoff, soft_core)) {
    VdwWork& w = vdw_work();
    rx = w.reduced_x.data() - 1;
    ry = w.reduced_y.data() - 1;
    rz = w.reduced_z.data() - 1;
    scale = w.vdw_exclusion_scale.data() - 1;
    mark = w.vdw_14_mark.data() - 1;
    nsite = vdw_sites.vdw_count;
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

// Every pair of sites once (s < kk): with the cut-off, the minimum image and
// the taper, or without any of them.
template <bool Grad, bool Virial, bool Cutoff, class Form>
void all_site_pairs(const Form& form, LoopFrame& f) {
  const CallTables& t = f.t;
  const FastImage image;
  for (int s = 1; s < f.nsite; ++s) {
    const int i = t.vdw_atom[s];
    OuterSite o(t, i);
    mark_partners(i, f.scale, f.mark);
    const double xi = f.rx[i], yi = f.ry[i], zi = f.rz[i];
    for (int kk = s + 1; kk <= f.nsite; ++kk) {
      const int k = t.vdw_atom[kk];
      const int kv = t.red_atom[k];
      double weight;
      if (!pair_admitted(t, o, k, kv, weight)) continue;
      const double x0 = xi - f.rx[k], y0 = yi - f.ry[k], z0 = zi - f.rz[k];
      double xr = x0, yr = y0, zr = z0;
      if (Cutoff) image(xr, yr, zr);
      const double r2 = xr * xr + yr * yr + zr * zr;
      if (Cutoff && r2 > t.cutoff_squared) continue;
      const PairFacts p{k, kv, t.vdw_class[k], t.molecule[k], t.red_factor[k], xr, yr, zr, r2, x0, y0, z0, weight,
                        true, false, false, Cutoff};
      evaluate_pair<Grad, Virial>(form, t, o, p, f.scale, f.mark, f.sums);
    }
    unmark_partners(i, f.scale);
  }
}

template <bool Grad, class Form>
void double_loop(const Form& form) {
  LoopFrame f(Grad, true, Form::kSoftCore);
  const CallTables& t = f.t;
  all_site_pairs<Grad, true, true>(form, f);
  if (periodic_box.use_replicas) {
    const PeriodicBox& b = periodic_box;
    const int cells = replica_cells.replica_count;
    for (int s = 1; s <= f.nsite; ++s) {
      const int i = t.vdw_atom[s];
      OuterSite o(t, i);
      mark_partners(i, f.scale, f.mark);
      const double xi = f.rx[i], yi = f.ry[i], zi = f.rz[i];
      for (int kk = s; kk <= f.nsite; ++kk) {
        const int k = t.vdw_atom[kk];
        const int kv = t.red_atom[k];
        double weight;
        if (!pair_admitted(t, o, k, kv, weight)) continue;
        for (int c = 1; c <= cells; ++c) {
          const double x0 = xi - f.rx[k], y0 = yi - f.ry[k], z0 = zi - f.rz[k];
          double xr = x0, yr = y0, zr = z0;
          replimage(xr, yr, zr, c);
          const double r2 = xr * xr + yr * yr + zr * zr;
          if (r2 > t.cutoff_squared) continue;
          const bool bonded = b.use_polymer && r2 <= b.polymer_cutoff_squared;
          const PairFacts p{k, kv, t.vdw_class[k], t.molecule[k], t.red_factor[k], xr, yr, zr, r2, x0, y0, z0, weight,
                            bonded, k == i, true, true};
          evaluate_pair<Grad, true>(form, t, o, p, f.scale, f.mark, f.sums);
        }
      }
      unmark_partners(i, f.scale);
    }
  }
  store_sums(Grad, f.sums, true);
}

template <bool Grad, bool Virial, class Form>
void direct_loop(const Form& form) {
  LoopFrame f(Grad, false, Form::kSoftCore);
  all_site_pairs<Grad, Virial, false>(form, f);
  store_sums(Grad, f.sums, Virial);
}

}  // namespace varnos::vdw
