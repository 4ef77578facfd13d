#include "vdw/vdw_annealing_forms.h"

#include <string>

#include "frame/io.h"
#include "frame/run_control.h"
#include "system/term_switches.h"
#include "vdw/vdw_routines.h"

namespace varnos {

namespace {

VdwForm minimisation_form = VdwForm::lennard_jones;

const RunReset kRunReset([] {
  minimisation_form = VdwForm::lennard_jones;
});

}  // namespace

void setup_annealing_vdw_forms() {
  const VdwSettings& s = vdw_settings;
  const VdwForm own = s.vdwtype;
  minimisation_form = own == VdwForm::gaussian ? VdwForm::lennard_jones : own;
  // An expansion loaded from GAUSSTYPE is the annealing's own.  Without one
  // the smoothed Gaussian form would anneal with no van der Waals energy at
  // all, so a form is annealed through the two-Gaussian fit that its
  // dispatcher uses under smoothing; forms without such a fit take the
  // Lennard-Jones fit of their pair radii and depths, the curve that the
  // minimisation of a "GAUSSIAN" force field evaluates.
  if (!term_switches.vdwterm || s.gauss_term_count > 0) return;
  if (own == VdwForm::buckingham) {
    load_buckingham_fit();
    return;
  }
  load_lennard_jones_fit();
  if (own != VdwForm::lennard_jones)
    write_message(" GAUSSANNEAL  --  Annealing " + std::string(vdw_form_name(own)) +
                  " vdw Potential with the Lennard-Jones Gaussian Fit");
}

VdwForm minimisation_vdw_form() { return minimisation_form; }

}  // namespace varnos
