// Time of the direct multipole gradient and of the numerical multipole
// Hessian rows on periodic boxes of rigid waters with atomic multipoles
// (0.0334 molecules per cubic Angstrom on a jittered cubic lattice; oxygens
// with "Bisector" frames, hydrogens with "Z-then-X" frames; polarisation off).
//   BM_DirectMultipoleGradient: empole1() with the multipole neighbour list,
//     cut-off 7 Angstrom; argument: waters per cell edge (10: 3,000 atoms,
//     20: 24,000 atoms).  Counter: ms per call.
//   BM_EwaldMultipoleGradient: the same boxes under Ewald summation
//     (real-space cut-off 7, neighbour list; argument 10 or 20, then the
//     thread count).  Counter: ms per call.
//   BM_EwaldPolarMultipoleGradient: the Ewald boxes with Thole-damped
//     polarizabilities (each molecule one polarisation group), "MUTUAL"
//     induced dipoles to POLAR-EPS 1e-6 with the preconditioner list: the
//     frames, the solve, the reciprocal and real-space sums and the torques
//     (arguments as above).  Counter: ms per call.
//   BM_MultipoleHessianRows: empole2(i) for every atom; argument: atoms
//     (100: central differences, 1,002: forward differences).  Counter: ms
//     per atom.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "ewald/ewald_setup.h"
#include "forcefield/mpole_frames.h"
#include "frame/run_control.h"
#include "polarization/pair_cache.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"
#include "system/topology.h"
#include "water_sites.h"

namespace {

using namespace varnos;

void set_site(int k, const char* kind, int z, int x, const double (&v)[MPOLE_VALUES]) {
  MpoleSites& m = mpole_sites;
  m.mpole_atom(k) = k;
  m.mpole_frame(k) = kind;
  m.mpole_zaxis(k) = z;
  m.mpole_xaxis(k) = x;
  m.mpole_yaxis(k) = 0;
  for (int j = 1; j <= MPOLE_VALUES; ++j) m.mpole_local(j, k) = v[j - 1];
}

// n waters per cell edge; periodic with the neighbour list when periodic.
void set_up_water(int per_edge, bool periodic) {
  reset_run_state();
  const int waters = per_edge * per_edge * per_edge, n = 3 * waters;
  const double spacing = std::cbrt(1.0 / 0.0334), edge = spacing * per_edge;
  key_file.key_lines.assign(3, "");
  key_file.key_lines(1) = periodic ? "A-AXIS " + std::to_string(edge) : "";
  key_file.key_lines(2) = periodic ? "MPOLE-LIST" : "";
  key_file.key_lines(3) = "MPOLE-CUTOFF 7";
  key_file.key_line_count = 3;
  unitcell();
  cellsetup();
  atom_table.resize(n);
  atom_table.atom_count = n;
  connectivity.resize(n);
  molecules.atom_molecule.assign(n, 0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3), angle(0.0, 6.283185307179586);
  MpoleSites& m = mpole_sites;
  m = MpoleSites{};
  m.mpole_count = n;
  m.mpole_atom.assign(n, 0);
  m.mpole_zaxis.assign(n, 0);
  m.mpole_xaxis.assign(n, 0);
  m.mpole_yaxis.assign(n, 0);
  m.mpole_frame.assign(n, std::string());
  m.mpole_local.assign(MPOLE_VALUES, n, 0.0);
  const double oxygen[MPOLE_VALUES] = {-0.51966, 0, 0, 0.14279, 0.37928, 0, 0, 0, -0.41809, 0, 0, 0, 0.03881};
  const double hydrogen[MPOLE_VALUES] = {0.25983, -0.03859, 0, -0.05818, -0.03673, 0,      -0.00203,
                                         0,       -0.1021,  0, -0.00203, 0,        0.13883};
  int w = 0;
  for (int a = 0; a < per_edge; ++a)
    for (int b = 0; b < per_edge; ++b)
      for (int c = 0; c < per_edge; ++c) {
        const int o = 3 * w + 1;
        const double ox = a * spacing + jitter(rng) - edge / 2, oy = b * spacing + jitter(rng) - edge / 2,
                     oz = c * spacing + jitter(rng) - edge / 2, t = angle(rng);
        // Two hydrogens 0.957 Angstrom from the oxygen, 104.5 degrees apart, in a turned plane.
        const double h[2][3] = {{0.757, 0.586, 0.0}, {-0.757, 0.586, 0.0}};
        for (int k = 0; k < 3; ++k) {
          const int atom = o + k;
          const double lx = k == 0 ? 0.0 : h[k - 1][0], ly = k == 0 ? 0.0 : h[k - 1][1];
          atom_table.x(atom) = ox + std::cos(t) * lx;
          atom_table.y(atom) = oy + ly;
          atom_table.z(atom) = oz + std::sin(t) * lx;
          molecules.atom_molecule(atom) = w + 1;
        }
        set_site(o, "Bisector", o + 1, o + 2, oxygen);
        set_site(o + 1, "Z-then-X", o, o + 2, hydrogen);
        set_site(o + 2, "Z-then-X", o, o + 1, hydrogen);
        ++w;
      }
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  fold_control.fold_suppressed = true;
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  term_switches.mpoleterm = true;
  cutoffkeys();
  energy_gradient.resize(n);
  if (periodic) mlist();
}

// Times empole1() on the system as set up: ms per call.
void time_gradient(benchmark::State& state) {
  empole1();
  for (auto _ : state) {
    empole1();
    benchmark::DoNotOptimize(energy_components.energy_mpole);
  }
  state.counters["ms_per_call"] =
      benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["atoms"] = atom_table.atom_count;
}

void BM_DirectMultipoleGradient(benchmark::State& state) {
  set_up_water(static_cast<int>(state.range(0)), true);
  time_gradient(state);
}

// The keywords of the Ewald multipole runs on the given threads: the box of
// set_up_water, the multipole neighbour list, Ewald summation with cut-off 7.
void ewald_keys(int threads) {
  openmp_settings.thread_count = threads;
  const char* lines[] = {"MPOLE-LIST", "EWALD", "EWALD-CUTOFF 7"};
  key_file.key_lines.assign(4, "");
  key_file.key_lines(1) = "A-AXIS " + std::to_string(periodic_box.box_length(1));
  for (int k = 0; k < 3; ++k) key_file.key_lines(k + 2) = lines[k];
  key_file.key_line_count = 4;
  cutoffkeys();
  kewald();
}

void BM_EwaldMultipoleGradient(benchmark::State& state) {
  set_up_water(static_cast<int>(state.range(0)), true);
  ewald_keys(static_cast<int>(state.range(1)));
  mlist();
  time_gradient(state);
  state.counters["threads"] = openmp_settings.thread_count;
}

// Polarizabilities, polarisation groups and 1-2 / 1-3 connectivity for the
// waters of set_up_water, zero induced dipoles, "MUTUAL" polarisation on.
void make_polarisable() {
  const int n = atom_table.atom_count;
  PolarSites& p = polar_sites;
  p.polar_count = n;
  p.polar_alpha.assign(n, 0.0);
  p.polar_damp.assign(n, 0.0);
  p.polar_alpha_root6.assign(n, 0.0);
  polar_groups.clear(n);
  polar_groups.polgroup_atoms.assign(3, n, 0);
  for (int o = 1; o < n; o += 3) {
    bench::water_polarisation(o);
    bench::water_connectivity(o);
  }
  induced_dipoles.induced_d.assign(3, n, 0.0);
  induced_dipoles.induced_p.assign(3, n, 0.0);
  term_switches.polarizeterm = true;
  polar_solver_settings.polarization_type = "MUTUAL";
  polar_solver_settings.polar_eps = 1.0e-6;
}

void BM_EwaldPolarMultipoleGradient(benchmark::State& state) {
  set_up_water(static_cast<int>(state.range(0)), true);
  make_polarisable();
  ewald_keys(static_cast<int>(state.range(1)));
  setup_udirect_pair_cache();
  neighbor_lists.list_rebuild_needed.fill(true);
  mlist();
  ulist();
  reserve_udirect_pairs_for_list();
  time_gradient(state);
  state.counters["threads"] = openmp_settings.thread_count;
}

void BM_MultipoleHessianRows(benchmark::State& state) {
  const int waters = static_cast<int>(state.range(0)) / 3;
  // The smallest cube of waters that holds the count, trimmed to it.
  int per_edge = 1;
  while (per_edge * per_edge * per_edge < waters) ++per_edge;
  set_up_water(per_edge, false);
  const int n = 3 * waters;
  atom_table.atom_count = mpole_sites.mpole_count = n;
  energy_gradient.resize(n);
  HessianRows& h = hessian_rows;
  for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) r->assign(3, n, 0.0);
  mpolechiral();
  mpolerotate();
  for (auto _ : state)
    for (int i = 1; i <= n; ++i) empole2(i);
  state.counters["ms_per_atom"] =
      benchmark::Counter(1e-3 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["atoms"] = n;
}

}  // namespace

BENCHMARK(BM_DirectMultipoleGradient)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EwaldMultipoleGradient)
    ->Args({10, 1})
    ->Args({10, 8})
    ->Args({20, 1})
    ->Args({20, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EwaldPolarMultipoleGradient)->Args({10, 1})->Args({10, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultipoleHessianRows)->Arg(99)->Arg(1002)->Unit(benchmark::kMillisecond)->Iterations(1);
