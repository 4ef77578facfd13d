/*
 * Defines the registration points through which energy code calls structure-wide routines;
 * constinit completes them before any dynamic initialization runs, so start-up code in another
 * source file cannot reach one that is still unconstructed.
 */
#include "energy/structure_services.h"

namespace varnos {

constinit RegisteredRoutine<void (*)()> update_born_radii{"ENERGY", "the Born Radii"};
constinit RegisteredRoutine<void (*)()> update_pi_system{"ENERGY", "the Pi-System SCF"};
constinit RegisteredRoutine<void (*)()> solve_induced_dipoles{"ENERGY", "the Induced Dipoles"};
constinit RegisteredRoutine<void (*)()> begin_multipole_response{"HESSIAN", "the Multipole Rows by Dipole Response"};
constinit RegisteredRoutine<void (*)()> end_multipole_response{"HESSIAN", "the Multipole Rows by Dipole Response"};
constinit RegisteredRoutine<bool (*)(int)> multipole_response_rows{"HESSIAN", "the Multipole Rows by Dipole Response"};

}  // namespace varnos
