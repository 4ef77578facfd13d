// The site-generic pair layer: what every nonbonded pair term shares, for any
// kind of interaction site (reduced van der Waals sites today).
//
//   exclusions    scale factors of the 1-2 to 1-5 partners of a site and the
//                 mark of its 1-4 partners, set before its pairs and reset after;
//   admission     group weights and the active-atom test of a pair;
//   images        the minimum image (orthogonal cells folded inline) and the
//                 replica images;
//   sums          energy, inter-molecular energy, virial and gradient of a
//                 loop; per-block sums of fixed blocks of rows merged in
//                 block order, so that a loop gives the same bits on any
//                 number of threads;
//   drivers       neighbour list, method of lights, double loop with the
//                 replica pass, and direct all-pairs.
//
// A driver is parameterised by a site policy, which says which atoms carry
// sites, where the sites stand, which atom besides the site's own counts for
// the active test and which exclusion factors apply, and by a pair functor:
//   Outer outer(int i)      the facts of outer site atom i, once per site
//   bool active(Outer)      whether the outer site counts as active
//   void operator()(const Outer&, const PairGeometry&, const double* scale,
//                   const int* mark, PairSums&)
//                           evaluates one admitted pair within the cut-off.
// Everything is a template, so a functor's pair body is inlined per form.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/arrays.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/row_blocks.h"
#include "system/topology.h"

namespace varnos::pairs {

// ---------------------------------------------------------------------------
// Reduced van der Waals sites.

// Position of the van der Waals site of atom k: on the line from its
// reduction atom p to k at the fraction f, x(p) + f (x(k) - x(p)); the atom's
// own position when it has no reduction atom (none recorded, 0, itself or out
// of range).
inline void reduced_site(int k, double& x, double& y, double& z) {
  const VdwSites& v = vdw_sites;
  const AtomTable& a = atom_table;
  const Array1<int>& red = v.vdw_reduction_atom;
  const Array1<double>& fac = v.vdw_reduction_factor;
  int p = k;
  if (red.allocated() && fac.allocated() && k >= red.lower() && k <= red.upper() && k >= fac.lower() &&
      k <= fac.upper())
    p = red(k);
  if (p < 1 || p > a.atom_count || p == k) {
    x = a.x(k);
    y = a.y(k);
    z = a.z(k);
    return;
  }
  const double f = fac(k);
  x = a.x(p) + f * (a.x(k) - a.x(p));
  y = a.y(p) + f * (a.y(k) - a.y(p));
  z = a.z(p) + f * (a.z(k) - a.z(p));
}

// ---------------------------------------------------------------------------
// Exclusions of one site atom: 1-2 to 1-5 partners get their factor (a later
// list wins), 1-4 partners the mark of the site atom.

struct ExclusionScales {
  double s12 = 1.0, s13 = 1.0, s14 = 1.0, s15 = 1.0;
};

inline void mark_partners(int i, const ExclusionScales& f, double* scale, int* mark) {
  const Connectivity& c = connectivity;
  const int* l12 = c.list_12.column(i);
  for (int j = 0, n = c.count_12(i); j < n; ++j) scale[l12[j]] = f.s12;
  const int* l13 = c.list_13.column(i);
  for (int j = 0, n = c.count_13(i); j < n; ++j) scale[l13[j]] = f.s13;
  const int* l14 = c.list_14.column(i);
  for (int j = 0, n = c.count_14(i); j < n; ++j) {
    scale[l14[j]] = f.s14;
    mark[l14[j]] = i;
  }
  const int* l15 = c.list_15.column(i);
  for (int j = 0, n = c.count_15(i); j < n; ++j) scale[l15[j]] = f.s15;
}

// Resets the factors that mark_partners(i) set (the marks stay: a mark names
// its site atom, so it never matches another site).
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

// Resets the factors and the marks that mark_partners(i) set.
inline void clear_partners(int i, double* scale, int* mark) {
  unmark_partners(i, scale);
  const Connectivity& c = connectivity;
  const int* l14 = c.list_14.column(i);
  for (int j = 0, n = c.count_14(i); j < n; ++j) mark[l14[j]] = 0;
}

// Whether any site atom has a 1-2 to 1-5 partner.
inline bool any_exclusions(int nsite, const int* site_atom) {
  const Connectivity& c = connectivity;
  for (int s = 1; s <= nsite; ++s) {
    const int i = site_atom[s];
    if (c.count_12(i) + c.count_13(i) + c.count_14(i) + c.count_15(i) > 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Sums of a loop.

struct PairSums {
  double energy = 0.0, inter = 0.0;
  double vxx = 0.0, vyx = 0.0, vzx = 0.0, vyy = 0.0, vzy = 0.0, vzz = 0.0;
  double* grad = nullptr;  // 3 per atom; grad[3 (a - 1) + c]
  double* diag = nullptr;  // Hessian diagonal, 3 per atom, when a loop forms it
  void add(int atom, double fx, double fy, double fz) const {
    double* p = grad + 3L * (atom - 1);
    p[0] += fx;
    p[1] += fy;
    p[2] += fz;
  }
  // Adds the virial sums to a 3 by 3 virial, the upper triangle repeating
  // the lower one.
  void add_virial_to(Fixed2<double, 3, 3>& v) const {
    v(1, 1) += vxx;
    v(2, 1) += vyx;
    v(1, 2) += vyx;
    v(3, 1) += vzx;
    v(1, 3) += vzx;
    v(2, 2) += vyy;
    v(3, 2) += vzy;
    v(2, 3) += vzy;
    v(3, 3) += vzz;
  }
  // Adds the scalar sums of another loop (not the gradient).
  void add_scalars(const PairSums& o) {
    energy += o.energy;
    inter += o.inter;
    vxx += o.vxx;
    vyx += o.vyx;
    vzx += o.vzx;
    vyy += o.vyy;
    vzy += o.vzy;
    vzz += o.vzz;
  }
};

// Facts of one pair for the pair functor.
struct PairGeometry {
  int k;                   // the partner's atom
  double xr, yr, zr, r2;   // separation, imaged
  double x0, y0, z0;       // the separation before imaging: xr - x0 is the cell translation of the partner
  double weight;           // group weight (1 without groups)
  bool exclusions;         // the exclusion factor and the 1-4 tables apply
  bool self_image;         // a site with its own replica image: half energy, no inner gradient
  bool always_inter;       // replica and image pairs count as inter-molecular
  bool taper;              // taper beyond the taper start (off at direct distances)
};

// Group and active tests of a pair of the outer site atom i with the
// partner k (kv the partner's other atom for the active test); false when
// the pair is skipped.
inline bool pair_admitted(bool use_groups, const bool* active, int i, bool outer_active, int k, int kv,
                          double& weight) {
  weight = 1.0;
  if (use_groups) {
    bool proceed;
    groupweight(proceed, weight, i, k);
    if (!proceed) return false;
  }
  return outer_active || active[k] || active[kv];
}

// The minimum image of a pair vector, with the common orthogonal cell folded
// here so that the hot loops need no call.
struct FastImage {
  bool orthogonal = periodic_box.box_orthogonal;
  // No cell shape (a cluster): the minimum image changes nothing.
  bool none = !(periodic_box.box_orthogonal || periodic_box.box_monoclinic || periodic_box.box_triclinic ||
                periodic_box.box_octahedron);
  double lx = replica_cells.replica_length(1), ly = replica_cells.replica_length(2),
         lz = replica_cells.replica_length(3);
  double hx = replica_cells.replica_half_length(1), hy = replica_cells.replica_half_length(2),
         hz = replica_cells.replica_half_length(3);
  [[gnu::always_inline]] void operator()(double& x, double& y, double& z) const { fold<false>(x, y, z); }
  // The same image, with the one fold that nearly every pair needs at most
  // done by selections instead of branches (the loops whose pairs straddle
  // the cell's faces at random); any other vector takes fold_component.
  [[gnu::always_inline]] void selected(double& x, double& y, double& z) const { fold<true>(x, y, z); }
  [[gnu::always_inline]] static double fold_selected(double c, double length, double half) {
    double f = c > half ? c - length : c;
    f = c < -half ? c + length : f;
    if (std::fabs(f) > half || !(std::fabs(c) < image_detail::kFoldJumpPeriods * length)) [[unlikely]]
      return fold_component(c, length, half);
    return f;
  }

 private:
  template <bool Selected>
  [[gnu::always_inline]] void fold(double& x, double& y, double& z) const {
    if (none) return;
    if (orthogonal) {
      x = Selected ? fold_selected(x, lx, hx) : fold_component(x, lx, hx);
      y = Selected ? fold_selected(y, ly, hy) : fold_component(y, ly, hy);
      z = Selected ? fold_selected(z, lz, hz) : fold_component(z, lz, hz);
    } else {
      minimage(x, y, z);
    }
  }
};

// ---------------------------------------------------------------------------
// Work arrays, kept between calls: every factor 1 and every mark 0 whenever
// no site is being evaluated.

struct ThreadWork {
  std::vector<double> scale;  // by atom, index 0 unused
  std::vector<int> mark;
  std::vector<double> gradient;  // 3 per atom, atom 1 first
  std::vector<double> diagonal;  // 3 per atom, atom 1 first
  PairSums sums;
  // Zero sums, with a zero gradient and diagonal of size values where total
  // has them.
  void start_sums(long size, const PairSums& total) {
    sums = PairSums{};
    if (total.grad) {
      gradient.assign(size, 0.0);
      sums.grad = gradient.data();
    }
    if (total.diag) {
      diagonal.assign(size, 0.0);
      sums.diag = diagonal.data();
    }
  }
};

struct PairWork {
  Array1<double> scale;
  Array1<int> mark;
  std::vector<ThreadWork> threads;
  std::vector<ThreadWork> blocks;  // the sums of fixed blocks of rows
  RowBlocks plan;

  // Sizes the exclusion arrays for n atoms: every factor 1, every mark 0.
  void reset(int n) {
    if (scale.size() != n) {
      scale.allocate(1, n);
      mark.allocate(1, n);
    }
    scale.fill(1.0);
    mark.fill(0);
  }
  double* scale_data() { return scale.data() - 1; }
  int* mark_data() { return mark.data() - 1; }
};

// Adds value q of the gradient (and of the diagonal) of parts 0 .. count - 1,
// in that order, to total's.
inline void add_parts_at(long q, const std::vector<ThreadWork>& parts, int count, PairSums& total) {
  if (total.grad) {
    double sum = total.grad[q];
    for (int t = 0; t < count; ++t) sum += parts[t].gradient[q];
    total.grad[q] = sum;
  }
  if (total.diag) {
    double sum = total.diag[q];
    for (int t = 0; t < count; ++t) sum += parts[t].diagonal[q];
    total.diag[q] = sum;
  }
}

// Runs body(s, scale, mark, sums) for every site s of the blocks of work.plan
// (planned by the caller), on at most the given number of threads.  One
// block runs the sites in order straight into total with the shared arrays
// of work.  Several blocks each sum into sums of their own (a gradient and a
// diagonal of n atoms when total has them), the threads taking the blocks in
// any order with exclusion arrays of their own; the blocks' sums are then
// added to total in block order (gradient and diagonal atom by atom), so that
// the bits do not depend on the number of threads.
// The block of the rows that for_each_site_in_blocks runs on this thread
// now (0 with one block): pair functors with per-block arrays of their own
// index them by it.
inline thread_local int current_row_block = 0;

template <class Body>
void for_each_site_in_blocks(int n, int threads, PairWork& work, PairSums& total, Body&& body) {
  const RowBlocks& plan = work.plan;
  const int blocks = plan.count();
  current_row_block = 0;
  if (blocks <= 1) {
    double* scale = work.scale_data();
    int* mark = work.mark_data();
    for (int s = plan.begin(0); s < plan.end(0); ++s) body(s, scale, mark, total);
    return;
  }
  const int team = plan.threads(threads);
  if (static_cast<int>(work.threads.size()) < team) work.threads.resize(team);
  if (static_cast<int>(work.blocks.size()) < blocks) work.blocks.resize(blocks);
  const long size = 3L * n;
  const bool grad = total.grad != nullptr, diag = total.diag != nullptr;
  for (int t = 0; t < team; ++t) {
    work.threads[t].scale.assign(n + 1, 1.0);
    work.threads[t].mark.assign(n + 1, 0);
  }
  plan.run(team, [&](int b) {
    ThreadWork& tw = work.threads[team > 1 ? omp_get_thread_num() : 0];
    ThreadWork& bw = work.blocks[b];
    current_row_block = b;
    bw.start_sums(size, total);
    for (int s = plan.begin(b); s < plan.end(b); ++s) body(s, tw.scale.data(), tw.mark.data(), bw.sums);
  });
  if (grad || diag) {
#pragma omp parallel for schedule(dynamic, kMergeChunk) num_threads(team)
    for (long q = 0; q < size; ++q) add_parts_at(q, work.blocks, blocks, total);
  }
  for (int b = 0; b < blocks; ++b) total.add_scalars(work.blocks[b].sums);
}

// The pairs of an all-pairs block worth summing apart (see RowBlocks).
inline constexpr double kDirectPairsPerBlock = 20000.0;

// Runs body(s, scale, mark, sums) for every site s = 1 .. nsite of an
// all-pairs walk (site s meeting the nsite + 1 - s sites after it) on at most
// the given number of threads, in fixed blocks of rows set by their pairs
// alone, as for_each_site_in_blocks runs them: the bits do not depend on the
// number of threads.  A walk of one block (fewer than twice
// kDirectPairsPerBlock pairs) runs the sites in order straight into total.
// plan_triangle plans the rows first .. last of a walk whose row r meets the
// end - r sites after it, in blocks of min_pairs pairs at least, each worth
// summing outputs values apart; plan_walk plans work.plan for the walk above,
// whose results go to total.
inline void plan_triangle(RowBlocks& plan, long first, long last, long end, double min_pairs, long outputs) {
  plan.plan(first, last, dense_block_policy(min_pairs, outputs), [&](long r) { return static_cast<double>(end - r); });
}
inline void plan_walk(int nsite, int n, PairWork& work, const PairSums& total) {
  const long outputs = (total.grad ? 3L * n : 0L) + (total.diag ? 3L * n : 0L);
  plan_triangle(work.plan, 1, nsite, nsite + 1L, kDirectPairsPerBlock, outputs);
}
template <class Body>
void for_each_site_of_walk(int nsite, int n, int threads, PairWork& work, PairSums& total, Body&& body) {
  plan_walk(nsite, n, work, total);
  for_each_site_in_blocks(n, threads, work, total, body);
}

// Plans work.plan over the sites 1 .. nsite of a neighbour list, a site's
// work being the length of its row.
inline void plan_list_blocks(PairWork& work, int nsite, const Array1<int>& list_count, const BlockPolicy& policy) {
  work.plan.plan(1, nsite, policy, [&](int s) { return list_count(s); });
}

// The blocks of a neighbour-list loop of the given least listed pairs of a
// block (infinite: one block) whose sums hold a gradient of n atoms (and a
// diagonal).
inline BlockPolicy list_block_policy(double min_pairs, int n, bool diag = false) {
  return dense_block_policy(min_pairs, (diag ? 6L : 3L) * n);
}

// The threads worth starting for a loop of the given number of pairs: at
// most the given count, and one for each min_pairs pairs (waking a sleeping
// thread costs about as much as a few thousand pairs).
inline int threads_for(double pairs, int threads, double min_pairs) {
  const double useful = pairs / min_pairs;
  return useful < 2.0 ? 1 : std::min(threads, static_cast<int>(useful));
}

// ---------------------------------------------------------------------------
// Drivers.  The site policy: which atoms carry sites and where they stand.
// Each driver visits the pairs the way the method prescribes and calls the
// pair functor for each admitted pair within the cut-off.

struct SiteSet {
  int count = 0;                 // number of sites
  const int* atom = nullptr;     // site atom by site (index 0 unused)
  const int* other = nullptr;    // by atom: the atom whose activity also makes the site active
  const double *x = nullptr, *y = nullptr, *z = nullptr;  // positions by atom (by site for the lights)
  ExclusionScales scales;
  bool use_groups = false;
  const bool* active = nullptr;  // by atom
  bool all_active = false;       // every site atom active: no active test needed
  bool exclusions = true;        // some site atom has 1-2 to 1-5 partners
  // By atom: the atom whose 1-2 to 1-5 partners scale the site's pairs and
  // whose factor applies when the site is a partner (nullptr: the site atom).
  const int* excluder = nullptr;
  int exclusion_atom(int i) const { return excluder != nullptr ? excluder[i] : i; }
};

// The reduced van der Waals sites with positions x, y, z (index 1 first) and
// the van der Waals exclusion factors.
inline SiteSet reduced_vdw_sites(const double* x, const double* y, const double* z, const ExclusionScales& scales) {
  const VdwSites& v = vdw_sites;
  SiteSet s;
  s.count = v.vdw_count;
  s.atom = v.vdw_atom.data() - 1;
  s.other = v.vdw_reduction_atom.data() - 1;
  s.x = x - 1;
  s.y = y - 1;
  s.z = z - 1;
  s.scales = scales;
  s.use_groups = atom_groups.use_groups;
  s.active = &active_atoms.atom_active(0);
  s.all_active = true;
  for (int k = 1; k <= s.count && s.all_active; ++k) s.all_active = s.active[s.atom[k]];
  s.exclusions = any_exclusions(s.count, s.atom);
  return s;
}

// Neighbour list: the pairs of site s with the sites of its list row, at the
// minimum image, within the cut-off.  Plain: the system has no groups, no
// inactive site atoms and no exclusions, so no pair needs the tests (chosen
// once per call).
template <bool Plain, class S, class Pair>
void site_list_pairs(const S& sites, const Pair& pair, int s, const int* row, int count, double cutoff_squared,
                     double* scale, int* mark, PairSums& sums) {
  const int i = sites.atom[s];
  const auto o = pair.outer(i);
  const bool outer_active = pair.active(o);
  if (!Plain) mark_partners(sites.exclusion_atom(i), sites.scales, scale, mark);
  const double xi = sites.x[i], yi = sites.y[i], zi = sites.z[i];
  const FastImage image;
  for (int j = 0; j < count; ++j) {
    const int k = sites.atom[row[j]];
    double weight = 1.0;
    if (!Plain && !pair_admitted(sites.use_groups, sites.active, i, outer_active, k, sites.other[k], weight)) continue;
    const double x0 = xi - sites.x[k], y0 = yi - sites.y[k], z0 = zi - sites.z[k];
    double xr = x0, yr = y0, zr = z0;
    image(xr, yr, zr);
    const double r2 = xr * xr + yr * yr + zr * zr;
    if (r2 > cutoff_squared) continue;
    pair(o, PairGeometry{k, xr, yr, zr, r2, x0, y0, z0, weight, !Plain, false, false, true}, scale, mark, sums);
  }
  if (!Plain) unmark_partners(sites.exclusion_atom(i), scale);
}

// Neighbour list: the sites in the fixed blocks of the policy, on at most
// the given number of threads (see for_each_site_in_blocks).
template <class S, class Pair>
void list_driver(const S& sites, const Pair& pair, const Array1<int>& list_count, const Array2<int>& list,
                 double cutoff_squared, const BlockPolicy& blocks, int threads, PairWork& work, PairSums& total) {
  const bool plain = !sites.use_groups && sites.all_active && !sites.exclusions;
  const int n = atom_table.atom_count;
  plan_list_blocks(work, sites.count, list_count, blocks);
  for_each_site_in_blocks(n, threads, work, total,
                          [&](int s, double* scale, int* mark, PairSums& sums) {
                  if (plain)
                    site_list_pairs<true>(sites, pair, s, list.column(s), list_count(s), cutoff_squared, scale, mark,
                                          sums);
                  else
                    site_list_pairs<false>(sites, pair, s, list.column(s), list_count(s), cutoff_squared, scale, mark,
                                           sums);
                });
}

// Method of lights over the sites and their replica images.  The site
// positions of the policy are by site; sx, sy, sz are the positions the
// lights routine sorted (index 1 first).
template <class S, class Pair>
void lights_driver(const S& sites, const Pair& pair, const double* sx, const double* sy, const double* sz,
                   double cutoff_squared, PairWork& work, PairSums& sums) {
  const LightsState& ls = lights_state;
  const int nsite = sites.count;
  const int npoint = ls.light_count;
  const int* order_x = ls.light_order.column(1) - 1;
  const int* rank_x = ls.light_rank.column(1) - 1;
  const int* rank_y = ls.light_rank.column(2) - 1;
  const int* rank_z = ls.light_rank.column(3) - 1;
  const PeriodicBox& b = periodic_box;
  const ReplicaCells& rc = replica_cells;
  const bool periodic = b.use_periodic;
  double* scale = work.scale_data();
  int* mark = work.mark_data();
  for (int s = 1; s <= nsite; ++s) {
    const int i = sites.atom[s];
    const auto o = pair.outer(i);
    const bool outer_active = pair.active(o);
    const double xi = sx[rank_x[s]], yi = sy[rank_y[s]], zi = sz[rank_z[s]];
    mark_partners(sites.exclusion_atom(i), sites.scales, scale, mark);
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
        const int k = sites.atom[kk];
        double weight;
        if (!pair_admitted(sites.use_groups, sites.active, i, outer_active, k, sites.other[k], weight)) continue;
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
        if (r2 > cutoff_squared) continue;
        // A site's own point is its image in the wrapping cell, as in the
        // first pass of the double loop; the other points are the replica
        // images of that loop's second pass, where a bonded partner keeps its
        // factor only under the polymer rule.
        const bool site = pt <= nsite;
        const bool exclusions = site || (b.use_polymer && r2 <= b.polymer_cutoff_squared);
        pair(o,
             PairGeometry{k, xr, yr, zr, r2, sites.x[s] - sites.x[kk], sites.y[s] - sites.y[kk],
                          sites.z[s] - sites.z[kk], weight, exclusions, false, !site, true},
             scale, mark, sums);
      }
    }
    unmark_partners(sites.exclusion_atom(i), scale);
  }
}

// The pairs of site s with the sites after it: with the cut-off, the minimum
// image and the taper, or (Cutoff false) at their direct distance.
template <bool Cutoff, class S, class Pair>
void site_pairs_after(const S& sites, const Pair& pair, int s, double cutoff_squared, double* scale, int* mark,
                      PairSums& sums) {
  const FastImage image;
  const int i = sites.atom[s];
  const auto o = pair.outer(i);
  const bool outer_active = pair.active(o);
  mark_partners(sites.exclusion_atom(i), sites.scales, scale, mark);
  const double xi = sites.x[i], yi = sites.y[i], zi = sites.z[i];
  for (int kk = s + 1; kk <= sites.count; ++kk) {
    const int k = sites.atom[kk];
    double weight;
    if (!pair_admitted(sites.use_groups, sites.active, i, outer_active, k, sites.other[k], weight)) continue;
    const double x0 = xi - sites.x[k], y0 = yi - sites.y[k], z0 = zi - sites.z[k];
    double xr = x0, yr = y0, zr = z0;
    if (Cutoff) image(xr, yr, zr);
    const double r2 = xr * xr + yr * yr + zr * zr;
    if (Cutoff && r2 > cutoff_squared) continue;
    pair(o, PairGeometry{k, xr, yr, zr, r2, x0, y0, z0, weight, true, false, false, Cutoff}, scale, mark, sums);
  }
  unmark_partners(sites.exclusion_atom(i), scale);
}

// Every pair of sites once with the minimum image and the cut-off, then, when
// the cut-off reaches beyond the cell, the pairs of each site with the
// replica images of the others and of itself.
// The minimum-image pass runs on the given number of threads (see
// for_each_site), the replica pass on one thread after it.
template <class S, class Pair>
void double_driver(const S& sites, const Pair& pair, double cutoff_squared, int threads, PairWork& work,
                   PairSums& sums) {
  for_each_site_of_walk(sites.count - 1, atom_table.atom_count, threads, work, sums,
                [&](int s, double* scale, int* mark, PairSums& thread_sums) {
                  site_pairs_after<true>(sites, pair, s, cutoff_squared, scale, mark, thread_sums);
                });
  if (!periodic_box.use_replicas) return;
  double* scale = work.scale_data();
  int* mark = work.mark_data();
  const PeriodicBox& b = periodic_box;
  const int cells = replica_cells.replica_count;
  for (int s = 1; s <= sites.count; ++s) {
    const int i = sites.atom[s];
    const auto o = pair.outer(i);
    const bool outer_active = pair.active(o);
    mark_partners(sites.exclusion_atom(i), sites.scales, scale, mark);
    const double xi = sites.x[i], yi = sites.y[i], zi = sites.z[i];
    for (int kk = s; kk <= sites.count; ++kk) {
      const int k = sites.atom[kk];
      double weight;
      if (!pair_admitted(sites.use_groups, sites.active, i, outer_active, k, sites.other[k], weight)) continue;
      for (int c = 1; c <= cells; ++c) {
        const double x0 = xi - sites.x[k], y0 = yi - sites.y[k], z0 = zi - sites.z[k];
        double xr = x0, yr = y0, zr = z0;
        replimage(xr, yr, zr, c);
        const double r2 = xr * xr + yr * yr + zr * zr;
        if (r2 > cutoff_squared) continue;
        const bool bonded = b.use_polymer && r2 <= b.polymer_cutoff_squared;
        pair(o, PairGeometry{k, xr, yr, zr, r2, x0, y0, z0, weight, bonded, k == i, true, true}, scale, mark, sums);
      }
    }
    unmark_partners(sites.exclusion_atom(i), scale);
  }
}

template <class S, class Pair>
void double_driver(const S& sites, const Pair& pair, double cutoff_squared, PairWork& work, PairSums& sums) {
  double_driver(sites, pair, cutoff_squared, 1, work, sums);
}

// Every pair of sites once at its direct distance: no cut-off, taper, images
// or replicas.  Runs on the given number of threads (see for_each_site).
template <class S, class Pair>
void direct_driver(const S& sites, const Pair& pair, int threads, PairWork& work, PairSums& total) {
  for_each_site_of_walk(sites.count - 1, atom_table.atom_count, threads, work, total,
                [&](int s, double* scale, int* mark, PairSums& sums) {
                  site_pairs_after<false>(sites, pair, s, 0.0, scale, mark, sums);
                });
}

// The admitted partners of one outer site gathered contiguously, so that a
// functor's pair body can run over them as vectors.
constexpr int kPairBlock = 128;
struct PairBlock {
  int count = 0;
  int k[kPairBlock];
  double xr[kPairBlock], yr[kPairBlock], zr[kPairBlock], r2[kPairBlock];
  double weight[kPairBlock];  // group weight
  double factor[kPairBlock];  // exclusion factor
  bool use14[kPairBlock];     // a marked 1-4 partner
  // Writes the facts of partner a into slot q.
  void put(int q, int a, double x, double y, double z, double d2, double w, double f, bool m14) {
    k[q] = a;
    xr[q] = x;
    yr[q] = y;
    zr[q] = z;
    r2[q] = d2;
    weight[q] = w;
    factor[q] = f;
    use14[q] = m14;
  }
};

// The direct pairs of site s with the sites after it, handed to
// pair.block(outer, block, sums) in blocks.  Without groups, inactive atoms
// and exclusions (decided once per call) every pair is taken as it comes.
template <class S, class Pair>
void site_blocks_after(const S& sites, const Pair& pair, int s, double* scale, int* mark, PairSums& sums,
                       PairBlock& b) {
  const int i = sites.atom[s];
  const auto o = pair.outer(i);
  const bool outer_active = pair.active(o);
  const bool plain = !sites.use_groups && sites.all_active && !sites.exclusions;
  if (!plain) mark_partners(sites.exclusion_atom(i), sites.scales, scale, mark);
  const double xi = sites.x[i], yi = sites.y[i], zi = sites.z[i];
  b.count = 0;
  for (int kk = s + 1; kk <= sites.count; ++kk) {
    const int k = sites.atom[kk];
    double weight = 1.0;
    if (!plain && !pair_admitted(sites.use_groups, sites.active, i, outer_active, k, sites.other[k], weight))
      continue;
    const int q = b.count++;
    const double xr = xi - sites.x[k], yr = yi - sites.y[k], zr = zi - sites.z[k];
    b.put(q, k, xr, yr, zr, xr * xr + yr * yr + zr * zr, weight, plain ? 1.0 : scale[sites.exclusion_atom(k)],
          !plain && mark[k] == i);
    if (b.count == kPairBlock) {
      pair.block(o, b, sums);
      b.count = 0;
    }
  }
  if (b.count > 0) pair.block(o, b, sums);
  if (!plain) unmark_partners(sites.exclusion_atom(i), scale);
}

// The pairs of site s with the sites of its neighbour-list row, at the
// minimum image and within the cut-off, handed to pair.block(outer, block,
// sums) in blocks (the tests as in site_blocks_after).
template <class S, class Pair>
void site_list_blocks(const S& sites, const Pair& pair, int s, const int* row, int count, double cutoff_squared,
                      double* scale, int* mark, PairSums& sums, PairBlock& b) {
  const int i = sites.atom[s];
  const auto o = pair.outer(i);
  const bool outer_active = pair.active(o);
  const bool plain = !sites.use_groups && sites.all_active && !sites.exclusions;
  if (!plain) mark_partners(sites.exclusion_atom(i), sites.scales, scale, mark);
  const double xi = sites.x[i], yi = sites.y[i], zi = sites.z[i];
  const FastImage image;
  const int* atom = sites.atom;
  const double *x = sites.x, *y = sites.y, *z = sites.z;
  b.count = 0;
  int q = 0;
  for (int j = 0; j < count; ++j) {
    const int k = atom[row[j]];
    double weight = 1.0;
    if (!plain && !pair_admitted(sites.use_groups, sites.active, i, outer_active, k, sites.other[k], weight))
      continue;
    double xr = xi - x[k], yr = yi - y[k], zr = zi - z[k];
    image.selected(xr, yr, zr);
    const double r2 = xr * xr + yr * yr + zr * zr;
    // Every pair is written to the next slot, which it keeps only within
    // the cut-off (no branch on the cut-off).
    b.put(q, k, xr, yr, zr, r2, weight, plain ? 1.0 : scale[sites.exclusion_atom(k)], !plain && mark[k] == i);
    q += !(r2 > cutoff_squared);
    if (q == kPairBlock) {
      b.count = q;
      pair.block(o, b, sums);
      q = 0;
    }
  }
  b.count = q;
  if (b.count > 0) pair.block(o, b, sums);
  if (!plain) unmark_partners(sites.exclusion_atom(i), scale);
}

// Neighbour list in blocks of partners, the sites in the fixed blocks of the
// policy, on at most the given number of threads (see
// for_each_site_in_blocks).
template <class S, class Pair>
void list_block_driver(const S& sites, const Pair& pair, const Array1<int>& list_count, const Array2<int>& list,
                       double cutoff_squared, const BlockPolicy& blocks, int threads, PairWork& work,
                       PairSums& total) {
  const int n = atom_table.atom_count;
  plan_list_blocks(work, sites.count, list_count, blocks);
  for_each_site_in_blocks(n, threads, work, total,
                          [&](int s, double* scale, int* mark, PairSums& sums) {
                  PairBlock b;
                  site_list_blocks(sites, pair, s, list.column(s), list_count(s), cutoff_squared, scale, mark, sums,
                                   b);
                });
}

template <class S, class Pair>
void direct_block_driver(const S& sites, const Pair& pair, int threads, PairWork& work, PairSums& total) {
  for_each_site_of_walk(sites.count - 1, atom_table.atom_count, threads, work, total,
                [&](int s, double* scale, int* mark, PairSums& sums) {
                  PairBlock b;
                  site_blocks_after(sites, pair, s, scale, mark, sums, b);
                });
}

}  // namespace varnos::pairs
