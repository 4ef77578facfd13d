#include "anneal/preconditioners.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"

namespace varnos {

TncgPreconditioner tncg_preconditioner;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  tncg_preconditioner = TncgPreconditioner{};
});

}  // namespace

namespace {

// Number of stored positions of the packed upper triangle (the largest row end).
std::int64_t stored_positions(int nvar, const SparseHessian& h) {
  std::int64_t last = 0;
  for (int i = 1; i <= nvar; ++i) last = std::max(last, h.hessian_row_stop(i));
  return last;
}

void apply_diagonal(int nvar, Array1<double>& s, const Array1<double>& r, const SparseHessian& h) {
  for (int i = 1; i <= nvar; ++i) s(i) = r(i) / std::fabs(usable_diagonal(h.hessian_diag(i)));
}

void apply_blocks(int nvar, Array1<double>& s, const Array1<double>& r, const SparseHessian& h) {
  // The within-atom elements come first in the rows of each atom.
  auto element = [&h](int row, int nth, int column) {
    const std::int64_t k = h.hessian_row_start(row) + nth - 1;
    if (k > h.hessian_row_stop(row) || h.hessian_col_index(k) != column) return 0.0;
    return h.hessian_values(k);
  };
  double a[6];
  double b[3];
  for (int atom = 1; atom <= nvar / 3; ++atom) {
    const int j = 3 * atom - 2;
    a[0] = usable_diagonal(h.hessian_diag(j));
    a[1] = element(j, 1, j + 1);
    a[2] = element(j, 2, j + 2);
    a[3] = usable_diagonal(h.hessian_diag(j + 1));
    a[4] = element(j + 1, 1, j + 2);
    a[5] = usable_diagonal(h.hessian_diag(j + 2));
    b[0] = r(j);
    b[1] = r(j + 1);
    b[2] = r(j + 2);
    ldlsolve(3, a, b);
    s(j) = b[0];
    s(j + 1) = b[1];
    s(j + 2) = b[2];
  }
  // Variables beyond the last whole atom get the diagonal method.
  for (int i = 3 * (nvar / 3) + 1; i <= nvar; ++i) s(i) = r(i) / std::fabs(usable_diagonal(h.hessian_diag(i)));
}

void apply_ssor(int nvar, Array1<double>& s, const Array1<double>& r, const SparseHessian& h) {
  Array1<double> d(nvar);
  for (int i = 1; i <= nvar; ++i) {
    d(i) = usable_diagonal(h.hessian_diag(i));
    s(i) = r(i);
  }
  for (int i = 1; i <= nvar; ++i) {
    s(i) /= d(i);
    const double si = s(i);
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k)
      s(h.hessian_col_index(k)) -= h.hessian_values(k) * si;
  }
  for (int i = nvar; i >= 1; --i) {
    double t = s(i) * d(i);
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k)
      t -= h.hessian_values(k) * s(h.hessian_col_index(k));
    s(i) = t / d(i);
  }
}

// The factorisation's work, kept between calls and sized by each: the
// column index of the pattern, the factor's elements in column order, the
// column place of each stored element, and column i of the factor spread
// over the rows (its element in row q, and whether row q holds one:
// spread[q] == i), and the terms of one element.
struct FactorWork {
  HessianColumns columns;
  std::vector<double> by_column;
  std::vector<std::int64_t> column_place;
  std::vector<double> in_column;
  std::vector<int> spread;
  std::vector<double> terms;
};

// Incomplete Cholesky factorisation on the stored pattern, with the smallest
// diagonal shift (0, 0.001, 0.002, 0.004, ... up to 2.048) that keeps every
// pivot positive.  Row i's elements f_ic = h_ic - sum_q f_qi f_qc p_q run
// over the rows q < i stored in both columns i and c, in increasing order:
// column i's elements are first spread over the rows (with the row i that
// spread them), so that each element of row i walks column c alone, in a
// column-ordered copy of the factor, and subtracts the terms of the rows
// that column i holds.
void factorise_incomplete_cholesky(int nvar, const SparseHessian& h) {
  TncgPreconditioner& pc = tncg_preconditioner;
  const std::int64_t positions = stored_positions(nvar, h);
  if (pc.iccg_diag.size() < nvar) pc.iccg_diag.resize(nvar);
  if (pc.iccg_offdiag.size() < positions) pc.iccg_offdiag.resize(positions);
  static FactorWork work;
  HessianColumns& col = work.columns;
  hesscolumns(nvar, h, col);
  const std::int64_t stored = col.column_row.size();
  work.by_column.resize(static_cast<std::size_t>(stored) + 1);
  work.column_place.resize(static_cast<std::size_t>(positions) + 1);
  for (std::int64_t e = 1; e <= stored; ++e) work.column_place[col.column_position(e)] = e;
  work.in_column.assign(static_cast<std::size_t>(nvar) + 1, 0.0);
  work.spread.resize(static_cast<std::size_t>(nvar) + 1);
  Array1<double>& p = pc.iccg_diag;
  Array1<double>& f = pc.iccg_offdiag;
  double* by_column = work.by_column.data();
  const int* rows = col.column_row.data();  // by column place, from place 1
  double* in_column = work.in_column.data();
  int* spread = work.spread.data();
  // Room for the terms of a column's rows above row i, and one more.
  work.terms.resize(static_cast<std::size_t>(nvar) + 1);
  double* terms = work.terms.data();
  pc.iccg_stable = true;
  std::int64_t icount = 0;
  double alpha = -0.001;
  for (;;) {
    if (alpha <= 0.0)
      alpha += 0.001;
    else
      alpha *= 2.0;
    if (alpha > 2.1) {
      pc.iccg_stable = false;
      if (output_control.verbose)
        write_line(" PRECOND  --  Incomplete Cholesky is Unstable, using Diagonal Method");
      return;
    }
    std::fill(work.spread.begin(), work.spread.end(), 0);
    bool failed = false;
    for (int i = 1; i <= nvar && !failed; ++i) {
      double t = usable_diagonal(h.hessian_diag(i)) * (1.0 + alpha);
      const std::int64_t ci_first = col.column_start(i), ci_last = col.column_stop(i);
      icount += ci_last - ci_first + 1;
      for (std::int64_t e = ci_first; e <= ci_last; ++e) {
        const double fk = by_column[e];
        const int q = rows[e - 1];
        t -= fk * fk * p(q);
        in_column[q] = fk;
        spread[q] = i;
      }
      if (t <= 0.0) {
        failed = true;
        break;
      }
      p(i) = 1.0 / std::max(1.0e-7, t);
      for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k) {
        const int c = h.hessian_col_index(k);
        double fk = h.hessian_values(k);
        // Column c's rows above row i, ascending: the terms of the rows
        // shared with column i gathered first (each formed for every row,
        // kept where shared), then subtracted in their order.
        int shared = 0;
        for (std::int64_t b = col.column_start(c), b_last = col.column_stop(c); b <= b_last; ++b) {
          const int q = rows[b - 1];
          if (q >= i) break;
          terms[shared] = in_column[q] * by_column[b] * p(q);
          shared += spread[q] == i;
        }
        for (int t = 0; t < shared; ++t) fk -= terms[t];
        icount += shared;
        f(k) = fk;
        by_column[work.column_place[k]] = fk;
      }
    }
    if (!failed) break;
  }
  if (output_control.verbose) {
    write_line(" PRECOND  --  Incomplete Cholesky" + fmt::I(icount, 12) + " Operations" + fmt::F(alpha, 8, 3) +
               " Alpha Value");
  }
}

void apply_incomplete_cholesky(int nvar, Array1<double>& s, const Array1<double>& r, const SparseHessian& h) {
  const TncgPreconditioner& pc = tncg_preconditioner;
  if (!pc.iccg_stable || pc.iccg_diag.size() < nvar) {
    apply_diagonal(nvar, s, r, h);
    return;
  }
  const Array1<double>& p = pc.iccg_diag;
  const Array1<double>& f = pc.iccg_offdiag;
  for (int i = 1; i <= nvar; ++i) s(i) = r(i);
  for (int i = 1; i <= nvar; ++i) {
    s(i) *= p(i);
    const double si = s(i);
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k)
      s(h.hessian_col_index(k)) -= si * f(k);
  }
  for (int i = nvar; i >= 1; --i) {
    double t = s(i) / p(i);
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k)
      t -= f(k) * s(h.hessian_col_index(k));
    s(i) = t * p(i);
  }
}

}  // namespace

void precond(const std::string& method, int iteration, int nvar, Array1<double>& s, const Array1<double>& r,
             const SparseHessian& h) {
  if (method == "NONE") {
    for (int i = 1; i <= nvar; ++i) s(i) = r(i);
  } else if (method == "DIAG") {
    apply_diagonal(nvar, s, r, h);
  } else if (method == "BLOCK") {
    apply_blocks(nvar, s, r, h);
  } else if (method == "SSOR") {
    apply_ssor(nvar, s, r, h);
  } else if (method == "ICCG") {
    if (iteration == 0) factorise_incomplete_cholesky(nvar, h);
    apply_incomplete_cholesky(nvar, s, r, h);
  }
}

void ldlsolve(int n, double* a, double* b) {
  // Element (l, j), l <= j, of the upper triangle stored by rows.
  auto at = [n, a](int l, int j) -> double& { return a[(l - 1) * n - (l - 1) * (l - 2) / 2 + (j - l)]; };
  std::vector<double> w(static_cast<std::size_t>(n) + 1), d(static_cast<std::size_t>(n) + 1);
  for (int j = 1; j <= n; ++j) {
    for (int l = 1; l <= j - 1; ++l) {
      double t = at(l, j);
      for (int m = 1; m <= l - 1; ++m) t -= at(m, l) * w[m];
      w[l] = t;
    }
    double dj = at(j, j);
    for (int l = 1; l <= j - 1; ++l) {
      at(l, j) = w[l] / d[l];
      dj -= w[l] * at(l, j);
    }
    d[j] = dj;
    at(j, j) = 1.0 / dj;
  }
  for (int j = 2; j <= n; ++j) {
    double t = b[j - 1];
    for (int l = 1; l <= j - 1; ++l) t -= at(l, j) * b[l - 1];
    b[j - 1] = t;
  }
  for (int j = n; j >= 1; --j) {
    double t = b[j - 1] * at(j, j);
    for (int l = j + 1; l <= n; ++l) t -= at(j, l) * b[l - 1];
    b[j - 1] = t;
  }
}

void hesscolumns(int nvar, const SparseHessian& h, HessianColumns& columns) {
  std::int64_t stored = 0;
  for (int i = 1; i <= nvar; ++i) stored += std::max<std::int64_t>(0, h.hessian_row_stop(i) - h.hessian_row_start(i) + 1);
  // Storage kept where it has the size already: every entry is set below.
  auto size_to = [](auto& a, std::int64_t n) {
    if (!a.allocated() || a.lower() != 1 || a.size() != n) a.allocate(1, n);
  };
  size_to(columns.column_start, nvar);
  size_to(columns.column_stop, nvar);
  size_to(columns.column_row, stored);
  size_to(columns.column_position, stored);
  Array1<std::int64_t>& start = columns.column_start;
  Array1<std::int64_t>& stop = columns.column_stop;
  stop.fill(0);
  for (int i = 1; i <= nvar; ++i)
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k) stop(h.hessian_col_index(k)) += 1;
  if (nvar >= 1) start(1) = stop(1) + 1;
  for (int c = 2; c <= nvar; ++c) start(c) = start(c - 1) + stop(c);
  for (int i = nvar; i >= 1; --i) {
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k) {
      const int c = h.hessian_col_index(k);
      start(c) -= 1;
      columns.column_row(start(c)) = i;
      columns.column_position(start(c)) = k;
    }
  }
  for (int c = 1; c <= nvar; ++c) stop(c) = stop(c) + start(c) - 1;
}

}  // namespace varnos
