// Test support for the particle-mesh tests: cells, random point sets, a
// layout of the grid tables, and the reciprocal Ewald sum over explicit wave
// vectors that the mesh sums must approach.
#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>

#include "ewald/ewald_setup.h"
#include "frame/arrays.h"
#include "system/cell.h"
#include "system/periodic_box.h"

namespace varnos::testing {

// A periodic cell from edges and angles (degrees): triclinic unless all
// angles are 90.
inline PeriodicBox make_cell(double a, double b, double c, double alpha = 90, double beta = 90, double gamma = 90) {
  periodic_box = PeriodicBox{};
  PeriodicBox& p = periodic_box;
  p.use_periodic = true;
  p.box_length(1) = a;
  p.box_length(2) = b;
  p.box_length(3) = c;
  p.box_angle(1) = alpha;
  p.box_angle(2) = beta;
  p.box_angle(3) = gamma;
  if (alpha == 90 && beta == 90 && gamma == 90)
    p.box_orthogonal = true;
  else
    p.box_triclinic = true;
  cellsetup();
  return periodic_box;
}

// Points 1..n at random positions in a block of the given edge around the
// origin, and random charges (of zero sum when neutral).
struct RandomCharges {
  int n = 0;
  Array1<double> x, y, z, q;
  Array1<int> atom;  // site s on atom s
  RandomCharges(int count, double edge, unsigned seed, bool neutral = true) : n(count), x(count), y(count), z(count), q(count), atom(count) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> pos(-0.5 * edge, 0.5 * edge), chg(-1.0, 1.0);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      x(i) = pos(gen);
      y(i) = pos(gen);
      z(i) = pos(gen);
      q(i) = chg(gen);
      sum += q(i);
      atom(i) = i;
    }
    if (neutral)
      for (int i = 1; i <= n; ++i) q(i) -= sum / n;
  }
};

inline PmeState make_layout(int ka, int kb, int kc, int order, int threads, int atoms) {
  PmeState s;
  Fixed1<int, 3> sizes;
  sizes(1) = ka;
  sizes(2) = kb;
  sizes(3) = kc;
  pme_layout(s, sizes, order, threads, atoms);
  return s;
}

// (f / (2 pi V)) sum over |m_i| <= mmax, m != 0, of
// exp(-pi^2 h^2 / alpha^2) / h^2 weight(m, |h|) |S(m)|^2, plus, when
// zero_term > 0, (f/2) zero_term Q^2 for the total charge Q.
inline double direct_reciprocal_sum(const PeriodicBox& box, const RandomCharges& c, double alpha, double f, int mmax,
                                    const std::function<double(int, int, int, double)>& weight,
                                    double zero_term = 0.0) {
  const auto& r = box.reciprocal_vectors;
  double energy = 0.0;
  for (int m1 = -mmax; m1 <= mmax; ++m1) {
    for (int m2 = -mmax; m2 <= mmax; ++m2) {
      for (int m3 = -mmax; m3 <= mmax; ++m3) {
        if (m1 == 0 && m2 == 0 && m3 == 0) continue;
        double h[3];
        for (int j = 1; j <= 3; ++j) h[j - 1] = m1 * r(j, 1) + m2 * r(j, 2) + m3 * r(j, 3);
        const double hsq = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
        std::complex<double> sf = 0.0;
        for (int i = 1; i <= c.n; ++i) {
          const double phase = 2.0 * std::numbers::pi * (h[0] * c.x(i) + h[1] * c.y(i) + h[2] * c.z(i));
          sf += c.q(i) * std::complex<double>(std::cos(phase), std::sin(phase));
        }
        energy += std::exp(-std::numbers::pi * std::numbers::pi * hsq / (alpha * alpha)) / hsq *
                  weight(m1, m2, m3, std::sqrt(hsq)) * std::norm(sf);
      }
    }
  }
  energy *= f / (2.0 * std::numbers::pi * box.box_volume);
  if (zero_term > 0.0) {
    double total = 0.0;
    for (int i = 1; i <= c.n; ++i) total += c.q(i);
    energy += 0.5 * f * zero_term * total * total;
  }
  return energy;
}

}  // namespace varnos::testing
