// The annealing status table: its header, one row per integration step with
// the energy and radius of gyration of the state, and the save of that state.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

// Two blank lines, the title, the column header, one blank line.
void print_annealing_header();
// Unpacks the annealing state y into the coordinates and widths, prints its
// row (step, log10 beta, energy, radius of gyration, log10 of the mean width,
// status "Success", " Retry" or blank) and saves it as save number step.
void gdastatus(int step, double beta, const Array1<double>& y, const std::string& status);
// Radius of gyration of the active atoms about their unweighted centroid.
double radgyr();

}  // namespace varnos
