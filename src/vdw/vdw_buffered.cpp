// Buffered 14-7 van der Waals variants with the soft core of mutated atoms.
#include "vdw/vdw_forms.h"
#include "vdw/vdw_routines.h"

namespace varnos {

void ehal0a() { vdw::double_loop<false>(vdw::BufferedForm{}); }
void ehal0b() { vdw::lights_loop<false>(vdw::BufferedForm{}); }
void ehal0c() { vdw::list_loop<false>(vdw::BufferedForm{}, true); }
void ehal1a() { vdw::double_loop<true>(vdw::BufferedForm{}); }
void ehal1b() { vdw::lights_loop<true>(vdw::BufferedForm{}); }
void ehal1c() { vdw::list_loop<true>(vdw::BufferedForm{}, true); }

}  // namespace varnos
