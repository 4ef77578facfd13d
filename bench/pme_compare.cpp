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
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "ewald/ewald_setup.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/topology.h"

namespace {

using namespace varnos;

std::string number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

bool read_system(const char* path, int threads) {
  std::ifstream in(path);
  int n = 0, grid = 0;
  double edge = 0.0, electric = 0.0, alpha = 0.0, cutoff = 0.0;
  if (!(in >> n >> edge >> electric >> alpha >> grid >> cutoff) || n < 3 || n % 3 != 0) return false;
  reset_run_state();
  openmp_settings.thread_count = threads;
  const std::vector<std::string> keys = {"A-AXIS " + number(edge),       "EWALD",
                                         "EWALD-ALPHA " + number(alpha), "EWALD-CUTOFF " + number(cutoff),
                                         "PME-GRID " + std::to_string(grid), "PME-ORDER 5",
                                         "CHG-LIST",                     "FFT-PACKAGE FFTW"};
  key_file.key_lines.assign(static_cast<long>(keys.size()), "");
  for (std::size_t k = 0; k < keys.size(); ++k) key_file.key_lines(static_cast<long>(k) + 1) = keys[k];
  key_file.key_line_count = static_cast<int>(keys.size());
  unitcell();
  cellsetup();
  atom_table.atom_count = n;
  atom_table.resize(n);
  connectivity.resize(n);
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  active_atoms.active_count = n;
  molecules.atom_molecule.assign(n, 0);
  atom_groups.use_groups = false;
  fold_control.fold_suppressed = true;
  charge_settings.electric = electric;
  ChargeSites& cs = charge_sites;
  cs.charge_count = n;
  for (Array1<int>* a : {&cs.charge_atom, &cs.charge_site_of_atom, &cs.charge_neighbor_atom, &cs.charge_neutral_atom})
    a->assign(n, 0);
  cs.charge_value.assign(n, 0.0);
  Connectivity& c = connectivity;
  for (int i = 1; i <= n; ++i) {
    if (!(in >> atom_table.x(i) >> atom_table.y(i) >> atom_table.z(i) >> cs.charge_value(i))) return false;
    cs.charge_atom(i) = cs.charge_site_of_atom(i) = cs.charge_neighbor_atom(i) = cs.charge_neutral_atom(i) = i;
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
  attach();
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  term_switches.chargeterm = true;
  potential_smoothing.use_smoothing = false;
  cutoffkeys();
  kewald();
  energy_gradient.resize(n);
  return true;
}

double seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  prepare_openmp_environment(argv);
  if (argc < 4 || !read_system(argv[1], std::max(1, std::atoi(argv[2])))) {
    std::fprintf(stderr, "usage: pme_compare SYSTEM THREADS EVALUATIONS [GRADIENT-FILE]\n");
    return 1;
  }
  const int evaluations = std::max(1, std::atoi(argv[3]));
  const char* gradient_file = argc > 4 ? argv[4] : nullptr;
  double energy = 0.0;
  std::vector<double> cpu, wall;
  for (int e = 0; e <= evaluations; ++e) {
    const double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = seconds(CLOCK_MONOTONIC);
    clist();
    echarge1();
    energy = energy_components.energy_charge;
    if (e > 0) {
      cpu.push_back(seconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
      wall.push_back(seconds(CLOCK_MONOTONIC) - w0);
    }
  }
  std::printf("energy %.17g\ncpu %.6e\nwall %.6e\n", energy, median(cpu), median(wall));
  if (gradient_file != nullptr) {
    FILE* f = std::fopen(gradient_file, "w");
    if (f == nullptr) return 1;
    const EnergyGradient& g = energy_gradient;
    for (int i = 1; i <= atom_table.atom_count; ++i)
      std::fprintf(f, "%.17g %.17g %.17g\n", g.gradient_charge(1, i), g.gradient_charge(2, i), g.gradient_charge(3, i));
    std::fclose(f);
  }
  return 0;
}
