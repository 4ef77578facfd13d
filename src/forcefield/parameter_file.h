// The force-field parameter file: location, stored lines, defaults and records.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct ParameterFile {
  int parameter_line_count = 0;
  Array1<std::string> parameter_lines;  // each blank-padded or cut to 120 characters
  // Each line as written (without its line end), so that a line that is
  // read and runs past column 120 is refused, not cut.
  Array1<std::string> parameter_written;
};
extern ParameterFile parameter_file;
// Parameter-file line i as written.
std::string_view parameter_line_as_written(int i);

// Finds the parameter file (PARAMETERS keyword, base name, command line or
// prompt), restores the force-field defaults, stores the file's lines and
// parses them.
void getprm();
// Every force-field setting and parameter table to its initial state; the
// term switches are left alone.
void ffdefaults();
// Parses the stored lines into the parameter tables, passing each line
// through ffkeyline() first.  A refused value is named and marks the input
// refused; its record stores nothing and the file is read to its end
// (ffkeys() then stops the run).  A full table stops the run at once.
void readprm();

}  // namespace varnos
