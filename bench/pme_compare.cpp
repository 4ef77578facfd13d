// One Ewald charge evaluation of a water box read from a file, for
// side-by-side runs with another program (bench/pme_openmm.py): the self
// energy, the reciprocal sum by particle-mesh Ewald (order 5, FFTW) and the
// real-space pairs by the charge neighbour list, each molecule's 1-2 and 1-3
// pairs excluded.
//
//   pme_compare SYSTEM THREADS EVALUATIONS [GRADIENT-FILE]
//
// SYSTEM: a line "n edge electric alpha grid cutoff" (atoms, cubic cell edge
// in Angstrom, the Coulomb constant in kcal/mol A e^-2, the Ewald
// coefficient in 1/Angstrom, grid points per axis, real-space cut-off in
// Angstrom), then n lines "x y z charge", three atoms a molecule (oxygen
// first, bonded to both hydrogens).  Prints the energy in kcal/mol (17
// digits) and the process CPU time and the wall time of one evaluation in
// seconds (medians over the evaluations after a first one).  The gradient
// (kcal/mol/A, one atom a line) goes to GRADIENT-FILE if named.
#include <fstream>
#include <string>

#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "ewald/ewald_setup.h"
#include "forcefield/mechanic.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "system/topology.h"

#include "bench_system.h"

namespace {

using namespace varnos;

bool read_system(const char* path, int threads) {
  std::ifstream in(path);
  int n = 0, grid = 0;
  double edge = 0.0, electric = 0.0, alpha = 0.0, cutoff = 0.0;
  if (!(in >> n >> edge >> electric >> alpha >> grid >> cutoff) || n < 3 || n % 3 != 0) return false;
  reset_run_state();
  openmp_settings.thread_count = threads;
  bench::keyword_cell({"A-AXIS " + bench::full_digits(edge), "EWALD", "EWALD-ALPHA " + bench::full_digits(alpha),
                       "EWALD-CUTOFF " + bench::full_digits(cutoff), "PME-GRID " + std::to_string(grid),
                       "PME-ORDER 5", "CHG-LIST", "FFT-PACKAGE FFTW"});
  bench::unbonded_atoms(n, 0);
  fold_control.fold_suppressed = true;
  charge_settings.electric = electric;
  Array1<double> q(n);
  Connectivity& c = connectivity;
  for (int i = 1; i <= n; ++i) {
    if (!(in >> atom_table.x(i) >> atom_table.y(i) >> atom_table.z(i) >> q(i))) return false;
    const int o = i - (i - 1) % 3;
    molecules.atom_molecule(i) = (i - 1) / 3 + 1;
    if (i == o) {
      c.count_12(i) = 2;
      c.list_12(1, i) = i + 1;
      c.list_12(2, i) = i + 2;
    } else {
      c.count_12(i) = 1;
      c.list_12(1, i) = o;
    }
  }
  make_charge_sites(q);
  attach();
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  term_switches.chargeterm = true;
  potential_smoothing.use_smoothing = false;
  cutoffkeys();
  kewald();
  energy_gradient.resize(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const EnergyGradient& g = energy_gradient;
  return bench::comparison_main(
      argc, argv, "pme_compare", read_system,
      [] {
        clist();
        echarge1();
        return energy_components.energy_charge;
      },
      [&](int a, int i) { return g.gradient_charge(a, i); });
}
