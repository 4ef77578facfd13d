// The Lennard-Jones double loop of a system without a cell (a cluster) and
// the neighbour-list loop as blocks of partners: the pair values and the
// taper as vector loops with the same operations as the scalar pair function
// and taper, so that each pair adds what the pair loops add.  Compiled like
// the smoothed pairs (see the build).
#include "vdw/vdw_lennard_jones_block.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/vector_clones.h"
#include "vdw/vdw_block_sums.h"
#include "vdw/vdw_loops.h"
#include "vdw/vdw_packed_pairs.h"

namespace varnos::vdw {

namespace {

struct LennardJonesBlock {
  double rv[pairs::kPairBlock], eps[pairs::kPairBlock];  // pair inputs
  double e[pairs::kPairBlock], g[pairs::kPairBlock];
};

// The inputs (radius and depth) and outputs (energy and gradient factor) of
// the kernels, one entry per pair.
struct LennardJonesLanes {
  const double *rv, *eps;
  double *e, *g;
  explicit LennardJonesLanes(LennardJonesBlock& b) : rv(b.rv), eps(b.eps), e(b.e), g(b.g) {}
  LennardJonesLanes(const double* r, const double* d, double* energy, double* gradient)
      : rv(r), eps(d), e(energy), g(gradient) {}
};

// LennardJonesPair::energy and ::gradient for the first n pairs, lane by
// lane (the same IEEE operations at any vector width; no fused
// multiply-adds), with Tapered the taper of the double loop beyond its start
// (evaluate_pair) in the same loop: the same operations as the scalar form,
// selected where it applies.
template <bool Grad, bool Tapered, class TaperOrNone>
[[gnu::always_inline]] inline void lennard_jones_lanes(int n, const double* r2, const LennardJonesLanes& b,
                                                       const TaperOrNone& taper) {
#pragma omp simd
  for (int q = 0; q < n; ++q) {
    const double rv2 = b.rv[q] * b.rv[q], eps = b.eps[q], d = r2[q];
    const double none = b.rv[q] == 0.0;
    double e, g = 0.0;
    if constexpr (Grad) {
      const double p6 = rv2 * rv2 * rv2 / (d * d * d);
      const double p12 = p6 * p6;
      const double pair_e = eps * (p12 - 2.0 * p6), pair_g = -12.0 * eps * (p12 - p6) / d;
      e = none ? 0.0 : pair_e;
      g = none ? 0.0 : pair_g;
    } else {
      const double p6 = rv2 / (d * d * d) * rv2 * rv2;
      const double pair_e = eps * (p6 * p6 - 2.0 * p6);
      e = none ? 0.0 : pair_e;
    }
    if constexpr (Tapered) {
      const double r = std::sqrt(d);
      const double tap = taper.value(r);
      const bool beyond = d > taper.start_squared;
      if constexpr (Grad) {
        const double tapered_g = e * taper.slope(r) / r + g * tap;
        g = beyond ? tapered_g : g;
      }
      const double tapered_e = e * tap;
      e = beyond ? tapered_e : e;
    }
    b.e[q] = e;
    if constexpr (Grad) b.g[q] = g;
  }
}

// The pair values of the first n pairs, with the taper for those beyond its
// start unless taper is null (none is).
template <bool Grad>
[[gnu::always_inline]] inline void lennard_jones_kernel(int n, const double* r2, const LennardJonesLanes& b,
                                                        const Taper* taper) {
  if (taper) {
    const Taper local = *taper;  // in registers through the loop
    lennard_jones_lanes<Grad, true>(n, r2, b, local);
  } else {
    lennard_jones_lanes<Grad, false>(n, r2, b, nullptr);
  }
}

// The pair values of a block, with the taper for the pairs beyond its start
// (taper null: none is).  Compiled also for AVX2 and chosen at load time.
[[gnu::target_clones("avx2", "default")]] void lennard_jones_values(bool grad, int n, const double* r2,
                                                                     const Taper* taper, LennardJonesBlock& b) {
  const LennardJonesLanes lanes(b);
  if (grad)
    lennard_jones_kernel<true>(n, r2, lanes, taper);
  else
    lennard_jones_kernel<false>(n, r2, lanes, taper);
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

// The pairs of outer site s (0-based) of the packed pass with the sites after
// it (vdw_packed_pairs.h), chunk by chunk, with the values of the block path.
template <bool Grad>
[[gnu::always_inline]] inline void packed_row_values(const CallTables& t, const packed::PackedSites& p, int s,
                                                     packed::SiteArrays& a, Sums& sums) {
  static_assert(packed::kChunk == pairs::kPairBlock);
  const int n = p.count;
  const double xi = p.x[s], yi = p.y[s], zi = p.z[s];
  const OuterSite o(t, p.atom[s]);
  packed::Chunk c;
  packed::RowSums out;
  LennardJonesBlock b;
  if (p.one_class) {
    const int k = p.cls[0] - 1;
    for (int q = 0; q < packed::kChunk; ++q) {
      b.rv[q] = o.r[k];
      b.eps[q] = o.e[k];
    }
  }
  for (int first = s + 1; first < n; first += packed::kChunk) {
    const int m = n - first < packed::kChunk ? n - first : packed::kChunk;
    packed::separations(p, xi, yi, zi, first, m, c);
    if (!p.one_class) {
      const int* cls = p.cls.data() + first;
      for (int q = 0; q < m; ++q) {
        b.rv[q] = o.r[cls[q] - 1];
        b.eps[q] = o.e[cls[q] - 1];
      }
    }
    // The largest distance tells whether any pair is tapered or beyond the
    // cut-off.
    double largest = 0.0;
#pragma omp simd reduction(max : largest)
    for (int q = 0; q < m; ++q) largest = c.r2[q] > largest ? c.r2[q] : largest;
    lennard_jones_kernel<Grad>(m, c.r2, LennardJonesLanes(b), largest > t.taper.start_squared ? &t.taper : nullptr);
    if (largest > t.cutoff_squared)
      for (int q = 0; q < m; ++q)
        if (c.r2[q] > t.cutoff_squared) b.e[q] = b.g[q] = 0.0;
    packed::add_chunk<Grad, false>(p, p.mol[s], first, m, c, b.e, b.g, nullptr, a, out);
  }
  packed::store_row<Grad, false>(s, out, a, sums);
}

// One row of the packed pass.  Compiled also for AVX2 and AVX-512 and chosen
// at load time.
[[VARNOS_WIDE_CLONES]] void packed_row(bool grad, const CallTables& t, const packed::PackedSites& p, int s,
                                       packed::SiteArrays& a, Sums& sums) {
  if (grad)
    packed_row_values<true>(t, p, s, a, sums);
  else
    packed_row_values<false>(t, p, s, a, sums);
}

// The packed pass of a cluster whose pairs need no test; false (nothing
// done) otherwise.
template <bool Grad>
bool run_packed(const CallTables& t, const pairs::SiteSet& sites, Sums& sums) {
  static packed::PackedSites p;
  if (!vdw_thread_work.packed || !packed::pack_plain_sites(t, sites, nullptr, p)) return false;
  const double m = sites.count;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
  packed::run_pass(p, threads, sums,
                   [&](int s, packed::SiteArrays& a, Sums& row_sums) { packed_row(Grad, t, p, s, a, row_sums); });
  return true;
}

// The pair values of the neighbour-list rows of a call whose pairs need no
// test (pairs::list_row_pairs): the Lennard-Jones arithmetic and the taper
// on the partners within the cut-off alone, the radius and depth of the
// outer site's class (column r, e of the class-pair tables) with each
// partner's class read from its packed record, or with one class the
// call's single pair (same_rv, same_eps: a chunk's worth of copies); the
// molecules compared unless every atom is a molecule of its own.
template <bool Grad>
struct ListRowValues {
  const CallTables& t;
  const double *r, *e_col;
  const double *same_rv, *same_eps;  // null unless one class
  int mol;
  bool own_molecules;
  [[gnu::always_inline]] void operator()(const pairs::RowChunk& c, double* e, double* g, double* inter) const {
    const int n = c.count;
    double rv_of[pairs::kRowChunk], eps_of[pairs::kRowChunk];
    const double *rv = same_rv, *eps = same_eps;
    if (!same_rv) {
      for (int j = 0; j < n; ++j) {
        const int kc = static_cast<int>(c.value[j]) - 1;
        rv_of[j] = r[kc];
        eps_of[j] = e_col[kc];
      }
      rv = rv_of;
      eps = eps_of;
    }
    lennard_jones_kernel<Grad>(n, c.r2, LennardJonesLanes(rv, eps, e, g),
                               c.largest_r2 > t.taper.start_squared ? &t.taper : nullptr);
    if constexpr (Grad) {
      if (own_molecules) {
        for (int j = 0; j < n; ++j) inter[j] = e[j];
      } else {
        for (int j = 0; j < n; ++j) inter[j] = c.molecule_of(j) != mol ? e[j] : 0.0;
      }
    }
  }
};

// The neighbour-list rows of a call whose pairs need no test, in an
// orthogonal cell or none (pairs::list_row_pairs); with one class, its pair's
// radius and depth a chunk's worth of times.
struct ListRows {
  const CallTables& t;
  pairs::ListRows rows;
  bool one_class, own_molecules;
  double same_rv[pairs::kRowChunk], same_eps[pairs::kRowChunk];
};

// The neighbour-list row of slot k (count slots from row).  Compiled also
// for AVX2 and AVX-512 and chosen at load time.
[[VARNOS_WIDE_CLONES]] void list_row_values(bool grad, const ListRows& x, int k,
                                                                         const int* row, int count, Sums& sums,
                                                                         unsigned char* touched) {
  const CallTables& t = x.t;
  const int it = static_cast<int>(x.rows.packed[4L * (k - 1) + 3]);
  const long column = static_cast<long>(t.class_rows) * (it - 1);
  const int mol = x.own_molecules ? 0 : x.rows.molecule[k];
  const double* same_rv = x.one_class ? x.same_rv : nullptr;
  const double* same_eps = x.one_class ? x.same_eps : nullptr;
  const ListRowValues<true> with_gradient{t, t.radius + column, t.epsilon + column, same_rv, same_eps, mol,
                                          x.own_molecules};
  const ListRowValues<false> energy{t, t.radius + column, t.epsilon + column, same_rv, same_eps, mol,
                                    x.own_molecules};
  if (grad) {
    if (x.one_class)
      pairs::list_row_pairs<true, false>(x.rows, k, row, count, with_gradient, sums, touched);
    else
      pairs::list_row_pairs<true, true>(x.rows, k, row, count, with_gradient, sums, touched);
  } else {
    if (x.one_class)
      pairs::list_row_pairs<false, false>(x.rows, k, row, count, energy, sums, touched);
    else
      pairs::list_row_pairs<false, true>(x.rows, k, row, count, energy, sums, touched);
  }
}

// The neighbour-list pass of a call whose pairs need no test in an
// orthogonal cell or none, the rows in the order of space; false (nothing
// done) otherwise.
template <bool Grad>
bool run_list_rows(const CallTables& t, const pairs::SiteSet& sites, Sums& sums) {
  const pairs::FastImage image;
  if (!vdw_thread_work.packed || !(image.none || image.orthogonal) || !packed::plain_call(t, sites)) return false;
  static pairs::SpaceRows space;
  const int n = atom_table.atom_count;
  const bool own_molecules = molecules.molecule_count == n;
  bool one_class = true;
  for (int s = 2; s <= sites.count && one_class; ++s)
    one_class = t.vdw_class[sites.atom[s]] == t.vdw_class[sites.atom[1]];
  const NeighborLists& nl = neighbor_lists;
  ListRows rows{t,
                pairs::pack_rows_in_space(
                    sites, [&](int i) { return static_cast<double>(t.vdw_class[i]); }, image, t.cutoff_squared,
                    nl.vdw_list_count, nl.vdw_list, nl.list_stamp(1), own_molecules ? nullptr : t.molecule, space),
                one_class, own_molecules, {}, {}};
  if (one_class && sites.count > 0) {
    const long c = t.vdw_class[sites.atom[1]] - 1, at = static_cast<long>(t.class_rows) * c + c;
    std::fill(rows.same_rv, rows.same_rv + pairs::kRowChunk, t.radius[at]);
    std::fill(rows.same_eps, rows.same_eps + pairs::kRowChunk, t.epsilon[at]);
  }
  pairs::rows_in_space<Grad>(space, pairs::space_block_policy(vdw_thread_work.list_pairs), vdw_thread_count(), 0,
                             sums, [&](int k, Sums& row_sums, unsigned char* touched, double*, int*) {
                               list_row_values(Grad, rows, k, space.row(k), space.row_length(k), row_sums, touched);
                             });
  return true;
}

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
    pairs::list_block_driver(sites, pair, nl.vdw_list_count, nl.vdw_list, t.cutoff_squared,
                             pairs::list_block_policy(vdw_thread_work.list_pairs, t.n), vdw_thread_count(), w.pairs,
                             sums);
  } else {
    const double m = sites.count;
    const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
    pairs::direct_block_driver(sites, pair, threads, w.pairs, sums);
  }
}

template <bool Grad>
void block_pairs(bool list) {
  LoopFrame f(Grad, true, false);
  if (list ? run_list_rows<Grad>(f.t, f.sites, f.sums) : run_packed<Grad>(f.t, f.sites, f.sums)) {
    // done
  } else if (plain_sites(f.t, f.sites))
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
