// Fourier terms of torsion-type records filed by their fold number.
#pragma once

namespace varnos {

// Largest magnitude of a torsion phase, in degrees, that records may give:
// wrapping a larger value into -180..180 by whole turns has no meaning, so
// readers reject it.
constexpr double max_torsion_phase = 1.0e6;

// On entry fold, amplitude and phase (degrees) hold up to six terms in the
// order read, unused places 0.  On exit amplitude[k-1] and phase[k-1] belong
// to the k-fold term (k = 1..6), phases wrapped into -180..180; a fold of 0
// ends the list, folds outside 1..6 are skipped, a later term of the same fold
// replaces an earlier one, and folds not named are 0.
void torsfolds(const int fold[6], double amplitude[6], double phase[6]);

// Wraps a phase into -180..180 degrees (-180 and 180 stay as they are).
// Non-finite values are returned unchanged.
double wrap_phase(double phase);

}  // namespace varnos
