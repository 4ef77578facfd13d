// Solvent-accessible surface area by the arc method: every atom is a sphere of
// its radius plus the probe; neighbouring spheres cut circles on it, and the
// exposed area follows from the Gauss-Bonnet theorem applied to the exposed
// arcs of those circles.  The areas are exact, not sampled.
#pragma once

#include <string_view>

#include "frame/arrays.h"
#include "solvation/sphere_positions.h"

namespace varnos {

// Capacity of the circle, arc and exposed-segment lists of one atom.
inline constexpr int kMaxArc = 1000;

// Weighted accessible area of every atom within reach of an active atom and
// their sum.  A radius of 0 excludes the atom.  area is resized to n entries.
void surface(const SpherePositions& atoms, double& total, Array1<double>& area, const Array1<double>& radius,
             const Array1<double>& weight, double probe);
// As surface(), plus the Cartesian gradient (3, n) of the weighted total;
// rows of inactive atoms are 0.
void surface1(const SpherePositions& atoms, double& total, Array1<double>& area, Array2<double>& derivative,
              const Array1<double>& radius, const Array1<double>& weight, double probe);
// Exposed area of one atom; the radii are used as passed (no probe, no weight).
void surfatom(const SpherePositions& atoms, int atom, double& area, const Array1<double>& radius);
// As surfatom(), plus the derivatives (3, n) of that area over every atom.
void surfatom1(const SpherePositions& atoms, int atom, double& area, Array2<double>& derivative,
               const Array1<double>& radius);

// The same on the coordinates of atom_table and the flags of active_atoms.
void surface(double& total, Array1<double>& area, const Array1<double>& radius, const Array1<double>& weight,
             double probe);
void surface1(double& total, Array1<double>& area, Array2<double>& derivative, const Array1<double>& radius,
              const Array1<double>& weight, double probe);
void surfatom(int atom, double& area, const Array1<double>& radius);
void surfatom1(int atom, double& area, Array2<double>& derivative, const Array1<double>& radius);

}  // namespace varnos
