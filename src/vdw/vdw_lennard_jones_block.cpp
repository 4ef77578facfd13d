// The Lennard-Jones double loop of a system without a cell (a cluster) as
// blocks of partners: every site pair once, the pair values as a vector loop
// with the same operations as the scalar pair function, then the cut-off and
// the taper for the few pairs beyond the taper start, so that each pair adds
// what the double loop adds.  Compiled like the smoothed pairs (see the build).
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

[[gnu::target_clones("avx2", "default")]] void lennard_jones_values(bool grad, int n, const double* r2,
                                                                     LennardJonesBlock& b) {
  if (grad)
    lennard_jones_kernel<true>(n, r2, b);
  else
    lennard_jones_kernel<false>(n, r2, b);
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
    lennard_jones_values(Grad, n, b.r2, p);
    // Beyond the cut-off a pair adds nothing; beyond the taper start it is
    // tapered as in the double loop.
    for (int q = 0; q < n; ++q) {
      const double r2 = b.r2[q];
      if (!(r2 > t.taper.start_squared)) continue;
      if (r2 > t.cutoff_squared) {
        p.e[q] = p.g[q] = 0.0;
        continue;
      }
      const double d = std::sqrt(r2);
      const double tap = t.taper.value(d);
      if (Grad) p.g[q] = p.e[q] * t.taper.slope(d) / d + p.g[q] * tap;
      p.e[q] *= tap;
    }
    BlockSums<Grad, false, Plain>{t}.add(o, b, p.e, p.g, nullptr, s);
  }
};

template <bool Grad, bool Plain>
void run_blocks(const CallTables& t, const pairs::SiteSet& sites, Sums& sums) {
  const double m = sites.count;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
  pairs::direct_block_driver(sites, LennardJonesBlockPair<Grad, Plain>{t}, threads, vdw_work().pairs, sums);
}

template <bool Grad>
void cluster_pairs() {
  LoopFrame f(Grad, true, false);
  bool plain = !f.t.use_groups && !f.sites.exclusions;
  for (int s = 1; s <= f.sites.count && plain; ++s) plain = f.t.red_atom[f.sites.atom[s]] == f.sites.atom[s];
  if (plain)
    run_blocks<Grad, true>(f.t, f.sites, f.sums);
  else
    run_blocks<Grad, false>(f.t, f.sites, f.sums);
  store_sums(Grad, f.sums, true);
}

}  // namespace

bool lennard_jones_cluster_blocks() {
  const PeriodicBox& b = periodic_box;
  return !(b.box_orthogonal || b.box_monoclinic || b.box_triclinic || b.box_octahedron) && !b.use_replicas;
}

void lennard_jones_cluster(bool gradient) {
  if (gradient)
    cluster_pairs<true>();
  else
    cluster_pairs<false>();
}

}  // namespace varnos::vdw
