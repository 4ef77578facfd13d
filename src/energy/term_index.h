// Per-atom index of the terms of one kind: for every atom the numbers of the
// terms that contain it, ascending, each term once.  A Hessian-row routine
// takes the terms of its current atom from here instead of scanning its whole
// term list for every atom, and visits them in list order as a scan would.
//
// The rows of one Hessian are asked for in ascending atom order, so the index
// is rebuilt whenever it is asked about an atom that is not above the last one
// (a new Hessian, or the rows of one atom asked for again) or when the atom or
// term count has changed: within one Hessian it is built once, from the term
// lists as they then stand.
#pragma once

#include <climits>

#include "frame/arrays.h"
#include "system/atoms.h"

namespace varnos {

class AtomTermIndex {
 public:
  struct Range {
    const int* first;
    const int* last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
  };

  // The terms 1..term_count that contain atom i; atoms_of(t, at) gives the N
  // atom numbers of term t (0 for an unused place).
  template <int N, class AtomsOf>
  Range terms_of(int i, int term_count, AtomsOf atoms_of) {
    const int n = atom_table.atom_count;
    if (i <= last_atom_ || n != atom_count_ || term_count != term_count_) build<N>(n, term_count, atoms_of);
    last_atom_ = i;
    if (i < 1 || i > n || term_count == 0) return {nullptr, nullptr};
    const int* base = entries_.data();
    return {base + start_(i), base + start_(i + 1)};
  }

 private:
  template <int N, class AtomsOf>
  void build(int n, int term_count, AtomsOf atoms_of) {
    atom_count_ = n;
    term_count_ = term_count;
    start_.assign(n + 1, 0);
    // Count the distinct atoms of every term, then place the terms.
    long total = 0;
    for (int t = 1; t <= term_count; ++t) {
      int at[N];
      atoms_of(t, at);
      for (int k = 0; k < N; ++k)
        if (first_occurrence<N>(at, k, n)) {
          ++start_(at[k]);
          ++total;
        }
    }
    long pos = 0;
    for (int a = 1; a <= n + 1; ++a) {
      const long c = start_(a);
      start_(a) = pos;
      pos += c;
    }
    entries_.assign(total > 0 ? total : 1, 0);
    Array1<long> fill(n, 0);
    for (int t = 1; t <= term_count; ++t) {
      int at[N];
      atoms_of(t, at);
      for (int k = 0; k < N; ++k)
        if (first_occurrence<N>(at, k, n)) entries_.data()[start_(at[k]) + fill(at[k])++] = t;
    }
  }

  // Whether place k holds a valid atom not already named at an earlier place.
  template <int N>
  static bool first_occurrence(const int (&at)[N], int k, int n) {
    if (at[k] < 1 || at[k] > n) return false;
    for (int m = 0; m < k; ++m)
      if (at[m] == at[k]) return false;
    return true;
  }

  Array1<long> start_;   // 1..n+1: offset of each atom's first entry
  Array1<int> entries_;  // term numbers, grouped by atom
  int last_atom_ = INT_MAX;
  int atom_count_ = -1;
  int term_count_ = -1;
};

}  // namespace varnos
