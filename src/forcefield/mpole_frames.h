// Local frames of the multipole sites: the handedness of "Z-then-X" frames
// made to agree with the structure, the rotation matrix of each site from the
// current coordinates, and the multipoles rotated into the global frame.
//
// Degenerate frames (coinciding atoms, an x-axis atom on the line of the z
// axis, opposite bonds of a bisector, a random "Z-Only" vector parallel to z)
// do not divide by zero: a bond direction of zero length adds nothing, a z
// axis of zero length is the global z axis, and an x direction parallel to z
// is taken from the global axis least parallel to z; a frame atom 0 (a
// "Bisector" record with a z type and no x type) adds nothing.  The fallback applies
// only when a norm is zero or not finite, so every other geometry gives the
// plain arithmetic bit for bit.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Multipoles of the sites in the global frame, (13, site), the layout of mpole_local.
struct GlobalMultipoles {
  Array2<double> mpole_global;
};
extern GlobalMultipoles global_multipoles;

// Rotation matrix of one site: a(m)(n) is element (m, n) of A, whose columns
// are the local x, y and z axes in global coordinates.
using FrameMatrix = double[3][3];

// Negates mpole_yaxis and the y-odd local values (dipole y, Qxy, Qyx, Qyz,
// Qzy) of every "Z-then-X" site whose y-axis sign disagrees with the signed
// volume of its site, z-axis and x-axis atoms seen from the y-axis atom.
void mpolechiral();
// rotframe() and rotsite() for every site in order.
void mpolerotate();
// The rotation matrix of a site from the current coordinates; a "Z-Only"
// site draws three random numbers.
void rotframe(int site, FrameMatrix a);
// mpole_global of a site from its mpole_local and the matrix a.
void rotsite(int site, const FrameMatrix a);

// r(b) - r(a); the zero vector when b names no atom.
void bond_vector(int a, int b, double v[3]);
// v / |v| in place; false, with v unchanged, when |v| is zero or not finite.
bool normalize_axis(double v[3]);
// The unit x axis that the fallback takes for a unit z axis: the global axis
// least parallel to z (the first of x, y, z on a tie), made orthogonal to z.
void fallback_x_axis(const double z[3], double x[3]);

}  // namespace varnos
