// Two-centre overlaps of normalized Slater orbitals in prolate spheroidal
// coordinates: xi = (ra + rb)/R, eta = (ra - rb)/R.  The orbital product
// becomes a polynomial in xi and eta times exp(-alpha xi - beta eta), so the
// overlap is a sum of products of A_k(alpha) = int_1^inf xi^k e^(-alpha xi)
// and B_k(beta) = int_-1^1 eta^k e^(-beta eta).  Both local z axes point from
// the first centre to the second and the x axes are parallel.
#include <algorithm>
#include <cmath>

#include "pisystem/pisystem.h"

namespace varnos {

namespace {

constexpr double bohr_per_angstrom = 1.8897261245650618;

// Orbital exponents by atomic number, held as single-precision values.
constexpr float held_exponent[18] = {1.0f,   1.7f,  0.65f,  0.975f, 1.3f,   1.625f, 1.95f,  2.275f, 2.6f,
                                     2.925f, 0.733f, 0.95f, 1.167f, 1.383f, 1.6f,   1.817f, 2.033f, 2.25f};

// Normalization of the polar-angle factors Theta(l, m), l, m = 0..2.
constexpr double angular_norm[3][3] = {
    {0.7071068, 0.0, 0.0}, {1.224745, 0.8660254, 0.0}, {0.7905694, 1.9364916, 0.9682458}};

constexpr double factorial[15] = {1.0,       1.0,        2.0,         6.0,          24.0,
                                  120.0,     720.0,      5040.0,      40320.0,      362880.0,
                                  3628800.0, 39916800.0, 479001600.0, 6227020800.0, 87178291200.0};

double binomial(int n, int k) { return factorial[n] / (factorial[k] * factorial[n - k]); }

XiEtaPolynomial polynomial(std::initializer_list<double> coefficients, std::initializer_list<int> xi,
                           std::initializer_list<int> eta) {
  XiEtaPolynomial p;
  auto c = coefficients.begin();
  auto x = xi.begin();
  auto e = eta.begin();
  for (; c != coefficients.end(); ++c, ++x, ++e, ++p.count) {
    p.coefficient[p.count] = *c;
    p.xi_power[p.count] = *x;
    p.eta_power[p.count] = *e;
  }
  return p;
}

// The angular factor of an orbital with l = 1 or 2 in the sigma (m = 0)
// product; second selects the sign pattern of the second centre.
XiEtaPolynomial sigma_factor(int l, bool second) {
  const double s = second ? -1.0 : 1.0;
  if (l == 1) return polynomial({s, 1.0}, {0, 1}, {0, 1});
  return polynomial({3.0, 4.0 * s, 3.0, -1.0, -1.0}, {0, 1, 2, 2, 0}, {0, 1, 2, 0, 2});
}

// (xi^2 - 1)(1 - eta^2), the factor of each unit of m.
XiEtaPolynomial perpendicular_factor() { return polynomial({-1.0, 1.0, 1.0, -1.0}, {0, 2, 0, 2}, {0, 0, 2, 2}); }

}  // namespace

double slater_exponent(int atomic_number) {
  if (atomic_number < 1 || atomic_number > 18) return 0.0;
  return static_cast<double>(held_exponent[atomic_number - 1]);
}

void pioverlap(int za, int zb, double distance, double& overlap) {
  overlap = 0.0;
  if (slater_exponent(za) == 0.0 || slater_exponent(zb) == 0.0) return;
  const int na = za <= 10 ? 2 : 3;
  const int nb = zb <= 10 ? 2 : 3;
  double s[3];
  stooverlap(na, 1, slater_exponent(za), nb, 1, slater_exponent(zb), distance * bohr_per_angstrom, s);
  overlap = s[1];
}

void stooverlap(int na, int la, double za, int nb, int lb, double zb, double r, double s[3]) {
  const double norm_a = std::pow(2.0 * za, 2 * na + 1) / factorial[2 * na];
  const double norm_b = std::pow(2.0 * zb, 2 * nb + 1) / factorial[2 * nb];
  const double norm = std::sqrt(norm_a * norm_b);
  s[0] = s[1] = s[2] = 0.0;
  if (r < 1.0e-6) {
    s[0] = factorial[na + nb] / std::pow(za + zb, na + nb + 1) * norm;
    return;
  }
  const double rho = 0.5 * r;
  const double alpha = (za + zb) * rho;
  const double beta = (za - zb) * rho;
  const int n = na + nb;
  double a[15], b[15];
  aintegrals(alpha, n, a);
  bintegrals(beta, n, b);

  // (xi + eta)^p (xi - eta)^q, with the volume element and radial powers folded in.
  XiEtaPolynomial base;
  const int p = na - la, q = nb - lb;
  for (int j = 0; j <= p + q; ++j, ++base.count) {
    base.coefficient[base.count] = expandcoef(j, p, q);
    base.xi_power[base.count] = j;
    base.eta_power[base.count] = p + q - j;
  }

  const XiEtaPolynomial perpendicular = perpendicular_factor();
  for (int m = 0; m <= std::min(la, lb); ++m) {
    XiEtaPolynomial product = base;
    if (m == 0) {
      if (la != 0) polyproduct(product, sigma_factor(la, false));
      if (lb != 0) polyproduct(product, sigma_factor(lb, true));
    } else if (m == 1) {
      polyproduct(product, perpendicular);
      if (la == 2) polyproduct(product, polynomial({1.0, 1.0}, {0, 1}, {0, 1}));
      if (lb == 2) polyproduct(product, polynomial({-1.0, 1.0}, {0, 1}, {0, 1}));
    } else {
      polyproduct(product, perpendicular);
      polyproduct(product, perpendicular);
    }
    double sum = 0.0;
    for (int t = 0; t < product.count; ++t) {
      const double c = product.coefficient[t];
      if (std::fabs(c) >= 1.0e-8) sum += c * a[product.xi_power[t]] * b[product.eta_power[t]];
    }
    s[m] = sum * angular_norm[la][m] * angular_norm[lb][m];
  }
  const double scale = std::pow(rho, na + nb + 1) * norm;
  for (int m = 0; m < 3; ++m) s[m] *= scale;
}

void aintegrals(double alpha, int n, double* a) {
  a[0] = std::exp(-alpha) / alpha;
  for (int k = 1; k <= n; ++k) a[k] = a[0] + k / alpha * a[k - 1];
}

void bintegrals(double beta, int n, double* b) {
  if (std::fabs(beta) < 1.0e-6) {
    for (int k = 0; k <= n; ++k) b[k] = k % 2 == 0 ? 2.0 / (k + 1) : 0.0;
    return;
  }
  const double ep = std::exp(beta), em = std::exp(-beta);
  if (std::fabs(beta) <= n * 0.4347826086956522) {
    // Small |beta|: the series for the highest order, then downward recursion.
    b[n] = bseries(beta, n);
    for (int k = n; k >= 1; --k) b[k - 1] = (em - (k % 2 == 0 ? ep : -ep) + beta * b[k]) / k;
    return;
  }
  b[0] = (ep - em) / beta;
  for (int k = 1; k <= n; ++k) b[k] = ((k % 2 == 0 ? ep : -ep) - em + k * b[k - 1]) / beta;
}

double bseries(double beta, int k) {
  const bool even = k % 2 == 0;
  double term = even ? 1.0 / (k + 1) : beta / (k + 2);
  double x = even ? k + 1 : k + 2;
  double d = even ? 2.0 : 3.0;
  const double factor = even ? 2.0 : -2.0;
  double sum = term;
  const double beta2 = beta * beta;
  for (;;) {
    term = term * beta2 * x / ((d - 1.0) * d * (x + 2.0));
    sum += term;
    if (std::fabs(term) <= 1.0e-7) break;
    x += 2.0;
    d += 2.0;
  }
  return sum * factor;
}

double expandcoef(int j, int p, int q) {
  double sum = 0.0;
  for (int i = std::max(1, j - q + 1); i <= std::min(j, p) + 1; ++i) {
    const double sign = (i - 1) % 2 == 0 ? 1.0 : -1.0;
    sum += binomial(p, i - 1) * sign * binomial(q, j - i + 1);
  }
  return (std::abs(q - j) % 2 == 0 ? 1.0 : -1.0) * sum;
}

void polyproduct(XiEtaPolynomial& first, const XiEtaPolynomial& second) {
  XiEtaPolynomial product;
  for (int i = 0; i < first.count; ++i) {
    for (int j = 0; j < second.count; ++j, ++product.count) {
      product.coefficient[product.count] = first.coefficient[i] * second.coefficient[j];
      product.xi_power[product.count] = first.xi_power[i] + second.xi_power[j];
      product.eta_power[product.count] = first.eta_power[i] + second.eta_power[j];
    }
  }
  first = product;
}

}  // namespace varnos
