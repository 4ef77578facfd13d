#include "forcefield/parameter_file.h"

namespace varnos {

ParameterFile parameter_file;

void getprm() {}
void ffdefaults() {}
void readprm() {}

}  // namespace varnos
