#include "frame/sorting.h"

namespace varnos {

void sortint(int, int*) {}
void sortintkey(int, int*, int*) {}
void sortrealkey(int, double*, int*) {}
void sortintmod(int, int*, int) {}
void sortintuniq(int&, int*) {}
void sortrealuniq(int&, double*) {}

}  // namespace varnos
