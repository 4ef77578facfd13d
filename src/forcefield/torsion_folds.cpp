#include "forcefield/torsion_folds.h"

#include <cmath>

namespace varnos {

double wrap_phase(double phase) {
  if (!std::isfinite(phase)) return phase;
  // Far outside one turn, take the remainder first, so that the period steps
  // below stay few; within this range the steps alone give the usual result.
  if (std::fabs(phase) > max_torsion_phase) phase = std::fmod(phase, 360.0);
  while (phase < -180.0) phase += 360.0;
  while (phase > 180.0) phase -= 360.0;
  return phase;
}

void torsfolds(const int fold[6], double amplitude[6], double phase[6]) {
  double amp[6], ph[6];
  for (int j = 0; j < 6; ++j) {
    amp[j] = amplitude[j];
    ph[j] = wrap_phase(phase[j]);
    amplitude[j] = 0.0;
    phase[j] = 0.0;
  }
  for (int j = 0; j < 6; ++j) {
    const int k = fold[j];
    if (k == 0) break;
    if (k >= 1 && k <= 6) {
      amplitude[k - 1] = amp[j];
      phase[k - 1] = ph[j];
    }
  }
}

}  // namespace varnos
