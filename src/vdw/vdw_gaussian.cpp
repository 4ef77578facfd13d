// Gaussian-expansion van der Waals variants, plain and smoothed.
#include "vdw/vdw_forms.h"
#include "vdw/vdw_routines.h"
#include "vdw/vdw_smoothed.h"

namespace varnos {

void egauss0a() { vdw::double_loop<false>(vdw::GaussianForm{}); }
void egauss0b() { vdw::lights_loop<false>(vdw::GaussianForm{}); }
void egauss0c() { vdw::list_loop<false>(vdw::GaussianForm{}, false); }
void egauss1a() { vdw::double_loop<true>(vdw::GaussianForm{}); }
void egauss1b() { vdw::lights_loop<true>(vdw::GaussianForm{}); }
void egauss1c() { vdw::list_loop<true>(vdw::GaussianForm{}, false); }

// The convolution widths run the vector pass over all pairs; the ball
// average of TOPHAT the pair loop of its form.
void egauss0d() {
  if (vdw::smoothing_width_rule().tophat)
    vdw::direct_loop<false, false>(vdw::SmoothedGaussianForm{});
  else
    vdw::smoothed_gaussian_pairs(vdw::SmoothedOutput::energy, nullptr);
}
void egauss1s() {
  if (vdw::smoothing_width_rule().tophat)
    vdw::direct_loop<true, true>(vdw::SmoothedGaussianForm{});
  else
    vdw::smoothed_gaussian_pairs(vdw::SmoothedOutput::gradient, nullptr);
}

}  // namespace varnos
