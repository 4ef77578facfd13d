// Saving the current point of an optimisation as a coordinate file, and the
// stop files through which a user ends a running calculation.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Saves the point xx (x, y, z of every atom in atom order; values beyond the
// 3n coordinates, such as the annealing widths, are ignored) as save number
// ncycle with energy f, passes it to the graphical-interface link, and ends the
// run when a stop file ("varnos.end" or the base name with ".end") exists.
void optsave(int ncycle, double f, const Array1<double>& xx);

}  // namespace varnos
