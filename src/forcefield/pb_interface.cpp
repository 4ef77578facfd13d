/*
 * Routes every Poisson-Boltzmann call through one installed solver object, which is the null
 * solver until a caller installs another. Set-up takes its arguments from the shared pb_settings,
 * whereas the energy, field and force hooks pass on just what the caller hands them. The run reset
 * restores both shared tables but leaves the installed solver in place. A run whose solvation type
 * is PB when it ends also calls the solver's final hook.
 */
#include "forcefield/pb_interface.h"

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "system/nonbonded_sites.h"

namespace varnos {

PbSettings pb_settings;
PbSolvation pb_solvation;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  pb_settings = PbSettings{};
  pb_solvation = PbSolvation{};
});

}  // namespace

namespace {

NullPoissonSolver null_solver;
// Not null as long as it is changed through install_poisson_solver(), so the hooks call through it
// unchecked. The pointer is not owned: an installed solver must stay alive until it is replaced,
// the end-of-run call included.
PoissonSolver* installed = &null_solver;

}  // namespace

void NullPoissonSolver::initial(std::array<int, 3>&, std::array<double, 3>&, std::array<double, 3>&,
                                std::array<double, 3>&, std::array<double, 3>&, std::array<double, 3>&,
                                std::array<double, 3>&, double&, double&, double&, double&, double&, double&, int&,
                                std::array<double, 10>&, std::array<int, 10>&, std::array<double, 10>&, std::string&,
                                int&, std::string&, int&, std::string&, int&, std::string&, int&, std::string&, int&) {
  write_message(" APBSINITIAL  --  APBS Not Supported by This VARNOS Version");
  fatalstop();
}

void size_pb_results(int n) {
  PbSolvation& p = pb_solvation;
  // Values already held for n atoms are kept, not zeroed. Testing one array is enough here because
  // all six are sized together below.
  if (p.pb_atom_energy.allocated() && p.pb_atom_energy.size() == n) return;
  p.pb_atom_energy.assign(n, 0.0);
  for (Array2<double>* f : {&p.pb_perm_a, &p.pb_perm_b, &p.pb_perm_c, &p.pb_field_d, &p.pb_field_p})
    f->assign(3, n, 0.0);
}

PoissonSolver& poisson_solver() { return *installed; }
void install_poisson_solver(PoissonSolver* solver) { installed = solver != nullptr ? solver : &null_solver; }

void apbsinitial() {
  PbSettings& p = pb_settings;
  // The lengths need named variables because the set-up hook takes them by non-const reference.
  // What a solver writes to them is dropped, while its changes to the pb_settings fields remain.
  int l1 = trimlen(p.pb_equation), l2 = trimlen(p.pb_solution), l3 = trimlen(p.pb_boundary),
      l4 = trimlen(p.pb_charge_method), l5 = trimlen(p.pb_surface_method);
  installed->initial(p.pb_dime, p.pb_agrid, p.pb_gcent, p.pb_cgrid, p.pb_cgcent, p.pb_fgrid, p.pb_fgcent, p.pb_pdie,
                     p.pb_sdie, p.pb_srad, p.pb_swin, p.pb_sdens, p.pb_temperature, p.pb_ion_count, p.pb_ion_conc,
                     p.pb_ion_charge, p.pb_ion_radius, p.pb_equation, l1, p.pb_solution, l2, p.pb_boundary, l3,
                     p.pb_charge_method, l4, p.pb_surface_method, l5);
}

void apbsenergy(int n, Array2<double>& positions, Array1<double>& radii, Array2<double>& multipoles, double& energy,
                Array1<double>& atom_energy, Array2<double>& perm_a, Array2<double>& perm_b, Array2<double>& perm_c) {
  installed->energy(n, positions, radii, multipoles, energy, atom_energy, perm_a, perm_b, perm_c);
}
void apbsfieldd(Array2<double>& d, Array2<double>& field) { installed->field_d(d, field); }
void apbsfieldp(Array2<double>& p, Array2<double>& field) { installed->field_p(p, field); }
void apbsindforce(Array2<double>& d, Array2<double>& p, Array2<double>& forces, Array2<double>& torques) {
  installed->induced_force(d, p, forces, torques);
}
void apbsmutforce(Array2<double>& d, Array2<double>& p, Array2<double>& forces) {
  installed->mutual_force(d, p, forces);
}
void apbsfinal() { installed->final(); }

namespace {

// What the end of a run closes and frees.
const RunEnd kRunEnd([] {
  if (solvation_settings.solvation_type == "PB") apbsfinal();
});

}  // namespace

}  // namespace varnos
