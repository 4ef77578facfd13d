// Test support: points the program's output channel at a string and its input
// channel at given answers for the lifetime of the object.
#pragma once

#include <sstream>
#include <string>

#include "frame/io.h"

namespace varnos::testing {

class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& input = "") : input_(input) {
    set_output_stream(&output_);
    set_input_stream(&input_);
  }
  ~ConsoleCapture() {
    set_output_stream(nullptr);
    set_input_stream(nullptr);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() const { return output_.str(); }
  void clear() { output_.str(""); }

 private:
  std::ostringstream output_;
  std::istringstream input_;
};

}  // namespace varnos::testing
