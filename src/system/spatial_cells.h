// Spatial cells for finding near pairs in time linear in the number of
// points: the points are sorted into cells along the three (lattice) axes of
// the periodic cell, or of their bounding region without periodic boundaries,
// and a search visits only the cells within reach of its centre.  A search
// returns a superset of the points within the radius under any periodic image;
// callers apply their own exact distance test.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "system/images.h"
#include "system/periodic_box.h"

namespace varnos {

// Per-thread work space of the searches.
struct CellScratch {
  std::vector<int> cells[3];
  std::vector<unsigned long long> stamp;  // per site: the search that last met it
  unsigned long long search = 0;
};

class SpatialCells {
 public:
  // Sorts the points 1 .. npoints into cells for searches up to the given
  // radius.  point(j, site, x, y, z) gives point j; extra(j, x, y, z) for
  // j = 1 .. nextra gives further positions that will be searched from (only
  // used to size the region without periodic boundaries).  With near_flags the
  // cells learn whether any point lies within the radius' reach of them.
  template <class Point, class Extra>
  void build(int npoints, Point point, int nextra, Extra extra, double radius, bool near_flags);

  // Calls f(site, x, y, z) once for every point (with its stored position) in
  // the cells within reach of the radius around (x, y, z).
  template <class F>
  void for_each_near(double x, double y, double z, double radius, CellScratch& scratch, F f) const;

  // False when no point lies within the build radius' reach of (x, y, z).
  bool any_near(double x, double y, double z) const { return near_[cell_of(x, y, z)] != 0; }

  // Volume of the cell, or of the points' bounding region (0 when flat).
  double volume() const { return volume_; }

 private:
  void extents(double radius, double ext[3]) const;
  // Cell coordinates (in units of cell widths from the region's low corner).
  void coordinates(double x, double y, double z, double t[3]) const;
  int index(double t, int axis) const {
    const double c = std::floor(t);
    if (!(c >= 0.0)) return 0;
    return c >= n_[axis] ? n_[axis] - 1 : static_cast<int>(c);
  }
  int cell_of(double x, double y, double z) const {
    double t[3];
    coordinates(x, y, z, t);
    return index(t[0], 0) + n_[0] * (index(t[1], 1) + n_[1] * index(t[2], 2));
  }
  // The cells along one axis within r of cell c, each once.
  int axis_cells(int axis, int c, int r, std::vector<int>& out) const;
  void mark_near(double radius);

  bool periodic_ = false;
  bool doubled_ = false;  // truncated octahedron: every point also stands at its body-centre image
  int n_[3] = {1, 1, 1};
  double width_[3] = {1.0, 1.0, 1.0};
  double origin_[3] = {0.0, 0.0, 0.0};
  double volume_ = 0.0;
  int max_site_ = 0;
  std::vector<int> start_;  // first slot of each cell; one more entry closes the last cell
  std::vector<int> site_;   // per slot
  std::vector<double> x_, y_, z_;
  std::vector<int> point_cell_;  // cell of each stored point while sorting
  std::vector<char> near_;
};

inline void SpatialCells::extents(double radius, double ext[3]) const {
  ext[0] = ext[1] = ext[2] = radius;
  if (!periodic_) return;
  const PeriodicBox& b = periodic_box;
  const Fixed1<double, 6>& t = b.box_angle_terms;
  if (b.box_monoclinic) {
    ext[2] = radius / t(1);
    ext[0] = radius + std::fabs(t(2)) * ext[2];
  } else if (b.box_triclinic) {
    ext[2] = radius / t(6);
    ext[1] = (radius + std::fabs(t(5)) * ext[2]) / t(3);
    ext[0] = radius + std::fabs(t(4)) * ext[1] + std::fabs(t(2)) * ext[2];
  }
}

inline void SpatialCells::coordinates(double x, double y, double z, double t[3]) const {
  if (periodic_) {
    const PeriodicBox& b = periodic_box;
    double u[3];
    to_lattice(x, y, z, u[0], u[1], u[2]);
    for (int k = 0; k < 3; ++k)
      t[k] = (fold_component(u[k], b.box_length(k + 1), b.half_box_length(k + 1)) - origin_[k]) / width_[k];
  } else {
    t[0] = (x - origin_[0]) / width_[0];
    t[1] = (y - origin_[1]) / width_[1];
    t[2] = (z - origin_[2]) / width_[2];
  }
}

template <class Point, class Extra>
void SpatialCells::build(int npoints, Point point, int nextra, Extra extra, double radius, bool near_flags) {
  const PeriodicBox& b = periodic_box;
  periodic_ = b.use_periodic && (b.box_orthogonal || b.box_monoclinic || b.box_triclinic || b.box_octahedron);
  doubled_ = periodic_ && b.box_octahedron;
  double ext[3];
  extents(radius, ext);

  double length[3];
  if (periodic_) {
    for (int k = 0; k < 3; ++k) {
      length[k] = b.box_length(k + 1);
      origin_[k] = -b.half_box_length(k + 1);
    }
    volume_ = b.box_volume;
  } else {
    double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
    bool first = true;
    auto include = [&](double x, double y, double z) {
      const double p[3] = {x, y, z};
      for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(p[k])) continue;
        if (first || p[k] < lo[k]) lo[k] = p[k];
        if (first || p[k] > hi[k]) hi[k] = p[k];
      }
      first = false;
    };
    for (int j = 1; j <= npoints; ++j) {
      int site;
      double x, y, z;
      point(j, site, x, y, z);
      include(x, y, z);
    }
    for (int j = 1; j <= nextra; ++j) {
      double x = 0.0, y = 0.0, z = 0.0;
      extra(j, x, y, z);
      include(x, y, z);
    }
    volume_ = 1.0;
    for (int k = 0; k < 3; ++k) {
      origin_[k] = lo[k];
      length[k] = hi[k] - lo[k];
      volume_ *= length[k];
    }
  }

  // Cells at least half the search extent wide, and not many more cells than points.
  const int stored = doubled_ ? 2 * npoints : npoints;
  double cells[3];
  for (int k = 0; k < 3; ++k) {
    const double c = ext[k] > 0.0 ? std::floor(2.0 * length[k] / ext[k]) : 1.0;
    cells[k] = std::max(1.0, std::min(c, 1.0e6));
    if (!std::isfinite(c)) cells[k] = 1.0;
  }
  const double limit = std::max(27.0, 2.0 * stored);
  const double total = cells[0] * cells[1] * cells[2];
  if (total > limit) {
    const double f = std::cbrt(limit / total);
    for (int k = 0; k < 3; ++k) cells[k] = std::max(1.0, std::floor(cells[k] * f));
  }
  for (int k = 0; k < 3; ++k) {
    n_[k] = static_cast<int>(cells[k]);
    width_[k] = length[k] > 0.0 ? length[k] / n_[k] : 1.0;
  }
  const int ncell = n_[0] * n_[1] * n_[2];

  // Counting sort of the points by cell.
  start_.assign(static_cast<std::size_t>(ncell) + 1, 0);
  point_cell_.resize(static_cast<std::size_t>(stored));
  site_.resize(static_cast<std::size_t>(stored));
  x_.resize(static_cast<std::size_t>(stored));
  y_.resize(static_cast<std::size_t>(stored));
  z_.resize(static_cast<std::size_t>(stored));
  max_site_ = 0;
  for (int j = 1; j <= npoints; ++j) {
    int site;
    double x, y, z;
    point(j, site, x, y, z);
    max_site_ = std::max(max_site_, site);
    int c = cell_of(x, y, z);
    point_cell_[j - 1] = c;
    ++start_[c + 1];
    if (doubled_) {
      c = cell_of(x + b.half_box_length(1), y + b.half_box_length(2), z + b.half_box_length(3));
      point_cell_[npoints + j - 1] = c;
      ++start_[c + 1];
    }
  }
  for (int c = 0; c < ncell; ++c) start_[c + 1] += start_[c];
  std::vector<int> next(start_.begin(), start_.end() - 1);
  for (int copy = 0; copy < (doubled_ ? 2 : 1); ++copy) {
    for (int j = 1; j <= npoints; ++j) {
      int site;
      double x, y, z;
      point(j, site, x, y, z);
      const int slot = next[point_cell_[copy * npoints + j - 1]]++;
      site_[slot] = site;
      x_[slot] = x;
      y_[slot] = y;
      z_[slot] = z;
    }
  }
  near_.assign(static_cast<std::size_t>(ncell), near_flags ? 0 : 1);
  if (near_flags) mark_near(radius);
}

inline int SpatialCells::axis_cells(int axis, int c, int r, std::vector<int>& out) const {
  const int n = n_[axis];
  out.clear();
  if (periodic_) {
    if (2 * r + 1 >= n) {
      for (int j = 0; j < n; ++j) out.push_back(j);
    } else {
      for (int d = -r; d <= r; ++d) out.push_back(((c + d) % n + n) % n);
    }
  } else {
    for (int j = std::max(0, c - r); j <= std::min(n - 1, c + r); ++j) out.push_back(j);
  }
  return static_cast<int>(out.size());
}

inline void SpatialCells::mark_near(double radius) {
  double ext[3];
  extents(radius, ext);
  int r[3];
  for (int k = 0; k < 3; ++k) r[k] = static_cast<int>(std::min(1.0e6, std::ceil(ext[k] * (1.0 + 1.0e-9) / width_[k])));
  std::vector<int> list[3];
  for (int c2 = 0; c2 < n_[2]; ++c2) {
    for (int c1 = 0; c1 < n_[1]; ++c1) {
      for (int c0 = 0; c0 < n_[0]; ++c0) {
        const int cell = c0 + n_[0] * (c1 + n_[1] * c2);
        if (start_[cell + 1] == start_[cell]) continue;
        axis_cells(0, c0, r[0], list[0]);
        axis_cells(1, c1, r[1], list[1]);
        axis_cells(2, c2, r[2], list[2]);
        for (int b2 : list[2])
          for (int b1 : list[1])
            for (int b0 : list[0]) near_[b0 + n_[0] * (b1 + n_[1] * b2)] = 1;
      }
    }
  }
}

template <class F>
void SpatialCells::for_each_near(double x, double y, double z, double radius, CellScratch& s, F f) const {
  double ext[3], t[3];
  extents(radius, ext);
  coordinates(x, y, z, t);
  for (int k = 0; k < 3; ++k) {
    // The margin covers rounding in the folded coordinates.
    const int r = static_cast<int>(std::min(1.0e6, std::ceil(ext[k] * (1.0 + 1.0e-9) / width_[k])));
    axis_cells(k, index(t[k], k), r, s.cells[k]);
  }
  if (doubled_) {
    if (s.stamp.size() < static_cast<std::size_t>(max_site_) + 1) s.stamp.assign(static_cast<std::size_t>(max_site_) + 1, 0);
    ++s.search;
  }
  for (int c2 : s.cells[2]) {
    for (int c1 : s.cells[1]) {
      const int base = n_[0] * (c1 + n_[1] * c2);
      for (int c0 : s.cells[0]) {
        const int cell = base + c0;
        for (int slot = start_[cell]; slot < start_[cell + 1]; ++slot) {
          const int k = site_[slot];
          if (doubled_) {
            if (s.stamp[k] == s.search) continue;
            s.stamp[k] = s.search;
          }
          f(k, x_[slot], y_[slot], z_[slot]);
        }
      }
    }
  }
}

}  // namespace varnos
