// Lennard-Jones Hessian rows of one atom whose pairs need no test (no cell,
// no replicas, no groups, no reduced site, no bonded partner of the atom):
// the partners' separations, pair factors, taper and blocks as vector loops
// over chunks of partners, with the same operations as the scalar pair
// function and taper.  Each partner's column receives exactly what the
// general rows give it; the atom's own column sums its blocks in four fixed
// lanes (the same bits at every vector width), equal to the general rows to
// rounding.  Compiled like the other vector pair loops (see the build).
#include <cmath>
#include <optional>
#include <vector>

#include "energy/energy_state.h"
#include "frame/vector_clones.h"
#include "system/cutoffs.h"
#include "vdw/vdw_hessian.h"
#include "vdw/vdw_hessian_loops.h"
#include "vdw/vdw_lennard_jones_block.h"
#include "vdw/vdw_packed_pairs.h"

namespace varnos::vdw {

namespace {

using packed::kChunk;
using packed::Lanes;
using packed::lanes_at;

// The six distinct elements of the pair blocks of one chunk.
struct BlockChunk {
  double rv[kChunk], eps[kChunk];
  double xx[kChunk], yx[kChunk], zx[kChunk], yy[kChunk], zy[kChunk], zz[kChunk];
};

// LennardJonesPair::hessian and, beyond the taper start, Taper::apply_hessian
// for the pairs of a chunk, then the blocks T = v d d^T + u I; a pair at zero
// distance, without a radius or beyond the cut-off adds a zero block.
// Tapered: some pair of the chunk is beyond the taper start (otherwise no
// pair takes the tapered values, which are then not formed).
template <bool Tapered>
[[gnu::always_inline]] inline void chunk_blocks(const Taper& taper, double cutoff_squared, int n,
                                                const packed::Chunk& c, BlockChunk& b) {
#pragma omp simd
  for (int q = 0; q < n; ++q) {
    const double r2 = c.r2[q], rv = b.rv[q], eps = b.eps[q];
    const double rv2 = rv * rv;
    const double p6 = rv2 * rv2 * rv2 / (r2 * r2 * r2);
    const double p12 = p6 * p6;
    double e = eps * (p12 - 2.0 * p6);
    double u = -12.0 * eps * (p12 - p6) / r2;
    double v = eps * (168.0 * p12 - 96.0 * p6) / (r2 * r2);
    if constexpr (Tapered) {
      // The taper, computed for every pair and kept beyond its start.
      const double r = std::sqrt(r2);
      const double t = taper.value(r), t1 = taper.slope(r), t2 = taper.curvature(r);
      const double rr = r * r;
      const double de = u * r, d2e = v * rr + u;
      const double d2t = e * t2 + 2.0 * de * t1 + d2e * t;
      const double det = e * t1 + de * t;
      const double ut = det / r;
      const double vt = (d2t - ut) / rr;
      const bool tapered = r2 > taper.start_squared;
      u = tapered ? ut : u;
      v = tapered ? vt : v;
    }
    e = 0.0;
    const bool adds = r2 != 0.0 && rv != 0.0 && r2 <= cutoff_squared;
    u = adds ? u : 0.0;
    v = adds ? v : 0.0;
    const double xr = c.xr[q], yr = c.yr[q], zr = c.zr[q];
    const double vx = v * xr, vy = v * yr, vz = v * zr;
    b.xx[q] = vx * xr + u;
    b.yx[q] = vy * xr;
    b.zx[q] = vz * xr;
    b.yy[q] = vy * yr + u;
    b.zy[q] = vz * yr;
    b.zz[q] = vz * zr + u;
  }
}

// The rows of the atom of site s (0-based) against every site, added to h:
// each partner's column takes -T, the atom's own column the sum of the T.
[[VARNOS_WIDE_CLONES]] void packed_rows(const CallTables& t, const packed::PackedSites& p, int s, HessianRows& h) {
  const int n = p.count;
  const double xi = p.x[s], yi = p.y[s], zi = p.z[s];
  const int i = p.atom[s];
  const OuterSite o(t, i);
  packed::Chunk c;
  BlockChunk b;
  Lanes sxx = {0.0, 0.0, 0.0, 0.0}, syx = sxx, szx = sxx, syy = sxx, szy = sxx, szz = sxx;
  for (int first = 0; first < n; first += kChunk) {
    const int m = n - first < kChunk ? n - first : kChunk;
    packed::separations(p, xi, yi, zi, first, m, c);
    const int* cls = p.cls.data() + first;
    for (int q = 0; q < m; ++q) {
      b.rv[q] = o.r[cls[q] - 1];
      b.eps[q] = o.e[cls[q] - 1];
    }
    bool tapered = false;
    for (int q = 0; q < m; ++q) tapered |= c.r2[q] > t.taper.start_squared;
    if (tapered)
      chunk_blocks<true>(t.taper, t.cutoff_squared, m, c, b);
    else
      chunk_blocks<false>(t.taper, t.cutoff_squared, m, c, b);
    const int* atom = p.atom.data() + first;
    for (int q = 0; q < m; ++q) {
      const int k = atom[q];
      double* hx = h.hessian_x.column(k);
      double* hy = h.hessian_y.column(k);
      double* hz = h.hessian_z.column(k);
      const double xx = b.xx[q], yx = b.yx[q], zx = b.zx[q], yy = b.yy[q], zy = b.zy[q], zz = b.zz[q];
      hx[0] += -xx, hx[1] += -yx, hx[2] += -zx;
      hy[0] += -yx, hy[1] += -yy, hy[2] += -zy;
      hz[0] += -zx, hz[1] += -zy, hz[2] += -zz;
    }
    // Pad to four lanes with zero blocks; lane l takes the partners q = l mod 4.
    const int padded = (m + 3) & ~3;
    for (int q = m; q < padded; ++q) b.xx[q] = b.yx[q] = b.zx[q] = b.yy[q] = b.zy[q] = b.zz[q] = 0.0;
    for (int q = 0; q < padded; q += 4) {
      sxx += lanes_at(b.xx + q);
      syx += lanes_at(b.yx + q);
      szx += lanes_at(b.zx + q);
      syy += lanes_at(b.yy + q);
      szy += lanes_at(b.zy + q);
      szz += lanes_at(b.zz + q);
    }
  }
  // The partner at the atom itself added a zero block; the own column last.
  const double xx = packed::lane_sum(sxx), yx = packed::lane_sum(syx), zx = packed::lane_sum(szx);
  const double yy = packed::lane_sum(syy), zy = packed::lane_sum(szy), zz = packed::lane_sum(szz);
  double* hx = h.hessian_x.column(i);
  double* hy = h.hessian_y.column(i);
  double* hz = h.hessian_z.column(i);
  hx[0] += xx, hx[1] += yx, hx[2] += zx;
  hy[0] += yx, hy[1] += yy, hy[2] += zy;
  hz[0] += zx, hz[1] += zy, hz[2] += zz;
}

// Whether atom i has a bonded partner whose pairs with it are scaled.
bool has_bonded_partners(int i) {
  const Connectivity& c = connectivity;
  return c.count_12(i) + c.count_13(i) + c.count_14(i) + c.count_15(i) > 0;
}

// Packs the sites by site index from the reduced tables; false when some
// site is reduced.  site_of (by atom, optional): the site of each atom, -1
// for none.
bool pack_row_sites(const CallTables& t, const Array1<double>& xred, const Array1<double>& yred,
                    const Array1<double>& zred, packed::PackedSites& p, std::vector<int>* site_of) {
  const int nsite = vdw_sites.vdw_count;
  p.count = nsite;
  p.x.resize(nsite);
  p.y.resize(nsite);
  p.z.resize(nsite);
  p.atom.resize(nsite);
  p.cls.resize(nsite);
  if (site_of) site_of->assign(t.n + 1, -1);
  const double *rx = xred.data() - xred.lower(), *ry = yred.data() - yred.lower(), *rz = zred.data() - zred.lower();
  for (int s = 0; s < nsite; ++s) {
    const int k = t.vdw_atom[s + 1];
    if (t.red_atom[k] != k) return false;
    if (site_of) (*site_of)[k] = s;
    p.atom[s] = k;
    p.cls[s] = t.vdw_class[k];
    p.x[s] = rx[k];
    p.y[s] = ry[k];
    p.z[s] = rz[k];
  }
  return true;
}

// The sites of the Hessian being built, packed once for the rows of every
// atom (lennard_jones_rows_prepare).
struct RowSites {
  std::optional<CallTables> tables;
  packed::PackedSites p;
  std::vector<int> site_of;
};
RowSites row_sites;

}  // namespace

bool lennard_jones_rows_packed(int i, const Array1<double>& xred, const Array1<double>& yred,
                               const Array1<double>& zred) {
  if (!vdw_thread_work.packed || !lennard_jones_cluster_blocks()) return false;
  cuttaper("VDW");
  const CallTables t(false);
  if (t.use_groups || has_bonded_partners(i)) return false;
  static packed::PackedSites p;
  static std::vector<int> site_of;
  if (!pack_row_sites(t, xred, yred, zred, p, &site_of)) return false;
  // An atom without a site has no rows.
  if (site_of[i] >= 0) packed_rows(t, p, site_of[i], hessian_rows);
  return true;
}

int lennard_jones_rows_prepare(int rows, const Array1<double>& xred, const Array1<double>& yred,
                               const Array1<double>& zred) {
  if (!vdw_thread_work.packed || !lennard_jones_cluster_blocks()) return 0;
  cuttaper("VDW");
  RowSites& r = row_sites;
  r.tables.emplace(false);
  const CallTables& t = *r.tables;
  if (t.use_groups) return 0;
  for (int s = 1; s <= vdw_sites.vdw_count; ++s)
    if (has_bonded_partners(t.vdw_atom[s])) return 0;
  if (!pack_row_sites(t, xred, yred, zred, r.p, &r.site_of)) return 0;
  return pairs::threads_for(static_cast<double>(rows) * r.p.count, vdw_thread_count(), vdw_thread_work.direct_pairs);
}

void lennard_jones_rows_into(int i, HessianRows& h) {
  const RowSites& r = row_sites;
  if (r.site_of[i] >= 0) packed_rows(*r.tables, r.p, r.site_of[i], h);
}

}  // namespace varnos::vdw
