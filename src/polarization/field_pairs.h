// Pair enumerations of the induced-dipole fields: what every field build
// shares, whatever the pair physics.
//
//   factors     per-atom factor tables of the current site: the bonded
//               factors of the p set, the polarisation-group factors of the
//               d set (DIRECT) and of the dipole field (MUTUAL); set before
//               the site's pairs, reset after them;
//   passes      the central cell with the minimum image, the replica cells,
//               and the pairs of a neighbour list (in parallel);
//   sums        two field sets of 3 per site; in parallel, per block of a
//               fixed division of the work (pairs::RowBlocks), merged in
//               block order so that any number of threads gives the same
//               bits.
//
// The pair vector points from site i to site k.  A pair physics functor is
// called as pair(place, sink) for every admitted pair within the cut-off.
#pragma once

#include <vector>

#include "frame/arrays.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/multipole_sites.h"
#include "system/pair_layer.h"
#include "system/periodic_box.h"
#include "system/row_blocks.h"
#include "system/topology.h"

namespace varnos::induced {

// Which factor tables a field build needs.
enum FactorSet : unsigned { kBonded = 1u, kDirectGroups = 2u, kMutualGroups = 4u };

// Factor of each set for the partners of the current site, by atom (all 1
// outside a site's set-up).
struct FactorTables {
  std::vector<double> p, d, u;
  void size(int atoms) {
    p.assign(atoms + 1, 1.0);
    d.assign(atoms + 1, 1.0);
    u.assign(atoms + 1, 1.0);
  }
};

// The factors of site atom ii, a later list overriding an earlier one; with
// intra14 a 1-4 partner inside ii's own polarisation group gets
// POLAR-14-SCALE times POLAR-14-INTRA.
inline void set_factors(int ii, unsigned sets, bool intra14, FactorTables& t) {
  const PolarScales& s = polar_scales;
  const PolarGroups& g = polar_groups;
  if (sets & kBonded) {
    const Connectivity& c = connectivity;
    for (int j = 1; j <= c.count_12(ii); ++j) t.p[c.list_12(j, ii)] = s.polar_12_scale;
    for (int j = 1; j <= c.count_13(ii); ++j) t.p[c.list_13(j, ii)] = s.polar_13_scale;
    for (int j = 1; j <= c.count_14(ii); ++j) {
      const int a = c.list_14(j, ii);
      double f = s.polar_14_scale;
      if (intra14)
        for (int m = 1; m <= g.polgroup_count(ii); ++m)
          if (g.polgroup_atoms(m, ii) == a) f = s.polar_14_scale * s.polar_14_intra;
      t.p[a] = f;
    }
    for (int j = 1; j <= c.count_15(ii); ++j) t.p[c.list_15(j, ii)] = s.polar_15_scale;
  }
  const bool d = sets & kDirectGroups, u = sets & kMutualGroups;
  if (!d && !u) return;
  auto groups = [&](const Array1<int>& count, const Array2<int>& atoms, double fd, double fu) {
    for (int j = 1; j <= count(ii); ++j) {
      const int a = atoms(j, ii);
      if (d) t.d[a] = fd;
      if (u) t.u[a] = fu;
    }
  };
  groups(g.polgroup_count, g.polgroup_atoms, s.direct_11_scale, s.mutual_11_scale);
  groups(g.polgroup12_count, g.polgroup12_atoms, s.direct_12_scale, s.mutual_12_scale);
  groups(g.polgroup13_count, g.polgroup13_atoms, s.direct_13_scale, s.mutual_13_scale);
  groups(g.polgroup14_count, g.polgroup14_atoms, s.direct_14_scale, s.mutual_14_scale);
}

// Every entry that set_factors(ii) touched back to 1.
inline void reset_factors(int ii, unsigned sets, FactorTables& t) {
  if (sets & kBonded) {
    const Connectivity& c = connectivity;
    for (int j = 1; j <= c.count_12(ii); ++j) t.p[c.list_12(j, ii)] = 1.0;
    for (int j = 1; j <= c.count_13(ii); ++j) t.p[c.list_13(j, ii)] = 1.0;
    for (int j = 1; j <= c.count_14(ii); ++j) t.p[c.list_14(j, ii)] = 1.0;
    for (int j = 1; j <= c.count_15(ii); ++j) t.p[c.list_15(j, ii)] = 1.0;
  }
  if (!(sets & (kDirectGroups | kMutualGroups))) return;
  const PolarGroups& g = polar_groups;
  for (auto [count, atoms] : {std::pair{&g.polgroup_count, &g.polgroup_atoms},
                              std::pair{&g.polgroup12_count, &g.polgroup12_atoms},
                              std::pair{&g.polgroup13_count, &g.polgroup13_atoms},
                              std::pair{&g.polgroup14_count, &g.polgroup14_atoms}})
    for (int j = 1; j <= (*count)(ii); ++j) t.d[(*atoms)(j, ii)] = t.u[(*atoms)(j, ii)] = 1.0;
}

// One pair handed to the physics: sites, vector from i to k, its square, the
// factor of each set and whether site k receives its part (not for a site's
// own image).
struct PairPlace {
  int i, k;
  double x, y, z, r2;
  double fd, fp, fu;
  bool to_k;
};

// One cached dipole-field tensor (xx, xy, xz, yy, yz, zz) of sites i and k.
struct CachedPair {
  int i, k;
  double t[6];
};

// Where a thread's pair terms go: field sums of 3 per site (site s at
// 3 (s - 1)) and, when caching, the pair tensors.
struct Sink {
  double* d = nullptr;
  double* p = nullptr;
  std::vector<CachedPair>* cache = nullptr;
};

// The rules of one enumeration.
struct Enumeration {
  double cutoff_squared = 0.0;
  unsigned sets = 0;
  bool groups = false;  // GROUP-INTRA leaves out pairs of zero group weight
};

inline bool group_kept(bool groups, int ii, int kk) {
  if (!groups) return true;
  bool keep;
  double weight;
  groupweight(keep, weight, ii, kk);
  return keep;
}

// The pairs of site i with the sites k of `partners` (count entries), at the
// minimum image when the cell is periodic.
template <class Pair>
void site_pairs(const Pair& pair, const Enumeration& e, int i, const int* partners, int count, FactorTables& t,
                Sink& sink) {
  const int* atom = &mpole_sites.mpole_atom(1) - 1;
  const AtomTable& a = atom_table;
  const bool periodic = periodic_box.use_periodic;
  const pairs::FastImage image;
  const int ii = atom[i];
  const bool groups = e.groups && atom_groups.use_intra_groups;
  set_factors(ii, e.sets, true, t);
  const double xi = a.x(ii), yi = a.y(ii), zi = a.z(ii);
  for (int j = 0; j < count; ++j) {
    const int k = partners[j];
    const int kk = atom[k];
    if (!group_kept(groups, ii, kk)) continue;
    double x = a.x(kk) - xi, y = a.y(kk) - yi, z = a.z(kk) - zi;
    if (periodic) image(x, y, z);
    const double r2 = x * x + y * y + z * z;
    if (r2 > e.cutoff_squared) continue;
    pair(PairPlace{i, k, x, y, z, r2, t.d[kk], t.p[kk], t.u[kk], true}, sink);
  }
  reset_factors(ii, e.sets, t);
}

// Every pair of sites once, at the minimum image.
template <class Pair>
void central_pairs(const Pair& pair, const Enumeration& e, FactorTables& t, Sink& sink) {
  const int n = mpole_sites.mpole_count;
  std::vector<int> after(n > 0 ? n : 0);
  for (int k = 0; k < n; ++k) after[k] = k + 1;
  for (int i = 1; i < n; ++i) site_pairs(pair, e, i, after.data() + i, n - i, t, sink);
}

// Every site with the replica images of itself and of the later sites; no
// group test; the factors apply only to an infinite polymer inside its
// cut-off, without the POLAR-14-INTRA product.
template <class Pair>
void replica_pairs(const Pair& pair, const Enumeration& e, FactorTables& t, Sink& sink) {
  if (!periodic_box.use_replicas) return;
  const int n = mpole_sites.mpole_count;
  const int* atom = &mpole_sites.mpole_atom(1) - 1;
  const AtomTable& a = atom_table;
  const PeriodicBox& b = periodic_box;
  const int cells = replica_cells.replica_count;
  for (int i = 1; i <= n; ++i) {
    const int ii = atom[i];
    set_factors(ii, e.sets, false, t);
    for (int k = i; k <= n; ++k) {
      const int kk = atom[k];
      for (int c = 1; c <= cells; ++c) {
        double x = a.x(kk) - a.x(ii), y = a.y(kk) - a.y(ii), z = a.z(kk) - a.z(ii);
        replimage(x, y, z, c);
        const double r2 = x * x + y * y + z * z;
        if (r2 > e.cutoff_squared) continue;
        const bool scaled = b.use_polymer && r2 <= b.polymer_cutoff_squared;
        pair(PairPlace{i, k, x, y, z, r2, scaled ? t.d[kk] : 1.0, scaled ? t.p[kk] : 1.0, scaled ? t.u[kk] : 1.0,
                       k != i},
             sink);
      }
    }
    reset_factors(ii, e.sets, t);
  }
}

// Per-block storage of a parallel enumeration, kept between calls.
struct ThreadSums {
  FactorTables factors;
  std::vector<double> d, p;
  std::vector<CachedPair> cache;
};

// Pairs of a block of sites of a list, or of cached pairs (a block pays for
// waking a thread and for its sums), and the pairs that pay for clearing and
// merging one value of a block's sums.
constexpr double kFieldPairsPerBlock = 2000.0;
constexpr double kFieldPairsPerSummedValue = 0.5;

// The blocks of a field loop whose sums are two fields of 3 per site.
inline pairs::BlockPolicy field_block_policy(long size) {
  return pairs::dense_block_policy(kFieldPairsPerBlock, 2 * size, kFieldPairsPerSummedValue);
}

// Runs row(b, w) for every block b of plan, on at most the given number of
// threads, w being block b's storage with its fields (size values each)
// cleared and its cache emptied; then adds the blocks' fields to fd and fp in
// block order.
template <class Work, class Row>
void run_field_blocks(const pairs::RowBlocks& plan, int threads, std::vector<Work>& work, long size, double* fd,
                      double* fp, Row&& row) {
  const int blocks = plan.count();
  if (static_cast<int>(work.size()) < blocks) work.resize(blocks);
  plan.run(threads, [&](int b) {
    Work& w = work[b];
    w.d.assign(size, 0.0);
    w.p.assign(size, 0.0);
    row(b, w);
  });
#pragma omp parallel for schedule(dynamic, pairs::kMergeChunk) num_threads(plan.threads(threads))
  for (long q = 0; q < size; ++q) {
    double sd = 0.0, sp = 0.0;
    for (int b = 0; b < blocks; ++b) {
      sd += work[b].d[q];
      sp += work[b].p[q];
    }
    fd[q] += sd;
    fp[q] += sp;
  }
}

// The pairs of the multipole sites' neighbour list (row i: sites k > i), in
// fixed blocks of sites set by the rows' lengths alone, on at most the given
// number of threads.  Each block sums into its own fields with its own factor
// tables (with caching, its pairs stay in its cache); the fields are added
// to the sink's in block order.  Returns the number of blocks, whose caches
// hold the pairs in block order.
template <class Pair>
int list_pairs(const Pair& pair, const Enumeration& e, const Array1<int>& list_count, const Array2<int>& list,
               int threads, std::vector<ThreadSums>& work, Sink& total, bool caching) {
  const int n = mpole_sites.mpole_count;
  const int atoms = atom_table.atom_count;
  const long size = 3L * n;
  pairs::RowBlocks plan;
  plan.plan(1, n, field_block_policy(size), [&](int i) { return list_count(i); });
  run_field_blocks(plan, threads, work, size, total.d, total.p, [&](int b, ThreadSums& w) {
    if (static_cast<int>(w.factors.p.size()) != atoms + 1) w.factors.size(atoms);
    w.cache.clear();
    Sink sink{w.d.data(), w.p.data(), caching ? &w.cache : nullptr};
    for (long i = plan.begin(b); i < plan.end(b); ++i)
      site_pairs(pair, e, static_cast<int>(i), list.column(i), list_count(i), w.factors, sink);
  });
  return plan.count();
}

}  // namespace varnos::induced
