// The sparse Hessian: rows of the current atom that every term's Hessian-row
// routine adds to, and the packed upper triangle that hessian() fills.
#pragma once

#include <cstdint>

#include "energy/energy_state.h"
#include "frame/arrays.h"

namespace varnos {

// Packed Hessian owned by the caller: the diagonal and, row by row, the stored
// elements of the strict upper triangle.  Positions and counts are 64-bit.
// hessian() sizes the row arrays to 3n; the value and column arrays grow with
// what is stored (never to the whole triangle up front) and are kept between
// calls, so positions above `stored` hold whatever an earlier call left.
struct SparseHessian {
  Array1<double> hessian_values;
  Array1<std::int64_t> hessian_row_start;  // 1..3n
  Array1<std::int64_t> hessian_row_stop;   // 1..3n
  Array1<int> hessian_col_index;
  Array1<double> hessian_diag;  // 1..3n
  std::int64_t stored = 0;      // number of stored off-diagonal elements
};

// The reduced van der Waals site positions x(p) + f (x(k) - x(p)) of every
// atom k, p its reduction atom (an atom without one stands at its own
// position), that the Hessian driver fills before the rows of a pass; the van
// der Waals rows and diagonal read them.
struct ReducedSites {
  Array1<double> xred, yred, zred;
};
extern ReducedSites hessian_reduced_sites;

// Reads the storage threshold of the off-diagonal blocks, HESS-CUTOFF
// (default 0: every block kept), from the keyword file.
void hessian_keys();

// Builds the sparse Hessian of the structure in atom_table, one active atom at
// a time: the diagonal, and of each 3 by 3 block between an active atom and a
// later active atom all nine elements when the largest reaches
// hessian_rows.hessian_cutoff, none otherwise; the three elements inside an
// atom's own block are always stored.  Rows of inactive atoms are empty
// (start one above stop) with a zero diagonal.  A run out of memory for the
// packed arrays stops with a message.  Where every term with rows can build
// them on several threads at once (TermRow::prepare_concurrent_rows), the
// atoms' rows are built on the run's threads, each thread in a row set of
// its own, and stored in the order of the atoms: the same bits as one atom
// after the other.
void hessian(SparseHessian& h);
// Whether hessian() builds the rows on several threads at once where the
// terms allow it; true by default, false builds them one atom after the
// other (the tests compare the two).
extern bool concurrent_hessian_rows;
// Room for at least `elements` packed elements (values already stored are
// kept); running out of memory stops the run with a message.
void reserve_sparse_hessian(SparseHessian& h, std::int64_t elements);
// The Hessian diagonal alone (3n values; diag is sized when needed), equal to
// the diagonal that hessian() gives, without packing anything: bit for bit
// for the terms whose diagonal comes from their rows; to rounding for those
// with a one-pass diagonal (van der Waals, charges, solvation, restraints),
// whose sums are added on their own.
void hessian_diagonal(Array1<double>& diag);
// Adds to diag (3n values), for every active atom i, the diagonal of atom
// i's own block among the rows that rows(i) adds; the row sets serve as
// work space and are left zero.  Needs the per-atom term index only.
void add_own_block_diagonal(Array1<double>& diag, void (*rows)(int i));
// Adds the Hessian diagonal of every running slot but those with skip[k] set
// (skip may be nullptr) into diag (3n values, sized by the caller).
void add_hessian_diagonal(Array1<double>& diag, const bool* skip);
// The right-hand side of the annealing: energy, gradient (as GRADIENT) and
// the Hessian diagonal (diag sized 3n here), where a slot with a one-pass
// gradient-and-diagonal routine gives both in that one pass, and every other
// slot its gradient and then its diagonal as hessian_diagonal would.
void gradient_and_diagonal(double& e, Array2<double>& derivs, Array1<double>& diag);

}  // namespace varnos
