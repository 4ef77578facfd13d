// The generalized Kirkwood model on globular clusters of polarisable water
// (3 sites per molecule with charges, dipoles and quadrupoles in Z-then-X
// frames, Thole-damped polarizabilities, each molecule one polarisation
// group; 0.0334 molecules per cubic Angstrom; GRYCUK Born radii of Bondi
// radii times 1.03, no multipole cut-off): one solvated induced-dipole solve
// (INDUCEGK, the four sets under "MUTUAL", POLAR-EPS 1e-6) and one Kirkwood
// energy and gradient (EGK1: forces, torques, Born-radius derivatives), in
// ms per call (wall time).  Arguments: atoms (1,000 or 3,000) and the thread
// count of the pair walks (1 or 8).  Counters: iterations of the solve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "bench_system.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/solvation_tables.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "globular_points.h"
#include "polarization/induce.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/gk_fields.h"
#include "solvation/solvation_terms.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"
#include "water_sites.h"

namespace {

using namespace varnos;

void water_cluster(int atoms) {
  reset_run_state();
  reset_ff_settings();
  const int count = atoms / 3, n = 3 * count;
  std::mt19937 rng(17);
  // The lattice of globular_points (2.9 A) stretched to liquid water.
  std::vector<std::array<double, 3>> centres = bench::globular_points(count, rng);
  const double stretch = std::cbrt(0.041 / 0.0334);
  bench::unbonded_atoms(n, 0);
  bench::size_water_sites(n);
  MpoleSites& m = mpole_sites;
  m.mpole_zaxis.assign(n, 0);
  m.mpole_xaxis.assign(n, 0);
  m.mpole_yaxis.assign(n, 0);
  m.mpole_frame.assign(n, std::string("Z-then-X"));
  SolvationAtoms& s = solvation_atoms;
  s.resize(n);
  s.gk_mixing = 2.455;
  std::normal_distribution<double> gauss;
  for (int w = 0; w < count; ++w) {
    const int o = 3 * w + 1;
    const double c[3] = {centres[w][0] * stretch, centres[w][1] * stretch, centres[w][2] * stretch};
    bench::place_water(o, c, rng, gauss);
    for (int i = o; i <= o + 2; ++i) {
      molecules.atom_molecule(i) = w + 1;
      m.mpole_zaxis(i) = i == o ? o + 1 : o;
      m.mpole_xaxis(i) = i == o + 2 ? o + 1 : o + 2;
      s.solvation_radius(i) = 1.03 * (i == o ? 1.52 : 1.2);
      s.descreen_scale(i) = 0.69;
    }
  }
  InducedDipoles& u = induced_dipoles;
  for (Array2<double>* set : {&u.induced_d, &u.induced_p, &u.induced_solv_d, &u.induced_solv_p})
    set->assign(3, n, 0.0);
  TermSwitches& ts = term_switches;
  ts.polarizeterm = ts.mpoleterm = ts.solvateterm = ts.born_radii_term = true;
  solvation_settings.solvation_type = "GK";
  solvation_settings.born_radius_type = "GRYCUK";
  solvation_settings.dielectric_offset = 0.0;
  polar_solver_settings.polarization_type = "MUTUAL";
  polar_solver_settings.polar_eps = 1.0e-6;
  cutoffkeys();
  bornradii();
  EnergyGradient& eg = energy_gradient;
  eg.gradient_solv.assign(3, n, 0.0);
  born_radii.born_deriv.assign(n, 0.0);
  born_radii.born_deriv_polar.assign(n, 0.0);
}

int solve_iterations() {
  output_control.debug = true;
  std::ostringstream sink;
  set_output_stream(&sink);
  inducegk();
  set_output_stream(nullptr);
  output_control.debug = false;
  const std::string text = sink.str();
  const std::size_t at = text.find("Iterations");
  return at == std::string::npos ? 0 : std::stoi(text.substr(at + 10, 5));
}

void BM_InduceGk(benchmark::State& state) {
  water_cluster(static_cast<int>(state.range(0)));
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  output_control.debug = false;
  inducegk();
  for (auto _ : state) inducegk();
  state.counters["iterations"] = solve_iterations();
}

void BM_Egk1(benchmark::State& state) {
  water_cluster(static_cast<int>(state.range(0)));
  openmp_settings.thread_count = static_cast<int>(state.range(1));
  output_control.debug = false;
  inducegk();
  for (auto _ : state) {
    energy_components.energy_solv = 0.0;
    egk1();
  }
}

void sizes_and_threads(benchmark::internal::Benchmark* b) {
  for (const int n : {1000, 3000})
    for (const int t : {1, 8}) b->Args({n, t});
}

BENCHMARK(BM_InduceGk)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Egk1)->Apply(sizes_and_threads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
