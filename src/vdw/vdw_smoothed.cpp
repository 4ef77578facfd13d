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

// smoothed_pair for the pairs from .. to - 1, Width pairs at a time.
template <int Terms, int Width>
[[gnu::always_inline]] inline void pair_lanes(const GaussTerms& terms, int from, int to, const double* r2,
                                              const double* inv_rv2, const double* eps, const double* w, double* e,
                                              double* g, double* v) {
#pragma omp simd simdlen(Width)
  for (int q = from; q < to; ++q) smoothed_pair<Terms>(terms, r2[q], inv_rv2[q], eps[q], w[q], e[q], g[q], v[q]);
}

// The values e, g, v of n pairs, every term of a pair summed in registers:
// sixteen at a time (two or four vectors per step, whose exponentials'
// chains of dependent operations overlap), the rest eight at a time (the
// packed pass gives whole vectors, with zero inputs after its pairs, so that
// no pair runs alone).
template <int Terms>
[[gnu::always_inline]] inline void pair_values_of(const GaussTerms& terms, int n, const double* r2,
                                                  const double* inv_rv2, const double* eps, const double* w, double* e,
                                                  double* g, double* v) {
  const int sixteens = n & ~15;
  pair_lanes<Terms, 16>(terms, 0, sixteens, r2, inv_rv2, eps, w, e, g, v);
  if (sixteens < n) pair_lanes<Terms, 8>(terms, sixteens, n, r2, inv_rv2, eps, w, e, g, v);
}

// pair_values_of with the count of terms fixed where it is Terms or less
// (0: any count).
template <int Terms = 4>
[[gnu::always_inline]] inline void pair_values(const GaussTerms& terms, int n, const double* r2,
                                               const double* inv_rv2, const double* eps, const double* w, double* e,
                                               double* g, double* v) {
  if constexpr (Terms == 0)
    pair_values_of<0>(terms, n, r2, inv_rv2, eps, w, e, g, v);
  else if (terms.count == Terms)
    pair_values_of<Terms>(terms, n, r2, inv_rv2, eps, w, e, g, v);
  else
    pair_values<Terms - 1>(terms, n, r2, inv_rv2, eps, w, e, g, v);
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
  pair_values(terms, n, r2, b.inv_rv2, b.eps, b.w, b.e, b.g, b.v);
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

// The squared distance beyond which a pair of the packed pass adds nothing,
// or infinity when no such distance is known.  Term j of a pair drops when
// b r^2 / (1 + w b) >= -floor, with b = B_j / rv^2 and the pair's width w;
// the left side is r^2 / (1/b + w), smallest for the smallest b and the
// largest w of the call, so every term of a pair drops when
// r^2 > -floor (1/b_min + w_max), b_min = the smallest B_j times the
// smallest 1 / rv^2 of the class pairs present.  The kernel forms b as B_j
// times the class pair's 1 / rv^2, as b_min is formed here, and its widths
// cannot exceed w_max (rounding is monotone); its exponent carries at most
// six roundings of the exact one, which the relative margin of 1e-12 covers.
// A dropped term is +0 times a finite exponential: the signed zeros it adds
// leave the pair's sums at +0.0, the values the skipped pairs are given.
// That holds when the factors, widths and products involved are finite, the
// exponents positive and the widths not negative; otherwise the answer is
// infinity and every pair is evaluated.
double far_pair_cut_squared(const GaussTerms& terms, const ClassPairFactors& f, int class_rows,
                            const SmoothingWidthRule& rule, const packed::PackedSites& p) {
  constexpr double kNone = HUGE_VAL;
  constexpr double kMargin = 1.0 + 1e-12;
  double coefficient_max = 0.0, exponent_min = HUGE_VAL, exponent_max = 0.0;
  for (int j = 0; j < terms.count; ++j) {
    if (!(std::fabs(terms.coefficient[j]) < HUGE_VAL) || !(terms.exponent[j] > 0.0) ||
        !(terms.exponent[j] < HUGE_VAL))
      return kNone;
    coefficient_max = std::max(coefficient_max, std::fabs(terms.coefficient[j]));
    exponent_min = std::min(exponent_min, terms.exponent[j]);
    exponent_max = std::max(exponent_max, terms.exponent[j]);
  }
  // The class pairs of the sites present: 1 / rv^2 and the depth.
  std::vector<char> present(class_rows + 1, 0);
  for (int s = 0; s < p.count; ++s) present[p.cls[s]] = 1;
  double b_min = HUGE_VAL, inv_r2_max = 0.0, eps_max = 0.0;
  for (int a = 1; a <= class_rows; ++a)
    for (int c = 1; c <= class_rows; ++c) {
      if (!present[a] || !present[c]) continue;
      const long k = static_cast<long>(class_rows) * (a - 1) + (c - 1);
      const double inv_r2 = f.inv_r2[k], eps = f.eps[k];
      if (!(inv_r2 >= 0.0) || !(inv_r2 < HUGE_VAL) || !(std::fabs(eps) < HUGE_VAL)) return kNone;
      // A pair without radius (1 / rv^2 and the depth 0) adds zero at any
      // distance; one whose 1 / rv^2 is 0 with a depth adds a constant.
      if (inv_r2 > 0.0)
        b_min = std::min(b_min, exponent_min * inv_r2);
      else if (eps != 0.0)
        return kNone;
      inv_r2_max = std::max(inv_r2_max, inv_r2);
      eps_max = std::max(eps_max, std::fabs(eps));
    }
  double w_max = rule.width;
  if (rule.per_pair) {
    double m2_max = 0.0;
    for (int s = 0; s < p.count; ++s) {
      if (!(p.m2[s] >= 0.0)) return kNone;
      m2_max = std::max(m2_max, p.m2[s]);
    }
    if (!(rule.gda_factor >= 0.0)) return kNone;
    w_max = rule.gda_factor * (m2_max + m2_max);
  }
  const double b_max = exponent_max * inv_r2_max;
  if (!(w_max >= 0.0) || !(coefficient_max * eps_max < HUGE_VAL) || !(b_max < HUGE_VAL) ||
      !(w_max * b_max < HUGE_VAL))
    return kNone;
  if (!(b_min > 0.0) || !(b_min < HUGE_VAL)) return kNone;
  return -kGaussExponentFloor * (1.0 / b_min + w_max) * kMargin;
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
  double cut_squared;  // far_pair_cut_squared, or infinity: no pair is skipped
  VectorPath packing;  // the instructions that pack the partners within the cut (pack_near)
};

// Whole vectors of pairs: the kernel's remainder would run one pair at a
// time.
inline int whole_vectors(int k) { return (k + 7) & ~7; }

// The pairs of outer site s (0-based) with the sites after it, chunk by
// chunk: pair inputs, the values of the block kernel, then the sums.
// Partners beyond the cut add +0.0 to every value, and adding +0.0 changes
// no sum here (none of them is ever -0.0: each starts at +0.0, and a sum is
// -0.0 only when both terms are), so a chunk with no partner within the cut
// is left out, and in a chunk with few within, the kernel runs on those
// alone and the others get +0.0: the sums take the same bits as when every
// pair is evaluated.
template <bool Grad, bool Diag>
[[gnu::always_inline]] inline void packed_row_sums(const PackedRowContext& x, int s, packed::SiteArrays& a,
                                                   Sums& sums) {
  const packed::PackedSites& p = x.p;
  const int n = p.count;
  const double xi = p.x[s], yi = p.y[s], zi = p.z[s], m2i = p.m2[s];
  const long column = static_cast<long>(x.class_rows) * (p.cls[s] - 1) - 1;
  const double* m2 = p.m2.data();
  const double cut2 = x.cut_squared, gf = x.rule.gda_factor;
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
    // The partners within the cut, packed for the kernel; unless (nearly)
    // all of them are within, the kernel runs on those alone.
    const int k = skip ? pack_near(x.packing, m, c.r2, per_pair ? m2 + first : nullptr,
                                   per_class ? inv_rv2 : nullptr, eps, cut2, near)
                       : m;
    if (k == 0) continue;
    if (skip && whole_vectors(k) < m) {
      // Zero inputs after the packed partners, up to a whole vector (the
      // arrays have room for one after the last packed partner).
      for (double* after : {near.r2 + k, near.m2 + k, near.inv_rv2 + k, near.eps + k}) std::fill_n(after, 8, 0.0);
      if (per_pair) {
#pragma omp simd
        for (int i = 0; i < whole_vectors(k); ++i) near.w[i] = gf * (m2i + near.m2[i]);
      }
      pair_values(x.terms, whole_vectors(k), near.r2, per_class ? near.inv_rv2 : inv_rv2,
                  per_class ? near.eps : eps, per_pair ? near.w : w, near.e, near.g, near.v);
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
      pair_values(x.terms, whole_vectors(m), c.r2, inv_rv2, eps, w, e, g, v);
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
  double cut2 = skip_far_smoothed_pairs ? far_pair_cut_squared(terms, factors, t.class_rows, rule, p) : HUGE_VAL;
  if (cut2 < HUGE_VAL && span_squared(p) <= cut2) cut2 = HUGE_VAL;  // no pair beyond: nothing to test
  const PackedRowContext x{p, factors, t.class_rows, terms, rule, cut2, std::min(vector_path(), widest_near_packing)};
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
