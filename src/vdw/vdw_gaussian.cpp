// Gaussian-expansion van der Waals variants, plain and smoothed.
#include "vdw/vdw_forms.h"
#include "vdw/vdw_routines.h"

namespace varnos {

void egauss0a() { vdw::double_loop<false>(vdw::GaussianForm{}); }
void egauss0b() { vdw::lights_loop<false>(vdw::GaussianForm{}); }
void egauss0c() { vdw::list_loop<false>(vdw::GaussianForm{}, false); }
void egauss1a() { vdw::double_loop<true>(vdw::GaussianForm{}); }
void egauss1b() { vdw::lights_loop<true>(vdw::GaussianForm{}); }
void egauss1c() { vdw::list_loop<true>(vdw::GaussianForm{}, false); }

void egauss0d() { vdw::direct_loop<false, false>(vdw::SmoothedGaussianForm{}); }
void egauss1s() { vdw::direct_loop<true, true>(vdw::SmoothedGaussianForm{}); }

}  // namespace varnos
