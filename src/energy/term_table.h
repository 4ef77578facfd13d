// The table of the 24 energy terms: one row per slot of the fixed term order,
// holding what the dispatchers need to run a term, clear and sum its arrays,
// and build or shortcut its Hessian rows.  The slot's switch is
// TermSwitches::slot.  Adding a term is adding a row (and its switch,
// component and gradient array beside the others).
#pragma once

#include <span>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian_index.h"
#include "frame/arrays.h"
#include "system/term_switches.h"

namespace varnos {

// Which atoms the Hessian rows of atom i may write besides i itself.
enum class RowReach {
  term_atoms,  // the atoms of the terms of the listed kinds that contain i
  every_atom,  // any atom (pair terms)
  restraints,  // as term_atoms, but any atom once group restraints or the basin are in use
};

// The routines of a slot.  Those of the valence, metal, restraint and extra
// terms stand in the table itself; those of the terms above the dispatchers
// (van der Waals, charges, dipoles, multipoles, reaction field, solvation)
// are registered when the program starts (register_term_routines).
struct TermRoutines {
  void (*energy)() = nullptr;           // energy only
  void (*energy_gradient)() = nullptr;  // energy and gradient
  void (*rows)(int i) = nullptr;        // adds the Hessian rows of atom i
  // Adds the Hessian diagonal of all atoms in one pass (nullptr: from the rows).
  void (*diagonal)(Array1<double>& diag) = nullptr;
  // Energy, gradient and the Hessian diagonal of all atoms in one pass
  // (nullptr: the energy-and-gradient routine, then the diagonal).
  void (*gradient_diagonal)(Array1<double>& diag) = nullptr;
  // Whether the routines have anything to evaluate (nullptr: always); a slot
  // without work is neither called nor cleared, its component and array
  // being zero already.
  bool (*has_work)() = nullptr;
  // Whether the one-pass diagonal serves under the current settings
  // (nullptr: whenever there is one); otherwise the diagonal comes from the
  // rows.
  bool (*diagonal_serves)() = nullptr;
  // The rows of the atoms on several threads at once, where the call allows
  // it (nullptr: never).  prepare_concurrent_rows(rows), once before the rows
  // of that many atoms and after the Hessian's set-up, returns the threads
  // they may use (0: not in this call); concurrent_rows(i, h) then adds the
  // rows of atom i to the row set h exactly as rows(i) adds them to
  // hessian_rows, and may run for different atoms at once.
  int (*prepare_concurrent_rows)(int rows) = nullptr;
  void (*concurrent_rows)(int i, HessianRows& h) = nullptr;

  bool operator==(const TermRoutines&) const = default;
};

struct TermRow : TermRoutines {
  const char* name;                      // short name of the component
  int also_on;                           // a second slot whose switch also runs the routines, or 0
  int filled_by;                         // the slot whose routines fill this one's component and array
  double EnergyComponents::*component;   // the slot's energy component
  Array2<double> EnergyGradient::*gradient;  // the slot's gradient array
  RowReach reach;
  std::span<const HessianTermKind> kinds;  // with term_atoms and restraints
  // Whether the routines come by registration (register_term_routines); the
  // dispatchers stop with a message when such a slot is switched on and
  // nothing was registered.
  bool by_registration = false;
};

// Whether the slot's Hessian diagonal comes from its one-pass routine.
inline bool one_pass_diagonal(const TermRow& row) {
  return row.diagonal != nullptr && (row.diagonal_serves == nullptr || row.diagonal_serves());
}

// The row of slot k (1..ENERGY_SLOTS).
const TermRow& term_row(int slot);

// Registers the routines of a slot whose row awaits them; a second, different
// set stops the program.
void register_term_routines(int slot, const TermRoutines& routines);

// The orders in which the dispatchers call the slots: the energy-only order
// takes the restraints before the copper term, the others follow the slots.
extern const int energy_order[ENERGY_SLOTS];
extern const int gradient_order[ENERGY_SLOTS];
extern const int hessian_order[ENERGY_SLOTS];

// Whether the routines that fill slot k run under the current switches.
bool slot_runs(int slot);
// Whether the slot's own routines run (its switch or its second switch is on,
// it has routines of its own and they have work).
bool routines_run(int slot);

}  // namespace varnos
