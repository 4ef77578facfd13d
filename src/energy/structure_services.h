// Work on the structure that the dispatchers and the terms ask of subsystems
// above them, each registered when the program starts (register_subsystems):
// the Born radii, the pi-system's SCF update, the induced dipoles, and the
// multipole Hessian rows from the response of solved dipoles.
#pragma once

#include "frame/registered_routine.h"

namespace varnos {

// Born radii of the atoms for the generalized Born models in force.
extern RegisteredRoutine<void (*)()> update_born_radii;
// The pi-system SCF and the bond and torsion parameters it sets.
extern RegisteredRoutine<void (*)()> update_pi_system;
// The induced dipoles of the structure, by the solver of the solvation model.
extern RegisteredRoutine<void (*)()> solve_induced_dipoles;
// The pass of the multipole Hessian rows over one structure whose dipoles are
// solved: begin, end, and the rows of atom i by the dipoles' response (false,
// adding nothing, outside such a pass).
extern RegisteredRoutine<void (*)()> begin_multipole_response;
extern RegisteredRoutine<void (*)()> end_multipole_response;
extern RegisteredRoutine<bool (*)(int)> multipole_response_rows;

}  // namespace varnos
