#include "energy/energy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "energy/energy_state.h"
#include "energy/structure_services.h"
#include "energy/term_table.h"
#include "energy/terms.h"
#include "frame/recoverable_stop.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

EnergyComponents energy_components;
EnergyGradient energy_gradient;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  energy_components = EnergyComponents{};
  energy_gradient = EnergyGradient{};
});

}  // namespace

void EnergyGradient::resize(int n) {
  gradient_total.assign(3, n, 0.0);
  for (int k = 1; k <= ENERGY_SLOTS; ++k) slot(k).assign(3, n, 0.0);
}

namespace {

// Preparation shared by both dispatchers: whole molecules into the cell,
// current neighbour lists, the plain cell without replicas (each term with a
// cut-off asks for the replicas it needs), Born radii and the pi-system turn.
void prepare_evaluation() {
  if (periodic_box.use_periodic && !fold_control.fold_suppressed) foldmols();
  if (cutoff_settings.use_lists) listupdate();
  replica(0.0);
  if (term_switches.born_radii_term) update_born_radii();
  if (term_switches.pisystem_term) update_pi_system();
}

// Sum of the 24 components, added in slot order.
double component_sum() {
  double total = energy_components.slot(1);
  for (int k = 2; k <= ENERGY_SLOTS; ++k) total += energy_components.slot(k);
  return total;
}

// Whether an (axis, atom) array has the shape for n atoms.
bool holds_atoms(const Array2<double>& a, int n) { return a.allocated() && a.size1() == 3 && a.size2() == n; }

// Sets an (axis, atom) array to zero for n atoms, sizing it when its shape differs.
void zero_array(Array2<double>& a, int n) {
  if (!holds_atoms(a, n))
    a.assign(3, n, 0.0);
  else
    a.fill(0.0);
}

// Sets an array to zero unless it already is (a read costs less than a write).
// The values are tested in blocks, each as one vector loop over their bits
// without the sign (so that -0 counts as zero, as a comparison with 0 has it).
void clear_if_written(Array2<double>& a, int n) {
  if (!holds_atoms(a, n)) {
    a.assign(3, n, 0.0);
    return;
  }
  constexpr long kBlock = 1024;
  const double* p = a.data();
  for (long first = 0, size = 3L * n; first < size; first += kBlock) {
    const long last = std::min(size, first + kBlock);
    std::uint64_t bits = 0;
#pragma omp simd reduction(| : bits)
    for (long k = first; k < last; ++k) bits |= std::bit_cast<std::uint64_t>(p[k]) << 1;
    if (bits != 0) {
      a.fill(0.0);
      return;
    }
  }
}

// Stops the run when the total is not a finite number; inside an annealing
// step only the step's attempt, which the integrator then retries shorter.
void check_total(double total, const char* routine) {
  if (std::isfinite(total)) return;
  recoverable_stop(std::string(" ") + routine + "  --  Illegal Value for the Total Potential Energy");
}

}  // namespace

double energy() {
  for (int k = 1; k <= ENERGY_SLOTS; ++k) energy_components.slot(k) = 0.0;
  prepare_evaluation();
  for (const int k : energy_order)
    if (routines_run(k)) term_row(k).energy();
  energy_components.energy_total = component_sum();
  check_total(energy_components.energy_total, "ENERGY");
  return energy_components.energy_total;
}

void gradient(double& e, Array2<double>& derivs) { gradient_with_diagonal(e, derivs, nullptr); }

void gradient_with_diagonal(double& e, Array2<double>& derivs, Array1<double>* diag) {
  const int n = atom_table.atom_count;
  EnergyGradient& g = energy_gradient;
  // Slots whose routines run are cleared for them; the arrays of the others
  // are only checked, since they are zero unless something wrote them since.
  bool called[ENERGY_SLOTS + 1];
  for (int k = 1; k <= ENERGY_SLOTS; ++k) {
    called[k] = slot_runs(k);
    energy_components.slot(k) = 0.0;
    if (called[k])
      zero_array(g.slot(k), n);
    else
      clear_if_written(g.slot(k), n);
  }
  g.virial.fill(0.0);
  energy_components.energy_intermolecular = 0.0;
  prepare_evaluation();

  for (const int k : gradient_order) {
    if (!routines_run(k)) continue;
    const TermRow& row = term_row(k);
    if (diag != nullptr && row.gradient_diagonal != nullptr)
      row.gradient_diagonal(*diag);
    else
      row.energy_gradient();
  }

  energy_components.energy_total = component_sum();
  e = energy_components.energy_total;
  // Total gradient: the term arrays added in slot order.  A term routine may
  // have resized its own array; every array holds n atoms here.  The first
  // called slot sets every element of the total; without one it is zero.
  const bool any_called = std::find(called + 1, called + ENERGY_SLOTS + 1, true) != called + ENERGY_SLOTS + 1;
  if (!any_called || !holds_atoms(g.gradient_total, n)) zero_array(g.gradient_total, n);
  if (!holds_atoms(derivs, n)) derivs.assign(3, n, 0.0);
  // The arrays of slots whose routine did not run are zero, and adding a zero
  // changes a sum at most from -0 to +0; so the called slots are added in
  // slot order and one +0 is added at the end when any slot was left out,
  // which gives the sum over all 24 slots bit for bit.
  double* total = g.gradient_total.data();
  const long size = 3L * n;
  bool started = false, skipped = false;
  for (int k = 1; k <= ENERGY_SLOTS; ++k) {
    if (!called[k]) {
      skipped = true;
      continue;
    }
    const double* term = g.slot(k).data();
    if (!started) {
      for (long p = 0; p < size; ++p) total[p] = term[p];
      started = true;
    } else {
      for (long p = 0; p < size; ++p) total[p] += term[p];
    }
  }
  double* out = derivs.data();
  for (long p = 0; p < size; ++p) {
    if (skipped) total[p] += 0.0;
    out[p] = total[p];
  }

  check_total(e, "GRADIENT");
}

}  // namespace varnos
