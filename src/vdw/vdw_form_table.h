// The routines of each van der Waals form, looked up by the form that the
// VDWTYPE keyword (or the annealing) set: the dispatchers of the energy terms,
// the Hessian rows and diagonal and the long-range correction take their
// form's routines from here instead of comparing names.
#pragma once

#include "frame/arrays.h"
#include "system/ff_settings.h"

namespace varnos {

// The pair curve that the long-range correction integrates.
enum class VdwTail { none, lennard_jones, buffered, exp6 };

using VdwRowRoutine = void (*)(int i, const Array1<double>& xred, const Array1<double>& yred,
                               const Array1<double>& zred);
// Adds the form's Hessian diagonal of every atom k with receives[k] != 0.
using VdwDiagonalRoutine = void (*)(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                                    const Array1<double>& zred, const unsigned char* receives);

struct VdwFormRoutines {
  void (*energy)();
  void (*energy_gradient)();
  VdwRowRoutine rows;
  VdwDiagonalRoutine diagonal;
  VdwTail tail;
};

const VdwFormRoutines& vdw_form_routines(VdwForm form);
// The routines of the form in force.
inline const VdwFormRoutines& current_vdw_routines() { return vdw_form_routines(vdw_settings.vdwtype); }

}  // namespace varnos
