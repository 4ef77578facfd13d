// The UTF-8 byte-order mark that some editors write at the start of a text
// file.  It is no part of the first line's text: left in place it would glue
// onto the first word, and a keyword, record or atom count would go unread.
#pragma once

#include <string>

namespace varnos {

// Removes a byte-order mark from the start of a file's first line.
inline void drop_byte_order_mark(std::string& first_line) {
  if (first_line.rfind("\xEF\xBB\xBF", 0) == 0) first_line.erase(0, 3);
}

}  // namespace varnos
