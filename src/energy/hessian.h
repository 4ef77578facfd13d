// The sparse Hessian: rows of the current atom that every term's Hessian-row
// routine adds to, and the packed upper triangle that hessian() fills.
#pragma once

#include <cstdint>

#include "energy/energy_state.h"
#include "frame/arrays.h"

namespace varnos {

// Packed Hessian owned by the caller: the diagonal and, row by row, the stored
// elements of the strict upper triangle.  Positions and counts are 64-bit; the
// value and column arrays grow with what is stored and are kept between calls.
struct SparseHessian {
  Array1<double> hessian_values;
  Array1<std::int64_t> hessian_row_start;  // 1..3n
  Array1<std::int64_t> hessian_row_stop;   // 1..3n
  Array1<int> hessian_col_index;
  Array1<double> hessian_diag;  // 1..3n
  std::int64_t stored = 0;      // number of stored off-diagonal elements
};

// Builds the sparse Hessian of the structure in atom_table.
void hessian(SparseHessian& h);
// The Hessian diagonal alone (3n values), equal to the diagonal that hessian() gives.
void hessian_diagonal(Array1<double>& diag);

}  // namespace varnos
