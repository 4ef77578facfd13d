#include "frame/splines.h"

#include <cmath>

#include "frame/format.h"
#include "frame/io.h"

namespace varnos {

namespace {

// Solves the symmetric cyclic tridiagonal system of order n (rows 1..n) with
// diagonal diag(i), off-diagonal off(i) between rows i and i+1 and the corner
// element corner between rows n and 1, by an LDL^T factorisation whose last
// row of L carries the cyclic coupling.  rhs holds the right-hand sides and
// receives the solution.  diag, off and last are overwritten by the factor.
// False, with rhs unchanged, when the matrix is too small or not safely
// positive definite.
bool solve_cyclic_tridiagonal(int n, double corner, double* diag, double* off, double* last, double* rhs) {
  if (n < 3) return false;
  // Sums of the absolute values of each row's three entries, kept in last
  // until the factor overwrites them.
  for (int i = 1; i <= n; ++i) {
    double sum = std::fabs(diag[i]);
    sum += i > 1 ? std::fabs(off[i - 1]) : std::fabs(corner);
    sum += i < n ? std::fabs(off[i]) : std::fabs(corner);
    if (sum == 0.0) return false;
    last[i] = sum;
  }
  auto pivot_ok = [](double pivot, double sum) { return pivot >= 0.0 && std::fabs(pivot) > 1.0e-8 * sum; };

  // Factorisation: diag becomes the pivots, off(i) the sub-diagonal factor of
  // row i+1 (i <= n-2), last(i) the factor of column i in row n.
  double coupling = corner;  // entry of row n in column i during the elimination
  double dn = diag[n];
  for (int i = 1; i <= n - 1; ++i) {
    if (!pivot_ok(diag[i], last[i])) return false;
    if (i == n - 1) coupling += off[n - 1];
    last[i] = coupling / diag[i];
    dn -= coupling * last[i];
    if (i <= n - 2) {
      const double factor = off[i] / diag[i];
      diag[i + 1] -= off[i] * factor;
      coupling = -coupling * factor;
      off[i] = factor;
    }
  }
  if (!pivot_ok(dn, last[n])) return false;
  diag[n] = dn;

  // Forward substitution, scaling by the pivots, back substitution.
  for (int i = 2; i <= n - 1; ++i) rhs[i] -= off[i - 1] * rhs[i - 1];
  for (int i = 1; i <= n - 1; ++i) rhs[n] -= last[i] * rhs[i];
  for (int i = 1; i <= n; ++i) rhs[i] /= diag[i];
  rhs[n - 1] -= last[n - 1] * rhs[n];
  for (int i = n - 2; i >= 1; --i) rhs[i] -= off[i] * rhs[i + 1] + last[i] * rhs[n];
  return true;
}

}  // namespace

void cspline(int n, const double* x, double* f, double* b, double* c, double* d, double* h, double* du,
             double* dm, double* rc, double* rs) {
  if (std::fabs(f[n] - f[0]) > 1.0e-6) {
    write_line(" CSPLINE  --  Warning, Non-Periodic Input Values" + fmt::F(f[0], 12, 5) + fmt::F(f[n], 12, 5));
  }
  const double mean = 0.5 * (f[0] + f[n]);
  f[0] = mean;
  f[n] = mean;
  if (n < 1) return;
  for (int i = 0; i < n; ++i) h[i] = x[i + 1] - x[i];
  h[n] = h[0];
  for (int i = 1; i <= n; ++i) {
    dm[i] = 2.0 * (h[i - 1] + h[i]);
    if (i < n) du[i] = h[i];
  }
  for (int i = 1; i < n; ++i) rs[i] = 3.0 * ((f[i + 1] - f[i]) / h[i] - (f[i] - f[i - 1]) / h[i - 1]);
  rs[n] = 3.0 * ((f[1] - f[0]) / h[0] - (f[n] - f[n - 1]) / h[n - 1]);
  // The stored off-diagonal between rows n-1 and n is h(n-1); the corner h(0).
  if (!solve_cyclic_tridiagonal(n, h[0], dm, du, rc, rs)) return;

  for (int i = 1; i <= n; ++i) c[i] = rs[i];
  c[0] = c[n];
  for (int i = 0; i < n; ++i) {
    b[i] = (f[i + 1] - f[i]) / h[i] - h[i] * (2.0 * c[i] + c[i + 1]) / 3.0;
    d[i] = (c[i + 1] - c[i]) / (3.0 * h[i]);
  }
  b[n] = (f[1] - f[n]) / h[n] - h[n] * (2.0 * c[n] + c[1]) / 3.0;
}

void openspline(int n, const double* x, const double* f, double* d1, double* d2, double* h, double* w1,
                double* w2, double* w3, double* w4) {
  if (n < 1) return;
  // Rows 0..n of the system lower(i) m(i-1) + diag(i) m(i) + upper(i) m(i+1) = g(i)
  // in w1 (lower), w2 (upper), w3 (right-hand side); w4 holds the slopes.
  double* lower = w1;
  double* upper = w2;
  double* g = w3;
  double* slope = w4;
  for (int i = 0; i < n; ++i) {
    h[i] = x[i + 1] - x[i];
    slope[i] = (f[i + 1] - f[i]) / h[i];
  }
  // Natural ends: zero second derivative at both ends.
  double diag0 = 1.0;
  upper[0] = 0.5;
  g[0] = 1.5 * slope[0];
  for (int i = 1; i < n; ++i) {
    const double lambda = h[i] / (h[i - 1] + h[i]);
    lower[i] = lambda;
    upper[i] = 1.0 - lambda;
    g[i] = 3.0 * (lambda * slope[i - 1] + (1.0 - lambda) * slope[i]);
  }
  lower[n] = 1.0;
  g[n] = 3.0 * slope[n - 1];

  // Elimination from row 0 to row n: d1 holds the reduced diagonal.
  d1[0] = diag0;
  for (int i = 1; i <= n; ++i) {
    const double diag = 2.0;
    const double factor = lower[i] / d1[i - 1];
    d1[i] = diag - factor * upper[i - 1];
    g[i] -= factor * g[i - 1];
  }
  // Back substitution from row n to row 0.
  g[n] /= d1[n];
  for (int i = n - 1; i >= 0; --i) g[i] = (g[i] - upper[i] * g[i + 1]) / d1[i];
  for (int i = 0; i <= n; ++i) d1[i] = g[i];

  d2[0] = 0.0;
  d2[n] = 0.0;
  for (int i = 1; i < n; ++i) {
    d2[i] = 6.0 * (f[i + 1] - f[i]) / (h[i] * h[i]) - (4.0 * d1[i] + 2.0 * d1[i + 1]) / h[i];
  }
}

}  // namespace varnos
