// One Lennard-Jones evaluation of an argon box read from a file, for
// side-by-side runs with another program (bench/lj_openmm.py): the van der
// Waals neighbour list brought up to date, then the energy and gradient of
// the Lennard-Jones pairs within the cut-off, tapered from the taper start.
//
//   lj_compare SYSTEM THREADS EVALUATIONS [GRADIENT-FILE]
//
// SYSTEM: a line "n edge cutoff taper" (atoms, cubic cell edge, cut-off and
// taper start in Angstrom), then n lines "x y z".  Prints the energy in
// kcal/mol (17 digits) and the process CPU time and the wall time of one
// evaluation in seconds (medians over the evaluations after a first one).
// The gradient (kcal/mol/A, one atom a line) goes to GRADIENT-FILE if named.
#include <fstream>
#include <string>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/neighbor_lists.h"

#include "argon_box.h"
#include "bench_system.h"
#include "vdw/vdw_terms.h"

namespace {

using namespace varnos;

bool read_system(const char* path, int threads) {
  std::ifstream in(path);
  int n = 0;
  double edge = 0.0, cutoff = 0.0, taper = 0.0;
  if (!(in >> n >> edge >> cutoff >> taper) || n < 2) return false;
  bench::argon_box(n, edge, cutoff, {"VDW-TAPER " + bench::full_digits(taper)});
  openmp_settings.thread_count = threads;
  for (int i = 1; i <= n; ++i)
    if (!(in >> atom_table.x(i) >> atom_table.y(i) >> atom_table.z(i))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const EnergyGradient& g = energy_gradient;
  return bench::comparison_main(
      argc, argv, "lj_compare", read_system,
      [] {
        vlist();
        elj1();
        return energy_components.energy_vdw;
      },
      [&](int a, int i) { return g.gradient_vdw(a, i); });
}
