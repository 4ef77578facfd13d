/*
 * Keeps the storage in which the direct-field build leaves its pair tensors for the mutual-field
 * builds. setup_udirect_pair_cache() must run first, because the reserve calls do nothing until it
 * has set in_use. Capacity is the column count of upair_list, while upair_count tells how many
 * columns are filled.
 */
#include "polarization/pair_cache.h"

#include <algorithm>
#include <utility>

#include "forcefield/mechanic.h"
#include "frame/run_control.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

namespace varnos {

UdirectPairCache udirect_pair_cache;

namespace {

void release_cache() {
  udirect_pair_cache.upair_count = 0;
  udirect_pair_cache.upair_list.release();
  udirect_pair_cache.upair_tensor.release();
}

// What the end of a run closes and frees.
const RunEnd kRunEnd(release_cache);
// The start-up state, restored for every run.
const RunReset kRunReset([] { udirect_pair_cache = UdirectPairCache{}; });

long capacity() {
  const Array2<int>& list = udirect_pair_cache.upair_list;
  return list.allocated() ? static_cast<long>(list.size2()) : 0;
}

}  // namespace

void setup_udirect_pair_cache() {
  release_cache();
  UdirectPairCache& c = udirect_pair_cache;
  c.in_use = term_switches.polarizeterm && polar_sites.polar_count > 0 &&
             polar_solver_settings.polarization_type == "MUTUAL" && cutoff_settings.use_mpole_list;
}

void reserve_udirect_pairs(long pairs) {
  UdirectPairCache& c = udirect_pair_cache;
  const long have = capacity();
  if (!c.in_use || pairs <= have) return;
  // Growing by half limits repeated copying: from 1000 pairs, a request for 1100 gives 1500, one
  // for 4000 gives 4000.
  const long size = std::max(pairs, have + have / 2);
  Array2<int> list(2, size, 0);
  Array2<double> tensor(6, size, 0.0);
  // All old columns are copied, whatever upair_count says, before the moves below replace them.
  for (long p = 1; p <= have; ++p) {
    for (int k = 1; k <= 2; ++k) list(k, p) = c.upair_list(k, p);
    for (int k = 1; k <= 6; ++k) tensor(k, p) = c.upair_tensor(k, p);
  }
  c.upair_list = std::move(list);
  c.upair_tensor = std::move(tensor);
}

void reserve_udirect_pairs_for_list() {
  const Array1<int>& count = neighbor_lists.mpole_list_count;
  long pairs = 0;
  // Without a list the sum stays 0 and nothing is reserved.
  if (count.allocated())
    for (int i = count.lower(); i <= count.upper(); ++i) pairs += std::max(count(i), 0);
  reserve_udirect_pairs(pairs);
}

}  // namespace varnos
