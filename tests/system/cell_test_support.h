// Helpers of the periodic-cell, list and group tests: keyword lines, cells
// set up from edges and angles, and runs that are expected to stop.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "frame/fatal.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "support/shared_tables.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/lights.h"
#include "system/periodic_box.h"

namespace varnos::testing {

inline void set_keys(std::initializer_list<std::string> lines) {
  key_file.key_lines.assign(static_cast<long>(lines.size()), "");
  int k = 0;
  for (const std::string& line : lines) key_file.key_lines(++k) = line;
  key_file.key_line_count = k;
}

// A clean run state: every table at start-up, no keywords.
inline void fresh_state() {
  reset_shared_tables();
  set_keys({});
}

// Sets up the cell with the given edges and angles through the keyword reader.
inline void make_cell(double a, double b, double c, double alpha = 90.0, double beta = 90.0, double gamma = 90.0,
                      std::initializer_list<std::string> more = {}) {
  auto num = [](double v) { return std::to_string(v); };
  std::initializer_list<std::string> base = {"A-AXIS " + num(a), "B-AXIS " + num(b), "C-AXIS " + num(c),
                                             "ALPHA " + num(alpha), "BETA " + num(beta), "GAMMA " + num(gamma)};
  key_file.key_lines.assign(static_cast<long>(base.size() + more.size()), "");
  int k = 0;
  for (const std::string& line : base) key_file.key_lines(++k) = line;
  for (const std::string& line : more) key_file.key_lines(++k) = line;
  key_file.key_line_count = k;
  periodic_box = PeriodicBox{};
  unitcell();
  cellsetup();
}

// Runs f, which must stop the run; returns what it wrote.
template <class F>
std::string stopped_output(F f) {
  ConsoleCapture console;
  EXPECT_THROW(f(), FatalStop);
  return console.text();
}

// Runs f, which must refuse a value and go on, so that the set-up names every
// refused value before it stops at its end; returns what it wrote.  Starts
// the keyword file's refusals afresh, so that a line refused by an earlier
// call is named again.
template <class F>
std::string refused_output(F f) {
  forget_line_marks(ValueLine::File::keyword);
  output_control.input_refused = false;
  ConsoleCapture console;
  EXPECT_NO_THROW(f());
  EXPECT_TRUE(input_refused());
  output_control.input_refused = false;
  return console.text();
}

}  // namespace varnos::testing
