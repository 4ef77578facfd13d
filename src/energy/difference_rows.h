// Hessian rows of one term by finite differences of that term's analytic
// gradient, for the terms whose rows are not formed in closed form.
//
// Only the current atom i is displaced, one coordinate at a time (x, y, z),
// and only within the term's own copy of its atom positions, so the stored
// coordinates are never touched.  Systems of up to 50 atoms use central
// differences (displacements -h/2 and then +h from there), larger ones
// forward differences from one reference gradient per term; h = 1e-5
// Angstrom and the quotient is taken with the double nearest 1/h.
#pragma once

#include "energy/hessian_blocks.h"
#include "system/atoms.h"

namespace varnos {

constexpr double DIFFERENCE_STEP = 1.0e-5;
constexpr double DIFFERENCE_HALF_STEP = 5.0e-6;
constexpr double INVERSE_DIFFERENCE_STEP = 99999.99999999999;
constexpr int CENTRAL_DIFFERENCE_ATOMS = 50;

inline double& vec_component(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Adds the rows of atom i for one term whose atoms (in the term's slot order,
// an atom possibly in more than one slot) are atoms[0..N-1] at positions
// pos[0..N-1].  gradient(p, g) gives the gradient contributions g of the
// slots at positions p, without the group weight, and returns false when the
// geometry is degenerate (zero gradient).  An atom in several slots gets the
// sum of its slots' contributions and its rows once.  weight is the term's
// group weight.
template <int N, class Gradient>
void add_difference_rows(int i, const int (&atoms)[N], const Vec3 (&pos)[N], double weight, Gradient gradient) {
  // The term's distinct atoms and the place of each slot among them.
  int distinct[N];
  int place[N];
  int count = 0;
  for (int k = 0; k < N; ++k) {
    int m = 0;
    while (m < count && distinct[m] != atoms[k]) ++m;
    if (m == count) distinct[count++] = atoms[k];
    place[k] = m;
  }
  Vec3 moved[N];
  for (int k = 0; k < N; ++k) moved[k] = pos[k];
  auto evaluate = [&](Vec3 (&sum)[N]) {
    for (int m = 0; m < count; ++m) sum[m] = Vec3{};
    Vec3 g[N];
    if (!gradient(moved, g)) return;
    for (int k = 0; k < N; ++k) sum[place[k]] += g[k];
  };
  // Every slot of atom i moves with it.
  auto set_coordinate = [&](int axis, double value) {
    for (int k = 0; k < N; ++k)
      if (atoms[k] == i) vec_component(moved[k], axis) = value;
  };
  int slot = 0;
  while (slot < N && atoms[slot] != i) ++slot;
  if (slot == N) return;

  const bool central = atom_table.atom_count <= CENTRAL_DIFFERENCE_ATOMS;
  const double f = weight * INVERSE_DIFFERENCE_STEP;
  Vec3 reference[N], displaced[N];
  if (!central) evaluate(reference);
  Array2<double>* const rows[3] = {&hessian_rows.hessian_x, &hessian_rows.hessian_y, &hessian_rows.hessian_z};
  for (int axis = 0; axis < 3; ++axis) {
    const double c0 = vec_component(moved[slot], axis);
    if (central) {
      set_coordinate(axis, c0 - DIFFERENCE_HALF_STEP);
      evaluate(reference);
      set_coordinate(axis, vec_component(moved[slot], axis) + DIFFERENCE_STEP);
    } else {
      set_coordinate(axis, c0 + DIFFERENCE_STEP);
    }
    evaluate(displaced);
    set_coordinate(axis, c0);
    Array2<double>& r = *rows[axis];
    for (int m = 0; m < count; ++m) {
      r(1, distinct[m]) += f * (displaced[m].x - reference[m].x);
      r(2, distinct[m]) += f * (displaced[m].y - reference[m].y);
      r(3, distinct[m]) += f * (displaced[m].z - reference[m].z);
    }
  }
}

}  // namespace varnos
