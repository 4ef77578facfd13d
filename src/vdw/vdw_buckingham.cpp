// Buckingham (exp-6) van der Waals variants.
#include "vdw/vdw_forms.h"
#include "vdw/vdw_routines.h"

namespace varnos {

// Each routine builds a fresh exp-6 form, which reads its three constants from vdw_settings at
// that call, and runs one pair loop over it, with gradients for true.
void ebuck0a() { vdw::double_loop<false>(vdw::BuckinghamForm{}); }
void ebuck0b() { vdw::lights_loop<false>(vdw::BuckinghamForm{}); }
void ebuck0c() { vdw::list_loop<false>(vdw::BuckinghamForm{}, false); }
void ebuck1a() { vdw::double_loop<true>(vdw::BuckinghamForm{}); }
void ebuck1b() { vdw::lights_loop<true>(vdw::BuckinghamForm{}); }
void ebuck1c() { vdw::list_loop<true>(vdw::BuckinghamForm{}, false); }

}  // namespace varnos
