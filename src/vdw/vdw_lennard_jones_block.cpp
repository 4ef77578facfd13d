// The Lennard-Jones double loop of a system without a cell (a cluster) and
// the neighbour-list loop as blocks of partners: the pair values and the
// taper as vector loops with the same operations as the scalar pair function
// and taper, so that each pair adds what the pair loops add.  Compiled like
// the smoothed pairs (see the build).
#include "vdw/vdw_lennard_jones_block.h"

#include <cmath>

#include "vdw/vdw_block_sums.h"
#include "vdw/vdw_loops.h"

namespace varnos::vdw {

namespace {

struct LennardJonesBlock {
  double rv[pairs::kPairBlock], eps[pairs::kPairBlock];  // pair inputs
  double e[pairs::kPairBlock], g[pairs::kPairBlock];
};

// LennardJonesPair::energy and ::gradient for the first n pairs, lane by
// lane (the same IEEE operations at any vector width; no fused
// multiply-adds).
template <bool Grad>
[[gnu::always_inline]] inline void lennard_jones_kernel(int n, const double* r2, LennardJonesBlock& b) {
#pragma omp simd
  for (int q = 0; q < n; ++q) {
    const double rv2 = b.rv[q] * b.rv[q], eps = b.eps[q], d = r2[q];
    const double none = b.rv[q] == 0.0;
    if constexpr (Grad) {
      const double p6 = rv2 * rv2 * rv2 / (d * d * d);
      const double p12 = p6 * p6;
      const double e = eps * (p12 - 2.0 * p6), g = -12.0 * eps * (p12 - p6) / d;
      b.e[q] = none ? 0.0 : e;
      b.g[q] = none ? 0.0 : g;
    } else {
      const double p6 = rv2 / (d * d * d) * rv2 * rv2;
      const double e = eps * (p6 * p6 - 2.0 * p6);
      b.e[q] = none ? 0.0 : e;
    }
  }
}

// The taper of the double loop beyond its start (evaluate_pair), lane by
// lane: the same operations as the scalar form, selected where it applies.
template <bool Grad>
[[gnu::always_inline]] inline void taper_kernel(const Taper& taper, int n, const double* r2, LennardJonesBlock& b) {
#pragma omp simd
  for (int q = 0; q < n; ++q) {
    const double d = std::sqrt(r2[q]);
    const double tap = taper.value(d);
    const bool beyond = r2[q] > taper.start_squared;
    if constexpr (Grad) {
      const double g = b.e[q] * taper.slope(d) / d + b.g[q] * tap;
      b.g[q] = beyond ? g : b.g[q];
    }
    const double e = b.e[q] * tap;
    b.e[q] = beyond ? e : b.e[q];
  }
}

// The pair values of a block, with the taper for the pairs beyond its start
// (taper null: none is).  Compiled also for AVX2 and chosen at load time.
[[gnu::target_clones("avx2", "default")]] void lennard_jones_values(bool grad, int n, const double* r2,
                                                                     const Taper* taper, LennardJonesBlock& b) {
  if (grad) {
    lennard_jones_kernel<true>(n, r2, b);
    if (taper) taper_kernel<true>(*taper, n, r2, b);
  } else {
    lennard_jones_kernel<false>(n, r2, b);
    if (taper) taper_kernel<false>(*taper, n, r2, b);
  }
}

template <bool Grad, bool Plain>
struct LennardJonesBlockPair {
  const CallTables& t;
  OuterSite outer(int i) const { return OuterSite(t, i); }
  bool active(const OuterSite& o) const { return o.active; }

  void block(const OuterSite& o, const pairs::PairBlock& b, Sums& s) const {
    LennardJonesBlock p;
    const int n = b.count;
    for (int q = 0; q < n; ++q) {
      const int c = t.vdw_class[b.k[q]] - 1;
      const bool use14 = !Plain && b.use14[q];
      p.rv[q] = use14 ? o.r14[c] : o.r[c];
      p.eps[q] = (use14 ? o.e14[c] : o.e[c]) * b.factor[q];
    }
    // Beyond the taper start a pair is tapered, beyond the cut-off it adds
    // nothing (the list driver has left those out already).
    bool tapered = false, beyond = false;
    for (int q = 0; q < n; ++q) {
      tapered |= b.r2[q] > t.taper.start_squared;
      beyond |= b.r2[q] > t.cutoff_squared;
    }
    lennard_jones_values(Grad, n, b.r2, tapered ? &t.taper : nullptr, p);
    if (beyond)
      for (int q = 0; q < n; ++q)
        if (b.r2[q] > t.cutoff_squared) p.e[q] = p.g[q] = 0.0;
    BlockSums<Grad, false, Plain>{t}.add(o, b, p.e, p.g, nullptr, s);
  }
};

// Whether no group, exclusion or reduced site touches the call's pairs.
bool plain_sites(const CallTables& t, const pairs::SiteSet& sites) {
  bool plain = !t.use_groups && !sites.exclusions;
  for (int s = 1; s <= sites.count && plain; ++s) plain = t.red_atom[sites.atom[s]] == sites.atom[s];
  return plain;
}

template <bool Grad, bool Plain>
void run_blocks(const CallTables& t, const pairs::SiteSet& sites, bool list, Sums& sums) {
  VdwWork& w = vdw_work();
  const LennardJonesBlockPair<Grad, Plain> pair{t};
  if (list) {
    const NeighborLists& nl = neighbor_lists;
    double listed = 0.0;
    for (int s = 1; s <= sites.count; ++s) listed += nl.vdw_list_count(s);
    const int threads = pairs::threads_for(listed, vdw_thread_count(), vdw_thread_work.list_pairs);
    pairs::list_block_driver(sites, pair, nl.vdw_list_count, nl.vdw_list, t.cutoff_squared, threads, w.pairs, sums);
  } else {
    const double m = sites.count;
    const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
    pairs::direct_block_driver(sites, pair, threads, w.pairs, sums);
  }
}

template <bool Grad>
void block_pairs(bool list) {
  LoopFrame f(Grad, true, false);
  if (plain_sites(f.t, f.sites))
    run_blocks<Grad, true>(f.t, f.sites, list, f.sums);
  else
    run_blocks<Grad, false>(f.t, f.sites, list, f.sums);
  store_sums(Grad, f.sums, true);
}

}  // namespace

bool lennard_jones_cluster_blocks() {
  const PeriodicBox& b = periodic_box;
  return !(b.box_orthogonal || b.box_monoclinic || b.box_triclinic || b.box_octahedron) && !b.use_replicas;
}

void lennard_jones_cluster(bool gradient) {
  if (gradient)
    block_pairs<true>(false);
  else
    block_pairs<false>(false);
}

void lennard_jones_list(bool gradient) {
  if (gradient)
    block_pairs<true>(true);
  else
    block_pairs<false>(true);
}

}  // namespace varnos::vdw
