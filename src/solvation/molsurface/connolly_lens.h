// Corrections for probe positions closer than two probe radii, whose concave
// faces overlap: analytic lens caps where the intersection is simple, a dot
// integration over the probe sphere where it is not.
#pragma once

#include <vector>

#include "solvation/molsurface/connolly.h"

namespace varnos {

struct LensTotals {
  double area = 0.0, volume = 0.0;                      // L_A (subtracted), L_V (added)
  double numerical_area = 0.0, numerical_volume = 0.0;  // their shares from the dots
};

// edge_saddle: the saddle face using each concave edge.
LensTotals lens_corrections(const std::vector<int>& edge_saddle);

// Height of a probe above the plane of its three atoms, and that plane's normal.
double connprobeheight(int probe, Vec3& normal);
// The circle (centre a, radius rho, axis d) against the plane through b with
// normal nrm: whether b lies on the positive side, and where they cross.
void conncircplane(Vec3 a, double rho, Vec3 d, Vec3 b, Vec3 nrm, bool& inside, bool& meets, Vec3& q1, Vec3& q2);
// Points spread over a sphere, rows of constant polar angle; count in: wanted,
// out: made.
void conndots(int& count, double radius, Vec3 centre, std::vector<Vec3>& points);

}  // namespace varnos
