// Van der Waals energy and gradient routines of the five forms.
#include "energy/terms.h"

namespace varnos {

void elj() {}
void elj1() {}
void ebuck() {}
void ebuck1() {}
void emm3hb() {}
void emm3hb1() {}
void ehal() {}
void ehal1() {}
void egauss() {}
void egauss1() {}

}  // namespace varnos
