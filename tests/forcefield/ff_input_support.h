// Test support for the force-field input tests: the keyword-file lines and the
// positional command-line arguments of a run.
#pragma once

#include <string>
#include <vector>

#include "frame/run_control.h"

namespace varnos::testing {

inline void set_key_lines(const std::vector<std::string>& keys) {
  key_file.key_line_count = static_cast<int>(keys.size());
  key_file.key_lines.allocate(1, key_file.key_line_count);
  for (int i = 1; i <= key_file.key_line_count; ++i) key_file.key_lines(i) = keys[static_cast<std::size_t>(i - 1)];
}

// The arguments, all still available as positional answers.
inline void set_arguments(const std::vector<std::string>& args) {
  command_line.argument_count = static_cast<int>(args.size());
  for (int k = 1; k <= command_line.argument_count; ++k) {
    command_line.arguments(k) = args[static_cast<std::size_t>(k - 1)];
    command_line.argument_available(k) = true;
  }
}

}  // namespace varnos::testing
