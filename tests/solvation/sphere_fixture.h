// Test support: small sets of spheres written by hand or drawn at random, and
// central differences of a function of their centres.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "frame/arrays.h"
#include "solvation/sphere_positions.h"
#include "support/finite_difference.h"

namespace varnos::testing {

struct Spheres {
  int n = 0;
  Array1<double> x, y, z, radius;
  Array1<bool> active;  // 0..n

  Spheres() = default;
  explicit Spheres(const std::vector<std::array<double, 4>>& xyzr) {
    n = static_cast<int>(xyzr.size());
    x.assign(n, 0.0);
    y.assign(n, 0.0);
    z.assign(n, 0.0);
    radius.assign(n, 0.0);
    active.assign(n, true);
    active.resize(0, n);
    for (int i = 1; i <= n; ++i) {
      x(i) = xyzr[i - 1][0];
      y(i) = xyzr[i - 1][1];
      z(i) = xyzr[i - 1][2];
      radius(i) = xyzr[i - 1][3];
      active(i) = true;
    }
  }
  SpherePositions positions() const { return sphere_positions(x, y, z, &active); }
  double& coordinate(int axis, int atom) { return axis == 1 ? x(atom) : axis == 2 ? y(atom) : z(atom); }

  // Central differences (3, n) of f over every centre coordinate.
  Array2<double> numerical_gradient(const std::function<double()>& f, double step = 1.0e-6) {
    return central_differences(n, [this](int a, int i) -> double& { return coordinate(a, i); }, f, step);
  }
};

// n spheres of radii in [rlo, rhi] at random in a cube of the given edge, each
// new centre at least `gap` from every earlier one.
inline Spheres random_cluster(int n, double edge, double rlo, double rhi, unsigned seed, double gap = 1.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0.0, edge), rad(rlo, rhi);
  std::vector<std::array<double, 4>> s;
  while (static_cast<int>(s.size()) < n) {
    std::array<double, 4> c{pos(rng), pos(rng), pos(rng), rad(rng)};
    bool ok = true;
    for (const auto& o : s)
      if (std::hypot(c[0] - o[0], c[1] - o[1], c[2] - o[2]) < gap) ok = false;
    if (ok) s.push_back(c);
  }
  return Spheres(s);
}

inline double max_abs_difference(const Array2<double>& a, const Array2<double>& b) {
  double d = 0.0;
  for (long j = 1; j <= a.size2(); ++j)
    for (long i = 1; i <= a.size1(); ++i) d = std::max(d, std::fabs(a(i, j) - b(i, j)));
  return d;
}

}  // namespace varnos::testing
