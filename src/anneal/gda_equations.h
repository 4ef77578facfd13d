// The equations of Gaussian density annealing and the callbacks through which
// the annealing driver couples the force field to the integrator and the
// minimiser.  All of them copy the variables they are given into the atom
// coordinates before they evaluate the force field.
#pragma once

#include <string>

#include "energy/hessian.h"
#include "frame/arrays.h"

namespace varnos {

// Right-hand side of the annealing equations.  y holds the centres x1, y1, z1,
// ..., xn, yn, zn followed by the mean squared widths m2(1) .. m2(n); dydb
// receives their derivatives with respect to the annealing parameter beta:
//   d centre / d beta = -(m2 / 3) dE/d centre,
//   d m2 / d beta     = -(m2 / 3)^2 (trace of the atom's diagonal Hessian block).
// The force field sees the absolute widths; a negative width is reported.  A
// derivative that is not finite (from the gradient or the Hessian diagonal)
// is the recoverable stop " GDA1  --  Illegal Value for the Gradient or
// Hessian Diagonal".
void gda1(double beta, const Array1<double>& y, Array1<double>& dydb);
// Floors of the integrator's error scale for the n atoms' annealing state:
// 1e-6 Angstrom for every centre coordinate, none for the widths.  A molecule
// drawn on a coordinate plane or axis keeps coordinates that are zero by
// symmetry; their derivatives are rounding noise, which no relative tolerance
// can meet.  With the floor such a coordinate is held to an absolute accuracy
// far below any structural detail, while every coordinate that is not within
// about a millionth of an Angstrom of zero keeps its relative test.  The
// widths shrink to about 1e-13 square Angstrom at the end of an annealing and
// keep their relative accuracy throughout.
Array1<double> gda_scale_floor(int n);
// Energy and gradient at the centres xx (3n values, interleaved).
double gdavalue(const Array1<double>& xx, Array1<double>& g);
// Sparse Hessian at the centres xx; mode "NONE" leaves everything untouched.
void gdahess(const std::string& mode, const Array1<double>& xx, SparseHessian& h);

}  // namespace varnos
