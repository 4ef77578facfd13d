// Atom centres of the solvation benchmarks: a globular cluster cut from a
// jittered cubic lattice of 2.9 A spacing (0.041 atoms per cubic Angstrom),
// the n points nearest the centre, nearest first.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace varnos::bench {

inline std::vector<std::array<double, 3>> globular_points(int n, std::mt19937& rng) {
  const double spacing = 2.9;
  const int m = static_cast<int>(std::ceil(std::cbrt(2.0 * n)));
  std::uniform_real_distribution<double> jitter(-0.35, 0.35);
  std::vector<std::array<double, 3>> points;
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b)
      for (int c = 0; c < m; ++c)
        points.push_back({(a - m / 2.0) * spacing + jitter(rng), (b - m / 2.0) * spacing + jitter(rng),
                          (c - m / 2.0) * spacing + jitter(rng)});
  std::stable_sort(points.begin(), points.end(), [](const auto& p, const auto& q) {
    return p[0] * p[0] + p[1] * p[1] + p[2] * p[2] < q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  });
  points.resize(n);
  return points;
}

}  // namespace varnos::bench
