// The pairs of the cut-off charge-charge double loop on a cluster that no
// cut-off, taper or image reaches (the case of a generalized Born model
// without a cut-off): the pair values as vector loops over contiguous
// partners, the sums in the loop's own order, so that every result is the
// bits of the general pair loop on any thread count.
#pragma once

#include "system/pair_layer.h"

namespace varnos::chg {

// The shifted Coulomb sum f qi qk s / (r + buffer) - f qi qk s shift over
// every pair of the charged sites, with the gradient when grad is set
// (gradient_charge, zero on entry, through sums.grad; sums fresh), on the
// given number of threads.  Taken only when no pair needs a test of its own:
// no cell, no groups, every site atom active, every site its own neutral
// atom, and the box around the sites within the squared taper start cut2 and
// the squared cut-off off2.  Returns false, having done nothing, otherwise.
bool cluster_pairs(bool grad, const pairs::SiteSet& sites, double buffer, double shift, double cut2, double off2,
                   int threads, pairs::PairSums& sums);

}  // namespace varnos::chg
