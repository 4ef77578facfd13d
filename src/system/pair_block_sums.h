// The sums of a block of pairs handed to a block functor of the pair layer
// (direct_block_driver, list_block_driver) whose pairs each act on their two
// atoms alone: from each pair's energy e, gradient factor g (dE/dr / r) and,
// with the diagonal, Hessian factors h and v, the energy and, with Grad, the
// gradient, the virial and the inter-molecular energy, with Diag the Hessian
// diagonal of the pair block T = v d d^T + h I (h is dE/dr / r as well, for
// a term that forms it apart from g) of the atoms that receive it.  The outer atom's
// shares are summed over the block and added once.
#pragma once

#include "system/pair_layer.h"

namespace varnos::pairs {

// The receiver of every atom's diagonal.
struct EveryAtom {
  bool operator[](int) const { return true; }
};

// Nothing more of a pair.
struct NoPairExtra {
  void operator()(int, int) const {}
};

// Adds the pairs of block b of the outer atom i (molecule mol_i) to s.
// molecule: by atom; receives[a]: whether atom a's diagonal is formed;
// extra(q, k) adds what else the term sums of pair q with partner k, in the
// same pass.
template <bool Grad, bool Diag, class Receives = EveryAtom, class Extra = NoPairExtra>
[[gnu::always_inline]] inline void add_block_sums(int i, int mol_i, const int* molecule, const PairBlock& b,
                                                  const double* e, const double* g, const double* h,
                                                  const double* v, PairSums& s,
                                                  const Receives& receives = Receives{},
                                                  const Extra& extra = Extra{}) {
  double energy = 0.0, inter = 0.0, gx = 0.0, gy = 0.0, gz = 0.0, dx = 0.0, dy = 0.0, dz = 0.0;
  double vxx = 0.0, vyx = 0.0, vzx = 0.0, vyy = 0.0, vzy = 0.0, vzz = 0.0;
  for (int q = 0; q < b.count; ++q) {
    const int k = b.k[q];
    extra(q, k);
    energy += e[q];
    const double xr = b.xr[q], yr = b.yr[q], zr = b.zr[q];
    if constexpr (Grad) {
      const double dedx = g[q] * xr, dedy = g[q] * yr, dedz = g[q] * zr;
      gx += dedx;
      gy += dedy;
      gz += dedz;
      double* pk = s.grad + 3L * (k - 1);
      pk[0] -= dedx;
      pk[1] -= dedy;
      pk[2] -= dedz;
      vxx += xr * dedx;
      vyx += yr * dedx;
      vzx += zr * dedx;
      vyy += yr * dedy;
      vzy += zr * dedy;
      vzz += zr * dedz;
      if (mol_i != molecule[k]) inter += e[q];
    }
    if constexpr (Diag) {
      const double txx = v[q] * xr * xr + h[q], tyy = v[q] * yr * yr + h[q], tzz = v[q] * zr * zr + h[q];
      dx += txx;
      dy += tyy;
      dz += tzz;
      if (receives[k]) {
        double* dk = s.diag + 3L * (k - 1);
        dk[0] += txx;
        dk[1] += tyy;
        dk[2] += tzz;
      }
    }
  }
  s.energy += energy;
  if constexpr (Grad) {
    s.add(i, gx, gy, gz);
    s.vxx += vxx;
    s.vyx += vyx;
    s.vzx += vzx;
    s.vyy += vyy;
    s.vzy += vzy;
    s.vzz += vzz;
    s.inter += inter;
  }
  if constexpr (Diag) {
    if (receives[i]) {
      double* di = s.diag + 3L * (i - 1);
      di[0] += dx;
      di[1] += dy;
      di[2] += dz;
    }
  }
}

}  // namespace varnos::pairs
