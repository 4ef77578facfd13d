// The smoothed Gaussian van der Waals pairs under the convolution widths (DEM
// and GDA) over all site pairs: energy, gradient and Hessian diagonal in one
// pass over the pairs, on all threads, with the pair body run as vectors over
// blocks of partners.  The Hessian diagonal is that of the row routines (the
// atoms that receive are the active atoms carrying a site).
#pragma once

#include "frame/arrays.h"
#include "frame/vector_clones.h"

namespace varnos::vdw {

enum class SmoothedOutput {
  energy,             // energy_vdw
  gradient,           // energy_vdw, gradient_vdw, virial, inter-molecular energy
  gradient_diagonal,  // as gradient, and the diagonal added to diag
  diagonal            // the diagonal added to diag alone
};

// Evaluates the current Gaussian expansion (gauss_terms) smoothed by the
// current convolution width; diag (3 values per atom) is read only for the
// outputs with a diagonal.
void smoothed_gaussian_pairs(SmoothedOutput what, Array1<double>* diag);

// Whether the all-pairs pass leaves out the pairs beyond the distance at
// which every Gaussian term is below the exponent floor (they add exactly
// zero, so the results are the same bits either way); true by default, false
// evaluates every pair (the tests compare the two).
extern bool skip_far_smoothed_pairs;

// The widest instructions that pack the partners within that distance for
// the pair kernel (the processor's widest, vector_path(), when narrower);
// the widest by default, narrower ones for the tests (every version gives
// the same bits).
extern VectorPath widest_near_packing;

}  // namespace varnos::vdw

namespace varnos {

// Whether the van der Waals term of the current form and smoothing method has
// its gradient and Hessian diagonal in one pass (the convolved Gaussian
// forms), and that pass: energy_vdw, gradient_vdw, virial and inter-molecular
// energy as the form's energy-and-gradient routine sets them, and the van der
// Waals diagonal added to diag as the diagonal path adds it.
bool vdw_gradient_and_diagonal_available();
void vdw_gradient_and_diagonal(Array1<double>& diag);

}  // namespace varnos
