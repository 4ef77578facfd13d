// The basin in one pass over the pairs.  Compiled without errno and without
// trapping floating-point exceptions, so that the selections and the guarded
// division of the pair values become blends in the vector loop (the values
// are the same either way).
#include "energy/basin_pairs.h"

#include <vector>

#include "energy/energy_state.h"
#include "energy/valence_geometry.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/groups.h"
#include "system/nonbonded_sites.h"
#include "frame/vector_exp.h"

namespace varnos {

namespace {

// Pairs whose values are formed together.
constexpr int kBlock = 64;

// A block of pairs in the order i < k, k ascending within i (a block runs on
// from one atom i to the next): atoms, inputs, the pair values, and (with
// groups or inactive atoms) what each pair adds to.
struct BasinBlock {
  int i[kBlock], k[kBlock];
  double xr[kBlock], yr[kBlock], zr[kBlock];
  double w[kBlock];                           // group weight, 1 without groups
  double e[kBlock], de[kBlock];               // energy and (1/r) dE/dr
  double hx[kBlock], hy[kBlock], hz[kBlock];  // diagonal of the pair's own block
  unsigned char counts[kBlock];               // energy and gradient
  unsigned char row_i[kBlock], row_k[kBlock];  // diagonal of atom i, of atom k
};

// The values of the first n pairs of the block, with D the depth (zero or
// negative) and W the width: with d the separation and s = -W r^2,
// x = D exp(s) (0 when s <= -50), the energy w (x - D), the gradient factor
// -2 W x w, and the diagonal of g1 I + b d d^T with e1 = D W exp(s),
// g1 = -2 e1 w, g2 = (4 W r^2 - 2) e1 w and b = (g2 - g1) / r^2 (0 at r = 0).
template <bool Diag>
[[gnu::always_inline]] inline void pair_values(double depth, double width, int n, BasinBlock& b) {
#pragma omp simd
  for (int q = 0; q < n; ++q) {
    const double xr = b.xr[q], yr = b.yr[q], zr = b.zr[q], w = b.w[q];
    const double r2 = xr * xr + yr * yr + zr * zr;
    const double s = -width * r2;
    const double inside = s > -50.0;  // 1 or 0, without a branch
    const double ex = inside * vector_exp(s);
    const double x = depth * ex;
    b.e[q] = (x - depth) * w;
    b.de[q] = -2.0 * width * x * w;
    if constexpr (Diag) {
      const double e1 = depth * width * ex;
      const double g1 = -2.0 * e1 * w;
      const double g2 = (4.0 * width * r2 - 2.0) * e1 * w;
      const double bb = r2 == 0.0 ? 0.0 : (g2 - g1) / (r2 == 0.0 ? 1.0 : r2);
      b.hx[q] = bb * (xr * xr) + g1;
      b.hy[q] = bb * (yr * yr) + g1;
      b.hz[q] = bb * (zr * zr) + g1;
    }
  }
}

// Atom i's sums while its pairs are added, kept in local variables.
struct RowSums {
  int atom = 0;
  double gx = 0.0, gy = 0.0, gz = 0.0, dx = 0.0, dy = 0.0, dz = 0.0;
};

// The pass.  Plain: no groups and every atom active, so that every pair
// counts and every diagonal is formed.  The sums take the pairs in order:
// the energy and gradient as the pair-by-pair energy routine adds them, and
// the diagonal of atom a over its partners in ascending order into rows[a],
// as the Hessian rows of atom a add them.  Atom i's own sums run in local
// variables from its first pair to its last (the same additions in the same
// order).  A pair whose exponent lies at -50 or below adds +0 to the diagonal
// (where the rows leave it out), which leaves every sum unchanged: the sums
// start at +0 and so never hold -0.
template <bool Grad, bool Diag, bool Plain>
void basin_pass(double& energy, double* grad, double* rows) {
  const Restraints& t = restraints;
  const double depth = t.basin_value1, width = t.basin_value2;
  const int n = atom_table.atom_count;
  const double *x = atom_table.x.data(), *y = atom_table.y.data(), *z = atom_table.z.data();
  const Array1<bool>& act = active_atoms.atom_active;
  VirialSum v;
  double e_sum = energy;
  RowSums row;
  auto load = [&](int i) {
    row.atom = i;
    const long p = 3L * (i - 1);
    if constexpr (Grad) {
      row.gx = grad[p];
      row.gy = grad[p + 1];
      row.gz = grad[p + 2];
    }
    if constexpr (Diag) {
      row.dx = rows[p];
      row.dy = rows[p + 1];
      row.dz = rows[p + 2];
    }
  };
  auto store = [&]() {
    const long p = 3L * (row.atom - 1);
    if constexpr (Grad) {
      grad[p] = row.gx;
      grad[p + 1] = row.gy;
      grad[p + 2] = row.gz;
    }
    if constexpr (Diag) {
      rows[p] = row.dx;
      rows[p + 1] = row.dy;
      rows[p + 2] = row.dz;
    }
  };
  BasinBlock b;
  for (int q = 0; q < kBlock; ++q) {
    b.w[q] = 1.0;
    b.counts[q] = b.row_i[q] = b.row_k[q] = 1;
  }
  load(1);
  int i = 1, k = 2;
  while (i < n) {
    int m = 0;
    for (; m < kBlock && i < n; ++m) {
      b.i[m] = i;
      b.k[m] = k;
      b.xr[m] = x[i - 1] - x[k - 1];
      b.yr[m] = y[i - 1] - y[k - 1];
      b.zr[m] = z[i - 1] - z[k - 1];
      if (++k > n) k = ++i + 1;
    }
    if constexpr (!Plain) {
      for (int q = 0; q < m; ++q) {
        const int a = b.i[q], c = b.k[q];
        const bool proceed = group_test(b.w[q], a, c);
        b.counts[q] = proceed && (act(a) || act(c));
        b.row_i[q] = proceed && act(a);
        b.row_k[q] = proceed && act(c);
        if (!proceed) b.w[q] = 0.0;
      }
    }
    pair_values<Diag>(depth, width, m, b);
    for (int q = 0; q < m; ++q) {
      if (b.i[q] != row.atom) {
        store();
        load(b.i[q]);
      }
      const long p = 3L * (b.k[q] - 1);
      if (Plain || b.counts[q]) {
        e_sum += b.e[q];
        if constexpr (Grad) {
          const Vec3 r{b.xr[q], b.yr[q], b.zr[q]};
          const Vec3 g = b.de[q] * r;
          row.gx += g.x;
          row.gy += g.y;
          row.gz += g.z;
          grad[p] -= g.x;
          grad[p + 1] -= g.y;
          grad[p + 2] -= g.z;
          v.add(r, g);
        }
      }
      if constexpr (Diag) {
        if (Plain || b.row_i[q]) {
          row.dx += b.hx[q];
          row.dy += b.hy[q];
          row.dz += b.hz[q];
        }
        if (Plain || b.row_k[q]) {
          rows[p] += b.hx[q];
          rows[p + 1] += b.hy[q];
          rows[p + 2] += b.hz[q];
        }
      }
    }
  }
  store();
  energy = e_sum;
  if constexpr (Grad) v.commit();
}

template <bool Grad, bool Diag>
void basin_modes(double& energy, double* grad, double* rows) {
  bool plain = !atom_groups.use_groups;
  for (int i = 1; i <= atom_table.atom_count && plain; ++i) plain = active_atoms.atom_active(i);
  if (plain)
    basin_pass<Grad, Diag, true>(energy, grad, rows);
  else
    basin_pass<Grad, Diag, false>(energy, grad, rows);
}

}  // namespace

void basin_pairs(double& energy, Array2<double>* grad, Array1<double>* diag) {
  const int n = atom_table.atom_count;
  if (!restraints.use_basin || n < 2) return;
  double* g = grad != nullptr ? grad->data() : nullptr;
  if (diag == nullptr) {
    if (g != nullptr)
      basin_modes<true, false>(energy, g, nullptr);
    else
      basin_modes<false, false>(energy, nullptr, nullptr);
    return;
  }
  // The rows of each atom start from zero and are added to the diagonal
  // once complete, as the Hessian driver adds an atom's rows.
  static std::vector<double> rows;
  rows.assign(3L * n, 0.0);
  if (g != nullptr)
    basin_modes<true, true>(energy, g, rows.data());
  else
    basin_modes<false, true>(energy, nullptr, rows.data());
  const Array1<bool>& act = active_atoms.atom_active;
  double* d = diag->data();
  for (int i = 1; i <= n; ++i) {
    if (!act(i)) continue;
    for (int c = 0; c < 3; ++c) d[3L * (i - 1) + c] += rows[3L * (i - 1) + c];
  }
}

}  // namespace varnos
