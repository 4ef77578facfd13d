// The charge-charge term's dispatchers: smoothing first, then Ewald
// summation (neighbour list, method of lights, double loop), then the cut-off
// forms (neighbour list, method of lights, double loop).  The Hessian has one
// routine per model.
#include "electrostatics/charge_routines.h"
#include "electrostatics/electrostatic_terms.h"
#include "energy/terms.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/smoothing.h"

namespace varnos {

void echarge() {
  const CutoffSettings& c = cutoff_settings;
  if (potential_smoothing.use_smoothing)
    echarge0s();
  else if (c.use_ewald)
    c.use_charge_list ? echarge0f() : c.use_lights ? echarge0e() : echarge0d();
  else
    c.use_charge_list ? echarge0c() : c.use_lights ? echarge0b() : echarge0a();
}

void echarge1() {
  const CutoffSettings& c = cutoff_settings;
  if (potential_smoothing.use_smoothing)
    echarge1s();
  else if (c.use_ewald)
    c.use_charge_list ? echarge1f() : c.use_lights ? echarge1e() : echarge1d();
  else
    c.use_charge_list ? echarge1c() : c.use_lights ? echarge1b() : echarge1a();
}

void echarge2(int i) {
  if (potential_smoothing.use_smoothing)
    echarge2s(i);
  else if (cutoff_settings.use_ewald)
    echarge2d(i);
  else
    echarge2a(i);
}

// The smoothed pairs in one pass; the other models row by row, each active
// atom's diagonal alone.
void echarge_diagonal(Array1<double>& diag) {
  if (potential_smoothing.use_smoothing) {
    echarge_smoothed_pass(false, &diag);
    return;
  }
  const bool ewald = cutoff_settings.use_ewald;
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    if (!active_atoms.atom_active(i)) continue;
    if (ewald)
      echarge2d_diagonal(i, diag);
    else
      echarge2a_diagonal(i, diag);
  }
}

void echarge_gradient_diagonal(Array1<double>& diag) {
  if (potential_smoothing.use_smoothing) {
    echarge_smoothed_pass(true, &diag);
    return;
  }
  echarge1();
  echarge_diagonal(diag);
}

}  // namespace varnos
