// The periodic cell and its replicas.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct PeriodicBox {
  double polymer_cutoff = 0.0;
  double polymer_cutoff_squared = 0.0;
  bool use_periodic = false;
  bool use_replicas = false;
  bool use_polymer = false;
  Fixed1<double, 3> box_length;       // a, b, c
  Fixed1<double, 3> box_angle;        // alpha, beta, gamma (degrees)
  Fixed1<double, 3> half_box_length;  // a/2, b/2, c/2
  double octahedron_limit = 0.0;
  Fixed2<double, 3, 3> reciprocal_vectors;  // column k gives the fractional coordinate along lattice vector k
  double box_volume = 0.0;
  Fixed1<double, 6> box_angle_terms;  // t1 .. t6
  bool box_orthogonal = false;
  bool box_monoclinic = false;
  bool box_triclinic = false;
  bool box_octahedron = false;
};
extern PeriodicBox periodic_box;

struct ReplicaCells {
  Fixed1<double, 3> replica_length;
  Fixed1<double, 3> replica_half_length;
  int replica_count = 0;
  Array2<int> replica_offset;  // (3, replica)
};
extern ReplicaCells replica_cells;

}  // namespace varnos
