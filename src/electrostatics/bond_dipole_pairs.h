// What the charge-dipole and dipole-dipole terms share.
//
// A bond dipole is a point dipole on its bond: its site lies at the fraction
// s of the bond from the first atom to the second and it points along the
// bond with its signed moment.  A pair energy is written as a function of a
// few vectors: the pair vector between the two sites (always first, the
// cut-off and the taper act on its length) and the bond vectors.  Each
// vector is a fixed linear combination of the positions of the pair's atoms,
// so the atoms' gradient and Hessian blocks follow from the derivatives with
// respect to the vectors by those weights, and the virial, the derivative
// under a homogeneous strain of positions and cell, is sum_n X_n (x) dE/dX_n.
#pragma once

#include <cmath>
#include <vector>

#include "energy/energy.h"
#include "energy/hessian_blocks.h"
#include "system/atoms.h"
#include "system/images.h"
#include "system/multipole_sites.h"
#include "system/pair_layer.h"
#include "vdw/vdw_pair_functions.h"

namespace varnos::dipoles {

// Debye per elementary charge times Angstrom, and its square.
constexpr double kDebye = 4.80321;
constexpr double kDebyeSquared = 23.0708263041;

// Sites and bond vectors of every bond dipole (index 0 unused); with fold the
// bond vectors are folded into the unit cell first (an infinite polymer may
// cross the cell inside a bond).
struct DipoleSites {
  std::vector<Vec3> site, bond;
  explicit DipoleSites(bool fold) {
    const BondDipoles& b = bond_dipoles;
    site.resize(b.bdipole_count + 1);
    bond.resize(b.bdipole_count + 1);
    for (int d = 1; d <= b.bdipole_count; ++d) {
      const Vec3 first = position(b.bdipole_list(1, d));
      Vec3 k = position(b.bdipole_list(2, d)) - first;
      if (fold) replimage(k.x, k.y, k.z, -1);
      bond[d] = k;
      site[d] = first + b.bdipole_position(d) * k;
    }
  }
};

// A pair energy of NV vectors X_0 .. X_NV-1: the value e, g[n] = de/dX_n and
// h[m][n](p, t) = d2e / (dX_m,p dX_n,t), the last only when asked for.
template <int NV>
struct VectorPair {
  Vec3 x[NV];
  double e = 0.0;
  Vec3 g[NV];
  Mat3 h[NV][NV];
};

// Multiplies the pair energy by the taper T(r) of the pair vector's length r
// (order 1: value and gradient; order 2: also the second derivatives).
template <int NV>
void taper_pair(VectorPair<NV>& p, double r, const vdw::Taper& taper, int order) {
  if (order == 0) {
    p.e *= taper.value(r);
    return;
  }
  const double t = taper.value(r), t1 = taper.slope(r);
  const Vec3& x = p.x[0];
  const double s = t1 / r;  // T'(r) / r: dT/dX_0 = s X_0
  if (order >= 2) {
    const double t2 = taper.curvature(r);
    // d2(eT)/dX_m dX_n = T e_mn + (dT/dX_m) (x) e_n + e_m (x) dT/dX_n + e d2T/dX_m dX_n.
    for (int m = 0; m < NV; ++m)
      for (int n = 0; n < NV; ++n) p.h[m][n] = t * p.h[m][n];
    for (int n = 0; n < NV; ++n) {
      p.h[0][n] += s * outer(x, p.g[n]);
      p.h[n][0] += s * outer(p.g[n], x);
    }
    p.h[0][0] += radial_block(p.e * s, p.e * (t2 - s) / (r * r), x);
  }
  for (int n = 0; n < NV; ++n) p.g[n] = t * p.g[n];
  p.g[0] += (p.e * s) * x;
  p.e *= t;
}

// The atoms of a pair and the weight of each vector in each atom's position:
// X_n = sum_j weight[j][n] x_j + constant.
template <int NA, int NV>
struct AtomWeights {
  int atom[NA];
  double weight[NA][NV];
};

// dE/dx of the atom in place j.  Summed component by component: g++ 12.2 at
// -O2 vectorised the same sum written with Vec3 operators over two vectors
// into code that lost it.
template <int NA, int NV>
Vec3 atom_gradient(const VectorPair<NV>& p, const AtomWeights<NA, NV>& w, int j) {
  double x = 0.0, y = 0.0, z = 0.0;
  for (int n = 0; n < NV; ++n) {
    const double c = w.weight[j][n];
    x += c * p.g[n].x;
    y += c * p.g[n].y;
    z += c * p.g[n].z;
  }
  return {x, y, z};
}

// Adds the gradient of every atom of the pair into grad (3 per atom).
template <int NA, int NV>
void add_atom_gradients(const VectorPair<NV>& p, const AtomWeights<NA, NV>& w, double* grad) {
  for (int j = 0; j < NA; ++j) {
    const Vec3 g = atom_gradient(p, w, j);
    double* q = grad + 3L * (w.atom[j] - 1);
    q[0] += g.x;
    q[1] += g.y;
    q[2] += g.z;
  }
}

// Adds factor times the virial sum_n X_n (x) dE/dX_n, symmetrised, to the
// lower triangle of the sums.
template <int NV>
void add_virial(const VectorPair<NV>& p, double factor, pairs::PairSums& s) {
  double v[3][3] = {};
  for (int n = 0; n < NV; ++n) {
    const double x[3] = {p.x[n].x, p.x[n].y, p.x[n].z}, g[3] = {p.g[n].x, p.g[n].y, p.g[n].z};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) v[a][b] += x[a] * g[b];
  }
  const double h = 0.5 * factor;
  s.vxx += factor * v[0][0];
  s.vyx += h * (v[1][0] + v[0][1]);
  s.vzx += h * (v[2][0] + v[0][2]);
  s.vyy += factor * v[1][1];
  s.vzy += h * (v[2][1] + v[1][2]);
  s.vzz += factor * v[2][2];
}

// Adds the blocks of the atom in place j against every atom of the pair to
// the Hessian rows of the current atom (which is that atom).
template <int NA, int NV>
void add_atom_rows(const VectorPair<NV>& p, const AtomWeights<NA, NV>& w, int j) {
  Mat3 row[NV];  // sum_m weight[j][m] h[m][n]
  for (int m = 0; m < NV; ++m) {
    if (w.weight[j][m] == 0.0) continue;
    for (int n = 0; n < NV; ++n) row[n] += w.weight[j][m] * p.h[m][n];
  }
  for (int v = 0; v < NA; ++v) {
    Mat3 b;
    for (int n = 0; n < NV; ++n)
      if (w.weight[v][n] != 0.0) b += w.weight[v][n] * row[n];
    add_row_block(w.atom[v], b);
  }
}

// Adds a loop's inter-molecular energy and virial to the shared sums.
inline void store_intermolecular_and_virial(const pairs::PairSums& s) {
  energy_components.energy_intermolecular += s.inter;
  s.add_virial_to(energy_gradient.virial);
}

}  // namespace varnos::dipoles
