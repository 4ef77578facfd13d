// The generalized Kirkwood model on globular clusters of polarisable water
// (3 sites per molecule with charges, dipoles and quadrupoles in Z-then-X
// frames, Thole-damped polarizabilities, each molecule one polarisation
// group; 0.0334 molecules per cubic Angstrom; GRYCUK Born radii of Bondi
// radii times 1.03, no multipole cut-off): one solvated induced-dipole solve
// (INDUCEGK, the four sets under "MUTUAL", POLAR-EPS 1e-6) and one Kirkwood
// energy and gradient (EGK1: forces, torques, Born-radius derivatives), in
// ms per call.  Both run on the calling thread.  Argument: atoms (1,000 or
// 3,000).  Counters: iterations of the solve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "electrostatics/mpole_frames.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/ff_settings.h"
#include "forcefield/multipole_sites.h"
#include "forcefield/nonbonded_sites.h"
#include "forcefield/term_switches.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "globular_points.h"
#include "polarization/induce.h"
#include "solvation/kirkwood_energy.h"
#include "solvation/solvation_tables.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/topology.h"

namespace {

using namespace varnos;

void unit(double v[3]) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int k = 0; k < 3; ++k) v[k] /= l;
}

void water_cluster(int atoms) {
  reset_run_state();
  reset_ff_settings();
  const int count = atoms / 3, n = 3 * count;
  std::mt19937 rng(17);
  // The lattice of globular_points (2.9 A) stretched to liquid water.
  std::vector<std::array<double, 3>> centres = bench::globular_points(count, rng);
  const double stretch = std::cbrt(0.041 / 0.0334);
  atom_table.resize(n);
  atom_table.atom_count = n;
  connectivity.resize(n);
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  active_atoms.active_count = n;
  molecules.atom_molecule.assign(n, 0);
  atom_groups.use_groups = false;
  MpoleSites& m = mpole_sites;
  m.mpole_count = n;
  m.mpole_atom.assign(n, 0);
  m.mpole_site_of_atom.assign(n, 0);
  m.mpole_zaxis.assign(n, 0);
  m.mpole_xaxis.assign(n, 0);
  m.mpole_yaxis.assign(n, 0);
  m.mpole_frame.assign(n, std::string("Z-then-X"));
  Array2<double>& pole = global_multipoles.mpole_global;
  pole.assign(MPOLE_VALUES, n, 0.0);
  PolarSites& p = polar_sites;
  p.polar_alpha.assign(n, 0.0);
  p.polar_damp.assign(n, 0.0);
  p.polar_alpha_root6.assign(n, 0.0);
  p.polar_count = n;
  PolarGroups& g = polar_groups;
  g.clear(n);
  g.polgroup_atoms.assign(3, n, 0);
  SolvationAtoms& s = solvation_atoms;
  s.resize(n);
  s.gk_mixing = 2.455;
  std::normal_distribution<double> gauss;
  const double bond = 0.9572, half = 0.5 * 104.52 * 3.141592653589793 / 180.0;
  for (int w = 0; w < count; ++w) {
    const int o = 3 * w + 1;
    double b[3] = {gauss(rng), gauss(rng), gauss(rng)}, e[3] = {gauss(rng), gauss(rng), gauss(rng)};
    unit(b);
    const double be = b[0] * e[0] + b[1] * e[1] + b[2] * e[2];
    for (int k = 0; k < 3; ++k) e[k] -= be * b[k];
    unit(e);
    for (int a = 0; a < 3; ++a) {
      const int i = o + a;
      const double sign = a == 1 ? 1.0 : -1.0;
      const double xyz[3] = {centres[w][0] * stretch, centres[w][1] * stretch, centres[w][2] * stretch};
      double at[3];
      for (int k = 0; k < 3; ++k)
        at[k] = xyz[k] + (a == 0 ? 0.0 : bond * (std::cos(half) * b[k] + sign * std::sin(half) * e[k]));
      atom_table.x(i) = at[0], atom_table.y(i) = at[1], atom_table.z(i) = at[2];
      molecules.atom_molecule(i) = w + 1;
      m.mpole_atom(i) = m.mpole_site_of_atom(i) = i;
      m.mpole_zaxis(i) = a == 0 ? o + 1 : o;
      m.mpole_xaxis(i) = a == 2 ? o + 1 : o + 2;
      pole(1, i) = a == 0 ? -0.52 : 0.26;
      for (int k = 0; k < 3; ++k) pole(2 + k, i) = (a == 0 ? 0.15 : -0.05) * b[k];
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) pole(5 + 3 * k + l, i) = 0.1 * (b[k] * b[l] - (k == l ? 1.0 / 3.0 : 0.0));
      p.polar_alpha(i) = a == 0 ? 0.837 : 0.496;
      p.polar_damp(i) = 0.39;
      p.polar_alpha_root6(i) = std::pow(p.polar_alpha(i), 1.0 / 6.0);
      g.polgroup_count(i) = 3;
      for (int k = 1; k <= 3; ++k) g.polgroup_atoms(k, i) = o + k - 1;
      s.solvation_radius(i) = 1.03 * (a == 0 ? 1.52 : 1.2);
      s.descreen_scale(i) = 0.69;
    }
    Connectivity& t = connectivity;
    t.count_12(o) = 2;
    t.list_12(1, o) = o + 1;
    t.list_12(2, o) = o + 2;
    for (int h : {o + 1, o + 2}) {
      t.count_12(h) = 1;
      t.list_12(1, h) = o;
      t.count_13(h) = 1;
      t.list_13(1, h) = h == o + 1 ? o + 2 : o + 1;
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
  output_control.debug = false;
  inducegk();
  for (auto _ : state) inducegk();
  state.counters["iterations"] = solve_iterations();
}

void BM_Egk1(benchmark::State& state) {
  water_cluster(static_cast<int>(state.range(0)));
  output_control.debug = false;
  inducegk();
  for (auto _ : state) {
    energy_components.energy_solv = 0.0;
    egk1();
  }
}

BENCHMARK(BM_InduceGk)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Egk1)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
