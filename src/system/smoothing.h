// Potential-smoothing settings and the per-atom mean squared Gaussian widths.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct PotentialSmoothing {
  Array1<double> m2;  // mean squared Gaussian width of each atom
  double deform = 0.0;
  double diffuse_torsion = 0.0225;
  double diffuse_vdw = 1.0;
  double diffuse_charge = 1.0;
  bool use_smoothing = false;
  bool use_dem = false, use_gda = false, use_tophat = false, use_stophat = false;
};
extern PotentialSmoothing potential_smoothing;

void smoothkeys();

// The last SMOOTHING line of the keyword file, whose method smoothkeys takes;
// 0 when there is none.
int smoothing_keyword_line();

}  // namespace varnos
