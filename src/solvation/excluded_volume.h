// Volume of the union of atomic spheres enlarged by a probe: the volume itself
// analytically through the molecular surface, its first derivatives and the
// second derivatives of one atom by slicing each sphere into thin bands.
#pragma once

#include "frame/arrays.h"
#include "solvation/sphere_positions.h"

namespace varnos {

// Volume of the union of the spheres of radius + extra (radius 0: left out).
void volume(const SpherePositions& atoms, double& volume_out, const Array1<double>& radius, double extra);
// dV/dx, dV/dy, dV/dz (3, n) of the union of the spheres of radius + probe.
void volume1(const SpherePositions& atoms, const Array1<double>& radius, double probe, Array2<double>& dex);
// Second derivatives of V between the x (hx), y (hy) and z (hz) coordinate of
// one atom and the three coordinates of every atom, each (3, n).
void volume2(const SpherePositions& atoms, int atom, const Array1<double>& radius, double probe,
             Array2<double>& hx, Array2<double>& hy, Array2<double>& hz);

// The same on the coordinates of atom_table.
void volume(double& volume_out, const Array1<double>& radius, double extra);
void volume1(const Array1<double>& radius, double probe, Array2<double>& dex);
void volume2(int atom, const Array1<double>& radius, double probe, Array2<double>& hx, Array2<double>& hy,
             Array2<double>& hz);

}  // namespace varnos
