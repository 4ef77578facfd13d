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
// test: partners read from one packed record per atom, imaged by selections
// as vectors, kept when within the cut-off, their values formed by the term
// as a vector loop and summed in the four lanes.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "system/pair_layer.h"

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
// Neighbour-list rows.

// Partners of one outer site taken together: their values stay in the
// first-level cache.
constexpr int kRowChunk = 128;

// The partners of one chunk within the cut-off, in listed order: sites,
// atoms, separations, squared distances (the largest of them apart) and the
// number of each partner's packed record that belongs to the term.
struct RowChunk {
  int count = 0;
  double largest_r2 = 0.0;
  int site[kRowChunk];
  const int* atom = site;  // the sites themselves when every site is its own atom
  int atoms[kRowChunk];
  double xr[kRowChunk], yr[kRowChunk], zr[kRowChunk], r2[kRowChunk], value[kRowChunk];
  RowChunk() = default;
  RowChunk(const RowChunk&) = delete;
  RowChunk& operator=(const RowChunk&) = delete;
};

// What the rows of one call read: the site atoms (by site, index 0 unused;
// sites_are_atoms when site s is atom s throughout), one record per site (x,
// y, z and the term's number, site 1 first), the image of an orthogonal
// cell or of none, the squared cut-off, and whether one fold of each
// component brings every pair of sites within the half cell (the sites span
// at most one and a half cell lengths per axis).
struct ListRows {
  const int* site_atom;
  bool sites_are_atoms;
  const double* packed;
  FastImage image;
  double cutoff_squared;
  bool one_fold;
};

// The records of list_row_pairs, site 1 first: the position of the site and
// value(atom) of its atom; returns the rows of a call for the image and the
// squared cut-off.
template <class Value>
ListRows pack_site_records(const SiteSet& sites, const Value& value, const FastImage& image, double cutoff_squared,
                           std::vector<double>& packed) {
  packed.resize(4L * sites.count);
  double low[3] = {0.0, 0.0, 0.0}, high[3] = {0.0, 0.0, 0.0};
  bool sites_are_atoms = true;
  for (int s = 1; s <= sites.count; ++s) {
    const int i = sites.atom[s];
    sites_are_atoms = sites_are_atoms && i == s;
    double* p = packed.data() + 4L * (s - 1);
    p[0] = sites.x[i];
    p[1] = sites.y[i];
    p[2] = sites.z[i];
    p[3] = value(i);
    for (int a = 0; a < 3; ++a) {
      low[a] = s == 1 || p[a] < low[a] ? p[a] : low[a];
      high[a] = s == 1 || p[a] > high[a] ? p[a] : high[a];
    }
  }
  const double length[3] = {image.lx, image.ly, image.lz};
  bool one_fold = !image.none;
  for (int a = 0; a < 3; ++a) one_fold = one_fold && high[a] - low[a] <= 1.5 * length[a];
  return {sites.atom, sites_are_atoms, packed.data(), image, cutoff_squared, one_fold};
}

namespace row_detail {

typedef long long LaneIndex __attribute__((vector_size(32)));

// Writes a partner (site, separation and, with Value, its record's number)
// at place n of c; the place is kept (n advances) when keep is 1.
template <bool Value>
[[gnu::always_inline]] inline void put_partner(int site, double xr, double yr, double zr, double value, int keep,
                                               RowChunk& c, int& n) {
  c.site[n] = site;
  c.xr[n] = xr;
  c.yr[n] = yr;
  c.zr[n] = zr;
  if constexpr (Value) c.value[n] = value;
  n += keep;
}

// The listed partner sites row[0 .. m - 1] within the cut-off, imaged, into
// c, with their atoms, squared distances (the largest apart) and, with
// Value, their records' numbers.  With one fold enough, four partners at a
// time: their records loaded as lanes and transposed, each component folded
// once by selections, the test against the cut-off as lanes; else one at a
// time through the general fold.  The same values either way.
template <bool Value>
[[gnu::always_inline]] inline void gather_within(const ListRows& x, double xi, double yi, double zi, const int* row,
                                                 int m, RowChunk& c) {
  const double* P = x.packed - 4;
  const FastImage& image = x.image;
  const double cut2 = x.cutoff_squared;
  int n = 0, q = 0;
  if (x.one_fold) {
    constexpr Lanes kZero = LaneSums::kZero;
    const Lanes lx = image.lx + kZero, ly = image.ly + kZero, lz = image.lz + kZero;
    const Lanes hx = image.hx + kZero, hy = image.hy + kZero, hz = image.hz + kZero;
    const Lanes vx = xi + kZero, vy = yi + kZero, vz = zi + kZero, cut = cut2 + kZero;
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
      const LaneIndex keep = r2 > cut ? LaneIndex{0, 0, 0, 0} : LaneIndex{1, 1, 1, 1};
      put_partner<Value>(s0, xr[0], yr[0], zr[0], value[0], static_cast<int>(keep[0]), c, n);
      put_partner<Value>(s1, xr[1], yr[1], zr[1], value[1], static_cast<int>(keep[1]), c, n);
      put_partner<Value>(s2, xr[2], yr[2], zr[2], value[2], static_cast<int>(keep[2]), c, n);
      put_partner<Value>(s3, xr[3], yr[3], zr[3], value[3], static_cast<int>(keep[3]), c, n);
    }
    for (; q < m; ++q) {
      const double* pk = P + 4L * row[q];
      const double x0 = xi - pk[0], y0 = yi - pk[1], z0 = zi - pk[2];
      double xr = x0 > image.hx ? x0 - image.lx : x0;
      xr = x0 < -image.hx ? x0 + image.lx : xr;
      double yr = y0 > image.hy ? y0 - image.ly : y0;
      yr = y0 < -image.hy ? y0 + image.ly : yr;
      double zr = z0 > image.hz ? z0 - image.lz : z0;
      zr = z0 < -image.hz ? z0 + image.lz : zr;
      put_partner<Value>(row[q], xr, yr, zr, pk[3], !(xr * xr + yr * yr + zr * zr > cut2), c, n);
    }
  } else {
    for (; q < m; ++q) {
      const double* pk = P + 4L * row[q];
      double xr = xi - pk[0], yr = yi - pk[1], zr = zi - pk[2];
      image.selected(xr, yr, zr);
      put_partner<Value>(row[q], xr, yr, zr, pk[3], !(xr * xr + yr * yr + zr * zr > cut2), c, n);
    }
  }
  c.count = n;
  double largest = 0.0;
#pragma omp simd reduction(max : largest)
  for (int j = 0; j < n; ++j) {
    const double r2 = c.xr[j] * c.xr[j] + c.yr[j] * c.yr[j] + c.zr[j] * c.zr[j];
    c.r2[j] = r2;
    largest = r2 > largest ? r2 : largest;
  }
  c.largest_r2 = largest;
  if (x.sites_are_atoms) {
    c.atom = c.site;
  } else {
    for (int j = 0; j < n; ++j) c.atoms[j] = x.site_atom[c.site[j]];
    c.atom = c.atoms;
  }
}

}  // namespace row_detail

// The partners of outer site s (atom i) in its neighbour-list row (count
// sites from row), chunk by chunk, those within the cut-off taken together.
// The term's values come from
//   values(const RowChunk& c, double* e, double* g, double* inter)
// which sets, for the c.count partners, the pair energy e[j], the gradient
// factor dE/dr / r g[j] and, with Grad, the pair's share inter[j] of the
// inter-molecular sum; the records' numbers (c.value) are read only with
// Value.  Each partner's gradient is subtracted from its atom
// in sums.grad; the outer site's energy, inter-molecular share, gradient
// and virial are summed in the four lanes and added to sums once.
template <bool Grad, bool Value, class Values>
[[gnu::always_inline]] inline void list_row_pairs(const ListRows& x, int s, int i, const int* row, int count,
                                                  const Values& values, PairSums& sums) {
  const double* ps = x.packed + 4L * (s - 1);
  const double xi = ps[0], yi = ps[1], zi = ps[2];
  RowChunk c;
  double e[kRowChunk], g[kRowChunk], inter[kRowChunk];
  RowSums out;
  for (int first = 0; first < count; first += kRowChunk) {
    const int m = count - first < kRowChunk ? count - first : kRowChunk;
    row_detail::gather_within<Value>(x, xi, yi, zi, row + first, m, c);
    const int n = c.count;
    if (n == 0) continue;
    values(c, e, g, inter);
    if constexpr (Grad) {
      for (int j = 0; j < n; ++j) {
        double* pk = sums.grad + 3L * (c.atom[j] - 1);
        pk[0] -= g[j] * c.xr[j];
        pk[1] -= g[j] * c.yr[j];
        pk[2] -= g[j] * c.zr[j];
      }
    }
    const int padded = (n + 3) & ~3;
    for (int j = n; j < padded; ++j) {
      c.xr[j] = c.yr[j] = c.zr[j] = 0.0;
      e[j] = g[j] = inter[j] = 0.0;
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
  if constexpr (Grad) sums.add(i, out.gx, out.gy, out.gz);
}

}  // namespace varnos::pairs
