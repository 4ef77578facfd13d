// The method of lights: candidate partners of each site within a cut-off from
// three sorted coordinate lists, instead of testing all pairs.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct LightsState {
  int light_count = 0;        // points: sites times (replica cells + 1)
  Array2<int> light_window;   // (6, site): first x, y, z and last x, y, z sorted positions
  Array2<int> light_order;    // (position, axis): the point at each sorted position
  Array2<int> light_rank;     // (point, axis): the sorted position of each point
};
extern LightsState lights_state;

// Sorts the nsite positions in x, y, z (with their replica images when
// replicas are in use) and sets the windows of every site for the cut-off.
// On return the arrays hold the lattice components of all points, folded into
// the wrapping cell and sorted ascending per axis; they are enlarged when they
// cannot hold every point.
void lights(double cutoff, int nsite, Array1<double>& x, Array1<double>& y, Array1<double>& z);

// True when sorted position p lies in the cyclic, inclusive window [first, last].
inline bool in_light_window(int p, int first, int last) {
  return first <= last ? (p >= first && p <= last) : (p >= first || p <= last);
}

}  // namespace varnos
