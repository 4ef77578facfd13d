// The two variants of the torsion Hessian rows; etors2 (terms.h) chooses the
// smoothed one while potential smoothing is on.
#pragma once

namespace varnos {

void etors2p(int i);  // plain six-fold torsions, minimum images for a polymer
void etors2s(int i);  // folds damped by the smoothing method, raw differences

}  // namespace varnos
