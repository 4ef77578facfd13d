// MM3 exp-6 van der Waals variants with directional hydrogen bonds.
#include "vdw/vdw_forms.h"
#include "vdw/vdw_routines.h"

namespace varnos {

void emm3hb0a() { vdw::double_loop<false>(vdw::Mm3HbondForm{}); }
void emm3hb0b() { vdw::lights_loop<false>(vdw::Mm3HbondForm{}); }
void emm3hb0c() { vdw::list_loop<false>(vdw::Mm3HbondForm{}, false); }
void emm3hb1a() { vdw::double_loop<true>(vdw::Mm3HbondForm{}); }
void emm3hb1b() { vdw::lights_loop<true>(vdw::Mm3HbondForm{}); }
void emm3hb1c() { vdw::list_loop<true>(vdw::Mm3HbondForm{}, false); }

}  // namespace varnos
