// Real-space pair tensors that the direct induced-field build stores for the
// mutual-field builds.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct UdirectPairCache {
  bool in_use = false;          // polarisable sites, "MUTUAL" and the multipole list
  long upair_count = 0;         // pairs held, columns 1..upair_count
  Array2<int> upair_list;       // (2, pair)
  Array2<double> upair_tensor;  // (6, pair)
};
extern UdirectPairCache udirect_pair_cache;

// Frees the cache and decides whether the run uses it: only with
// polarisable multipole sites, the "MUTUAL" solver and the multipole list.
// Storage comes later, from the list's pair count.
void setup_udirect_pair_cache();
// Room for at least `pairs` pairs when the cache is in use (kept values stay;
// it grows by half its size at least and never shrinks within a run).
void reserve_udirect_pairs(long pairs);
// Room for every pair of the current multipole list.
void reserve_udirect_pairs_for_list();

}  // namespace varnos
