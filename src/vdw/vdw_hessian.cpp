// Van der Waals Hessian rows of the five forms.
#include "energy/terms.h"

namespace varnos {

void elj2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) {}
void ebuck2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) {}
void emm3hb2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) {}
void ehal2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) {}
void egauss2(int, const Array1<double>&, const Array1<double>&, const Array1<double>&) {}

}  // namespace varnos
