// The reciprocal-space influence function of the particle-mesh sums and the
// one loop over the wave vectors of the grid that every sum shares.
//
// Grid point (k1, k2, k3) (zero-based, a fastest) stands for the wave numbers
// m = k below (K + 1) / 2 and k - K from there on, and for the wave vector
// h = m1 R1 + m2 R2 + m3 R3 (R: reciprocal vectors).  Its factor is
//   exp(-(pi/alpha)^2 |h|^2) / (pi V |h|^2 Ba Bb Bc)
// (Ba Bb Bc the B-spline moduli), 0 where the exponent is at or below -50,
// 0 for odd m1 + m2 + m3 in a truncated octahedron, and times
// 1 - cos(pi L |h|) for the cube of a system without periodic boundaries.
// The zero vector has the factor 0 in a periodic cell and pi / (2L) in that
// cube.
#pragma once

#include <numbers>

#include "ewald/ewald_setup.h"
#include "system/periodic_box.h"

namespace varnos {

// One grid point as a wave vector: its storage position t (0-based), wave
// numbers, h, |h|^2 and the exponent -(pi/alpha)^2 |h|^2.
struct WavePoint {
  long t;
  int k1, k2, k3;
  int m1, m2, m3;
  double h[3];
  double hsq;
  double term;
};

// Visits the points of the grid plane of c index k3 (0-based) in storage
// order, the zero vector left out.
template <class Visit>
void for_each_wave_in_plane(const PmeState& s, const PeriodicBox& box, double alpha, int k3, Visit&& visit) {
  const int ka = s.pme_grid_size(1), kb = s.pme_grid_size(2), kc = s.pme_grid_size(3);
  const Fixed2<double, 3, 3>& r = box.reciprocal_vectors;
  const double p = (std::numbers::pi / alpha) * (std::numbers::pi / alpha);
  WavePoint w;
  w.k3 = k3;
  w.m3 = k3 < (kc + 1) / 2 ? k3 : k3 - kc;
  for (int k2 = 0; k2 < kb; ++k2) {
    w.k2 = k2;
    w.m2 = k2 < (kb + 1) / 2 ? k2 : k2 - kb;
    for (int k1 = 0; k1 < ka; ++k1) {
      if (k1 == 0 && k2 == 0 && k3 == 0) continue;
      w.k1 = k1;
      w.m1 = k1 < (ka + 1) / 2 ? k1 : k1 - ka;
      w.t = k1 + static_cast<long>(ka) * (k2 + static_cast<long>(kb) * k3);
      for (int j = 0; j < 3; ++j) w.h[j] = w.m1 * r(j + 1, 1) + w.m2 * r(j + 1, 2) + w.m3 * r(j + 1, 3);
      w.hsq = w.h[0] * w.h[0] + w.h[1] * w.h[1] + w.h[2] * w.h[2];
      w.term = -p * w.hsq;
      visit(static_cast<const WavePoint&>(w));
    }
  }
}

// Threads of a loop over the grid planes that costs about `point_cost`
// times a multiplication per point (the plane loop of for_each_wave_in_plane).
int pme_plane_threads(const PmeState& s, long point_cost);

// Factor of the zero vector.
double zero_wave_influence(const PeriodicBox& box);

// Fills s.pme_influence with the factors of the cell, the Ewald coefficient
// and the grid; nothing is computed when they are those of the last fill.
void pme_influence(PmeState& s, const PeriodicBox& box, double alpha);

// Multiplies both parts of every grid point by its factor in s.pme_influence.
void pme_convolve(PmeState& s);

}  // namespace varnos
