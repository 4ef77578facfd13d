// Torsion-torsion coupling of adjacent torsions, interpolated bicubically on a
// grid of the two dihedral angles: energy (etortor) and energy with gradient
// and virial (etortor1), with the chirality rule and the grid-cell look-up.
#include <cmath>

#include "energy/bicubic.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/torsion_terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "system/atom_properties.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

void tortorchiral(int b, int c, int d, double& sign, double& angle1, double& angle2) {
  sign = 1.0;
  if (connectivity.count_12(c) != 4) return;
  int other[2] = {0, 0};
  int n = 0;
  for (int s = 1; s <= 4; ++s) {
    const int j = connectivity.list_12(s, c);
    if (j != b && j != d && n < 2) other[n++] = j;
  }
  if (n < 2) return;
  const int p = other[0], q = other[1];
  const int zp = atom_properties.atomic_number(p), zq = atom_properties.atomic_number(q);
  int picked = 0;
  if (zp > zq) {
    picked = p;
  } else if (zq > zp) {
    picked = q;
  } else {
    const int tp = atom_table.atom_type(p), tq = atom_table.atom_type(q);
    if (tp > tq)
      picked = p;
    else if (tq > tp)
      picked = q;
  }
  if (picked == 0) return;
  // Signed volume of the picked neighbour against b and d, seen from c; for
  // an infinite polymer from the minimum images of the three bonds.
  const Vec3 rc = position(c);
  const bool polymer = periodic_box.use_polymer;
  const double volume = dot(difference(position(picked), rc, polymer),
                            cross(difference(position(b), rc, polymer), difference(position(d), rc, polymer)));
  if (volume < 0.0) {
    sign = -1.0;
    angle1 = -angle1;
    angle2 = -angle2;
  }
}

namespace {

// First index of the cell holding value among the ascending grid values
// v(1..n) of column k: bisection, cell 1 below the grid, cell n-1 at or
// above its last value.
int grid_cell_index(const Array2<double>& v, int k, int n, double value) {
  int lo = 1, hi = n;
  if (n < 3) return 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (value < v(mid, k))
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

}  // namespace

bool tortor_cell(int k, double angle1, double angle2, TortorCell& cell) {
  const PrmTortor& grid = prm_tortor;
  const int nx = grid.prm_tortor_nx(k), ny = grid.prm_tortor_ny(k);
  if (nx < 2 || ny < 2) return false;
  const int i = grid_cell_index(grid.prm_tortor_x, k, nx, angle1);
  const int j = grid_cell_index(grid.prm_tortor_y, k, ny, angle2);
  cell.x1 = grid.prm_tortor_x(i, k);
  cell.x2 = grid.prm_tortor_x(i + 1, k);
  cell.y1 = grid.prm_tortor_y(j, k);
  cell.y2 = grid.prm_tortor_y(j + 1, k);
  const int corner[4] = {i + nx * (j - 1), i + 1 + nx * (j - 1), i + 1 + nx * j, i + nx * j};
  for (int m = 0; m < 4; ++m) {
    cell.f[m] = grid.prm_tortor_energy(corner[m], k);
    cell.fx[m] = grid.prm_tortor_dx(corner[m], k);
    cell.fy[m] = grid.prm_tortor_dy(corner[m], k);
    cell.fxy[m] = grid.prm_tortor_dxy(corner[m], k);
  }
  return true;
}

namespace {

// The chain a-b-c-d-e of a term: its adjacent-torsion pair in list order when
// the orientation flag is 1, reversed otherwise.
template <bool Grad>
void tortor_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.tortorunit;
  valence_term_loop<Grad, 5>(
      tortor_terms.tortor_count, energy_components.energy_tortor, energy_gradient.gradient_tortor,
      [](int i, int (&at)[5]) {
        const int pair = tortor_terms.tortor_list(1, i);
        const bool forward = tortor_terms.tortor_list(3, i) == 1;
        for (int m = 0; m < 5; ++m) at[m] = bitorsion_list.bitorsion_atoms(forward ? m + 1 : 5 - m, pair);
      },
      [&](int i, const int (&at)[5], double weight, double& energy, Vec3 (&g)[5], VirialSum& vir) {
        const Vec3 ra = position(at[0]), rb = position(at[1]), rc = position(at[2]), rd = position(at[3]),
                   re = position(at[4]);
        const Vec3 ba = difference(rb, ra, polymer);
        const Vec3 cb = difference(rc, rb, polymer);
        const Vec3 dc = difference(rd, rc, polymer);
        const Vec3 ed = difference(re, rd, polymer);
        const Dihedral h1 = dihedral_angle(ba, cb, dc);
        const Dihedral h2 = dihedral_angle(cb, dc, ed);
        if (!h1.valid || !h2.valid) return false;
        double angle1 = RADIAN * std::acos(clamp_cosine(dot(h1.t, h1.u) / h1.rtru));
        if (dot(ba, h1.u) < 0.0) angle1 = -angle1;
        double angle2 = RADIAN * std::acos(clamp_cosine(dot(h2.t, h2.u) / h2.rtru));
        if (dot(cb, h2.u) < 0.0) angle2 = -angle2;
        double sign;
        tortorchiral(at[1], at[2], at[3], sign, angle1, angle2);
        TortorCell q;
        if (!tortor_cell(tortor_terms.tortor_list(2, i), angle1, angle2, q)) return false;
        double value;
        if constexpr (Grad) {
          double d1, d2;
          bicubic1(q.f, q.fx, q.fy, q.fxy, q.x1, q.x2, q.y1, q.y2, angle1, angle2, value, d1, d2);
          const double dedphi1 = unit * d1 * RADIAN * sign * weight;
          const double dedphi2 = unit * d2 * RADIAN * sign * weight;
          Vec3 g1[4], g2[4];
          const Vec3 db = difference(rd, rb, polymer);
          dihedral_gradient(h1, ba, cb, dc, difference(rc, ra, polymer), db, dedphi1, g1);
          dihedral_gradient(h2, cb, dc, ed, db, difference(re, rc, polymer), dedphi2, g2);
          g[0] = g1[0];
          g[1] = g1[1] + g2[0];
          g[2] = g1[2] + g2[1];
          g[3] = g1[3] + g2[2];
          g[4] = g2[3];
          add_dihedral_virial(vir, ba, cb, dc, g1);
          add_dihedral_virial(vir, cb, dc, ed, g2);
        } else {
          bicubic0(q.f, q.fx, q.fy, q.fxy, q.x1, q.x2, q.y1, q.y2, angle1, angle2, value);
        }
        energy = unit * value * weight;
        return true;
      });
}

}  // namespace

void etortor() { tortor_loop<false>(); }
void etortor1() { tortor_loop<true>(); }

}  // namespace varnos
