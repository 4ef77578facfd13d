// Cyclic Jacobi diagonalisation of a real symmetric matrix.  Each sweep
// rotates away the off-diagonal elements of the upper triangle row by row;
// the first three sweeps skip elements below a threshold while large ones
// remain, and from the fifth sweep on elements too small to change either
// diagonal value in floating point are zeroed without a rotation.
#include <cmath>
#include <utility>

#include "frame/io.h"
#include "pisystem/pisystem.h"

namespace varnos {

namespace {

// x <- x - s (y + x tau), y <- y + s (x - y tau), both from the old values.
inline void rotate(double& x, double& y, double s, double tau) {
  const double g = x, h = y;
  x = g - s * (h + g * tau);
  y = h + s * (g - h * tau);
}

}  // namespace

void jacobi(int n, Array2<double>& a, Array1<double>& d, Array2<double>& v) {
  if (d.size() < n) d.allocate(1, n);
  if (v.size1() != n || v.size2() != n) v.allocate(1, n, 1, n);
  Array1<double> b(n), z(n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) v(i, j) = 0.0;
    v(j, j) = 1.0;
    b(j) = d(j) = a(j, j);
    z(j) = 0.0;
  }

  bool diagonal = false;
  for (int sweep = 1; sweep <= 100 && !diagonal; ++sweep) {
    double sm = 0.0;
    for (int q = 2; q <= n; ++q)
      for (int p = 1; p < q; ++p) sm += std::fabs(a(p, q));
    if (sm == 0.0) {
      diagonal = true;
      break;
    }
    const double tresh = sweep < 4 ? 0.2 * sm / (static_cast<double>(n) * n) : 0.0;
    for (int p = 1; p < n; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        const double g = 100.0 * std::fabs(a(p, q));
        if (sweep > 4 && std::fabs(d(p)) + g == std::fabs(d(p)) && std::fabs(d(q)) + g == std::fabs(d(q))) {
          a(p, q) = 0.0;
          continue;
        }
        if (std::fabs(a(p, q)) <= tresh) continue;
        double h = d(q) - d(p);
        double t;
        if (std::fabs(h) + g == std::fabs(h)) {
          t = a(p, q) / h;
        } else {
          const double theta = 0.5 * h / a(p, q);
          t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
          if (theta < 0.0) t = -t;
        }
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double s = t * c;
        const double tau = s / (1.0 + c);
        h = t * a(p, q);
        z(p) -= h;
        z(q) += h;
        d(p) -= h;
        d(q) += h;
        a(p, q) = 0.0;
        for (int j = 1; j < p; ++j) rotate(a(j, p), a(j, q), s, tau);
        for (int j = p + 1; j < q; ++j) rotate(a(p, j), a(j, q), s, tau);
        for (int j = q + 1; j <= n; ++j) rotate(a(p, j), a(q, j), s, tau);
        for (int j = 1; j <= n; ++j) rotate(v(j, p), v(j, q), s, tau);
      }
    }
    for (int i = 1; i <= n; ++i) {
      b(i) += z(i);
      d(i) = b(i);
      z(i) = 0.0;
    }
  }
  if (!diagonal) write_message(" JACOBI  --  Matrix Diagonalization not Converged");

  // Selection sort by ascending eigenvalue; the first of equal values stays first.
  for (int i = 1; i < n; ++i) {
    int k = i;
    double smallest = d(i);
    for (int j = i + 1; j <= n; ++j) {
      if (d(j) < smallest) {
        k = j;
        smallest = d(j);
      }
    }
    if (k == i) continue;
    d(k) = d(i);
    d(i) = smallest;
    for (int j = 1; j <= n; ++j) std::swap(v(j, i), v(j, k));
  }
}

}  // namespace varnos
