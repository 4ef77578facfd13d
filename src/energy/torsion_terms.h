// The torsion family beyond the term entry points of terms.h: the plain and
// smoothed torsion variants, the fold damping of potential smoothing, and the
// chirality rule and grid-cell look-up of the torsion-torsion term.
#pragma once

namespace varnos {

// Plain and smoothed torsion energy (0) and energy and gradient (1).
void etors0p();
void etors0s();
void etors1p();
void etors1s();

// Damping of the six torsion folds under potential smoothing, fixed for one
// call.  Under GDA the factors depend on the widths of each torsion's atoms:
// fold n of a torsion over a, b, c, d is damped by
// exp(-n^2 gda_rate (m2(a) + m2(b) + m2(c) + m2(d))).
struct TorsionDamping {
  double factor[7] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};  // folds 1..6 (slot 0 unused)
  bool per_torsion = false;  // GDA: factors per torsion from the widths
  double gda_rate = 0.0;
  // Fills factor for one torsion when per_torsion is set.
  void for_torsion(int a, int b, int c, int d);
};
// The damping of the smoothing method in force (all factors 1 for DEFORM x
// DIFFUSE-TORSION not above 0).
TorsionDamping torsion_damping();

// Chirality correction of a torsion-torsion term whose middle atom c has four
// neighbours: sign is -1, and both angles (degrees) are negated, when the
// higher-priority one of c's two other neighbours gives a negative signed
// volume with b, c, d; otherwise sign is +1 and the angles stay.
void tortorchiral(int b, int c, int d, double& sign, double& angle1, double& angle2);

// Corner data of the grid cell of torsion-torsion grid k that holds the point
// (angle1, angle2) in degrees: energies, first-angle, second-angle and cross
// derivatives at the corners (x1, y1), (x2, y1), (x2, y2), (x1, y2), and the
// cell bounds.  Angles outside the grid use the end cell.  Returns false for a
// grid with fewer than two values along an axis, which defines no cell.
struct TortorCell {
  double f[4], fx[4], fy[4], fxy[4];
  double x1, x2, y1, y2;
};
bool tortor_cell(int k, double angle1, double angle2, TortorCell& cell);

}  // namespace varnos
