// The pair layer's double loop over two sets of sites that need not sit on
// single atoms (bond dipoles, charges against bond dipoles): every admitted
// pair once at the minimum image, then, when the cut-off reaches beyond the
// cell, every admitted pair once with each replica cell.
//
// The outer sites are any range of site numbers (all of them for the energy,
// the sites on one atom for its Hessian rows).  The loop policy says the rest:
//   int inner_count                        inner sites 1 .. inner_count
//   int first_inner(int o, bool replica)   the first partner of outer site o
//                                          in the direct or the replica pass
//   void begin(int o)                      before the partners of o, each pass
//   bool admit(int o, int k, double& w)    group weight w and activity tests
//   bool excluded(int o, int k)            bonded pair: skipped in the direct
//                                          pass; among the replicas skipped
//                                          only under the polymer rule
//   void separation(int o, int k, double& x, double& y, double& z)
//                                          the pair vector before imaging
//   void pair(int o, int k, const ImagedPair& p)
//                                          one pair within the cut-off
// The loop is serial; the policy keeps its own sums.
#pragma once

#include "system/images.h"
#include "system/periodic_box.h"

namespace varnos::pairs {

struct ImagedPair {
  double x, y, z, r2;  // the imaged pair vector and its squared length
  double weight;       // group weight (1 without groups)
  bool replica;        // an image in a replica cell
};

// Under the polymer rule a replica image of a bonded pair closer than the
// polymer cut-off (strictly) does not interact.
inline bool polymer_excluded(double r2) {
  const PeriodicBox& b = periodic_box;
  return b.use_polymer && r2 < b.polymer_cutoff_squared;
}

template <class Outer, class Loop>
void replica_double_loop(const Outer& outer, Loop& loop, double cutoff_squared) {
  for (const int o : outer) {
    loop.begin(o);
    for (int k = loop.first_inner(o, false); k <= loop.inner_count; ++k) {
      double w;
      if (!loop.admit(o, k, w) || loop.excluded(o, k)) continue;
      double x, y, z;
      loop.separation(o, k, x, y, z);
      minimage(x, y, z);
      const double r2 = x * x + y * y + z * z;
      if (r2 > cutoff_squared) continue;
      loop.pair(o, k, ImagedPair{x, y, z, r2, w, false});
    }
  }
  if (!periodic_box.use_replicas) return;
  const int cells = replica_cells.replica_count;
  for (const int o : outer) {
    loop.begin(o);
    for (int k = loop.first_inner(o, true); k <= loop.inner_count; ++k) {
      double w;
      if (!loop.admit(o, k, w)) continue;
      const bool bonded = loop.excluded(o, k);
      double x0, y0, z0;
      loop.separation(o, k, x0, y0, z0);
      for (int c = 1; c <= cells; ++c) {
        double x = x0, y = y0, z = z0;
        replimage(x, y, z, c);
        const double r2 = x * x + y * y + z * z;
        if (r2 > cutoff_squared || (bonded && polymer_excluded(r2))) continue;
        loop.pair(o, k, ImagedPair{x, y, z, r2, w, true});
      }
    }
  }
}

}  // namespace varnos::pairs
