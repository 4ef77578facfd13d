// Smoothed Gaussian van der Waals pairs over all site pairs, with the pair
// body as a vector loop.  Compiled without errno for the square root and
// without trapping floating-point exceptions, so that the square root is one
// instruction and the selections are blends in the vector loop (the values are
// the same either way).
#include "vdw/vdw_smoothed.h"

#include <cmath>
#include <vector>

#include "system/vector_exp.h"
#include "vdw/vdw_loops.h"
#include "vdw/vdw_pair_functions.h"

namespace varnos::vdw {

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
  const double ex = keep * vector_exp(t);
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
void block_kernel(const GaussTerms& terms, int n, const double* r2, const double* inv_rv2, const double* eps,
                  const double* w, double* e, double* g, double* v) {
#pragma omp simd
  for (int q = 0; q < n; ++q) smoothed_pair<Terms>(terms, r2[q], inv_rv2[q], eps[q], w[q], e[q], g[q], v[q]);
}

// The pair functor of the block driver.
template <bool Grad, bool Diag>
struct SmoothedBlockPair {
  const CallTables& t;
  GaussTerms terms = GaussTerms::current();
  SmoothingWidthRule rule = smoothing_width_rule();
  const double* m2 = nullptr;             // by atom, under per-pair widths
  const unsigned char* receives = nullptr;  // by atom: its diagonal is formed

  OuterSite outer(int i) const { return OuterSite(t, i); }
  bool active(const OuterSite& o) const { return o.active; }

  void block(const OuterSite& o, const pairs::PairBlock& b, Sums& s) const {
    constexpr int B = pairs::kPairBlock;
    double inv_rv2[B], eps[B], w[B], e[B], g[B], v[B];
    const int n = b.count;
    const double m2i = rule.per_pair ? m2[o.i] : 0.0;
    for (int q = 0; q < n; ++q) {
      const int k = b.k[q];
      const int c = t.vdw_class[k] - 1;
      const double rv = b.use14[q] ? o.r14[c] : o.r[c];
      const double ep = (b.use14[q] ? o.e14[c] : o.e[c]) * b.factor[q];
      // A pair without radius adds nothing.
      inv_rv2[q] = rv != 0.0 ? 1.0 / (rv * rv) : 0.0;
      eps[q] = rv != 0.0 ? ep : 0.0;
      w[q] = rule.per_pair ? rule.gda_factor * (m2i + m2[k]) : rule.width;
    }
    switch (terms.count) {
      case 1:
        block_kernel<1>(terms, n, b.r2, inv_rv2, eps, w, e, g, v);
        break;
      case 2:
        block_kernel<2>(terms, n, b.r2, inv_rv2, eps, w, e, g, v);
        break;
      case 3:
        block_kernel<3>(terms, n, b.r2, inv_rv2, eps, w, e, g, v);
        break;
      case 4:
        block_kernel<4>(terms, n, b.r2, inv_rv2, eps, w, e, g, v);
        break;
      default:
        block_kernel<0>(terms, n, b.r2, inv_rv2, eps, w, e, g, v);
    }
    for (int q = 0; q < n; ++q) accumulate(o, b, q, e[q], g[q], v[q], s);
  }

  void accumulate(const OuterSite& o, const pairs::PairBlock& b, int q, double e, double g, double v,
                  Sums& s) const {
    const int k = b.k[q];
    if (t.use_groups) {
      e *= b.weight[q];
      g *= b.weight[q];
      v *= b.weight[q];
    }
    s.energy += e;
    const double xr = b.xr[q], yr = b.yr[q], zr = b.zr[q];
    const int kv = t.red_atom[k];
    if constexpr (Grad) {
      const double dedx = g * xr, dedy = g * yr, dedz = g * zr;
      add_site_gradient(s, o.i, o.iv, o.fi, dedx, dedy, dedz);
      add_site_gradient(s, k, kv, t.red_factor[k], -dedx, -dedy, -dedz);
      s.vxx += xr * dedx;
      s.vyx += yr * dedx;
      s.vzx += zr * dedx;
      s.vyy += yr * dedy;
      s.vzy += zr * dedy;
      s.vzz += zr * dedz;
      if (o.mol != t.molecule[k]) s.inter += e;
    }
    if constexpr (Diag) {
      // The diagonal of the pair block T = v d d^T + g I, times the square of
      // the difference of the atom's weights in the two sites.
      const double txx = v * xr * xr + g, tyy = v * yr * yr + g, tzz = v * zr * zr + g;
      auto add = [&](int a, double c) {
        if (!receives[a]) return;
        double* d = s.diag + 3L * (a - 1);
        d[0] += c * txx;
        d[1] += c * tyy;
        d[2] += c * tzz;
      };
      if (o.iv == o.i && kv == k) {
        add(o.i, 1.0);
        add(k, 1.0);
        return;
      }
      int atom[4];
      double in_a[4], in_b[4];
      int count = 0;
      auto take = [&](int a, double wa, double wb) {
        for (int p = 0; p < count; ++p) {
          if (atom[p] == a) {
            in_a[p] += wa;
            in_b[p] += wb;
            return;
          }
        }
        atom[count] = a, in_a[count] = wa, in_b[count] = wb;
        ++count;
      };
      take(o.i, o.iv == o.i ? 1.0 : o.fi, 0.0);
      if (o.iv != o.i) take(o.iv, 1.0 - o.fi, 0.0);
      const double fk = t.red_factor[k];
      take(k, 0.0, kv == k ? 1.0 : fk);
      if (kv != k) take(kv, 0.0, 1.0 - fk);
      for (int p = 0; p < count; ++p) add(atom[p], (in_a[p] - in_b[p]) * (in_a[p] - in_b[p]));
    }
  }
};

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
  SmoothedBlockPair<Grad, Diag> pair{t};
  if (pair.rule.per_pair) pair.m2 = potential_smoothing.m2.data() - 1;
  // The atoms whose diagonal exists: active atoms that carry a site.
  static std::vector<unsigned char> receives;
  if (Diag) {
    receives.assign(n + 1, 0);
    for (int s = 1; s <= sites.count; ++s) receives[sites.atom[s]] = sites.active[sites.atom[s]] ? 1 : 0;
    pair.receives = receives.data();
  }
  Sums sums;
  if (Grad) sums.grad = energy_gradient.gradient_vdw.data();
  if (Diag) sums.diag = diag->data();
  const double m = sites.count;
  const int threads = pairs::threads_for(0.5 * m * (m - 1), vdw_thread_count(), kDirectPairsPerThread);
  pairs::direct_block_driver(sites, pair, threads, w.pairs, sums);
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
