// Fields of the generalized-Kirkwood induced-dipole solver: the vacuum field
// of the permanent multipoles or of the induced dipoles, with the solvent's
// reaction field added to the two solvated sets.
//
// The reaction field between two sites comes from the Kirkwood function
// f = sqrt(r^2 + a_i a_k exp(-r^2 / (c a_i a_k))) of their distance and Born
// radii, with one dielectric factor per multipole order of the source in a
// solvent of dielectric constant 78.3.  It is neither damped nor scaled, and
// every site also feels its own reaction field.  Pairs are visited once each,
// in the central cell only, within the cut-off selected by the caller, on the
// threads of the run (the rows in fixed blocks whose sums are added in block
// order, so that any thread count gives the same bits).
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Kirkwood factors of charges, dipoles and quadrupoles: (n + 1)(1 - e) /
// (n + (n + 1) e) for e = 78.3 and n = 0, 1, 2 (the charge factor one unit
// in the last place below its nearest double).
constexpr double GK_FC = -0.9872286079182632;
constexpr double GK_FD = -0.9809644670050761;
constexpr double GK_FQ = -0.9788940481215703;

// Radial coefficients of the reaction field of one pair at squared distance
// r2 with Born-radius product rb and mixing constant c: C1 for charges, D0 to
// D2 for dipoles, Q0 and Q1 for quadrupoles (Kirkwood factors included).
struct GkFieldCoefficients {
  double c1, d0, d1, d2, q0, q1;
};
GkFieldCoefficients gk_field_coefficients(double r2, double rb, double c);

// Sets the bonded polarisation factors of the partners of atom ii on the
// per-atom array `scale` (1-2, 1-3, 1-4, 1-5 in that order, a later list
// winning; a 1-4 partner in ii's own polarisation group also takes
// polar_14_intra), or puts those entries back to 1 when `restore`.
void set_polar_bonded_factors(int ii, Array1<double>& scale, bool restore);

// Direct field of the permanent multipoles (mpole_global) into four
// (3, mpole_count) arrays: the vacuum fields of the d set (polarisation-group
// factors) and the p set (bonded factors), and each of them plus the reaction
// field of the permanent multipoles.
void dirfieldgk(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p);

// Mutual field of the four dipole sets of induced_dipoles, each into the
// array in the same place; the two solvated sets also get their own reaction
// field.
void mutfieldgk(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p);

// The same pair walks without any reaction field, for solvers whose
// reaction field comes from elsewhere: the solvated arrays receive the
// vacuum field of their own sets (the direct ones that of the d and p sets);
// Born radii are not read.
void dirfield_vacuum(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                     Array2<double>& field_solv_p);
void mutfield_vacuum(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                     Array2<double>& field_solv_p);

// A field routine of the continuum solvers: four (3, mpole_count) arrays in
// the set order d, p, solvated d, solvated p, each overwritten.
using ContinuumFieldRoutine = void (*)(Array2<double>& field_d, Array2<double>& field_p,
                                       Array2<double>& field_solv_d, Array2<double>& field_solv_p);
// The four dipole sets of induced_dipoles, cleared, answered by the fields of
// `direct` and `mutual`: the direct dipoles, and under "MUTUAL" the four
// sets solved side by side by conjugate gradients with the floored
// polarisabilities as preconditioner and one shared convergence measure.
// The caller has cleared the sets and passed its entry test.
void induce_continuum(ContinuumFieldRoutine direct, ContinuumFieldRoutine mutual);

// Vacuum and solvated dipoles under generalized-Kirkwood solvation: runs
// when the polarisation or the solvation term is on.
void inducegk();

}  // namespace varnos
