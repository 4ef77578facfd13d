// Test support: n multipole sites with every frame field and local value
// zero, the frame kind empty ("None"), ready for a test to fill.
#pragma once

#include <string>

#include "system/multipole_sites.h"

namespace varnos::testing {

inline void blank_mpole_sites(int n) {
  MpoleSites& m = mpole_sites;
  m = MpoleSites{};
  m.mpole_count = n;
  m.mpole_atom.assign(n, 0);
  m.mpole_zaxis.assign(n, 0);
  m.mpole_xaxis.assign(n, 0);
  m.mpole_yaxis.assign(n, 0);
  m.mpole_frame.assign(n, std::string());
  m.mpole_local.assign(MPOLE_VALUES, n, 0.0);
}

}  // namespace varnos::testing
