// Periodic images of interatomic vectors.  These routines sit inside every
// pair loop of the program: they are inline, allocate nothing, only read the
// cell tables and change nothing but their arguments, so any number of
// threads may call them at once.
//
// Non-orthogonal cells work on the components (u, v, w) of a vector along the
// unit lattice directions, built from the angle terms t1 .. t6 of the cell:
//   triclinic   w = z / t6, v = (y - t5 w) / t3, u = x - t4 v - t2 w
//   monoclinic  w = z / t1, v = y,               u = x - t2 w
// and back: x = u + t4 v + t2 w, y = t3 v + t5 w, z = t6 w.
#pragma once

#include <cmath>

#include "system/periodic_box.h"

namespace varnos {

namespace image_detail {

// Beyond this many periods a fold jumps by a whole number of periods before
// the usual single subtractions, so that a wildly far (or infinite) component
// cannot keep the loop running; an infinite component ends as a non-number.
constexpr double kFoldJumpPeriods = 64.0;

}  // namespace image_detail

// Folds one component: while its magnitude exceeds the threshold half (strictly)
// the period length is subtracted with the sign of the component.  A component
// whose magnitude equals the threshold is left alone.
inline double fold_component(double c, double length, double half) {
  while (std::fabs(c) > half) {
    if (!(std::fabs(c) < image_detail::kFoldJumpPeriods * length)) {
      c -= length * std::trunc(c / length);
      if (!(std::fabs(c) > half)) break;
    }
    c -= c >= 0.0 ? length : -length;
  }
  return c;
}

// One shift at most: the period is subtracted with the sign of the component
// when its magnitude exceeds the threshold.
inline double shift_once(double c, double length, double half) {
  if (c > half) return c - length;
  if (c < -half) return c + length;
  return c;
}

// Lattice components of a Cartesian vector in a monoclinic or triclinic cell.
inline void to_lattice(double x, double y, double z, double& u, double& v, double& w) {
  const PeriodicBox& b = periodic_box;
  if (b.box_triclinic) {
    w = z / b.box_angle_terms(6);
    v = (y - b.box_angle_terms(5) * w) / b.box_angle_terms(3);
    u = x - b.box_angle_terms(4) * v - b.box_angle_terms(2) * w;
  } else if (b.box_monoclinic) {
    w = z / b.box_angle_terms(1);
    v = y;
    u = x - b.box_angle_terms(2) * w;
  } else {
    u = x;
    v = y;
    w = z;
  }
}

inline void from_lattice(double u, double v, double w, double& x, double& y, double& z) {
  const PeriodicBox& b = periodic_box;
  if (b.box_triclinic) {
    x = u + b.box_angle_terms(4) * v + b.box_angle_terms(2) * w;
    y = b.box_angle_terms(3) * v + b.box_angle_terms(5) * w;
    z = b.box_angle_terms(6) * w;
  } else if (b.box_monoclinic) {
    x = u + b.box_angle_terms(2) * w;
    y = v;
    z = b.box_angle_terms(1) * w;
  } else {
    x = u;
    y = v;
    z = w;
  }
}

// The corner rule of the truncated octahedron: a vector whose components sum in
// magnitude beyond 0.75 a is moved by half an edge along every axis, towards
// zero (a zero component counts as positive).
inline void octahedron_corner(double& x, double& y, double& z) {
  const PeriodicBox& b = periodic_box;
  if (std::fabs(x) + std::fabs(y) + std::fabs(z) > b.octahedron_limit) {
    x -= x >= 0.0 ? b.half_box_length(1) : -b.half_box_length(1);
    y -= y >= 0.0 ? b.half_box_length(2) : -b.half_box_length(2);
    z -= z >= 0.0 ? b.half_box_length(3) : -b.half_box_length(3);
  }
}

// Minimum image of one interatomic vector; folds in the wrapping cell of the
// replicas (the unit cell when there are none).  No change without a cell shape.
inline void minimage(double& x, double& y, double& z) {
  const PeriodicBox& b = periodic_box;
  const ReplicaCells& r = replica_cells;
  if (b.box_orthogonal) {
    x = fold_component(x, r.replica_length(1), r.replica_half_length(1));
    y = fold_component(y, r.replica_length(2), r.replica_half_length(2));
    z = fold_component(z, r.replica_length(3), r.replica_half_length(3));
  } else if (b.box_monoclinic || b.box_triclinic) {
    double u, v, w;
    to_lattice(x, y, z, u, v, w);
    u = fold_component(u, r.replica_length(1), r.replica_half_length(1));
    v = fold_component(v, r.replica_length(2), r.replica_half_length(2));
    w = fold_component(w, r.replica_length(3), r.replica_half_length(3));
    from_lattice(u, v, w, x, y, z);
  } else if (b.box_octahedron) {
    x = fold_component(x, b.box_length(1), b.half_box_length(1));
    y = fold_component(y, b.box_length(2), b.half_box_length(2));
    z = fold_component(z, b.box_length(3), b.half_box_length(3));
    octahedron_corner(x, y, z);
  }
}

// Image of a vector for replica selector i: i < 0 the unit-cell minimum image,
// i = 0 the wrapping-cell minimum image, i > 0 the vector shifted by replica
// i's lattice offsets and folded in the wrapping cell.
inline void replimage(double& x, double& y, double& z, int i) {
  const PeriodicBox& b = periodic_box;
  const ReplicaCells& r = replica_cells;
  if (b.box_octahedron) {
    x = fold_component(x, b.box_length(1), b.half_box_length(1));
    y = fold_component(y, b.box_length(2), b.half_box_length(2));
    z = fold_component(z, b.box_length(3), b.half_box_length(3));
    octahedron_corner(x, y, z);
    return;
  }
  if (!(b.box_orthogonal || b.box_monoclinic || b.box_triclinic)) return;
  const Fixed1<double, 3>& len = i < 0 ? b.box_length : r.replica_length;
  const Fixed1<double, 3>& half = i < 0 ? b.half_box_length : r.replica_half_length;
  double oa = 0.0, ob = 0.0, oc = 0.0;
  if (i > 0) {
    oa = r.replica_offset(1, i) * b.box_length(1);
    ob = r.replica_offset(2, i) * b.box_length(2);
    oc = r.replica_offset(3, i) * b.box_length(3);
  }
  if (b.box_orthogonal) {
    x = fold_component(x + oa, len(1), half(1));
    y = fold_component(y + ob, len(2), half(2));
    z = fold_component(z + oc, len(3), half(3));
  } else {
    double u, v, w;
    to_lattice(x, y, z, u, v, w);
    u = fold_component(u + oa, len(1), half(1));
    v = fold_component(v + ob, len(2), half(2));
    w = fold_component(w + oc, len(3), half(3));
    from_lattice(u, v, w, x, y, z);
  }
}

// The cheap image of the neighbour lists: unit cell only, at most one shift per
// (lattice) component.  In the orthogonal case the components come back as
// magnitudes, so only the squared length of the result is meaningful there.
inline void listimage(double& x, double& y, double& z) {
  const PeriodicBox& b = periodic_box;
  if (b.box_orthogonal) {
    x = std::fabs(x);
    y = std::fabs(y);
    z = std::fabs(z);
    if (x > b.half_box_length(1)) x -= b.box_length(1);
    if (y > b.half_box_length(2)) y -= b.box_length(2);
    if (z > b.half_box_length(3)) z -= b.box_length(3);
  } else if (b.box_monoclinic) {
    double w = z / b.box_angle_terms(1);
    double u = x - b.box_angle_terms(2) * w;
    u = shift_once(u, b.box_length(1), b.half_box_length(1));
    w = shift_once(w, b.box_length(3), b.half_box_length(3));
    y = std::fabs(y);
    if (y > b.half_box_length(2)) y -= b.box_length(2);
    x = u + b.box_angle_terms(2) * w;
    z = b.box_angle_terms(1) * w;
  } else if (b.box_triclinic) {
    double u, v, w;
    to_lattice(x, y, z, u, v, w);
    u = shift_once(u, b.box_length(1), b.half_box_length(1));
    v = shift_once(v, b.box_length(2), b.half_box_length(2));
    w = shift_once(w, b.box_length(3), b.half_box_length(3));
    from_lattice(u, v, w, x, y, z);
  } else if (b.box_octahedron) {
    x = shift_once(x, b.box_length(1), b.half_box_length(1));
    y = shift_once(y, b.box_length(2), b.half_box_length(2));
    z = shift_once(z, b.box_length(3), b.half_box_length(3));
    octahedron_corner(x, y, z);
  }
}

}  // namespace varnos
