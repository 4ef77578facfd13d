// The width of a smoothed pair under the potential-smoothing method in force,
// for any kind of site: the DEM width 4 D deform, the GDA width from the two
// atoms' mean squared widths, 2/3 D (m2(i) + m2(k)), or the TOPHAT radius
// D deform (at least 0.0001), D the diffusion coefficient of the term.
#pragma once

#include <algorithm>

#include "system/smoothing.h"

namespace varnos {

struct SmoothingWidthRule {
  bool tophat = false;    // ball average instead of the Gaussian convolution
  bool per_pair = false;  // GDA: width from the two atoms' mean squared widths
  double width = 0.0;     // the common width otherwise
  double gda_factor = 0.0;
  // Width of the pair of atoms i and k (the atoms carrying the two sites).
  double pair_width(int i, int k) const {
    return per_pair ? gda_factor * (potential_smoothing.m2(i) + potential_smoothing.m2(k)) : width;
  }
};

// The rule of a term with the diffusion coefficient diffuse.
inline SmoothingWidthRule smoothing_width_rule_for(double diffuse) {
  const PotentialSmoothing& s = potential_smoothing;
  SmoothingWidthRule w;
  if (s.use_dem) {
    w.width = 4.0 * diffuse * s.deform;
  } else if (s.use_gda) {
    w.per_pair = true;
    w.gda_factor = 0.6666666666666666 * diffuse;
  } else if (s.use_tophat) {
    w.tophat = true;
    w.width = std::max(diffuse * s.deform, 0.0001);
  }
  return w;
}

// The rule of the van der Waals pairs.
inline SmoothingWidthRule vdw_smoothing_width_rule() { return smoothing_width_rule_for(potential_smoothing.diffuse_vdw); }

}  // namespace varnos
