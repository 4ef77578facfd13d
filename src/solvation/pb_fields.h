// Fields of the Poisson-Boltzmann induced-dipole solver: the vacuum fields
// of the generalized-Kirkwood routines, with a per-atom reaction field from
// the external solver's hooks added to the two solvated arrays.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Direct field of the permanent multipoles into four (3, mpole_count)
// arrays: the vacuum fields of the d and p sets, and each of them plus the
// reaction field of the permanent multipoles that the solver's energy hook
// leaves in pb_perm_a, at each site's atom.
void dirfieldpb(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p);

// Mutual field of the four dipole sets of induced_dipoles, each into the
// array in the same place; the solvated d and p dipoles, moved to their
// atoms, are handed to the solver's field hooks, whose reaction fields
// (pb_field_d, pb_field_p, cleared first) are added at each site's atom.
void mutfieldpb(Array2<double>& field_d, Array2<double>& field_p, Array2<double>& field_solv_d,
                Array2<double>& field_solv_p);

// Vacuum and solvated dipoles under Poisson-Boltzmann solvation, with the
// fields of the external solver's hooks: runs only when both terms are on.
void inducepb();

}  // namespace varnos
