// The cut-off charge-charge double loop on a cluster that no cut-off, taper
// or image reaches.  The sites are packed by site, so that the partners of a
// site are the contiguous run of the sites after it: their pair values, and
// their share of the gradient in per-site arrays, form a vector loop (no
// test per pair).  The sums that the general loop forms pair after pair (the
// energy, the outer site's gradient, the virial, the inter-molecular energy)
// run pair after pair here too, in the general loop's fixed blocks of rows,
// and the partners' gradient of each block is added in block order, so that
// every result is the bits of the general loop, on any number of threads.
#include "electrostatics/charge_cluster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "electrostatics/charge_pairs.h"
#include "frame/vector_clones.h"
#include "system/atoms.h"
#include "system/molecules.h"
#include "system/periodic_box.h"

namespace varnos::chg {

namespace {

// Partners evaluated together: their values stay in the first-level cache.
constexpr int kChunk = 128;

// The sites of a call by site, from 0: position, charge, the atom whose
// exclusion factor applies to the site as a partner, molecule; and the
// partners' gradient of each thread (x, y and z parts of count each).
struct ClusterSites {
  int count = 0;
  std::vector<double> x, y, z, q;
  std::vector<int> atom, excluder, molecule;
  std::vector<std::vector<double>> partner;
};
ClusterSites cluster_sites;

struct RowContext {
  const ClusterSites* sites;
  double f, buffer, shift;
};

// The pairs of site s with the sites after it; scale: the exclusion factors
// by atom (Scaled), g: the gradient of the thread by site.
template <bool Grad, bool Scaled>
[[gnu::always_inline]] inline void pair_row(const RowContext& x, int s, const double* scale, double* g,
                                            pairs::PairSums& sums) {
  const ClusterSites& c = *x.sites;
  const int m = c.count;
  const double xi = c.x[s], yi = c.y[s], zi = c.z[s], fi = x.f * c.q[s];
  const double buffer = x.buffer, shift = x.shift;
  const int mol_i = c.molecule[s];
  double* gx = g;
  double* gy = Grad ? g + m : nullptr;
  double* gz = Grad ? g + 2L * m : nullptr;
  double energy = sums.energy, inter = sums.inter;
  double vxx = sums.vxx, vyx = sums.vyx, vzx = sums.vzx, vyy = sums.vyy, vzy = sums.vzy, vzz = sums.vzz;
  double gix = Grad ? gx[s] : 0.0, giy = Grad ? gy[s] : 0.0, giz = Grad ? gz[s] : 0.0;
  for (int first = s + 1; first < m; first += kChunk) {
    const int n = std::min(kChunk, m - first);
    const double *px = c.x.data() + first, *py = c.y.data() + first, *pz = c.z.data() + first;
    const double* pq = c.q.data() + first;
    double factor[kChunk], e[kChunk], xr[kChunk], yr[kChunk], zr[kChunk], dx[kChunk], dy[kChunk], dz[kChunk];
    if constexpr (Scaled)
      for (int q = 0; q < n; ++q) factor[q] = scale[c.excluder[first + q]];
#pragma omp simd
    for (int q = 0; q < n; ++q) {
      const double xq = xi - px[q], yq = yi - py[q], zq = zi - pz[q];
      const double r = std::sqrt(xq * xq + yq * yq + zq * zq);
      double fik = fi * pq[q];
      if constexpr (Scaled) fik = fik * factor[q];
      const double rb = r + buffer;
      e[q] = fik / rb - fik * shift;
      if constexpr (Grad) {
        const double de = -fik / (rb * rb) / r;
        const double dedx = de * xq, dedy = de * yq, dedz = de * zq;
        xr[q] = xq;
        yr[q] = yq;
        zr[q] = zq;
        dx[q] = dedx;
        dy[q] = dedy;
        dz[q] = dedz;
        gx[first + q] += -dedx;
        gy[first + q] += -dedy;
        gz[first + q] += -dedz;
      }
    }
    const int* mol = c.molecule.data() + first;
    for (int q = 0; q < n; ++q) {
      energy += e[q];
      if constexpr (Grad) {
        gix += dx[q];
        giy += dy[q];
        giz += dz[q];
        vxx += xr[q] * dx[q];
        vyx += yr[q] * dx[q];
        vzx += zr[q] * dx[q];
        vyy += yr[q] * dy[q];
        vzy += zr[q] * dy[q];
        vzz += zr[q] * dz[q];
        if (mol_i != mol[q]) inter += e[q];
      }
    }
  }
  sums.energy = energy;
  if constexpr (Grad) {
    gx[s] = gix;
    gy[s] = giy;
    gz[s] = giz;
    sums.inter = inter;
    sums.vxx = vxx;
    sums.vyx = vyx;
    sums.vzx = vzx;
    sums.vyy = vyy;
    sums.vzy = vzy;
    sums.vzz = vzz;
  }
}

// Compiled also for AVX2 and AVX-512 and chosen at load time: the lanes are
// independent and do the scalar loop's IEEE operations (no fused
// multiply-adds, see the build), so every vector width gives the same bits.
[[VARNOS_WIDE_CLONES]] void cluster_row(bool grad, bool scaled, const RowContext& x,
                                                                      int s, const double* scale, double* g,
                                                                      pairs::PairSums& sums) {
  if (grad)
    scaled ? pair_row<true, true>(x, s, scale, g, sums) : pair_row<true, false>(x, s, scale, g, sums);
  else
    scaled ? pair_row<false, true>(x, s, scale, g, sums) : pair_row<false, false>(x, s, scale, g, sums);
}

// Whether no pair of the sites needs a test, and then the sites packed.
bool pack_sites(const pairs::SiteSet& sites, double limit2, ClusterSites& c) {
  const pairs::FastImage image;
  if (!image.none || periodic_box.use_replicas || sites.use_groups || !sites.all_active || sites.count < 2)
    return false;
  const int m = sites.count;
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int s = 1; s <= m; ++s) {
    const int i = sites.atom[s];
    if (sites.other[i] != i) return false;
    const double p[3] = {sites.x[i], sites.y[i], sites.z[i]};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  // Rounding is monotonic: no pair's squared distance, formed as here,
  // exceeds that of the box's diagonal.
  const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  if (!(dx * dx + dy * dy + dz * dz <= limit2)) return false;
  const double* charge = charge_work().charge.data() - 1;
  const int* molecule = molecules.atom_molecule.data() - 1;
  c.count = m;
  for (auto* v : {&c.x, &c.y, &c.z, &c.q}) v->resize(m);
  for (auto* v : {&c.atom, &c.excluder, &c.molecule}) v->resize(m);
  for (int s = 0; s < m; ++s) {
    const int i = sites.atom[s + 1];
    c.atom[s] = i;
    c.x[s] = sites.x[i];
    c.y[s] = sites.y[i];
    c.z[s] = sites.z[i];
    c.q[s] = charge[i];
    c.excluder[s] = sites.exclusion_atom(i);
    c.molecule[s] = molecule[i];
  }
  return true;
}

}  // namespace

bool cluster_pairs(bool grad, const pairs::SiteSet& sites, double buffer, double shift, double cut2, double off2,
                   int threads, pairs::PairSums& sums) {
  ClusterSites& c = cluster_sites;
  if (!pack_sites(sites, std::min(cut2, off2), c)) return false;
  const int m = c.count;
  // The blocks of the general loop's walk (planned for its outputs), each
  // with partner arrays of its own.
  pairs::PairWork& work = charge_work().pairs;
  pairs::plan_walk(m - 1, atom_table.atom_count, work, sums);
  const int blocks = work.plan.count();
  if (grad) {
    c.partner.resize(blocks);
    for (std::vector<double>& p : c.partner) p.assign(3L * m, 0.0);
  }
  const bool scaled = sites.exclusions;
  const RowContext context{&c, coulomb_factor(), buffer, shift};
  pairs::PairSums scalars;
  pairs::for_each_site_in_blocks(atom_table.atom_count, threads, work, scalars,
                                 [&](int s, double* scale, int* mark, pairs::PairSums& block_sums) {
                                   const int excluder = c.excluder[s - 1];
                                   if (scaled) pairs::mark_partners(excluder, sites.scales, scale, mark);
                                   double* g = grad ? c.partner[blocks > 1 ? work.plan.block_of(s) : 0].data()
                                                    : nullptr;
                                   cluster_row(grad, scaled, context, s - 1, scale, g, block_sums);
                                   if (scaled) pairs::unmark_partners(excluder, scale);
                                 });
  sums.add_scalars(scalars);
  if (!grad) return true;
  // Each site's gradient: its own (zero) value, then the blocks' in order.
  for (int s = 0; s < m; ++s) {
    double* p = sums.grad + 3L * (c.atom[s] - 1);
    for (int a = 0; a < 3; ++a) {
      double sum = p[a];
      for (const std::vector<double>& t : c.partner) sum += t[a * static_cast<long>(m) + s];
      p[a] = sum;
    }
  }
  return true;
}

}  // namespace varnos::chg
