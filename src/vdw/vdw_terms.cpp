// Dispatchers of the van der Waals term: one per form for the energy and for
// the energy with gradient.  Each picks its variant by the smoothing method
// and the pair search; all forms but the Gaussian then add the long-range
// correction when it is switched on.
#include <string>

#include "energy/energy.h"
#include "energy/terms.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/pair_layer.h"
#include "system/smoothing.h"
#include "vdw/vdw_hessian.h"
#include "vdw/vdw_routines.h"
#include "vdw/vdw_smoothed.h"
#include "vdw/vdw_terms.h"

namespace varnos {

namespace {

void add_correction() {
  if (!vdw_settings.vdw_correction) return;
  double e = 0.0;
  evcorr(e);
  energy_components.energy_vdw += e;
}

void add_correction_with_virial() {
  if (!vdw_settings.vdw_correction) return;
  double e = 0.0, v = 0.0;
  evcorr1(e, v);
  energy_components.energy_vdw += e;
  Fixed2<double, 3, 3>& vir = energy_gradient.virial;
  vir(1, 1) += v;
  vir(2, 2) += v;
  vir(3, 3) += v;
}

void load_fit(double a1, double b1, double a2, double b2) {
  VdwSettings& s = vdw_settings;
  s.gauss_term_count = 2;
  s.gauss_terms(1, 1) = a1;
  s.gauss_terms(2, 1) = b1;
  s.gauss_terms(1, 2) = a2;
  s.gauss_terms(2, 2) = b2;
}

[[noreturn]] void stophat_buckingham(const char* routine) {
  write_message(std::string(" ") + routine + "  --  Stophat Smoothing not Available for Buckingham vdw Potential");
  fatalstop();
}

}  // namespace

void load_lennard_jones_fit() { load_fit(14487.1, 11.404150184702447, -5.55338, 1.5438568576991818); }
void load_buckingham_fit() { load_fit(3423.562, 12.212189210763075, -6.50376, 1.997408276924538); }

void elj1smooth() {
  load_lennard_jones_fit();
  egauss1();
}

void ebuck1smooth() {
  load_buckingham_fit();
  egauss1();
}

void elj() {
  const PotentialSmoothing& s = potential_smoothing;
  const CutoffSettings& c = cutoff_settings;
  if (s.use_stophat) {
    elj0d();
  } else if (s.use_smoothing) {
    load_lennard_jones_fit();
    egauss();
  } else if (c.use_vdw_list) {
    elj0c();
  } else if (c.use_lights) {
    elj0b();
  } else {
    elj0a();
  }
  add_correction();
}

void elj1() {
  const PotentialSmoothing& s = potential_smoothing;
  const CutoffSettings& c = cutoff_settings;
  if (s.use_stophat) {
    elj1stophat();
  } else if (s.use_smoothing) {
    elj1smooth();
  } else if (c.use_vdw_list) {
    elj1c();
  } else if (c.use_lights) {
    elj1b();
  } else {
    elj1a();
  }
  add_correction_with_virial();
}

void ebuck() {
  const PotentialSmoothing& s = potential_smoothing;
  const CutoffSettings& c = cutoff_settings;
  if (s.use_stophat) stophat_buckingham("EBUCK");
  if (s.use_smoothing) {
    load_buckingham_fit();
    egauss();
  } else if (c.use_vdw_list) {
    ebuck0c();
  } else if (c.use_lights) {
    ebuck0b();
  } else {
    ebuck0a();
  }
  add_correction();
}

void ebuck1() {
  const PotentialSmoothing& s = potential_smoothing;
  const CutoffSettings& c = cutoff_settings;
  if (s.use_stophat) stophat_buckingham("EBUCK1");
  if (s.use_smoothing) {
    ebuck1smooth();
  } else if (c.use_vdw_list) {
    ebuck1c();
  } else if (c.use_lights) {
    ebuck1b();
  } else {
    ebuck1a();
  }
  add_correction_with_virial();
}

// The MM3 hydrogen-bond and buffered 14-7 forms ignore smoothing and test the
// method of lights before the neighbour list.
void emm3hb() {
  const CutoffSettings& c = cutoff_settings;
  if (c.use_lights)
    emm3hb0b();
  else if (c.use_vdw_list)
    emm3hb0c();
  else
    emm3hb0a();
  add_correction();
}

void emm3hb1() {
  const CutoffSettings& c = cutoff_settings;
  if (c.use_lights)
    emm3hb1b();
  else if (c.use_vdw_list)
    emm3hb1c();
  else
    emm3hb1a();
  add_correction_with_virial();
}

void ehal() {
  const CutoffSettings& c = cutoff_settings;
  if (c.use_lights)
    ehal0b();
  else if (c.use_vdw_list)
    ehal0c();
  else
    ehal0a();
  add_correction();
}

void ehal1() {
  const CutoffSettings& c = cutoff_settings;
  if (c.use_lights)
    ehal1b();
  else if (c.use_vdw_list)
    ehal1c();
  else
    ehal1a();
  add_correction_with_virial();
}

// The Gaussian form has no long-range correction.
void egauss() {
  const CutoffSettings& c = cutoff_settings;
  if (potential_smoothing.use_smoothing)
    egauss0d();
  else if (c.use_vdw_list)
    egauss0c();
  else if (c.use_lights)
    egauss0b();
  else
    egauss0a();
}

void egauss1() {
  const CutoffSettings& c = cutoff_settings;
  if (potential_smoothing.use_smoothing)
    egauss1s();
  else if (c.use_vdw_list)
    egauss1c();
  else if (c.use_lights)
    egauss1b();
  else
    egauss1a();
}

bool vdw_gradient_and_diagonal_available() {
  const PotentialSmoothing& s = potential_smoothing;
  if (!s.use_smoothing || s.use_stophat || (s.use_tophat && !s.use_dem && !s.use_gda)) return false;
  const VdwForm form = vdw_settings.vdwtype;
  return form == VdwForm::lennard_jones || form == VdwForm::buckingham || form == VdwForm::gaussian;
}

// As elj1, ebuck1 and egauss1 under smoothing: the two-Gaussian fit of the
// form, the convolved pairs, and the long-range correction of the fitted forms.
void vdw_gradient_and_diagonal(Array1<double>& diag) {
  const VdwForm form = vdw_settings.vdwtype;
  if (form == VdwForm::lennard_jones) load_lennard_jones_fit();
  if (form == VdwForm::buckingham) load_buckingham_fit();
  vdw::smoothed_gaussian_pairs(vdw::SmoothedOutput::gradient_diagonal, &diag);
  if (form != VdwForm::gaussian) add_correction_with_virial();
}

void evdw_gradient_diagonal(Array1<double>& diag) {
  if (vdw_gradient_and_diagonal_available()) {
    vdw_gradient_and_diagonal(diag);
    return;
  }
  // The energy-and-gradient routine, then the diagonal pass at the reduced
  // site positions of every atom.
  evdw1();
  const int n = atom_table.atom_count;
  Array1<double> x(n), y(n), z(n);
  for (int k = 1; k <= n; ++k) pairs::reduced_site(k, x(k), y(k), z(k));
  vdw_hessian_diagonal(diag, x, y, z);
}

}  // namespace varnos
