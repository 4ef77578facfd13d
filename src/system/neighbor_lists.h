// Pairwise neighbour lists of the van der Waals, electrostatic and
// preconditioner sites.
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
  Array2<double> vdw_list_saved_xyz;  // (3, site)
  Array2<double> charge_list_saved_xyz;
  Array2<double> mpole_list_saved_xyz;
  Array2<double> usolve_list_saved_xyz;
  Array1<int> vdw_list_count;
  Array2<int> vdw_list;  // (MAXVLST, site)
  Array1<int> elec_list_count;
  Array2<int> elec_list;  // (MAXELST, site)
  Array1<int> usolve_list_count;
  Array2<int> usolve_list;  // (MAXULST, site)
  Fixed1<bool, 4> list_rebuild_needed;  // van der Waals, charge, multipole, preconditioner
};
extern NeighborLists neighbor_lists;

void listupdate();

}  // namespace varnos
