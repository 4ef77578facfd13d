// Time of one sparse Hessian of a valence system: a conjugated chain of
// carbons, each with one hydrogen (every carbon a trivalent centre), carrying
// bonds, "IN-PLANE" and harmonic angles, stretch-bend, Urey-Bradley,
// angle-angle, out-of-plane bend and out-of-plane distance terms.
// Arguments: atoms, mode.  Modes:
//   0  packed Hessian, storage cut-off 0 (the whole upper triangle is stored:
//      5.4 GB of packed arrays at 10,000 atoms)
//   1  packed Hessian, storage cut-off 1e-8 (the blocks the terms couple)
//   2  the diagonal alone, as the annealing equations ask for it
//   3  as 1, with a switched-on term that can reach every atom (the charge
//      term, empty here), so that the row sets are cleared and scanned over
//      all atoms for every atom
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace {

using namespace varnos;

int add_bond(int a, int b) {
  BondList& bl = bond_list;
  const int t = ++bl.bond_count;
  bl.bond_atoms(1, t) = a;
  bl.bond_atoms(2, t) = b;
  bond_params.bond_k(t) = a % 2 == 1 && b % 2 == 1 ? 450.0 : 360.0;
  bond_params.bond_length(t) = a % 2 == 1 && b % 2 == 1 ? 1.40 : 1.08;
  return t;
}

int add_angle(int a, int b, int c, int d, const char* kind) {
  AngleList& al = angle_list;
  const int t = ++al.angle_count;
  al.angle_atoms(1, t) = a;
  al.angle_atoms(2, t) = b;
  al.angle_atoms(3, t) = c;
  al.angle_atoms(4, t) = d;
  angle_params.angle_kind(t) = kind;
  angle_params.angle_k(t) = 55.0;
  angle_params.angle_ideal(t) = 120.0;
  return t;
}

// Carbons 1, 3, 5, ... on a puckered zigzag, hydrogen 2k on carbon 2k-1.
void build_chain(int n) {
  reset_run_state();
  reset_ff_settings();
  reset_valence_params();
  const int carbons = n / 2;
  atom_table.atom_count = n;
  atom_table.resize(n);
  for (int k = 1; k <= carbons; ++k) {
    const int c = 2 * k - 1, h = 2 * k;
    const double side = k % 2 == 0 ? 1.0 : -1.0;
    atom_table.x(c) = 1.21 * k;
    atom_table.y(c) = 0.70 * side;
    atom_table.z(c) = 0.15 * std::sin(0.9 * k);
    atom_table.x(h) = 1.21 * k + 0.05;
    atom_table.y(h) = 1.78 * side;
    atom_table.z(h) = 0.2 * std::cos(0.7 * k);
  }
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  active_atoms.active_count = n;

  bond_list.bond_atoms.allocate(1, 2, 1, n);
  bond_params.resize(n);
  angle_list.angle_atoms.allocate(1, 4, 1, 3 * carbons);
  angle_params.resize(3 * carbons);
  for (int k = 1; k <= carbons; ++k) {
    if (k > 1) add_bond(2 * k - 3, 2 * k - 1);
    add_bond(2 * k - 1, 2 * k);
  }
  StrbndTerms& sb = strbnd_terms;
  UreyTerms& ub = urey_terms;
  AngangTerms& aa = angang_terms;
  OpbendTerms& ob = opbend_terms;
  OpdistTerms& od = opdist_terms;
  sb.strbnd_list.allocate(1, 3, 1, 3 * carbons);
  sb.strbnd_k.allocate(1, 2, 1, 3 * carbons);
  ub.urey_list.allocate(1, 3, 1, carbons);
  ub.urey_k.allocate(1, carbons);
  ub.urey_distance.allocate(1, carbons);
  aa.angang_list.allocate(1, 2, 1, 3 * carbons);
  aa.angang_k.allocate(1, 3 * carbons);
  ob.opbend_list.allocate(1, 3 * carbons);
  ob.opbend_k.allocate(1, 3 * carbons);
  od.opdist_list.allocate(1, 4, 1, carbons);
  od.opdist_k.allocate(1, carbons);
  for (int k = 2; k < carbons; ++k) {
    const int prev = 2 * k - 3, c = 2 * k - 1, next = 2 * k + 1, h = 2 * k;
    const int centre_angles[3] = {add_angle(prev, c, next, h, "IN-PLANE"), add_angle(prev, c, h, next, "HARMONIC"),
                                  add_angle(next, c, h, prev, "HARMONIC")};
    for (int s = 0; s < 3; ++s) {
      const int a = centre_angles[s];
      const int t = ++sb.strbnd_count;
      sb.strbnd_list(1, t) = a;
      sb.strbnd_list(2, t) = 1;
      sb.strbnd_list(3, t) = 1;
      sb.strbnd_k(1, t) = 11.0;
      sb.strbnd_k(2, t) = 9.0;
      const int o = ++ob.opbend_count;
      ob.opbend_list(o) = a;
      ob.opbend_k(o) = 14.0;
      const int p = ++aa.angang_count;
      aa.angang_list(1, p) = a;
      aa.angang_list(2, p) = centre_angles[(s + 1) % 3];
      aa.angang_k(p) = -4.0;
    }
    const int u = ++ub.urey_count;
    ub.urey_list(1, u) = prev;
    ub.urey_list(2, u) = c;
    ub.urey_list(3, u) = next;
    ub.urey_k(u) = 7.5;
    ub.urey_distance(u) = 2.42;
    const int q = ++od.opdist_count;
    od.opdist_list(1, q) = c;
    od.opdist_list(2, q) = prev;
    od.opdist_list(3, q) = next;
    od.opdist_list(4, q) = h;
    od.opdist_k(q) = 40.0;
  }
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = k <= 7;
}

void BM_Hessian(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  build_chain(n);
  hessian_rows.hessian_cutoff = mode == 0 ? 0.0 : 1.0e-8;
  term_switches.chargeterm = mode == 3;
  SparseHessian h;
  Array1<double> diag;
  std::int64_t stored = 0;
  // The packed arrays are sized by the first call and reused after it, as
  // in the minimiser's repeated calls; the first call is not timed.
  if (mode != 2) hessian(h);
  for (auto _ : state) {
    if (mode == 2) {
      hessian_diagonal(diag);
      benchmark::DoNotOptimize(diag.data());
    } else {
      hessian(h);
      stored = h.stored;
      benchmark::DoNotOptimize(h.hessian_values.data());
    }
  }
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["us_per_atom"] =
      benchmark::Counter(static_cast<double>(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

BENCHMARK(BM_Hessian)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 2})
    ->Args({10000, 2})
    ->Args({1000, 3})
    ->Args({10000, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace
