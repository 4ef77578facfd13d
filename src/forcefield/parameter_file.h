// The force-field parameter file: location, stored lines, defaults and records.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct ParameterFile {
  int parameter_line_count = 0;
  Array1<std::string> parameter_lines;  // each blank-padded or cut to 120 characters
};
extern ParameterFile parameter_file;

void getprm();
void ffdefaults();
void readprm();

}  // namespace varnos
