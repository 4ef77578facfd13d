// Pairwise neighbour lists of the van der Waals, charge, multipole and
// preconditioner sites.  The list of site i holds higher-numbered sites k > i
// within the list radius (cut-off plus buffer), each once, in entries
// 1 .. count(i).  The charge and multipole lists each have their own storage.
//
// The entry arrays are (row, site): a row holds at most capacity - 1 entries
// (1799, 1199, 1199, 99), and its length (size1()) grows with the largest
// count met, so readers must rely on the counts only.
#pragma once

#include "frame/arrays.h"

namespace varnos {

struct NeighborLists {
  double list_buffer = 2.0;
  double usolve_buffer = 2.0;
  double list_move_squared = 0.0;
  double usolve_move_squared = 0.0;
  double vdw_list_radius_squared = 0.0, charge_list_radius_squared = 0.0, mpole_list_radius_squared = 0.0,
         usolve_list_radius_squared = 0.0;
  double vdw_list_reach_squared = 0.0, charge_list_reach_squared = 0.0, mpole_list_reach_squared = 0.0,
         usolve_list_reach_squared = 0.0;
  Array2<double> vdw_list_saved_xyz;  // (3, site): position when last listed
  Array2<double> charge_list_saved_xyz;
  Array2<double> mpole_list_saved_xyz;
  Array2<double> usolve_list_saved_xyz;
  Array1<int> vdw_list_count;
  Array2<int> vdw_list;  // (entry, site), at most MAXVLST - 1 entries
  Array1<int> charge_list_count;
  Array2<int> charge_list;  // (entry, charged site), at most MAXELST - 1 entries
  Array1<int> mpole_list_count;
  Array2<int> mpole_list;  // (entry, multipole site), at most MAXELST - 1 entries
  Array1<int> usolve_list_count;
  Array2<int> usolve_list;  // (entry, multipole site), at most MAXULST - 1 entries
  Fixed1<bool, 4> list_rebuild_needed;  // van der Waals, charge, multipole, preconditioner
  // A mark of each list's contents, in the same order: a number the process
  // has never given before, at every build and at every update that moved a
  // site; 0 for contents of unknown origin.  Loops that keep work derived
  // from a list (its rows in another order) know by it when to derive again.
  Fixed1<unsigned long long, 4> list_stamp;
};
extern NeighborLists neighbor_lists;

// Builds or updates every list whose terms are on (called by the energy
// dispatchers before the terms).
void listupdate();

// Drivers: the complete build on the first call after the cut-off set-up, an
// update of the moved sites afterwards.
void vlist();
void clist();
void mlist();
void ulist();

// Releases the list storage (end of run).
void release_neighbor_lists();

}  // namespace varnos
