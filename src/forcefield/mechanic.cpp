#include "forcefield/mechanic.h"

namespace varnos {

void mechanic() {}
void ffkeys() {}
void noterms() {}

}  // namespace varnos
