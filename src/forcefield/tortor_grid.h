// The reading of TORTORS records, which the parameter file and the keyword
// file share: the record line and the grid lines after it.
#pragma once

#include <vector>

#include "system/multipole_sites.h"

namespace varnos {

// One torsion-torsion grid as read.
struct TortorGrid {
  int c[5] = {0, 0, 0, 0, 0};  // the five atom classes
  int nx = 0, ny = 0;          // grid sizes along the first and the second angle
  std::vector<double> x, y;    // the distinct angles, ascending: nx and ny of them
  std::vector<double> energy;  // nx * ny, in line order: the first angle runs fastest
  int last_line = 0;           // the record's last line: its last grid line, or its own line
                               // when its sizes were not read
};

// Reads the TORTORS record whose line is `first`: five classes and the two
// grid sizes, all required, then nx * ny grid lines of exactly three values
// (first angle, second angle, energy).  The grid must be whole and in order:
// grid line k holds the point whose first angle is the ((k-1) mod nx + 1)-th
// and whose second angle is the ((k-1) div nx + 1)-th of the distinct angles
// in ascending order, so that a header whose sizes are smaller than its grid,
// a line out of place or a line repeated is refused on the line that breaks
// the order.  A record cut off by the end of the file is refused on its first
// line.  Returns false when a line was refused; the lines of numbers of a
// refused record (its grid lines, and those that follow them) are then
// passed over.
bool read_tortor_grid(const RecordLines& lines, int first, TortorGrid& grid);

// Stores a grid as read at an entry of the torsion-torsion table (its key
// aside): the sizes, the angles and the energies, the places beyond them and
// the spline derivatives, which KTORTOR computes, cleared.
void store_tortor_grid(const TortorGrid& grid, int entry);

}  // namespace varnos
