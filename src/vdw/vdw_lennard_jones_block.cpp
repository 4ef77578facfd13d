// The Lennard-Jones double loop of a system without a cell (a cluster) and
// the neighbour-list loop as blocks of partners: the pair values and the
// taper as vector loops with the same operations as the scalar pair function
// and taper, so that each pair adds what the pair loops add.  Compiled like
// the smoothed pairs (see the build).
#include "vdw/vdw_lennard_jones_block.h"

#include <cmath>
#include <vector>

#include "vdw/vdw_block_sums.h"
#include "vdw/vdw_loops.h"
#include "vdw/vdw_packed_pairs.h"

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
    lennard_jones_kernel<Grad>(m, c.r2, b);
    if (largest > t.taper.start_squared) taper_kernel<Grad>(t.taper, m, c.r2, b);
    if (largest > t.cutoff_squared)
      for (int q = 0; q < m; ++q)
        if (c.r2[q] > t.cutoff_squared) b.e[q] = b.g[q] = 0.0;
    packed::add_chunk<Grad, false>(p, p.mol[s], first, m, c, b.e, b.g, nullptr, a, out);
  }
  packed::store_row<Grad, false>(s, out, a, sums);
}

// One row of the packed pass.  Compiled also for AVX2 and AVX-512 and chosen
// at load time.
[[gnu::target_clones("avx512f", "avx2", "default")]] void packed_row(bool grad, const CallTables& t,
                                                                    const packed::PackedSites& p, int s,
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

// Adds a chunk of listed partners k to their atoms' gradient (minus) and to
// the outer site's sums in four lanes (as packed::add_chunk; the chunk is
// padded with partners that add zero, which touch no atom).
template <bool Grad>
[[gnu::always_inline]] inline void add_list_chunk(const CallTables& t, const OuterSite& o, const int* k, int n,
                                                  packed::Chunk& c, LennardJonesBlock& b, Sums& sums,
                                                  packed::RowSums& out) {
  using packed::Lanes;
  using packed::lanes_at;
  const int padded = packed::pad_chunk(n, c, b.e, b.g, nullptr);
  double inter[packed::kChunk];
  if constexpr (Grad) {
    for (int q = 0; q < n; ++q) inter[q] = t.molecule[k[q]] != o.mol ? b.e[q] : 0.0;
    for (int q = n; q < padded; ++q) inter[q] = 0.0;
    for (int q = 0; q < n; ++q) {
      double* pk = sums.grad + 3L * (k[q] - 1);
      const double g = b.g[q];
      pk[0] -= g * c.xr[q];
      pk[1] -= g * c.yr[q];
      pk[2] -= g * c.zr[q];
    }
  }
  packed::LaneSums lanes;
  for (int q = 0; q < padded; q += 4) {
    lanes.e += lanes_at(b.e + q);
    if constexpr (Grad) {
      const Lanes xr = lanes_at(c.xr + q), yr = lanes_at(c.yr + q), zr = lanes_at(c.zr + q), g = lanes_at(b.g + q);
      lanes.inter += lanes_at(inter + q);
      lanes.add_gradient(xr, yr, zr, g * xr, g * yr, g * zr);
    }
  }
  lanes.store<Grad, false>(out);
}

// The neighbour-list rows of a call whose pairs need no test, in an
// orthogonal cell or none: the partners' positions are read from one packed
// record per atom, imaged by selections as vectors (a partner that the one
// fold does not bring within the half cell takes the general fold), and
// every listed partner is evaluated, those beyond the cut-off adding zero.
struct ListRows {
  const CallTables& t;
  const pairs::SiteSet& sites;
  const double* packed;  // by atom (index 1 first): x, y, z and the class, 4 per atom
  bool one_class;
  pairs::FastImage image;
};

// The partners of outer site s in its row, chunk by chunk; the partners'
// gradient goes to sums.grad, the outer site's own sums run in four lanes
// (as the packed all-pairs pass).
template <bool Grad>
[[gnu::always_inline]] inline void list_row(const ListRows& x, int s, const int* row, int count, Sums& sums) {
  const CallTables& t = x.t;
  const int i = x.sites.atom[s];
  const OuterSite o(t, i);
  const double xi = x.sites.x[i], yi = x.sites.y[i], zi = x.sites.z[i];
  const double* P = x.packed - 4;
  const pairs::FastImage& image = x.image;
  const bool fold = !image.none;
  const double lx = image.lx, ly = image.ly, lz = image.lz, hx = image.hx, hy = image.hy, hz = image.hz;
  const double jump = image_detail::kFoldJumpPeriods;
  const double jx = jump * lx, jy = jump * ly, jz = jump * lz;
  packed::Chunk c;
  packed::RowSums out;
  LennardJonesBlock b;
  int k[packed::kChunk];
  if (x.one_class) {
    const int kc = t.vdw_class[i] - 1;
    for (int q = 0; q < packed::kChunk; ++q) {
      b.rv[q] = o.r[kc];
      b.eps[q] = o.e[kc];
    }
  }
  for (int first = 0; first < count; first += packed::kChunk) {
    const int m = count - first < packed::kChunk ? count - first : packed::kChunk;
    for (int q = 0; q < m; ++q) k[q] = x.sites.atom[row[first + q]];
    double unusual = 0.0;  // 1 when some component needs the general fold
    if (fold) {
#pragma omp simd reduction(max : unusual)
      for (int q = 0; q < m; ++q) {
        const int at = 4 * k[q];
        const double x0 = xi - P[at], y0 = yi - P[at + 1], z0 = zi - P[at + 2];
        double xr = x0 > hx ? x0 - lx : x0;
        xr = x0 < -hx ? x0 + lx : xr;
        double yr = y0 > hy ? y0 - ly : y0;
        yr = y0 < -hy ? y0 + ly : yr;
        double zr = z0 > hz ? z0 - lz : z0;
        zr = z0 < -hz ? z0 + lz : zr;
        // Every test evaluated (no short cut), so that the loop is one vector path.
        const bool odd = (std::fabs(xr) > hx) | (std::fabs(yr) > hy) | (std::fabs(zr) > hz) |
                         !(std::fabs(x0) < jx) | !(std::fabs(y0) < jy) | !(std::fabs(z0) < jz);
        const double flag = odd ? 1.0 : 0.0;
        unusual = flag > unusual ? flag : unusual;
        c.xr[q] = xr;
        c.yr[q] = yr;
        c.zr[q] = zr;
        c.r2[q] = xr * xr + yr * yr + zr * zr;
      }
    } else {
#pragma omp simd
      for (int q = 0; q < m; ++q) {
        const int at = 4 * k[q];
        const double xr = xi - P[at], yr = yi - P[at + 1], zr = zi - P[at + 2];
        c.xr[q] = xr;
        c.yr[q] = yr;
        c.zr[q] = zr;
        c.r2[q] = xr * xr + yr * yr + zr * zr;
      }
    }
    if (unusual != 0.0) {
      for (int q = 0; q < m; ++q) {
        const double* pk = P + 4L * k[q];
        double xr = xi - pk[0], yr = yi - pk[1], zr = zi - pk[2];
        image.selected(xr, yr, zr);
        c.xr[q] = xr;
        c.yr[q] = yr;
        c.zr[q] = zr;
        c.r2[q] = xr * xr + yr * yr + zr * zr;
      }
    }
    if (!x.one_class) {
      for (int q = 0; q < m; ++q) {
        const int kc = static_cast<int>(P[4L * k[q] + 3]) - 1;
        b.rv[q] = o.r[kc];
        b.eps[q] = o.e[kc];
      }
    }
    double largest = 0.0;
#pragma omp simd reduction(max : largest)
    for (int q = 0; q < m; ++q) largest = c.r2[q] > largest ? c.r2[q] : largest;
    lennard_jones_kernel<Grad>(m, c.r2, b);
    if (largest > t.taper.start_squared) taper_kernel<Grad>(t.taper, m, c.r2, b);
    if (largest > t.cutoff_squared) {
      const double cut = t.cutoff_squared;
#pragma omp simd
      for (int q = 0; q < m; ++q) {
        const bool beyond = c.r2[q] > cut;
        b.e[q] = beyond ? 0.0 : b.e[q];
        b.g[q] = beyond ? 0.0 : b.g[q];
      }
    }
    add_list_chunk<Grad>(t, o, k, m, c, b, sums, out);
  }
  out.add_scalars_to<Grad>(sums);
  if constexpr (Grad) sums.add(i, out.gx, out.gy, out.gz);
}

// One neighbour-list row.  Compiled also for AVX2 and AVX-512 and chosen at
// load time.
[[gnu::target_clones("avx512f", "avx2", "default")]] void list_row_values(bool grad, const ListRows& x, int s,
                                                                         const int* row, int count, Sums& sums) {
  if (grad)
    list_row<true>(x, s, row, count, sums);
  else
    list_row<false>(x, s, row, count, sums);
}

// The neighbour-list pass of a call whose pairs need no test in an
// orthogonal cell or none; false (nothing done) otherwise.
template <bool Grad>
bool run_list_rows(const CallTables& t, const pairs::SiteSet& sites, Sums& sums) {
  const pairs::FastImage image;
  if (!vdw_thread_work.packed || !(image.none || image.orthogonal) || !packed::plain_call(t, sites)) return false;
  static std::vector<double> packed_atoms;
  const int n = atom_table.atom_count;
  packed_atoms.assign(4L * n, 0.0);
  bool one_class = true;
  const int first_class = sites.count > 0 ? t.vdw_class[sites.atom[1]] : 0;
  for (int s = 1; s <= sites.count; ++s) {
    const int i = sites.atom[s];
    double* p = packed_atoms.data() + 4L * (i - 1);
    p[0] = sites.x[i];
    p[1] = sites.y[i];
    p[2] = sites.z[i];
    p[3] = t.vdw_class[i];
    one_class = one_class && t.vdw_class[i] == first_class;
  }
  const ListRows rows{t, sites, packed_atoms.data(), one_class, image};
  const NeighborLists& nl = neighbor_lists;
  double listed = 0.0;
  for (int s = 1; s <= sites.count; ++s) listed += nl.vdw_list_count(s);
  const int threads = pairs::threads_for(listed, vdw_thread_count(), vdw_thread_work.list_pairs);
  pairs::for_each_site(sites.count, n, threads, vdw_work().pairs, sums, [&](int s, double*, int*, Sums& row_sums) {
    list_row_values(Grad, rows, s, nl.vdw_list.column(s), nl.vdw_list_count(s), row_sums);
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
