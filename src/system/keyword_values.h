// Numbers taken from the value text of a keyword line.
#pragma once

#include <string_view>

namespace varnos {

// Reads the first value of a keyword's value text in free format.  False when
// no number reads there, leaving result unchanged; a value such as "inf" or
// "nan" is refused with a message naming the routine and the line.
bool keyword_real(std::string_view routine, std::string_view line, std::string_view value, double& result);

}  // namespace varnos
