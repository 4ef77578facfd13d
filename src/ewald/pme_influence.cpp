/*
 * Builds a table of real factors, one per grid point, and multiplies the complex grid by it.
 * pme_influence() compares a key made of its inputs with the key stored in the state and refills
 * the table only when they differ. pme_convolve() uses the table as it stands, so the fill must
 * come first. The B-spline moduli are read during the fill but are not in the key, so they must
 * already match the grid sizes and order.
 */
#include "ewald/pme_influence.h"

#include <cmath>

#include "frame/run_control.h"

namespace varnos {

namespace {

// Everything the factors depend on besides the B-spline moduli, which change
// only with the grid sizes and order.
std::vector<double> influence_key(const PmeState& s, const PeriodicBox& box, double alpha) {
  std::vector<double> key = {alpha,
                             box.box_volume,
                             box.box_length(1),
                             box.use_periodic ? 1.0 : 0.0,
                             box.box_octahedron ? 1.0 : 0.0,
                             static_cast<double>(s.pme_grid_size(1)),
                             static_cast<double>(s.pme_grid_size(2)),
                             static_cast<double>(s.pme_grid_size(3)),
                             static_cast<double>(s.pme_order)};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) key.push_back(box.reciprocal_vectors(i, j));
  return key;
}

}  // namespace

int pme_plane_threads(const PmeState& s, long point_cost) {
  // About 16,000 multiplications per thread outweigh waking it; no thread
  // gets less than a plane.
  const long points = s.grid_points();
  const int threads = pme_stage_threads(points * std::max(1L, point_cost), 16384);
  return std::min(threads, std::max(1, s.pme_grid_size(3)));
}

double zero_wave_influence(const PeriodicBox& box) {
  // The limit of the cube's factor as |h| goes to 0: 1 - cos(x) tends to x^2 / 2 with x = pi L
  // |h|, which leaves pi L^2 / (2V), and that is pi / (2L) for V = L^3.
  return box.use_periodic ? 0.0 : (std::numbers::pi / 2.0) / box.box_length(1);
}

void pme_influence(PmeState& s, const PeriodicBox& box, double alpha) {
  const long points = s.grid_points();
  if (points <= 0) return;
  std::vector<double> key = influence_key(s, box, alpha);
  if (key == s.pme_influence_key) return;
  s.pme_influence_key.clear();  // no valid factors until the fill below ends
  const double v = std::numbers::pi * box.box_volume;
  const double edge = box.box_length(1);
  const bool periodic = box.use_periodic, octahedron = box.box_octahedron;
  double* factor = s.pme_influence.data();
  const int kc = s.pme_grid_size(3);
  // Every point is written by its own plane's thread only.
#pragma omp parallel for schedule(dynamic, 1) num_threads(pme_plane_threads(s, 20))
  for (int k3 = 0; k3 < kc; ++k3) {
    // The visit leaves out the zero vector, which would divide by |h|^2 = 0 below, so factor[0] is
    // set after the loop.
    for_each_wave_in_plane(s, box, alpha, k3, [&](const WavePoint& w) {
      double f = 0.0;
      if (w.term > -50.0) {
        f = std::exp(w.term) / (v * w.hsq * s.bspline_moduli(w.k1 + 1, 1) * s.bspline_moduli(w.k2 + 1, 2) *
                                s.bspline_moduli(w.k3 + 1, 3));
        if (periodic) {
          // The test is against 0 because a negative odd sum gives -1, not 1: -3 % 2 is -1.
          if (octahedron && (w.m1 + w.m2 + w.m3) % 2 != 0) f = 0.0;
        } else {
          f *= 1.0 - std::cos(std::numbers::pi * edge * std::sqrt(w.hsq));
        }
      }
      factor[w.t] = f;
    });
  }
  factor[0] = zero_wave_influence(box);
  s.pme_influence_key = std::move(key);
}

void pme_convolve(PmeState& s) {
  const long points = s.grid_points();
  double* grid = s.pme_grid.data();
  const double* factor = s.pme_influence.data();
#pragma omp parallel for schedule(static) num_threads(pme_stage_threads(points, 32768))
  for (long t = 0; t < points; ++t) {
    grid[2 * t] *= factor[t];
    grid[2 * t + 1] *= factor[t];
  }
}

}  // namespace varnos
