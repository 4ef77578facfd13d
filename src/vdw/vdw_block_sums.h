// The sums of a block of pairs handed to a block functor of the pair layer
// (pairs::direct_block_driver): energy, gradient split over reduced sites,
// virial, inter-molecular energy and, when formed, the Hessian diagonal of
// the atoms that receive it, from each pair's energy e, gradient factor g
// and Hessian factor v.  Plain (no groups, no reduced site and, with the
// diagonal, every site atom receiving, decided once per call): a pair adds
// to its two atoms alone (pairs::add_block_sums).
#pragma once

#include "system/pair_block_sums.h"
#include "system/pair_layer.h"
#include "vdw/vdw_loops.h"

namespace varnos::vdw {

template <bool Grad, bool Diag, bool Plain>
struct BlockSums {
  const CallTables& t;
  const unsigned char* receives = nullptr;  // by atom: its diagonal is formed (Diag)

  void add(const OuterSite& o, const pairs::PairBlock& b, const double* e, const double* g, const double* v,
           Sums& s) const {
    if constexpr (Plain) {
      pairs::add_block_sums<Grad, Diag>(o.i, o.mol, t.molecule, b, e, g, g, v, s);
    } else {
      for (int q = 0; q < b.count; ++q) accumulate(o, b, q, e[q], g[q], Diag ? v[q] : 0.0, s);
    }
  }

  void accumulate(const OuterSite& o, const pairs::PairBlock& b, int q, double e, double g, double v,
                  Sums& s) const {
    const int k = b.k[q];
    if (t.use_groups) {
      e *= b.weight[q];
      g *= b.weight[q];
      v *= b.weight[q];
    }
    s.energy += e;
    const double xr = b.xr[q], yr = b.yr[q], zr = b.zr[q];
    const int kv = t.red_atom[k];
    if constexpr (Grad) {
      const double dedx = g * xr, dedy = g * yr, dedz = g * zr;
      add_site_gradient(s, o.i, o.iv, o.fi, dedx, dedy, dedz);
      add_site_gradient(s, k, kv, t.red_factor[k], -dedx, -dedy, -dedz);
      s.vxx += xr * dedx;
      s.vyx += yr * dedx;
      s.vzx += zr * dedx;
      s.vyy += yr * dedy;
      s.vzy += zr * dedy;
      s.vzz += zr * dedz;
      if (o.mol != t.molecule[k]) s.inter += e;
    }
    if constexpr (Diag) {
      // The diagonal of the pair block T = v d d^T + g I, times the square of
      // the difference of the atom's weights in the two sites.
      const double txx = v * xr * xr + g, tyy = v * yr * yr + g, tzz = v * zr * zr + g;
      auto add = [&](int a, double c) {
        if (!receives[a]) return;
        double* d = s.diag + 3L * (a - 1);
        d[0] += c * txx;
        d[1] += c * tyy;
        d[2] += c * tzz;
      };
      if (o.iv == o.i && kv == k) {
        add(o.i, 1.0);
        add(k, 1.0);
        return;
      }
      // Up to four distinct atoms; zeroed so that no path can read an unset entry.
      int atom[4] = {0, 0, 0, 0};
      double in_a[4] = {0.0, 0.0, 0.0, 0.0}, in_b[4] = {0.0, 0.0, 0.0, 0.0};
      int count = 0;
      auto take = [&](int a, double wa, double wb) {
        for (int p = 0; p < count; ++p) {
          if (atom[p] == a) {
            in_a[p] += wa;
            in_b[p] += wb;
            return;
          }
        }
        atom[count] = a, in_a[count] = wa, in_b[count] = wb;
        ++count;
      };
      take(o.i, o.iv == o.i ? 1.0 : o.fi, 0.0);
      if (o.iv != o.i) take(o.iv, 1.0 - o.fi, 0.0);
      const double fk = t.red_factor[k];
      take(k, 0.0, kv == k ? 1.0 : fk);
      if (kv != k) take(kv, 0.0, 1.0 - fk);
      for (int p = 0; p < count; ++p) add(atom[p], (in_a[p] - in_b[p]) * (in_a[p] - in_b[p]));
    }
  }
};

}  // namespace varnos::vdw
