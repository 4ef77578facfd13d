// One generalized Born OBC evaluation of a system read from a file, for
// side-by-side runs with another program (bench/obc_openmm.py): Born radii,
// the solvation term (surface term of the Born radii, generalized Born pairs
// with their self terms, Born-radius chain rule), and with "coulomb" the
// charge-charge term, all without a cut-off.
//
//   obc_compare SYSTEM THREADS EVALUATIONS [coulomb] [GRADIENT-FILE]
//
// SYSTEM: a line "n electric", then n lines "x y z charge radius scale"
// (Angstrom, electrons, Angstrom, descreening factor).  Prints the energy in
// kcal/mol (17 digits) and the process CPU time and the wall time of one
// evaluation in seconds (medians over the evaluations after a first one).
// The gradient (kcal/mol/A, one atom a line) goes to GRADIENT-FILE if named.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "anneal/subsystems.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/mechanic.h"
#include "forcefield/solvation_tables.h"
#include "frame/run_control.h"
#include "solvation/solvation_terms.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "system/topology.h"

#include "bench_system.h"

namespace {

using namespace varnos;

bool read_system(const char* path) {
  std::ifstream in(path);
  int n = 0;
  double electric = 0.0;
  if (!(in >> n >> electric) || n < 1) return false;
  bench::unbonded_atoms(n, 1);
  charge_settings.electric = electric;
  Array1<double> q(n);
  SolvationAtoms& s = solvation_atoms;
  s.resize(n);
  for (int i = 1; i <= n; ++i) {
    double r, scale;
    if (!(in >> atom_table.x(i) >> atom_table.y(i) >> atom_table.z(i) >> q(i) >> r >> scale)) return false;
    s.solvation_radius(i) = r;
    s.descreen_scale(i) = scale;
    s.solvation_asp(i) = 0.0054;
    s.obc_alpha(i) = 1.0, s.obc_beta(i) = 0.8, s.obc_gamma(i) = 4.85;
  }
  make_charge_sites(q);
  solvation_settings.solvation_type = "GB";
  solvation_settings.born_radius_type = "OBC";
  solvation_settings.dielectric_offset = 0.09;
  term_switches.solvateterm = term_switches.born_radii_term = true;
  potential_smoothing.use_smoothing = false;
  cutoff_settings.charge_cutoff = cutoff_settings.charge_taper = 1.0e16;
  energy_gradient.resize(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  prepare_openmp_environment(argv);
  register_subsystems();
  if (argc < 4 || !read_system(argv[1])) {
    std::fprintf(stderr, "usage: obc_compare SYSTEM THREADS EVALUATIONS [coulomb] [GRADIENT-FILE]\n");
    return 1;
  }
  openmp_settings.thread_count = std::max(1, std::atoi(argv[2]));
  const int evaluations = std::max(1, std::atoi(argv[3]));
  int next = 4;
  const bool coulomb = argc > next && std::strcmp(argv[next], "coulomb") == 0;
  if (coulomb) ++next;
  const char* gradient_file = argc > next ? argv[next] : nullptr;
  cutoffkeys();
  bench::time_evaluations(evaluations, [&] {
    bornradii();
    esolv1();
    double energy = energy_components.energy_solv;
    if (coulomb) {
      echarge1();
      energy += energy_components.energy_charge;
    }
    return energy;
  });
  const EnergyGradient& g = energy_gradient;
  if (gradient_file != nullptr &&
      !bench::write_gradient(gradient_file, [&](int a, int i) {
        return g.gradient_solv(a, i) + (coulomb ? g.gradient_charge(a, i) : 0.0);
      }))
    return 1;
  return 0;
}
