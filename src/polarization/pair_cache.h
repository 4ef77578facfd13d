// Real-space pair tensors that the direct induced-field build stores for the
// mutual-field builds.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct UdirectPairCache {
  Array2<int> upair_list;       // (2, pair)
  Array2<double> upair_tensor;  // (6, pair)
};
extern UdirectPairCache udirect_pair_cache;

}  // namespace varnos
