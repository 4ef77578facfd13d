#include "anneal/subsystems.h"

#include "electrostatics/electrostatic_terms.h"
#include "energy/hessian.h"
#include "energy/structure_services.h"
#include "energy/term_table.h"
#include "ewald/ewald_setup.h"
#include "forcefield/mechanic.h"
#include "pisystem/pisystem.h"
#include "polarization/induce.h"
#include "polarization/mpole_hessian.h"
#include "polarization/pair_cache.h"
#include "solvation/gk_fields.h"
#include "solvation/pb_fields.h"
#include "solvation/solvation_terms.h"
#include "vdw/vdw_terms.h"

namespace varnos {

void register_subsystems() {
  // The set-up steps above the force field, in the order mechanic() runs them.
  register_setup_step(SetupStep::hessian_keys, hessian_keys);
  register_setup_step(SetupStep::pisetup, pisetup);
  register_setup_step(SetupStep::udirect_pair_cache, setup_udirect_pair_cache);
  register_setup_step(SetupStep::kewald, ewald_setup_step);
  register_setup_step(SetupStep::korbit, korbit);

  // The term routines of the slots above the valence terms, in slot order
  // (the multipole routines also fill the polarisation slot).
  register_term_routines(14, {.energy = evdw,
                              .energy_gradient = evdw1,
                              .rows = evdw2,
                              .diagonal = evdw_diagonal,
                              .gradient_diagonal = evdw_gradient_diagonal,
                              .prepare_concurrent_rows = evdw2_prepare_concurrent,
                              .concurrent_rows = evdw2_concurrent});
  register_term_routines(15, {.energy = echarge,
                              .energy_gradient = echarge1,
                              .rows = echarge2,
                              .diagonal = echarge_diagonal,
                              .gradient_diagonal = echarge_gradient_diagonal});
  register_term_routines(16, {.energy = echgdpl, .energy_gradient = echgdpl1, .rows = echgdpl2});
  register_term_routines(17, {.energy = edipole, .energy_gradient = edipole1, .rows = edipole2});
  register_term_routines(18, {.energy = empole,
                              .energy_gradient = empole1,
                              .rows = empole2,
                              .diagonal = empole2_diagonal,
                              .diagonal_serves = empole2_diagonal_applies});
  register_term_routines(20, {.energy = erxnfld, .energy_gradient = erxnfld1, .rows = erxnfld2});
  register_term_routines(21, {.energy = esolv,
                              .energy_gradient = esolv1,
                              .rows = esolv2,
                              .diagonal = esolv_diagonal,
                              .gradient_diagonal = esolv_gradient_diagonal});

  // Work on the structure before the terms: Born radii, the pi-system, the
  // induced dipoles and the multipole rows by the dipoles' response.
  update_born_radii.register_routine(bornradii);
  update_pi_system.register_routine(piupdate);
  solve_induced_dipoles.register_routine(induce);
  begin_multipole_response.register_routine(empole2_begin);
  end_multipole_response.register_routine(empole2_end);
  multipole_response_rows.register_routine(empole2_response_rows);

  // The dipole solvers with the solvent's reaction field.
  solve_kirkwood_dipoles.register_routine(inducegk);
  solve_poisson_boltzmann_dipoles.register_routine(inducepb);
}

}  // namespace varnos
