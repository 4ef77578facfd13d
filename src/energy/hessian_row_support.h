// What the Hessian-row routines share: adding 3 by 3 blocks and single rows
// into the row sets of the current atom, and the finite-difference rows of a
// term whose Hessian is taken from differences of its own gradient.
#pragma once

#include "energy/energy_state.h"
#include "energy/valence_geometry.h"
#include "system/atoms.h"

namespace varnos {

// Block of second derivatives m[alpha][beta] = d2E / (d i_alpha d k_beta),
// alpha the coordinate of the current atom, beta that of atom k.
using RowBlock = double[3][3];

// Adds the block of the current atom against atom k into the row sets.
inline void add_row_block(int k, const RowBlock& m) {
  HessianRows& h = hessian_rows;
  for (int b = 0; b < 3; ++b) {
    h.hessian_x(b + 1, k) += m[0][b];
    h.hessian_y(b + 1, k) += m[1][b];
    h.hessian_z(b + 1, k) += m[2][b];
  }
}

// Adds v to row set axis (1 x, 2 y, 3 z) at atom k's three entries.
inline void add_row_entries(int axis, int k, const Vec3& v) {
  Array2<double>& r = axis == 1 ? hessian_rows.hessian_x : axis == 2 ? hessian_rows.hessian_y : hessian_rows.hessian_z;
  r(1, k) += v.x;
  r(2, k) += v.y;
  r(3, k) += v.z;
}

inline double& component(Vec3& v, int axis) { return axis == 1 ? v.x : axis == 2 ? v.y : v.z; }

// Step of the difference rows and the reciprocal it is divided by (the
// double nearest 1 / 1e-5, which is not 100000 exactly).
constexpr double ROW_STEP = 1.0e-5;
constexpr double ROW_HALF_STEP = 5.0e-6;
constexpr double ROW_STEP_INVERSE = 99999.99999999999;
// Systems of more atoms than this take forward differences, others central ones.
constexpr int CENTRAL_DIFFERENCE_ATOMS = 50;

// Rows of the current atom i from one term with the atoms at[0..N-1] (0 for
// an unused place, an atom may fill several places) and weight w:
// d2E/(d i_alpha d k_beta) = w (g_k,beta(r_i,alpha + h) - g_k,beta(reference)) / h,
// where g is the term's gradient without the weight, given by
// gradient(positions, g) -> false when the geometry is degenerate (g is then
// taken as zero).  Forward differences from the undisplaced gradient for
// more than 50 atoms; central differences (reference at -h/2, then +h from
// there) otherwise.  Only atom i moves, one coordinate at a time, and only in
// a copy of the positions, so the coordinates of the structure are never
// touched.  A term whose gradient is degenerate at the current geometry adds
// nothing: its difference quotient would not be finite or not be a
// derivative.  Every distinct atom of the term receives its summed gradient
// (an atom in two places gets both contributions) in the rows.
template <int N, class Gradient>
inline void difference_rows(int i, const int (&at)[N], double weight, Gradient&& gradient) {
  int atom[N], place_of[N];
  int distinct = 0;
  for (int s = 0; s < N; ++s) {
    place_of[s] = -1;
    if (at[s] == 0) continue;
    int d = 0;
    while (d < distinct && atom[d] != at[s]) ++d;
    if (d == distinct) atom[distinct++] = at[s];
    place_of[s] = d;
  }
  Vec3 pos[N];
  for (int s = 0; s < N; ++s) pos[s] = at[s] == 0 ? Vec3{} : position(at[s]);

  Vec3 g[N], reference[N], moved[N];
  auto evaluate = [&](Vec3 (&out)[N]) {
    for (int d = 0; d < distinct; ++d) out[d] = Vec3{};
    for (int s = 0; s < N; ++s) g[s] = Vec3{};
    if (!gradient(pos, g)) return false;
    for (int s = 0; s < N; ++s)
      if (place_of[s] >= 0) out[place_of[s]] += g[s];
    return true;
  };
  auto set_coordinate = [&](int axis, double value) {
    for (int s = 0; s < N; ++s)
      if (at[s] == i) component(pos[s], axis) = value;
  };

  // The undisplaced gradient: the degeneracy test, and the reference of all
  // three axes with forward differences.
  if (!evaluate(reference)) return;
  const bool forward = atom_table.atom_count > CENTRAL_DIFFERENCE_ATOMS;
  const double f = weight * ROW_STEP_INVERSE;
  int own = 0;
  while (own < N && at[own] != i) ++own;
  if (own == N) return;
  for (int axis = 1; axis <= 3; ++axis) {
    const double saved = component(pos[own], axis);
    if (forward) {
      set_coordinate(axis, saved + ROW_STEP);
    } else {
      set_coordinate(axis, saved - ROW_HALF_STEP);
      evaluate(reference);
      set_coordinate(axis, component(pos[own], axis) + ROW_STEP);
    }
    evaluate(moved);
    set_coordinate(axis, saved);
    for (int d = 0; d < distinct; ++d)
      add_row_entries(axis, atom[d], f * (moved[d] - reference[d]));
  }
}

}  // namespace varnos
