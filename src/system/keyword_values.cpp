/*
 * Reads one number from keyword text through a ListReader and tells the caller by its return value
 * whether result was set.
 */
#include "system/keyword_values.h"

#include <string>

#include "frame/io.h"
#include "frame/list_read.h"
#include "frame/text.h"

namespace varnos {

bool keyword_real(std::string_view routine, std::string_view line, std::string_view value, double& result) {
  ListReader reader(value);
  // Reading into a copy keeps the caller's value intact when the read fails.
  double v = result;
  if (!reader.read(v)) {
    if (reader.non_finite()) {
      std::string text(" ");
      text += routine;
      text += "  --  Value is not a Finite Number in Keyword Line :";
      write_message(text);
      write_line(" " + std::string(line.substr(0, static_cast<std::size_t>(trimlen(line)))));
    }
    return false;
  }
  result = v;
  return true;
}

}  // namespace varnos
