// Preconditioners of the minimiser's inner conjugate-gradient solver, built
// from the packed sparse Hessian (diagonal plus strict upper triangle, row by
// row): none, absolute diagonal, 3 x 3 atom blocks, symmetric Gauss-Seidel,
// and incomplete Cholesky on the Hessian's own pattern with a diagonal shift.
// A zero diagonal element (an inactive atom, an atom without Hessian terms)
// is taken as 1 wherever the diagonal divides or is factorised.
#pragma once

#include <cstdint>
#include <string>

#include "energy/hessian.h"
#include "frame/arrays.h"

namespace varnos {

// The incomplete Cholesky factor, kept from the first call of an inner solve
// for the calls that follow.
struct TncgPreconditioner {
  Array1<double> iccg_diag;     // reciprocal pivots, one per variable
  Array1<double> iccg_offdiag;  // factor values in the positions of hessian_values
  bool iccg_stable = false;     // the last factorisation succeeded
};
extern TncgPreconditioner tncg_preconditioner;

// Column-wise index of the stored upper triangle: for column c, entries
// column_start(c) .. column_stop(c) give the row and the position in
// hessian_values of each stored element H(i, c), rows ascending.
struct HessianColumns {
  Array1<std::int64_t> column_start, column_stop;
  Array1<int> column_row;
  Array1<std::int64_t> column_position;
};

// The diagonal element used as a divisor or pivot: a zero element counts as 1.
inline double usable_diagonal(double d) { return d == 0.0 ? 1.0 : d; }

// s = M^-1 r for the method "NONE", "DIAG", "BLOCK", "SSOR" or "ICCG";
// iteration 0 (the first call of an inner solve) builds the factorisation.
// Any other method leaves s untouched.
void precond(const std::string& method, int iteration, int nvar, Array1<double>& s, const Array1<double>& r,
             const SparseHessian& h);
// Root-free Cholesky solve of a symmetric n x n matrix stored as its upper
// triangle by rows; a receives the factors, b the solution.
void ldlsolve(int n, double* a, double* b);
// Builds the column-wise index of the stored elements.
void hesscolumns(int nvar, const SparseHessian& h, HessianColumns& columns);

}  // namespace varnos
