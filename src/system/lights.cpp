#include "system/lights.h"

#include <cmath>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sorting.h"
#include "system/images.h"
#include "system/periodic_box.h"

namespace varnos {

LightsState lights_state;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  lights_state = LightsState{};
});

}  // namespace

namespace {

// Last window position along one axis, for the sites taken in ascending order:
// the pointer moves forward while the point it reaches lies closer than the
// extent, wrapping once past the end with the period added when periodic.
void forward_windows(const Array1<double>& s, const Array2<int>& order, int axis, int nsite, int n,
                     double extent, bool periodic, double period, int row) {
  Array2<int>& window = lights_state.light_window;
  int j = 1;
  double shift = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int k = order(i, axis);
    if (k > nsite) continue;
    while (s(j) - s(i) + shift < extent) {
      if (j < n) {
        ++j;
      } else if (periodic) {
        j = 1;
        shift = period;
      } else {
        j = n + 1;
        break;
      }
    }
    int last = j - 1;
    if (last < 1) {
      last = n;
      shift = 0.0;
    }
    window(row, k) = last;
    j = last;
  }
}

// First window position along one axis, for the sites taken in descending
// order: the pointer moves back while the point it reaches lies within the
// extent (inclusive), wrapping once below the start when periodic.
void backward_windows(const Array1<double>& s, const Array2<int>& order, int axis, int nsite, int n,
                      double extent, bool periodic, double period, int row) {
  Array2<int>& window = lights_state.light_window;
  int j = n;
  double shift = 0.0;
  for (int i = n; i >= 1; --i) {
    const int k = order(i, axis);
    if (k > nsite) continue;
    while (s(i) - s(j) + shift <= extent) {
      if (j > 1) {
        --j;
      } else if (periodic) {
        j = n;
        shift = period;
      } else {
        j = 0;
        break;
      }
    }
    int first = j + 1;
    if (first > n) {
      first = 1;
      shift = 0.0;
    }
    window(row, k) = first;
    j = first;
  }
}

}  // namespace

void lights(double cutoff, int nsite, Array1<double>& x, Array1<double>& y, Array1<double>& z) {
  const PeriodicBox& b = periodic_box;
  const ReplicaCells& r = replica_cells;
  LightsState& ls = lights_state;

  if (b.use_replicas) {
    for (int k = 1; k <= 3; ++k) {
      if (r.replica_half_length(k) > b.box_length(k)) {
        write_message(" LIGHTS  --  Number of Replicas is Too Large for Method of Lights");
        fatalstop();
      }
    }
  }
  if (b.use_periodic && b.box_octahedron) {
    write_message(" LIGHTS  --  Truncated Octahedron not Supported by Method of Lights");
    fatalstop();
  }

  // Extents along the three (lattice) axes that hold every point within the cut-off.
  double ext[3] = {cutoff, cutoff, cutoff};
  if (b.use_periodic) {
    const Fixed1<double, 6>& t = b.box_angle_terms;
    if (b.box_monoclinic) {
      ext[2] = cutoff / t(1);
      ext[0] = cutoff + std::fabs(t(2)) * ext[2];
    } else if (b.box_triclinic) {
      ext[2] = cutoff / t(6);
      ext[1] = (cutoff + std::fabs(t(5)) * ext[2]) / t(3);
      ext[0] = cutoff + std::fabs(t(4)) * ext[1] + std::fabs(t(2)) * ext[2];
    }
    for (int k = 0; k < 3; ++k) ext[k] = std::min(ext[k], r.replica_half_length(k + 1));
  }

  const int nrep = b.use_replicas ? r.replica_count : 0;
  const int n = nsite * (nrep + 1);
  ls.light_count = n;
  if (x.size() < n) x.resize(n);
  if (y.size() < n) y.resize(n);
  if (z.size() < n) z.resize(n);

  if (b.use_periodic) {
    for (int k = 1; k <= nsite; ++k) {
      double u, v, w;
      to_lattice(x(k), y(k), z(k), u, v, w);
      x(k) = fold_component(u, r.replica_length(1), r.replica_half_length(1));
      y(k) = fold_component(v, r.replica_length(2), r.replica_half_length(2));
      z(k) = fold_component(w, r.replica_length(3), r.replica_half_length(3));
    }
    for (int rep = 1; rep <= nrep; ++rep) {
      const double oa = r.replica_offset(1, rep) * b.box_length(1);
      const double ob = r.replica_offset(2, rep) * b.box_length(2);
      const double oc = r.replica_offset(3, rep) * b.box_length(3);
      for (int k = 1; k <= nsite; ++k) {
        const int p = rep * nsite + k;
        x(p) = fold_component(x(k) + oa, r.replica_length(1), r.replica_half_length(1));
        y(p) = fold_component(y(k) + ob, r.replica_length(2), r.replica_half_length(2));
        z(p) = fold_component(z(k) + oc, r.replica_length(3), r.replica_half_length(3));
      }
    }
  }

  if (ls.light_order.size1() < n) {
    ls.light_order.allocate(1, n, 1, 3);
    ls.light_rank.allocate(1, n, 1, 3);
  }
  if (ls.light_window.size2() < nsite) ls.light_window.allocate(1, 6, 1, nsite);
  if (n == 0) return;

  Array1<double>* axis_values[3] = {&x, &y, &z};
  for (int a = 1; a <= 3; ++a) {
    int* key = ls.light_order.column(a);
    for (int i = 0; i < n; ++i) key[i] = i + 1;
    sortrealkey(n, axis_values[a - 1]->data(), key);
  }

  // With replicas the images of one site are kept together, in a fixed order,
  // within every run of equal x values.
  if (nrep > 0) {
    int* key = ls.light_order.column(1);
    int start = 1;
    for (int i = 2; i <= n + 1; ++i) {
      if (i > n || x(i) != x(start)) {
        if (i - start > 1) sortintmod(i - start, key + (start - 1), nsite);
        start = i;
      }
    }
  }

  for (int a = 1; a <= 3; ++a)
    for (int i = 1; i <= n; ++i) ls.light_rank(ls.light_order(i, a), a) = i;

  for (int i = 1; i <= n; ++i) {
    const int k = ls.light_order(i, 1);
    if (k <= nsite) ls.light_window(1, k) = i;
  }
  const bool periodic = b.use_periodic;
  forward_windows(x, ls.light_order, 1, nsite, n, ext[0], periodic, r.replica_length(1), 4);
  backward_windows(y, ls.light_order, 2, nsite, n, ext[1], periodic, r.replica_length(2), 2);
  forward_windows(y, ls.light_order, 2, nsite, n, ext[1], periodic, r.replica_length(2), 5);
  backward_windows(z, ls.light_order, 3, nsite, n, ext[2], periodic, r.replica_length(3), 3);
  forward_windows(z, ls.light_order, 3, nsite, n, ext[2], periodic, r.replica_length(3), 6);
}

}  // namespace varnos
