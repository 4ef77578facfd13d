#include "polarization/pair_cache.h"

namespace varnos {

UdirectPairCache udirect_pair_cache;

}  // namespace varnos
