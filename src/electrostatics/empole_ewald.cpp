// Ewald multipole and polarisation energy and gradient: the reciprocal
// particle-mesh part, the screened real-space pairs (double loop or
// neighbour list), the self terms and the "VACUUM" net-dipole term, in that
// order, for the global multipoles and induced dipoles of the current
// geometry.
#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/empole.h"
#include "electrostatics/empole_pme.h"
#include "electrostatics/ereal.h"
#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "energy/structure_services.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"

namespace varnos {

namespace {

void energy_variant(bool use_list) {
  energy_components.energy_mpole = 0.0;
  energy_components.energy_polar = 0.0;
  mpolechiral();
  mpolerotate();
  solve_induced_dipoles();
  empolepme();
  if (use_list)
    ereal0d();
  else
    ereal0c();
  ewald_self_energy();
  ewald_boundary_energy();
}

// Resolves through torquesite(): into gradient_mpole and gradient_polar.
void program_torque(int site, const double tm[3], const double tp[3], FrameAtomGradients& frame, double*, double*) {
  torquesite(site, tm, tp, frame);
}

void gradient_variant(bool use_list) {
  empole1_clear();
  mpolechiral();
  mpolerotate();
  solve_induced_dipoles();
  empolepme1();
  double intra = 0.0;
  if (use_list)
    ereal1d(intra);
  else
    ereal1c(intra);
  ewald_self_energy();
  ewald_self_torque(program_torque);
  ewald_boundary_gradient(program_torque);
  EnergyComponents& e = energy_components;
  e.energy_intermolecular += (e.energy_mpole - intra) + e.energy_polar;
}

}  // namespace

void empole0c() { energy_variant(false); }
void empole0d() { energy_variant(true); }
void empole1c() { gradient_variant(false); }
void empole1d() { gradient_variant(true); }

}  // namespace varnos
