// Geometric values of given atoms at their current positions.
#pragma once

namespace varnos {

// The distance a-b (Angstrom) when c is 0; else the bond angle a-b-c when d
// is 0; else the dihedral a-b-c-d (degrees, signed).
double geomvalue(int a, int b, int c, int d);

}  // namespace varnos
