// Smoothed Gaussian van der Waals pairs over all site pairs, with the pair
// body as a vector loop.  Compiled without errno for the square root and
// without trapping floating-point exceptions, so that the square root is one
// instruction and the selections are blends in the vector loop (the values are
// the same either way), and without contracting products and sums into fused
// multiply-adds, so that every vector width gives the same bits.
#include "vdw/vdw_smoothed.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/vector_clones.h"
#include "frame/vector_exp.h"
#include "vdw/vdw_block_sums.h"
#include "vdw/vdw_loops.h"
#include "vdw/vdw_packed_pairs.h"
#include "vdw/vdw_pair_functions.h"
#include "vdw/vdw_smoothed_near.h"

namespace varnos::vdw {

bool skip_far_smoothed_pairs = true;
VectorPath widest_near_packing = VectorPath::avx512;

namespace {

// Per term j of the expansion, with a = A_j eps, b = B_j / rv^2, the width w
// and q = 1 + w b, the convolved term is a q^(-3/2) exp(-b r^2 / q); the
// results are its energy e, the gradient factor g = (1/r) dE/dr (which is
// also the Hessian factor u) and the Hessian factor v = (d2E/dr2 - g) / r^2.
// Terms whose exponent falls below the floor are left out.  Terms > 0 fixes
// the count for the compiler; 0 takes terms.count.
[[gnu::always_inline]] inline void add_term(double coefficient, double exponent, double r2, double inv_rv2,
                                            double eps, double w, double& es, double& gs, double& vs) {
  const double aj = coefficient * eps, bj = exponent * inv_rv2;
  const double iq = 1.0 / (1.0 + w * bj);
  const double t = -(bj * (r2 * iq));
  const double keep = t > kGaussExponentFloor;  // 1 or 0, without a branch
  const double ex = keep * vector_exp_estrin(t);
  const double x = aj * ex * (iq * std::sqrt(iq));
  const double gj = bj * x * iq;
  es += x;
  gs -= 2.0 * gj;
  vs += 4.0 * bj * gj * iq;
}

template <int Terms>
[[gnu::always_inline]] inline void smoothed_pair(const GaussTerms& terms, double r2, double inv_rv2, double eps,
                                                 double w, double& e, double& g, double& v) {
  double es = 0.0, gs = 0.0, vs = 0.0;
  // Up to four terms written out, so that the pair loop has no inner loop.
  const double* a = terms.coefficient;
  const double* b = terms.exponent;
  if constexpr (Terms >= 1) add_term(a[0], b[0], r2, inv_rv2, eps, w, es, gs, vs);
  if constexpr (Terms >= 2) add_term(a[1], b[1], r2, inv_rv2, eps, w, es, gs, vs);
  if constexpr (Terms >= 3) add_term(a[2], b[2], r2, inv_rv2, eps, w, es, gs, vs);
  if constexpr (Terms >= 4) add_term(a[3], b[3], r2, inv_rv2, eps, w, es, gs, vs);
  if constexpr (Terms == 0)
    for (int j = 0; j < terms.count; ++j) add_term(a[j], b[j], r2, inv_rv2, eps, w, es, gs, vs);
  e = es;
  g = gs;
  v = vs;
}

template <int Terms>
[[gnu::always_inline]] inline void block_kernel(const GaussTerms& terms, int n, const double* r2,
                                                const double* inv_rv2, const double* eps, const double* w, double* e,
                                                double* g, double* v) {
  // Two or four vectors per step: the exponentials' polynomials are chains
  // of dependent operations, which independent vectors overlap.
#pragma omp simd simdlen(16)
  for (int q = 0; q < n; ++q) smoothed_pair<Terms>(terms, r2[q], inv_rv2[q], eps[q], w[q], e[q], g[q], v[q]);
}

// The pair inputs and values of one block of partners.
struct BlockValues {
  double inv_rv2[pairs::kPairBlock], eps[pairs::kPairBlock], w[pairs::kPairBlock];  // pair inputs
  double e[pairs::kPairBlock], g[pairs::kPairBlock], v[pairs::kPairBlock];
};

// The energy e, gradient factor g and Hessian factor v of the first n pairs
// at squared distances r2.  Compiled also for AVX2 and chosen at load time on
// processors that have it: the lanes are independent and the vector units do
// the same IEEE operations (no fused multiply-add, see the build), so the
// values are the same bits at any vector width.
[[gnu::target_clones("avx2", "default")]] void block_values(const GaussTerms& terms, int n, const double* r2,
                                                             BlockValues& b) {
  switch (terms.count) {
    case 1:
      block_kernel<1>(terms, n, r2, b.inv_rv2, b.eps, b.w, b.e, b.g, b.v);
      break;
    case 2:
      block_kernel<2>(terms, n, r2, b.inv_rv2, b.eps, b.w, b.e, b.g, b.v);
      break;
    case 3:
      block_kernel<3>(terms, n, r2, b.inv_rv2, b.eps, b.w, b.e, b.g, b.v);
      break;
    case 4:
      block_kernel<4>(terms, n, r2, b.inv_rv2, b.eps, b.w, b.e, b.g, b.v);
      break;
    default:
      block_kernel<0>(terms, n, r2, b.inv_rv2, b.eps, b.w, b.e, b.g, b.v);
  }
}

// Per class pair (column-major as the pair tables): 1 / rv^2 and the depth of
// the plain and the 1-4 pairs, 0 for a pair without radius (it adds nothing).
struct ClassPairFactors {
  std::vector<double> inv_r2, eps, inv_r2_14, eps_14;
  void load(const CallTables& t) {
    const long size = static_cast<long>(t.class_rows) * t.class_rows;
    inv_r2.resize(size);
    eps.resize(size);
    inv_r2_14.resize(size);
    eps_14.resize(size);
    for (long c = 0; c < size; ++c) {
      inv_r2[c] = t.radius[c] != 0.0 ? 1.0 / (t.radius[c] * t.radius[c]) : 0.0;
      eps[c] = t.radius[c] != 0.0 ? t.epsilon[c] : 0.0;
      inv_r2_14[c] = t.radius14[c] != 0.0 ? 1.0 / (t.radius14[c] * t.radius14[c]) : 0.0;
      eps_14[c] = t.radius14[c] != 0.0 ? t.epsilon14[c] : 0.0;
    }
  }
};

// The pair functor of the block driver.  Plain: no groups, no reduced site
// and every site atom receives its diagonal (decided once per call), so that
// a pair adds to its two atoms alone.
template <bool Grad, bool Diag, bool Plain>
struct SmoothedBlockPair {
  const CallTables& t;
  const ClassPairFactors& f;
  GaussTerms terms = GaussTerms::current();
  SmoothingWidthRule rule = smoothing_width_rule();
  const double* m2 = nullptr;             // by atom, under per-pair widths
  const unsigned char* receives = nullptr;  // by atom: its diagonal is formed

  OuterSite outer(int i) const { return OuterSite(t, i); }
  bool active(const OuterSite& o) const { return o.active; }

  void block(const OuterSite& o, const pairs::PairBlock& b, Sums& s) const {
    BlockValues p;
    double *inv_rv2 = p.inv_rv2, *eps = p.eps, *w = p.w;
    const int n = b.count;
    const double m2i = rule.per_pair ? m2[o.i] : 0.0;
    const long column = static_cast<long>(t.class_rows) * (o.it - 1) - 1;
    for (int q = 0; q < n; ++q) {
      const int k = b.k[q];
      const long c = column + t.vdw_class[k];
      if (Plain || !b.use14[q]) {
        inv_rv2[q] = f.inv_r2[c];
        eps[q] = f.eps[c] * b.factor[q];
      } else {
        inv_rv2[q] = f.inv_r2_14[c];
        eps[q] = f.eps_14[c] * b.factor[q];
      }
      w[q] = rule.per_pair ? rule.gda_factor * (m2i + m2[k]) : rule.width;
    }
    block_values(terms, n, b.r2, p);
    BlockSums<Grad, Diag, Plain>{t, receives}.add(o, b, p.e, p.g, p.v, s);
  }
};

template <bool Grad, bool Diag, bool Plain>
void run_driver(const CallTables& t, const pairs::SiteSet& sites, const unsigned char* receives, Sums& sums) {
  static ClassPairFactors factors;
  factors.load(t);
  SmoothedBlockPair<Grad, Diag, Plain> pair{t, factors};
  if (pair.rule.per_pair) pair.m2 = potential_smoothing.m2.data() - 1;
  pair.receives = receives;
  const double m = sites.count;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
  pairs::direct_block_driver(sites, pair, threads, vdw_work().pairs, sums);
}

// The squared distances beyond which the terms of a pair of the packed pass
// add nothing: term j, and the largest of them (every term), or infinity
// where no such distance is known.
struct FarCuts {
  double every = HUGE_VAL;
  double term[10];
  FarCuts() { std::fill(term, term + 10, HUGE_VAL); }
};

// Term j of a pair drops when b r^2 / (1 + w b) >= -floor, with
// b = B_j / rv^2 and the pair's width w; the left side is r^2 / (1/b + w),
// smallest for the smallest b and the largest w of the call, so term j drops
// for every pair when r^2 > -floor (1/b_j + w_max), b_j = B_j times the
// smallest 1 / rv^2 of the class pairs present; every term drops beyond the
// largest of these, the one of the smallest exponent.  The kernel forms b as
// B_j times the class pair's 1 / rv^2, as b_j is formed here, and its widths
// cannot exceed w_max (rounding is monotone); its exponent carries at most
// six roundings of the exact one, which the relative margin of 1e-12 covers.
// A dropped term is +0 times a finite exponential: the signed zeros it adds
// leave the pair's sums as they were (+0.0 for a pair whose terms all drop,
// the values the skipped pairs are given).  That holds when the factors,
// widths and products involved are finite, the exponents positive and the
// widths not negative; otherwise every distance is infinity and every term
// of every pair is evaluated.
FarCuts far_pair_cuts(const GaussTerms& terms, const ClassPairFactors& f, int class_rows,
                      const SmoothingWidthRule& rule, const packed::PackedSites& p) {
  const FarCuts none;
  constexpr double kMargin = 1.0 + 1e-12;
  double coefficient_max = 0.0, exponent_max = 0.0;
  for (int j = 0; j < terms.count; ++j) {
    if (!(std::fabs(terms.coefficient[j]) < HUGE_VAL) || !(terms.exponent[j] > 0.0) ||
        !(terms.exponent[j] < HUGE_VAL))
      return none;
    coefficient_max = std::max(coefficient_max, std::fabs(terms.coefficient[j]));
    exponent_max = std::max(exponent_max, terms.exponent[j]);
  }
  // The class pairs of the sites present: 1 / rv^2 and the depth.
  std::vector<char> present(class_rows + 1, 0);
  for (int s = 0; s < p.count; ++s) present[p.cls[s]] = 1;
  double inv_r2_min = HUGE_VAL, inv_r2_max = 0.0, eps_max = 0.0;
  for (int a = 1; a <= class_rows; ++a)
    for (int c = 1; c <= class_rows; ++c) {
      if (!present[a] || !present[c]) continue;
      const long k = static_cast<long>(class_rows) * (a - 1) + (c - 1);
      const double inv_r2 = f.inv_r2[k], eps = f.eps[k];
      if (!(inv_r2 >= 0.0) || !(inv_r2 < HUGE_VAL) || !(std::fabs(eps) < HUGE_VAL)) return none;
      // A pair without radius (1 / rv^2 and the depth 0) adds zero at any
      // distance; one whose 1 / rv^2 is 0 with a depth adds a constant.
      if (inv_r2 > 0.0)
        inv_r2_min = std::min(inv_r2_min, inv_r2);
      else if (eps != 0.0)
        return none;
      inv_r2_max = std::max(inv_r2_max, inv_r2);
      eps_max = std::max(eps_max, std::fabs(eps));
    }
  double w_max = rule.width;
  if (rule.per_pair) {
    double m2_max = 0.0;
    for (int s = 0; s < p.count; ++s) {
      if (!(p.m2[s] >= 0.0)) return none;
      m2_max = std::max(m2_max, p.m2[s]);
    }
    if (!(rule.gda_factor >= 0.0)) return none;
    w_max = rule.gda_factor * (m2_max + m2_max);
  }
  const double b_max = exponent_max * inv_r2_max;
  if (!(w_max >= 0.0) || !(coefficient_max * eps_max < HUGE_VAL) || !(b_max < HUGE_VAL) ||
      !(w_max * b_max < HUGE_VAL))
    return none;
  FarCuts cuts;
  cuts.every = 0.0;
  for (int j = 0; j < terms.count; ++j) {
    const double b = terms.exponent[j] * inv_r2_min;
    if (!(b > 0.0) || !(b < HUGE_VAL)) return none;
    cuts.term[j] = -kGaussExponentFloor * (1.0 / b + w_max) * kMargin;
    cuts.every = std::max(cuts.every, cuts.term[j]);
  }
  return terms.count > 0 ? cuts : none;
}

// The squared diagonal of the box around the sites.
double span_squared(const packed::PackedSites& p) {
  if (p.count == 0) return 0.0;
  const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
  const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
  const auto [z0, z1] = std::minmax_element(p.z.begin(), p.z.end());
  const double dx = *x1 - *x0, dy = *y1 - *y0, dz = *z1 - *z0;
  return dx * dx + dy * dy + dz * dz;
}

// The packed pass (vdw_packed_pairs.h): what a row needs besides its sites.
struct PackedRowContext {
  const packed::PackedSites& p;
  const ClassPairFactors& f;
  int class_rows;
  GaussTerms terms;
  SmoothingWidthRule rule;
  FarCuts cuts;        // from far_pair_cuts, infinity where no pair is beyond
  VectorPath packing;  // the instructions that pack the partners within a cut (pack_near)
};

// Term (a_j, b_j) of the expansion added to the energy e, gradient factor g
// and Hessian factor v of the pairs from .. to - 1 as smoothed_pair adds it,
// to the values there (Add) or to zero, Width pairs at a time.
template <bool Add, int Width>
[[gnu::always_inline]] inline void term_lanes(double a_j, double b_j, int from, int to, const double* r2,
                                              const double* inv_rv2, const double* eps, const double* w, double* e,
                                              double* g, double* v) {
#pragma omp simd simdlen(Width)
  for (int q = from; q < to; ++q) {
    double es = Add ? e[q] : 0.0, gs = Add ? g[q] : 0.0, vs = Add ? v[q] : 0.0;
    add_term(a_j, b_j, r2[q], inv_rv2[q], eps[q], w[q], es, gs, vs);
    e[q] = es;
    g[q] = gs;
    v[q] = vs;
  }
}

// Whole vectors of pairs: the kernel's remainder would run one pair at a
// time.
inline int whole_vectors(int k) { return (k + 7) & ~7; }

// term_lanes for n pairs, a whole number of vectors: sixteen at a time (two
// or four vectors per step, whose exponentials' chains of dependent
// operations overlap), the last eight together.
template <bool Add>
[[gnu::always_inline]] inline void add_term_values(double a_j, double b_j, int n, const double* r2,
                                                   const double* inv_rv2, const double* eps, const double* w,
                                                   double* e, double* g, double* v) {
  const int sixteens = n & ~15;
  term_lanes<Add, 16>(a_j, b_j, 0, sixteens, r2, inv_rv2, eps, w, e, g, v);
  if (sixteens < n) term_lanes<Add, 8>(a_j, b_j, sixteens, n, r2, inv_rv2, eps, w, e, g, v);
}

// A term within its cut for this few pairs of a chunk at the most is added
// to them one by one, in place.
constexpr int kFewPairs = 4;

// The inputs of the pairs of a chunk, and room for their values: the pairs
// themselves (n of them) or those within a cut, packed.  inv_rv2, eps and w
// are per pair or, where the flags say so, uniform arrays of the chunk's
// length.
struct PairInputs {
  int n;
  const double *r2, *inv_rv2, *eps, *w;
  bool class_per_pair, width_per_pair;
};

// The values e, g, v of the pairs (inputs and values with room for whole
// vectors, the inputs after the pairs zero), term by term in the order of
// the expansion, each term evaluated only for the pairs within its own cut
// (packed, unless that cut is the one of every term); its values for the
// others are +0.0.  The values are the same bits as when every term of every
// pair is evaluated: per pair, e and v take x + 0.0 where they took x and g
// takes g + (0.0 - y) where it took g - y, which are the same sums because
// the values are never -0.0 (they start at +0.0, and a sum or difference is
// -0.0 only from -0.0), and a term beyond its cut adds a signed zero.  The
// first term that adds anything stores its values instead (the same bits as
// adding them to +0.0, as they are never -0.0 either); a term within its cut
// for a few pairs only is added to them in place, as smoothed_pair adds it.
[[gnu::always_inline]] inline void pair_values(const PackedRowContext& x, const PairInputs& in, double* e, double* g,
                                               double* v) {
  const int padded = whole_vectors(in.n);
  NearPartners near;
  double te[NearPartners::kRoom], tg[NearPartners::kRoom], tv[NearPartners::kRoom];
  bool started = false;
  for (int j = 0; j < x.terms.count; ++j) {
    const double a_j = x.terms.coefficient[j], b_j = x.terms.exponent[j];
    const double cut2 = x.cuts.term[j];
    const bool packed = cut2 < x.cuts.every;
    const int k = packed ? pack_near(x.packing, in.n, in.r2, in.width_per_pair ? in.w : nullptr,
                                     in.class_per_pair ? in.inv_rv2 : nullptr, in.eps, cut2, near)
                         : in.n;
    if (k == 0) continue;
    if (packed && k <= kFewPairs) {
      if (!started) {
        for (int q = 0; q < padded; ++q) e[q] = g[q] = v[q] = 0.0;
        started = true;
      }
      for (int group = 0; 8 * group < in.n; ++group)
        for (unsigned bits = near.mask[group]; bits != 0; bits &= bits - 1) {
          const int q = 8 * group + __builtin_ctz(bits);
          add_term(a_j, b_j, in.r2[q], in.inv_rv2[q], in.eps[q], in.w[q], e[q], g[q], v[q]);
        }
      continue;
    }
    const int k_padded = whole_vectors(k);
    if (k_padded >= padded) {
      if (started)
        add_term_values<true>(a_j, b_j, padded, in.r2, in.inv_rv2, in.eps, in.w, e, g, v);
      else
        add_term_values<false>(a_j, b_j, padded, in.r2, in.inv_rv2, in.eps, in.w, e, g, v);
      started = true;
      continue;
    }
    for (int i = k; i < k_padded; ++i) near.r2[i] = near.m2[i] = near.inv_rv2[i] = near.eps[i] = 0.0;
    add_term_values<false>(a_j, b_j, k_padded, near.r2, in.class_per_pair ? near.inv_rv2 : in.inv_rv2,
                           in.class_per_pair ? near.eps : in.eps, in.width_per_pair ? near.m2 : in.w, near.e,
                           near.g, near.v);
    if (!started) {
      unpack_near(x.packing, in.n, near, e, g, v);
      for (int q = in.n; q < padded; ++q) e[q] = g[q] = v[q] = 0.0;
      started = true;
      continue;
    }
    unpack_near(x.packing, in.n, near, te, tg, tv);
#pragma omp simd
    for (int q = 0; q < in.n; ++q) {
      e[q] += te[q];
      g[q] += tg[q];
      v[q] += tv[q];
    }
  }
  if (!started)
    for (int q = 0; q < padded; ++q) e[q] = g[q] = v[q] = 0.0;
}

// The pairs of outer site s (0-based) with the sites after it, chunk by
// chunk: pair inputs, the values of the block kernel, then the sums.
// Partners beyond the cut of every term add +0.0 to every value, and adding
// +0.0 changes no sum here (none of them is ever -0.0: each starts at +0.0,
// and a sum is -0.0 only when both terms are), so a chunk with no partner
// within the cut is left out, and in a chunk with few within, the kernel
// runs on those alone and the others get +0.0: the sums take the same bits
// as when every pair is evaluated.
template <bool Grad, bool Diag>
[[gnu::always_inline]] inline void packed_row_sums(const PackedRowContext& x, int s, packed::SiteArrays& a,
                                                   Sums& sums) {
  const packed::PackedSites& p = x.p;
  const int n = p.count;
  const double xi = p.x[s], yi = p.y[s], zi = p.z[s], m2i = p.m2[s];
  const long column = static_cast<long>(x.class_rows) * (p.cls[s] - 1) - 1;
  const double* m2 = p.m2.data();
  const double cut2 = x.cuts.every, gf = x.rule.gda_factor;
  const bool skip = cut2 < HUGE_VAL, per_pair = x.rule.per_pair, per_class = !p.one_class;
  packed::Chunk c;
  packed::RowSums out;
  double inv_rv2[packed::kChunk], eps[packed::kChunk], w[packed::kChunk];
  double e[packed::kChunk], g[packed::kChunk], v[packed::kChunk];
  unsigned char groups[packed::kChunk / 4 + 1];
  NearPartners near;
  if (p.one_class) {
    const double a0 = x.f.inv_r2[column + p.cls[0]], e0 = x.f.eps[column + p.cls[0]];
    for (int q = 0; q < packed::kChunk; ++q) {
      inv_rv2[q] = a0;
      eps[q] = e0;
    }
  }
  if (!per_pair)
    for (int q = 0; q < packed::kChunk; ++q) w[q] = x.rule.width;
  for (int first = s + 1; first < n; first += packed::kChunk) {
    const int m = n - first < packed::kChunk ? n - first : packed::kChunk;
    packed::separations(p, xi, yi, zi, first, m, c);
    if (per_class) {
      const int* cls = p.cls.data() + first;
      for (int q = 0; q < m; ++q) {
        inv_rv2[q] = x.f.inv_r2[column + cls[q]];
        eps[q] = x.f.eps[column + cls[q]];
      }
    }
    // The partners within the cut of every term, packed for the kernel;
    // unless (nearly) all of them are within, the kernel runs on those alone.
    const int k = skip ? pack_near(x.packing, m, c.r2, per_pair ? m2 + first : nullptr,
                                   per_class ? inv_rv2 : nullptr, eps, cut2, near)
                       : m;
    if (k == 0) continue;
    if (skip && whole_vectors(k) < m) {
      for (int i = k; i < whole_vectors(k); ++i) near.r2[i] = near.m2[i] = near.inv_rv2[i] = near.eps[i] = 0.0;
      if (per_pair) {
#pragma omp simd
        for (int i = 0; i < whole_vectors(k); ++i) near.w[i] = gf * (m2i + near.m2[i]);
      }
      const PairInputs packed_pairs{k,
                                    near.r2,
                                    per_class ? near.inv_rv2 : inv_rv2,
                                    per_class ? near.eps : eps,
                                    per_pair ? near.w : w,
                                    per_class,
                                    per_pair};
      pair_values(x, packed_pairs, near.e, near.g, near.v);
      unpack_near(x.packing, m, near, e, g, v);
      // The groups of four partners with one within the cut.
      int count = 0;
      for (int group = 0; 8 * group < m; ++group) {
        const unsigned mask = near.mask[group];
        groups[count] = static_cast<unsigned char>(2 * group);
        count += (mask & 15u) != 0;
        groups[count] = static_cast<unsigned char>(2 * group + 1);
        count += (mask >> 4) != 0;
      }
      packed::add_chunk<Grad, Diag>(p, p.mol[s], first, m, c, e, g, v, a, out, groups, count);
      continue;
    } else {
      if (per_pair) {
#pragma omp simd
        for (int q = 0; q < m; ++q) w[q] = gf * (m2i + m2[first + q]);
      }
      for (int q = m; q < whole_vectors(m); ++q) {
        c.r2[q] = 0.0;
        if (per_pair) w[q] = 0.0;
        if (per_class) inv_rv2[q] = eps[q] = 0.0;
      }
      pair_values(x, PairInputs{m, c.r2, inv_rv2, eps, w, per_class, per_pair}, e, g, v);
    }
    packed::add_chunk<Grad, Diag>(p, p.mol[s], first, m, c, e, g, v, a, out);
  }
  packed::store_row<Grad, Diag>(s, out, a, sums);
}

// One row of the packed pass; outputs: 0 energy, 1 gradient, 2 gradient and
// diagonal, 3 diagonal.  Compiled also for AVX2 and AVX-512 and chosen at
// load time (the same bits at every width, as block_values).
[[VARNOS_WIDE_CLONES]] void packed_row(int outputs, const PackedRowContext& x, int s, packed::SiteArrays& a,
                                       Sums& sums) {
  switch (outputs) {
    case 0:
      packed_row_sums<false, false>(x, s, a, sums);
      break;
    case 1:
      packed_row_sums<true, false>(x, s, a, sums);
      break;
    case 2:
      packed_row_sums<true, true>(x, s, a, sums);
      break;
    default:
      packed_row_sums<false, true>(x, s, a, sums);
  }
}

// The packed pass of a call whose pairs need no test; false (nothing done)
// otherwise.
template <bool Grad, bool Diag>
bool run_packed(const CallTables& t, const pairs::SiteSet& sites, Sums& sums) {
  static packed::PackedSites p;
  const SmoothingWidthRule rule = smoothing_width_rule();
  if (!packed::pack_plain_sites(t, sites, rule.per_pair ? potential_smoothing.m2.data() - 1 : nullptr, p))
    return false;
  static ClassPairFactors factors;
  factors.load(t);
  const GaussTerms terms = GaussTerms::current();
  FarCuts cuts;
  if (skip_far_smoothed_pairs) {
    cuts = far_pair_cuts(terms, factors, t.class_rows, rule, p);
    // No pair beyond a cut: nothing to test.
    const double span = span_squared(p);
    if (span <= cuts.every) cuts.every = HUGE_VAL;
    for (double& cut : cuts.term)
      if (span <= cut) cut = HUGE_VAL;
  }
  const PackedRowContext x{p, factors, t.class_rows, terms, rule, cuts, std::min(vector_path(), widest_near_packing)};
  const int outputs = Grad ? (Diag ? 2 : 1) : (Diag ? 3 : 0);
  const double m = sites.count;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), vdw_thread_work.direct_pairs);
  packed::run_pass(p, threads, sums, [&](int s, packed::SiteArrays& a, Sums& row_sums) {
    packed_row(outputs, x, s, a, row_sums);
  });
  return true;
}

template <bool Grad, bool Diag>
void run_pairs(bool write_energy, Array1<double>* diag) {
  const int n = atom_table.atom_count;
  if (write_energy) clear_vdw_outputs(Grad);
  reset_exclusions(n);
  reduce_sites(false);
  const CallTables t(false);
  VdwWork& w = vdw_work();
  const pairs::SiteSet sites =
      pairs::reduced_vdw_sites(w.reduced_x.data(), w.reduced_y.data(), w.reduced_z.data(), vdw_exclusion_scales());
  // The atoms whose diagonal exists: active atoms that carry a site.
  static std::vector<unsigned char> receives;
  if (Diag) {
    receives.assign(n + 1, 0);
    for (int s = 1; s <= sites.count; ++s) receives[sites.atom[s]] = sites.active[sites.atom[s]] ? 1 : 0;
  }
  bool plain = !t.use_groups && !sites.exclusions && (!Diag || sites.all_active);
  for (int s = 1; s <= sites.count && plain; ++s) plain = t.red_atom[sites.atom[s]] == sites.atom[s];
  Sums sums;
  if (Grad) sums.grad = energy_gradient.gradient_vdw.data();
  if (Diag) sums.diag = diag->data();
  if (vdw_thread_work.packed && run_packed<Grad, Diag>(t, sites, sums)) {
    // done
  } else if (plain)
    run_driver<Grad, Diag, true>(t, sites, receives.data(), sums);
  else
    run_driver<Grad, Diag, false>(t, sites, receives.data(), sums);
  if (write_energy) store_sums(Grad, sums, true);
}

}  // namespace

void smoothed_gaussian_pairs(SmoothedOutput what, Array1<double>* diag) {
  switch (what) {
    case SmoothedOutput::energy:
      run_pairs<false, false>(true, nullptr);
      break;
    case SmoothedOutput::gradient:
      run_pairs<true, false>(true, nullptr);
      break;
    case SmoothedOutput::gradient_diagonal:
      run_pairs<true, true>(true, diag);
      break;
    case SmoothedOutput::diagonal: {
      // Nothing when no atom is active (the rows of no atom exist).
      bool any = false;
      for (int i = 1; i <= atom_table.atom_count && !any; ++i) any = active_atoms.atom_active(i);
      if (any) run_pairs<false, true>(false, diag);
      break;
    }
  }
}

}  // namespace varnos::vdw
