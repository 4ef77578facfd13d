// The sums of a block of pairs handed to a block functor of the pair layer
// (direct_block_driver, list_block_driver) whose pairs each act on their two
// atoms alone: from each pair's energy e, gradient factor g (dE/dr / r) and,
// with the diagonal, Hessian factors h and v, the energy and, with Grad, the
// gradient, the virial and the inter-molecular energy, with Diag the Hessian
// diagonal of the pair block T = v d d^T + h I (h is dE/dr / r as well, for
// a term that forms it apart from g) of the atoms that receive it.  The outer atom's
// shares are summed over the block and added once.
//
// Also the outer site's sums in four fixed lanes (the same bits at any
// vector width), and the neighbour-list rows of a call whose pairs need no
// test: the sites' records packed in the order of space, the partners read
// from them, imaged by selections as vectors, kept when within the cut-off,
// their values formed by the term as a vector loop and summed in the four
// lanes, the rows in fixed blocks whose sums are added in block order.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "system/pair_layer.h"
#include "system/row_blocks.h"

namespace varnos::pairs {

// The receiver of every atom's diagonal.
struct EveryAtom {
  bool operator[](int) const { return true; }
};

// Nothing more of a pair.
struct NoPairExtra {
  void operator()(int, int) const {}
};

// Adds the pairs of block b of the outer atom i (molecule mol_i) to s.
// molecule: by atom; receives[a]: whether atom a's diagonal is formed;
// extra(q, k) adds what else the term sums of pair q with partner k, in the
// same pass.
template <bool Grad, bool Diag, class Receives = EveryAtom, class Extra = NoPairExtra>
[[gnu::always_inline]] inline void add_block_sums(int i, int mol_i, const int* molecule, const PairBlock& b,
                                                  const double* e, const double* g, const double* h,
                                                  const double* v, PairSums& s,
                                                  const Receives& receives = Receives{},
                                                  const Extra& extra = Extra{}) {
  double energy = 0.0, inter = 0.0, gx = 0.0, gy = 0.0, gz = 0.0, dx = 0.0, dy = 0.0, dz = 0.0;
  double vxx = 0.0, vyx = 0.0, vzx = 0.0, vyy = 0.0, vzy = 0.0, vzz = 0.0;
  for (int q = 0; q < b.count; ++q) {
    const int k = b.k[q];
    extra(q, k);
    energy += e[q];
    const double xr = b.xr[q], yr = b.yr[q], zr = b.zr[q];
    if constexpr (Grad) {
      const double dedx = g[q] * xr, dedy = g[q] * yr, dedz = g[q] * zr;
      gx += dedx;
      gy += dedy;
      gz += dedz;
      double* pk = s.grad + 3L * (k - 1);
      pk[0] -= dedx;
      pk[1] -= dedy;
      pk[2] -= dedz;
      vxx += xr * dedx;
      vyx += yr * dedx;
      vzx += zr * dedx;
      vyy += yr * dedy;
      vzy += zr * dedy;
      vzz += zr * dedz;
      if (mol_i != molecule[k]) inter += e[q];
    }
    if constexpr (Diag) {
      const double txx = v[q] * xr * xr + h[q], tyy = v[q] * yr * yr + h[q], tzz = v[q] * zr * zr + h[q];
      dx += txx;
      dy += tyy;
      dz += tzz;
      if (receives[k]) {
        double* dk = s.diag + 3L * (k - 1);
        dk[0] += txx;
        dk[1] += tyy;
        dk[2] += tzz;
      }
    }
  }
  s.energy += energy;
  if constexpr (Grad) {
    s.add(i, gx, gy, gz);
    s.vxx += vxx;
    s.vyx += vyx;
    s.vzx += vzx;
    s.vyy += vyy;
    s.vzy += vzy;
    s.vzz += vzz;
    s.inter += inter;
  }
  if constexpr (Diag) {
    if (receives[i]) {
      double* di = s.diag + 3L * (i - 1);
      di[0] += dx;
      di[1] += dy;
      di[2] += dz;
    }
  }
}

// The outer site's sums of one chunk.
struct RowSums {
  double energy = 0.0, inter = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
  double vxx = 0.0, vyx = 0.0, vzx = 0.0, vyy = 0.0, vzy = 0.0, vzz = 0.0;
  double dx = 0.0, dy = 0.0, dz = 0.0;
  // Adds the energy and, with the gradient, the inter-molecular energy and
  // the virial to the sums of a loop.
  template <bool Grad>
  [[gnu::always_inline]] void add_scalars_to(PairSums& s) const {
    s.energy += energy;
    if constexpr (Grad) {
      s.inter += inter;
      s.vxx += vxx;
      s.vyx += vyx;
      s.vzx += vzx;
      s.vyy += vyy;
      s.vzy += vzy;
      s.vzz += vzz;
    }
  }
};

// Four lanes of doubles: on any processor the same four IEEE operations per
// lane (one vector instruction, or two or four narrower ones).  lanes_at
// views four consecutive doubles as lanes (any alignment).
typedef double Lanes __attribute__((vector_size(32)));
typedef double LanesAt __attribute__((vector_size(32), aligned(8), may_alias));
[[gnu::always_inline]] inline const LanesAt& lanes_at(const double* p) { return *reinterpret_cast<const LanesAt*>(p); }
[[gnu::always_inline]] inline LanesAt& lanes_at(double* p) { return *reinterpret_cast<LanesAt*>(p); }
typedef double PairLanes __attribute__((vector_size(16)));
[[gnu::always_inline]] inline double lane_sum(const Lanes& v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The outer site's sums over a chunk in four lanes: lane l takes the pairs
// q = l mod 4 in order, and the lanes are added as (0 + 1) + (2 + 3).
struct LaneSums {
  static constexpr Lanes kZero = {0.0, 0.0, 0.0, 0.0};
  Lanes e = kZero, inter = kZero, gx = kZero, gy = kZero, gz = kZero;
  Lanes vxx = kZero, vyx = kZero, vzx = kZero, vyy = kZero, vzy = kZero, vzz = kZero;
  Lanes dx = kZero, dy = kZero, dz = kZero;
  // The gradient parts of four pairs with separations (xr, yr, zr) and
  // gradient (dedx, dedy, dedz).
  [[gnu::always_inline]] void add_gradient(const Lanes& xr, const Lanes& yr, const Lanes& zr, const Lanes& dedx,
                                           const Lanes& dedy, const Lanes& dedz) {
    gx += dedx;
    gy += dedy;
    gz += dedz;
    vxx += xr * dedx;
    vyx += yr * dedx;
    vzx += zr * dedx;
    vyy += yr * dedy;
    vzy += zr * dedy;
    vzz += zr * dedz;
  }
  template <bool Grad, bool Diag>
  [[gnu::always_inline]] void store(RowSums& out) const {
    out.energy += lane_sum(e);
    if constexpr (Grad) {
      out.inter += lane_sum(inter);
      out.gx += lane_sum(gx);
      out.gy += lane_sum(gy);
      out.gz += lane_sum(gz);
      out.vxx += lane_sum(vxx);
      out.vyx += lane_sum(vyx);
      out.vzx += lane_sum(vzx);
      out.vyy += lane_sum(vyy);
      out.vzy += lane_sum(vzy);
      out.vzz += lane_sum(vzz);
    }
    if constexpr (Diag) {
      out.dx += lane_sum(dx);
      out.dy += lane_sum(dy);
      out.dz += lane_sum(dz);
    }
  }
};

// ---------------------------------------------------------------------------
// Neighbour-list rows in the order of space.
//
// The sites are numbered anew along a walk over small cells of space, the
// slots 1 .. n, whenever their list changes: the list's rows are copied in
// slot order with their partners as slots, and the sites' records (x, y, z
// and the term's number) are packed by slot at every call.  The partners of
// a row lie within the list radius of its site, so their records lie close
// together in memory, whatever order the atoms were numbered in.  The rows
// are taken in slot order, in fixed blocks of consecutive slots set by the
// rows' lengths alone (RowBlocks).  A block sums the gradient by slot into a
// scratch array of its thread and marks the pages (kPageSlots slots) it
// touched; after the block the touched pages are kept as the block's share
// and the scratch is cleared again.  The shares are added page by page in
// block order, and each slot's sum then to the gradient of its atom: the
// same bits on any number of threads.

// Partners of one outer site taken together: their values stay in the
// first-level cache.
constexpr int kRowChunk = 128;

// Slots of a page of a block's gradient share.
constexpr int kPageShift = 4;
constexpr int kPageSlots = 1 << kPageShift;

// The partners of one chunk within the cut-off, in listed order: slots,
// separations, squared distances (the largest of them apart) and the number
// of each partner's packed record that belongs to the term; the atom of
// partner j is atom_of(j).
struct RowChunk {
  int count = 0;
  double largest_r2 = 0.0;
  const int* slot_atom = nullptr;      // by slot
  const int* slot_molecule = nullptr;  // by slot, when the call has them
  int slot[kRowChunk];
  // (four places more: a chunk's last four lanes are cleared at once)
  double xr[kRowChunk + 4], yr[kRowChunk + 4], zr[kRowChunk + 4], r2[kRowChunk], value[kRowChunk];
  int atom_of(int j) const { return slot_atom[slot[j]]; }
  int molecule_of(int j) const { return slot_molecule[slot[j]]; }
  RowChunk() = default;
  RowChunk(const RowChunk&) = delete;
  RowChunk& operator=(const RowChunk&) = delete;
};

// What the rows of one call read: the slot of every site (by site, index 0
// unused), the atom and, when the call has them, the molecule of every slot
// (index 0 unused), one record per slot (x, y, z and the term's number, slot
// 1 first), the image of an orthogonal cell or of none, the squared cut-off,
// and whether one fold of each component brings every pair of sites within
// the half cell (the sites span at most one and a half cell lengths per
// axis).
struct ListRows {
  const int* slot;
  const int* atom;
  const int* molecule;
  const double* packed;
  FastImage image;
  double cutoff_squared;
  bool one_fold;
};

// The slots of a list, its rows in slot order and the work of a call's
// blocks, kept between calls.
struct SpaceRows {
  // The list the slots and rows were made from: its stamp, storage and sites.
  unsigned long long stamp = 0;
  const int* entries = nullptr;
  int count = 0;
  std::vector<int> slot;       // by site, index 0 unused
  std::vector<int> site, atom, molecule;  // by slot, index 0 unused
  std::vector<long> first;     // by slot, index 0 unused, one more: its row's first place in rows
  std::vector<int> rows;       // the partners' slots
  std::vector<double> packed;  // 4 per slot, slot 1 first
  std::vector<unsigned> key;   // by site: its cell in the walk
  std::vector<int> cell;       // by cell: its first slot
  RowBlocks plan;
  double plan_least = -1.0;    // the least work of a block the plan was made for
  struct Thread {
    std::vector<double> grad;            // 3 per slot, slot 1 first; zero between blocks
    std::vector<unsigned char> touched;  // by page
    std::vector<double> scale;           // exclusion factors by atom, all 1 between sites
    std::vector<int> mark;               // 1-4 marks by atom
  };
  std::vector<Thread> threads;
  struct Share {
    PairSums sums;
    std::vector<int> pages;      // touched, increasing
    std::vector<double> values;  // 3 kPageSlots per page
  };
  std::vector<Share> shares;
  std::vector<double> sum;  // 3 per slot: the shares added in block order

  // The row of slot k.
  const int* row(int k) const { return rows.data() + first[k]; }
  int row_length(int k) const { return static_cast<int>(first[k + 1] - first[k]); }
};

namespace row_detail {

// The bits of v (below 1024) spread to every third bit.
inline unsigned spread3(unsigned v) {
  v = (v | (v << 16)) & 0x030000FFu;
  v = (v | (v << 8)) & 0x0300F00Fu;
  v = (v | (v << 4)) & 0x030C30C3u;
  v = (v | (v << 2)) & 0x09249249u;
  return v;
}

// Cell of a coordinate t in [0, 1) of m cells (anything else: cell 0).
inline unsigned cell_of(double t, int m) {
  const double c = t * m;
  return c >= 0.0 && c < m ? static_cast<unsigned>(c) : 0u;
}

// The slots of the sites at their current positions: a grid of 2^k cells
// per axis (about two sites a cell), walked in the order of interleaved cell
// bits; the cells of an orthogonal cell over its folded positions, without
// a cell over the sites' bounding box (low, high); the sites of one cell in
// increasing order.
inline void number_slots(const SiteSet& sites, const FastImage& image, const double low[3], const double high[3],
                         SpaceRows& w) {
  const int n = sites.count;
  int bits = 0;
  while (bits < 8 && (2 << (3 * bits)) < n) ++bits;
  const int m = 1 << bits;
  const double length[3] = {image.lx, image.ly, image.lz};
  w.key.resize(static_cast<std::size_t>(n) + 1);
  w.cell.assign((static_cast<std::size_t>(1) << (3 * bits)) + 1, 0);
  for (int s = 1; s <= n; ++s) {
    const int i = sites.atom[s];
    const double p[3] = {sites.x[i], sites.y[i], sites.z[i]};
    unsigned key = 0;
    for (int a = 0; a < 3; ++a) {
      double t;
      if (!image.none) {
        t = p[a] / length[a];
        t -= std::floor(t);
      } else {
        t = high[a] > low[a] ? (p[a] - low[a]) / (high[a] - low[a]) : 0.0;
      }
      key |= spread3(cell_of(t, m)) << a;
    }
    w.key[s] = key;
    ++w.cell[key + 1];
  }
  for (std::size_t c = 1; c < w.cell.size(); ++c) w.cell[c] += w.cell[c - 1];
  w.slot.resize(static_cast<std::size_t>(n) + 1);
  w.site.resize(static_cast<std::size_t>(n) + 1);
  for (int s = 1; s <= n; ++s) {
    const int k = ++w.cell[w.key[s]];
    w.slot[s] = k;
    w.site[k] = s;
  }
}

// The rows of the list in slot order, their partners as slots.
inline void copy_rows(const Array1<int>& list_count, const Array2<int>& list, SpaceRows& w) {
  const int n = w.count;
  w.first.resize(static_cast<std::size_t>(n) + 2);
  w.first[1] = 0;
  for (int k = 1; k <= n; ++k) w.first[k + 1] = w.first[k] + list_count(w.site[k]);
  w.rows.resize(static_cast<std::size_t>(w.first[n + 1]));
  for (int s = 1; s <= n; ++s) {
    const int* row = list.column(s);
    int* out = w.rows.data() + w.first[w.slot[s]];
    for (int j = 0, c = list_count(s); j < c; ++j) out[j] = w.slot[row[j]];
  }
}

}  // namespace row_detail

// The slots, rows and records of a call of the list (list_count, list, its
// stamp) over the given sites: the slots numbered and the rows copied again
// when the list or the sites differ from those w was made from (a stamp of 0
// always does); the records the position of each site and value(atom) of
// its atom; the molecule of each slot from molecule (by atom) unless null.
// Returns the rows of the call for the image and the squared cut-off.
template <class Value>
ListRows pack_rows_in_space(const SiteSet& sites, const Value& value, const FastImage& image, double cutoff_squared,
                            const Array1<int>& list_count, const Array2<int>& list, unsigned long long stamp,
                            const int* molecule, SpaceRows& w) {
  const int n = sites.count;
  double low[3] = {0.0, 0.0, 0.0}, high[3] = {0.0, 0.0, 0.0};
  for (int s = 1; s <= n; ++s) {
    const int i = sites.atom[s];
    const double p[3] = {sites.x[i], sites.y[i], sites.z[i]};
    for (int a = 0; a < 3; ++a) {
      low[a] = s == 1 || p[a] < low[a] ? p[a] : low[a];
      high[a] = s == 1 || p[a] > high[a] ? p[a] : high[a];
    }
  }
  if (stamp == 0 || stamp != w.stamp || list.data() != w.entries || n != w.count) {
    w.stamp = stamp;
    w.entries = list.data();
    w.count = n;
    row_detail::number_slots(sites, image, low, high, w);
    row_detail::copy_rows(list_count, list, w);
    w.plan_least = -1.0;
  }
  w.atom.resize(static_cast<std::size_t>(n) + 1);
  if (molecule) w.molecule.resize(static_cast<std::size_t>(n) + 1);
  w.packed.resize(4L * n);
  for (int k = 1; k <= n; ++k) {
    const int i = sites.atom[w.site[k]];
    w.atom[k] = i;
    if (molecule) w.molecule[k] = molecule[i];
    double* p = w.packed.data() + 4L * (k - 1);
    p[0] = sites.x[i];
    p[1] = sites.y[i];
    p[2] = sites.z[i];
    p[3] = value(i);
  }
  const double length[3] = {image.lx, image.ly, image.lz};
  bool one_fold = !image.none;
  for (int a = 0; a < 3; ++a) one_fold = one_fold && high[a] - low[a] <= 1.5 * length[a];
  return {w.slot.data(), w.atom.data(), molecule ? w.molecule.data() : nullptr, w.packed.data(), image,
          cutoff_squared, one_fold};
}

// The blocks of the rows in the order of space: at least min_pairs listed
// pairs each (a block pays for waking a thread), at most 64 (a block's share
// holds only the pages it touched).
inline BlockPolicy space_block_policy(double min_pairs) { return {min_pairs, 64}; }

// Runs row(k, sums, touched, scale, mark) for every slot k of the call
// packed in w, in fixed blocks of the policy (a slot's work being the length
// of its row), on at most the given number of threads.  row adds the energy,
// the inter-molecular energy and the virial to sums and, with Grad, the
// gradient of every slot it moves to sums.grad (3 per slot, slot 1 first),
// marking its page in touched (by page); scale and mark are exclusion arrays
// of the thread for atoms 1 .. atoms (every factor 1 and every mark 0, as
// row must leave them).  The blocks' sums are added to total in block order,
// the gradient of each slot to its atom's in total.grad.
template <bool Grad, class Row>
void rows_in_space(SpaceRows& w, const BlockPolicy& policy, int threads, int atoms, PairSums& total, Row&& row) {
  const int n = w.count;
  const long size = 3L * n;
  const int pages = (n + kPageSlots - 1) >> kPageShift;
  const double least = policy.min_work * block_work_scale;
  if (least != w.plan_least) {
    w.plan.plan(1, n, policy, [&](int k) { return w.row_length(k); });
    w.plan_least = least;
  }
  const int blocks = w.plan.count();
  const int team = w.plan.threads(threads);
  if (static_cast<int>(w.threads.size()) < team) w.threads.resize(team);
  if (static_cast<int>(w.shares.size()) < blocks) w.shares.resize(blocks);
  for (int t = 0; t < team; ++t) {
    SpaceRows::Thread& scratch = w.threads[t];
    if (Grad) {
      if (static_cast<long>(scratch.grad.size()) != size) scratch.grad.assign(size, 0.0);
      if (static_cast<int>(scratch.touched.size()) != pages) scratch.touched.assign(pages, 0);
    }
    if (static_cast<int>(scratch.scale.size()) != atoms + 1) {
      scratch.scale.assign(static_cast<std::size_t>(atoms) + 1, 1.0);
      scratch.mark.assign(static_cast<std::size_t>(atoms) + 1, 0);
    }
  }
  if (Grad) w.sum.assign(size, 0.0);
  w.plan.run(team, [&](int b) {
    SpaceRows::Thread& scratch = w.threads[team > 1 ? omp_get_thread_num() : 0];
    SpaceRows::Share& share = w.shares[b];
    share.sums = PairSums{};
    share.sums.grad = Grad ? scratch.grad.data() : nullptr;
    for (long k = w.plan.begin(b); k < w.plan.end(b); ++k)
      row(static_cast<int>(k), share.sums, scratch.touched.data(), scratch.scale.data(), scratch.mark.data());
    if constexpr (Grad) {
      // The touched pages kept (on one thread, whose blocks come in order,
      // added at once), the scratch cleared.
      share.pages.clear();
      share.values.clear();
      for (int page = 0; page < pages; ++page) {
        if (!scratch.touched[page]) continue;
        scratch.touched[page] = 0;
        double* g = scratch.grad.data() + 3L * kPageSlots * page;
        const long values = std::min<long>(3L * kPageSlots, size - 3L * kPageSlots * page);
        if (team == 1) {
          double* out = w.sum.data() + 3L * kPageSlots * page;
          for (long q = 0; q < values; ++q) out[q] += g[q];
        } else {
          share.pages.push_back(page);
          share.values.insert(share.values.end(), g, g + values);
        }
        std::fill(g, g + values, 0.0);
      }
    }
  });
  if constexpr (Grad) {
    if (team > 1) {
      // The threads take runs of pages as they come free and add the shares
      // of a run block by block in order (a share's pages are increasing,
      // each page's values in place but for the short last page of the slots).
      constexpr int run_pages = std::max(1, kMergeChunk / (3 * kPageSlots));
      const int runs = (pages + run_pages - 1) / run_pages;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
      for (int run = 0; run < runs; ++run) {
        const int from = run * run_pages, to = std::min(pages, from + run_pages);
        for (int b = 0; b < blocks; ++b) {
          const SpaceRows::Share& share = w.shares[b];
          const auto first = std::lower_bound(share.pages.begin(), share.pages.end(), from);
          for (auto at = first; at != share.pages.end() && *at < to; ++at) {
            const int page = *at;
            const double* v = share.values.data() + 3L * kPageSlots * (at - share.pages.begin());
            double* g = w.sum.data() + 3L * kPageSlots * page;
            const long values = std::min<long>(3L * kPageSlots, size - 3L * kPageSlots * page);
            for (long q = 0; q < values; ++q) g[q] += v[q];
          }
        }
      }
    }
    for (int k = 1; k <= n; ++k) {
      const double* g = w.sum.data() + 3L * (k - 1);
      total.add(w.atom[k], g[0], g[1], g[2]);
    }
  }
  for (int b = 0; b < blocks; ++b) total.add_scalars(w.shares[b].sums);
}

namespace row_detail {

typedef long long LaneIndex __attribute__((vector_size(32)));
typedef int HalfLanes __attribute__((vector_size(32)));  // the lanes as eight 32-bit halves
typedef int SlotLanes __attribute__((vector_size(16)));
typedef int SlotLanesAt __attribute__((vector_size(16), aligned(4), may_alias));
typedef double PairLanesAt __attribute__((vector_size(16), aligned(8), may_alias));

// For the mask of kept lanes (bit l: lane l kept), the lanes in order, the
// kept ones first (as the halves of the lanes, one permutation of 32-bit
// elements, and as slots), and how many are kept.
struct LanePacking {
  alignas(32) int order[16][8];
  alignas(16) int slot_order[16][4];
  int kept[16];
};
constexpr LanePacking lane_packing() {
  LanePacking p{};
  for (int mask = 0; mask < 16; ++mask) {
    int n = 0;
    for (int l = 0; l < 4; ++l)
      if (mask >> l & 1) {
        p.order[mask][2 * n] = 2 * l;
        p.order[mask][2 * n + 1] = 2 * l + 1;
        p.slot_order[mask][n] = l;
        ++n;
      }
    for (int l = n; l < 4; ++l) {
      p.order[mask][2 * l] = 0;
      p.order[mask][2 * l + 1] = 1;
      p.slot_order[mask][l] = 0;
    }
    p.kept[mask] = n;
  }
  return p;
}
inline constexpr LanePacking kLanePacking = lane_packing();

// Stores at to the lanes v with the lanes of order first (the halves of
// each lane moved together: the bits of every lane kept).
[[gnu::always_inline]] inline void store_packed(double* to, const Lanes& v, const HalfLanes& order) {
  lanes_at(to) = reinterpret_cast<Lanes>(__builtin_shuffle(reinterpret_cast<HalfLanes>(v), order));
}

// The mask of the lanes of keep (each 0 or its bit 1, 2, 4, 8).
[[gnu::always_inline]] inline int lane_mask(const LaneIndex& keep) {
  const LaneIndex folded = keep | __builtin_shuffle(keep, LaneIndex{2, 3, 0, 1});
  return static_cast<int>(folded[0] | folded[1]);
}

// Writes a partner (slot, separation, squared distance and, with Value, its
// record's number) at place n of c; the place is kept (n advances) when
// keep is 1.
template <bool Value>
[[gnu::always_inline]] inline void put_partner(int slot, double xr, double yr, double zr, double r2, double value,
                                               int keep, RowChunk& c, int& n) {
  c.slot[n] = slot;
  c.xr[n] = xr;
  c.yr[n] = yr;
  c.zr[n] = zr;
  c.r2[n] = r2;
  if constexpr (Value) c.value[n] = value;
  n += keep;
}

// The listed partner slots row[0 .. m - 1] within the cut-off, imaged, into
// c, with their squared distances (the largest apart) and, with Value,
// their records' numbers.  With one fold enough, four partners at a time:
// their records loaded as lanes and transposed, each component folded once
// by selections, the test against the cut-off as lanes and the partners
// within packed to the front of the lanes; else one at a time through the
// general fold.  The same values either way.
template <bool Value>
[[gnu::always_inline]] inline void gather_within(const ListRows& x, double xi, double yi, double zi, const int* row,
                                                 int m, RowChunk& c) {
  const double* P = x.packed - 4;
  const FastImage& image = x.image;
  const double cut2 = x.cutoff_squared;
  int n = 0, q = 0;
  double largest = 0.0;
  if (x.one_fold) {
    constexpr Lanes kZero = LaneSums::kZero;
    const Lanes lx = image.lx + kZero, ly = image.ly + kZero, lz = image.lz + kZero;
    const Lanes hx = image.hx + kZero, hy = image.hy + kZero, hz = image.hz + kZero;
    const Lanes vx = xi + kZero, vy = yi + kZero, vz = zi + kZero, cut = cut2 + kZero;
    Lanes far = kZero;
    for (; q + 4 <= m; q += 4) {
      const int s0 = row[q], s1 = row[q + 1], s2 = row[q + 2], s3 = row[q + 3];
      const Lanes p0 = lanes_at(P + 4L * s0), p1 = lanes_at(P + 4L * s1);
      const Lanes p2 = lanes_at(P + 4L * s2), p3 = lanes_at(P + 4L * s3);
      const Lanes a = __builtin_shuffle(p0, p1, LaneIndex{0, 4, 2, 6});  // x0 x1 z0 z1
      const Lanes b = __builtin_shuffle(p0, p1, LaneIndex{1, 5, 3, 7});  // y0 y1 v0 v1
      const Lanes a2 = __builtin_shuffle(p2, p3, LaneIndex{0, 4, 2, 6});
      const Lanes b2 = __builtin_shuffle(p2, p3, LaneIndex{1, 5, 3, 7});
      const Lanes x0 = vx - __builtin_shuffle(a, a2, LaneIndex{0, 1, 4, 5});
      const Lanes y0 = vy - __builtin_shuffle(b, b2, LaneIndex{0, 1, 4, 5});
      const Lanes z0 = vz - __builtin_shuffle(a, a2, LaneIndex{2, 3, 6, 7});
      const Lanes value = __builtin_shuffle(b, b2, LaneIndex{2, 3, 6, 7});
      Lanes xr = x0 > hx ? x0 - lx : x0;
      xr = x0 < -hx ? x0 + lx : xr;
      Lanes yr = y0 > hy ? y0 - ly : y0;
      yr = y0 < -hy ? y0 + ly : yr;
      Lanes zr = z0 > hz ? z0 - lz : z0;
      zr = z0 < -hz ? z0 + lz : zr;
      const Lanes r2 = xr * xr + yr * yr + zr * zr;
      const LaneIndex keep = r2 > cut ? LaneIndex{0, 0, 0, 0} : LaneIndex{1, 2, 4, 8};
      far = r2 > cut ? far : (r2 > far ? r2 : far);
      // The kept lanes moved to the front in order and all four stored at
      // place n, which advances by the kept ones (what lies beyond is
      // written again or never read).
      const int mask = lane_mask(keep);
      const HalfLanes order = *reinterpret_cast<const HalfLanes*>(kLanePacking.order[mask]);
      store_packed(c.xr + n, xr, order);
      store_packed(c.yr + n, yr, order);
      store_packed(c.zr + n, zr, order);
      store_packed(c.r2 + n, r2, order);
      if constexpr (Value) store_packed(c.value + n, value, order);
      *reinterpret_cast<SlotLanesAt*>(c.slot + n) =
          __builtin_shuffle(*reinterpret_cast<const SlotLanesAt*>(row + q), *reinterpret_cast<const SlotLanes*>(kLanePacking.slot_order[mask]));
      n += kLanePacking.kept[mask];
    }
    largest = (far[0] > far[1] ? far[0] : far[1]) > (far[2] > far[3] ? far[2] : far[3])
                  ? (far[0] > far[1] ? far[0] : far[1])
                  : (far[2] > far[3] ? far[2] : far[3]);
    for (; q < m; ++q) {
      const int sk = row[q];
      const double* pk = P + 4L * sk;
      const double x0 = xi - pk[0], y0 = yi - pk[1], z0 = zi - pk[2];
      double xr = x0 > image.hx ? x0 - image.lx : x0;
      xr = x0 < -image.hx ? x0 + image.lx : xr;
      double yr = y0 > image.hy ? y0 - image.ly : y0;
      yr = y0 < -image.hy ? y0 + image.ly : yr;
      double zr = z0 > image.hz ? z0 - image.lz : z0;
      zr = z0 < -image.hz ? z0 + image.lz : zr;
      const double r2 = xr * xr + yr * yr + zr * zr;
      const bool keep = !(r2 > cut2);
      largest = keep && r2 > largest ? r2 : largest;
      put_partner<Value>(sk, xr, yr, zr, r2, pk[3], keep, c, n);
    }
  } else {
    for (; q < m; ++q) {
      const int sk = row[q];
      const double* pk = P + 4L * sk;
      double xr = xi - pk[0], yr = yi - pk[1], zr = zi - pk[2];
      image.selected(xr, yr, zr);
      const double r2 = xr * xr + yr * yr + zr * zr;
      const bool keep = !(r2 > cut2);
      largest = keep && r2 > largest ? r2 : largest;
      put_partner<Value>(sk, xr, yr, zr, r2, pk[3], keep, c, n);
    }
  }
  c.count = n;
  c.largest_r2 = largest;
}

}  // namespace row_detail

// The partners of the site of slot k in its neighbour-list row (count slots
// from row), chunk by chunk, those within the cut-off taken together.  The
// term's values come from
//   values(const RowChunk& c, double* e, double* g, double* inter)
// which sets, for the c.count partners, the pair energy e[j], the gradient
// factor dE/dr / r g[j] and, with Grad, the pair's share inter[j] of the
// inter-molecular sum; the records' numbers (c.value) are read only with
// Value.  Each partner's gradient is subtracted from its slot in sums.grad
// (its page marked in touched); the outer site's energy, inter-molecular
// share, gradient and virial are summed in the four lanes and added to sums
// once.
template <bool Grad, bool Value, class Values>
[[gnu::always_inline]] inline void list_row_pairs(const ListRows& x, int k, const int* row, int count,
                                                  const Values& values, PairSums& sums, unsigned char* touched) {
  const double* pk = x.packed + 4L * (k - 1);
  const double xi = pk[0], yi = pk[1], zi = pk[2];
  RowChunk c;
  c.slot_atom = x.atom;
  c.slot_molecule = x.molecule;
  double e[kRowChunk + 4], g[kRowChunk + 4], inter[kRowChunk + 4];
  RowSums out;
  for (int first = 0; first < count; first += kRowChunk) {
    const int m = count - first < kRowChunk ? count - first : kRowChunk;
    row_detail::gather_within<Value>(x, xi, yi, zi, row + first, m, c);
    const int n = c.count;
    if (n == 0) continue;
    values(c, e, g, inter);
    if constexpr (Grad) {
      // Four partners at a time: their gradients formed as lanes, each
      // partner's x and y subtracted as a pair, then its z.
      int j = 0;
      for (; j + 4 <= n; j += 4) {
        const Lanes gq = lanes_at(g + j);
        const Lanes dx = gq * lanes_at(c.xr + j), dy = gq * lanes_at(c.yr + j), dz = gq * lanes_at(c.zr + j);
        const Lanes even = __builtin_shuffle(dx, dy, row_detail::LaneIndex{0, 4, 2, 6});  // x0 y0 x2 y2
        const Lanes odd = __builtin_shuffle(dx, dy, row_detail::LaneIndex{1, 5, 3, 7});   // x1 y1 x3 y3
        const PairLanes xy[4] = {__builtin_shufflevector(even, even, 0, 1), __builtin_shufflevector(odd, odd, 0, 1),
                                 __builtin_shufflevector(even, even, 2, 3), __builtin_shufflevector(odd, odd, 2, 3)};
        for (int l = 0; l < 4; ++l) {
          const int sl = c.slot[j + l] - 1;
          double* pj = sums.grad + 3L * sl;
          *reinterpret_cast<row_detail::PairLanesAt*>(pj) -= xy[l];
          pj[2] -= dz[l];
          touched[sl >> kPageShift] = 1;
        }
      }
      for (; j < n; ++j) {
        double* pj = sums.grad + 3L * (c.slot[j] - 1);
        pj[0] -= g[j] * c.xr[j];
        pj[1] -= g[j] * c.yr[j];
        pj[2] -= g[j] * c.zr[j];
        touched[(c.slot[j] - 1) >> kPageShift] = 1;
      }
    }
    const int padded = (n + 3) & ~3;
    if (padded != n) {
      constexpr Lanes kZero = LaneSums::kZero;
      lanes_at(c.xr + n) = lanes_at(c.yr + n) = lanes_at(c.zr + n) = kZero;
      lanes_at(e + n) = lanes_at(g + n) = lanes_at(inter + n) = kZero;
    }
    LaneSums lanes;
    for (int j = 0; j < padded; j += 4) {
      lanes.e += lanes_at(e + j);
      if constexpr (Grad) {
        const Lanes xr = lanes_at(c.xr + j), yr = lanes_at(c.yr + j), zr = lanes_at(c.zr + j), gq = lanes_at(g + j);
        lanes.inter += lanes_at(inter + j);
        lanes.add_gradient(xr, yr, zr, gq * xr, gq * yr, gq * zr);
      }
    }
    lanes.store<Grad, false>(out);
  }
  out.add_scalars_to<Grad>(sums);
  if constexpr (Grad) {
    sums.add(k, out.gx, out.gy, out.gz);
    touched[(k - 1) >> kPageShift] = 1;
  }
}

}  // namespace varnos::pairs
