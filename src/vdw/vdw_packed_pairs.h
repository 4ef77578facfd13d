// All site pairs at their direct distance for a call whose pairs need no
// test (no groups, no exclusions, no reduced site and every site atom
// active, decided once per call): the sites are packed by site index into
// contiguous arrays, so that the partners of an outer site s are the
// contiguous run s + 1 .. count, read and written as vectors.
//
// The partners' gradient and diagonal go to per-site arrays that the
// partners' slots are added to as vectors (each partner once per outer
// site, in the order of the outer sites); the outer site's own sums run in
// four fixed lanes per chunk of partners, so that every vector width gives
// the same bits.  The outer sites run in fixed blocks set by their pairs
// alone, each block with per-site arrays and sums of its own, added in block
// order: the same bits on any number of threads.
#pragma once

#include <omp.h>

#include <algorithm>
#include <vector>

#include "system/pair_block_sums.h"
#include "vdw/vdw_loops.h"

namespace varnos::vdw::packed {

// Partners evaluated together: the chunk's values stay in the first-level cache.
constexpr int kChunk = 128;

// The sites of a call by site index (0-based): reduced positions, the
// per-atom mean squared width (GDA), van der Waals class and molecule.
struct PackedSites {
  int count = 0;
  std::vector<double> x, y, z, m2;
  std::vector<int> atom, cls, mol;  // mol: four slots of padding after the last site
  bool one_class = true;        // every site has the same class
  bool own_molecules = false;   // every site is in a molecule of its own
};

// Packs the sites of a call; false when some pair would need a test (groups,
// exclusions, a reduced site or an inactive site atom), which leaves the
// call to the general drivers.  m2: the widths by atom (index 1 first), or
// null.
// Whether no pair of the call needs a test: no groups, no exclusions, no
// reduced site and every site atom active.
inline bool plain_call(const CallTables& t, const pairs::SiteSet& sites) {
  if (t.use_groups || sites.exclusions || !sites.all_active) return false;
  for (int s = 1; s <= sites.count; ++s)
    if (t.red_atom[sites.atom[s]] != sites.atom[s]) return false;
  return true;
}

inline bool pack_plain_sites(const CallTables& t, const pairs::SiteSet& sites, const double* m2, PackedSites& p) {
  if (!plain_call(t, sites)) return false;
  const int n = sites.count;
  p.count = n;
  p.x.resize(n);
  p.y.resize(n);
  p.z.resize(n);
  p.m2.assign(n, 0.0);
  p.atom.resize(n);
  p.cls.resize(n);
  p.mol.assign(n + 4, 0);
  p.one_class = true;
  int mol_max = 0;
  for (int s = 0; s < n; ++s) {
    const int i = sites.atom[s + 1];
    p.atom[s] = i;
    p.x[s] = sites.x[i];
    p.y[s] = sites.y[i];
    p.z[s] = sites.z[i];
    if (m2) p.m2[s] = m2[i];
    p.cls[s] = t.vdw_class[i];
    p.mol[s] = t.molecule[i];
    p.one_class = p.one_class && p.cls[s] == p.cls[0];
    mol_max = std::max(mol_max, p.mol[s]);
  }
  std::vector<unsigned char> seen(mol_max + 1, 0);
  p.own_molecules = true;
  for (int s = 0; s < n && p.own_molecules; ++s) {
    p.own_molecules = p.mol[s] >= 0 && !seen[p.mol[s]];
    seen[p.mol[s]] = 1;
  }
  return true;
}

// Per-site gradient and diagonal of one thread, by site index.
struct SiteArrays {
  std::vector<double> gx, gy, gz, dx, dy, dz;
  // n sites and the four slots of padding after them.
  void clear(int n, bool grad, bool diag) {
    n += 4;
    if (grad) {
      gx.assign(n, 0.0);
      gy.assign(n, 0.0);
      gz.assign(n, 0.0);
    }
    if (diag) {
      dx.assign(n, 0.0);
      dy.assign(n, 0.0);
      dz.assign(n, 0.0);
    }
  }
};

// The separations of one chunk of partners.
struct Chunk {
  double xr[kChunk], yr[kChunk], zr[kChunk], r2[kChunk];
};


// The separations of the partners first .. first + n - 1 from (xi, yi, zi).
[[gnu::always_inline]] inline void separations(const PackedSites& p, double xi, double yi, double zi, int first,
                                               int n, Chunk& c) {
  const double *x = p.x.data() + first, *y = p.y.data() + first, *z = p.z.data() + first;
#pragma omp simd
  for (int q = 0; q < n; ++q) {
    const double xr = xi - x[q], yr = yi - y[q], zr = zi - z[q];
    c.xr[q] = xr;
    c.yr[q] = yr;
    c.zr[q] = zr;
    c.r2[q] = xr * xr + yr * yr + zr * zr;
  }
}

// The outer site's sums of a row and the four lanes they are formed in
// (system/pair_block_sums.h).
using pairs::lane_sum;
using pairs::LaneSums;
using pairs::Lanes;
using pairs::lanes_at;
using pairs::LanesAt;
using pairs::RowSums;

// Pads a chunk of n pairs to a multiple of four with pairs that add zero;
// returns the padded count.
[[gnu::always_inline]] inline int pad_chunk(int n, Chunk& c, double* e, double* g, double* v) {
  const int padded = (n + 3) & ~3;
  for (int q = n; q < padded; ++q) {
    c.xr[q] = c.yr[q] = c.zr[q] = 0.0;
    e[q] = g[q] = 0.0;
    if (v) v[q] = 0.0;
  }
  return padded;
}

// Adds the chunk's pairs to the partners' slots (minus the gradient, plus
// the diagonal) and forms the outer site's sums in four lanes (LaneSums).
// The diagonal of the pair block v d d^T + g I is formed as in the general
// loops.  The chunk is padded to a multiple of four with pairs that add zero
// (the per-site arrays and the molecules have four slots of padding after
// the last site, which only such pairs touch).  When every site is in a
// molecule of its own, the inter-molecular lanes would take the energy
// lanes' values in the same order, so the energy lanes serve for both.
// groups (optional): the groups of four pairs (pairs 4 t .. 4 t + 3 for each
// t listed, ascending) outside which every pair adds +0.0 to every value;
// the others are left out, which changes no sum (none is ever -0.0).
template <bool Grad, bool Diag>
[[gnu::always_inline]] inline void add_chunk(const PackedSites& p, int moli, int first, int n, Chunk& c,
                                             double* e, double* g, double* v, SiteArrays& a, RowSums& out,
                                             const unsigned char* groups = nullptr, int group_count = 0) {
  const int padded = pad_chunk(n, c, e, g, Diag ? v : nullptr);
  const bool own_molecules = p.own_molecules;
  double inter[kChunk];
  if (Grad && !own_molecules) {
    const int* mol = p.mol.data() + first;
#pragma omp simd
    for (int q = 0; q < padded; ++q) inter[q] = mol[q] != moli ? e[q] : 0.0;
  }
  // The slots of the chunk's partners (the arrays' own pointers: the vector
  // stores may alias anything, which would make the compiler reload them).
  double *gx = nullptr, *gy = nullptr, *gz = nullptr, *dx = nullptr, *dy = nullptr, *dz = nullptr;
  if constexpr (Grad) {
    gx = a.gx.data() + first;
    gy = a.gy.data() + first;
    gz = a.gz.data() + first;
  }
  if constexpr (Diag) {
    dx = a.dx.data() + first;
    dy = a.dy.data() + first;
    dz = a.dz.data() + first;
  }
  LaneSums sums;
  auto add_group = [&](int q) __attribute__((always_inline)) {
    const Lanes xr = lanes_at(c.xr + q), yr = lanes_at(c.yr + q), zr = lanes_at(c.zr + q);
    const Lanes gq = lanes_at(g + q);
    sums.e += lanes_at(e + q);
    if constexpr (Grad) {
      const Lanes dedx = gq * xr, dedy = gq * yr, dedz = gq * zr;
      lanes_at(gx + q) -= dedx;
      lanes_at(gy + q) -= dedy;
      lanes_at(gz + q) -= dedz;
      if (!own_molecules) sums.inter += lanes_at(inter + q);
      sums.add_gradient(xr, yr, zr, dedx, dedy, dedz);
    }
    if constexpr (Diag) {
      const Lanes vq = lanes_at(v + q);
      const Lanes txx = vq * xr * xr + gq, tyy = vq * yr * yr + gq, tzz = vq * zr * zr + gq;
      lanes_at(dx + q) += txx;
      lanes_at(dy + q) += tyy;
      lanes_at(dz + q) += tzz;
      sums.dx += txx;
      sums.dy += tyy;
      sums.dz += tzz;
    }
  };
  if (groups)
    for (int t = 0; t < group_count; ++t) add_group(4 * groups[t]);
  else
    for (int q = 0; q < padded; q += 4) add_group(q);
  if (Grad && own_molecules) sums.inter = sums.e;
  sums.store<Grad, Diag>(out);
}

// The results of one block of rows of a pass.
struct BlockResults {
  SiteArrays arrays;
  Sums sums;
};

// Runs row(s, arrays, sums) for every outer site s = 0 .. count - 2 (0-based)
// on at most the given number of threads and adds the results to total: the
// per-site gradient (diagonal) to total.grad (total.diag) of the site's atom,
// the scalars to total's.  row adds the outer site's own sums to its slot of
// arrays and the scalars to sums.  The rows run in fixed blocks set by their
// pairs alone (as the other all-pairs walks, pairs::for_each_site), each
// block into results of its own, added in block order: the bits do not
// depend on the number of threads.
template <class Row>
void run_pass(const PackedSites& p, int threads, Sums& total, const Row& row) {
  const bool grad = total.grad != nullptr, diag = total.diag != nullptr;
  const int n = p.count;
  static std::vector<BlockResults> work;
  static pairs::RowBlocks plan;
  const long outputs = (grad ? 3L * n : 0L) + (diag ? 3L * n : 0L);
  pairs::plan_triangle(plan, 0, n - 2, n - 1, pairs::kDirectPairsPerBlock, outputs);
  const int blocks = plan.count();
  if (static_cast<int>(work.size()) < blocks) work.resize(blocks);
  // Adds the blocks' x, y, z arrays of site s, in block order, to the three
  // values at out.
  using Column = std::vector<double> SiteArrays::*;
  auto merge = [&](double* out, Column ax, Column ay, Column az, int s) {
    double vx = out[0], vy = out[1], vz = out[2];
    for (int b = 0; b < blocks; ++b) {
      vx += (work[b].arrays.*ax)[s];
      vy += (work[b].arrays.*ay)[s];
      vz += (work[b].arrays.*az)[s];
    }
    out[0] = vx;
    out[1] = vy;
    out[2] = vz;
  };
  // Sites from .. to - 1 (each the slot of an atom of its own).
  auto add_sites = [&](int from, int to) {
    for (int s = from; s < to; ++s) {
      const long slot = 3L * (p.atom[s] - 1);
      if (grad) merge(total.grad + slot, &SiteArrays::gx, &SiteArrays::gy, &SiteArrays::gz, s);
      if (diag) merge(total.diag + slot, &SiteArrays::dx, &SiteArrays::dy, &SiteArrays::dz, s);
    }
  };
  auto run_block = [&](int b) {
    BlockResults& r = work[b];
    r.arrays.clear(n, grad, diag);
    r.sums = Sums{};
    for (long s = plan.begin(b); s < plan.end(b); ++s) row(static_cast<int>(s), r.arrays, r.sums);
  };
  const int team = plan.threads(threads);
  if (team <= 1) {
    for (int b = 0; b < blocks; ++b) run_block(b);
    add_sites(0, n);
  } else {
#pragma omp parallel num_threads(team)
    {
#pragma omp for schedule(dynamic, 1)
      for (int b = 0; b < blocks; ++b) run_block(b);
      // The sites' merges on the threads too, each in block order.
      const int sites = pairs::kMergeChunk / 8, runs = (n + sites - 1) / sites;
#pragma omp for schedule(dynamic, 1)
      for (int run = 0; run < runs; ++run) add_sites(run * sites, std::min(n, (run + 1) * sites));
    }
  }
  for (int b = 0; b < blocks; ++b) total.add_scalars(work[b].sums);
}

// Adds the outer site s's sums to its slot and the scalars to sums.
template <bool Grad, bool Diag>
[[gnu::always_inline]] inline void store_row(int s, const RowSums& r, SiteArrays& a, Sums& sums) {
  r.add_scalars_to<Grad>(sums);
  if constexpr (Grad) {
    a.gx[s] += r.gx;
    a.gy[s] += r.gy;
    a.gz[s] += r.gz;
  }
  if constexpr (Diag) {
    a.dx[s] += r.dx;
    a.dy[s] += r.dy;
    a.dz[s] += r.dz;
  }
}

}  // namespace varnos::vdw::packed
