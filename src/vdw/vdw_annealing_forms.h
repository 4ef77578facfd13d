// The van der Waals forms of the two phases of an annealing trial.  The
// annealing phase evaluates the smoothed Gaussian form with the expansion in
// force; the minimisation that ends the trial evaluates the force field's own
// form, with the Lennard-Jones form in place of the "GAUSSIAN" form.
#pragma once

#include "system/ff_settings.h"

namespace varnos {

// Run once after the force-field set-up, while vdwtype still holds the force
// field's own form: records the form of the minimisation and, when the
// van der Waals term is on and the Gaussian expansion is empty, installs a
// two-Gaussian fit for the annealing phase: the Buckingham fit for the
// "BUCKINGHAM" form, the Lennard-Jones fit for every other form, with a
// set-up line saying so for a form that has no fit of its own.
void setup_annealing_vdw_forms();

// The form of the minimisation that ends a trial (the Lennard-Jones form
// until the set-up above records another).
VdwForm minimisation_vdw_form();

}  // namespace varnos
