// Cut-off and taper settings of every interaction kind.
#pragma once

#include <string_view>

#include "frame/arrays.h"

namespace varnos {

struct CutoffSettings {
  double vdw_cutoff = 0.0, charge_cutoff = 0.0, dipole_cutoff = 0.0, mpole_cutoff = 0.0;
  double vdw_taper = 0.0, charge_taper = 0.0, dipole_taper = 0.0, mpole_taper = 0.0;
  double ewald_cutoff = 0.0;
  double usolve_cutoff = 0.0;
  bool use_ewald = false;
  bool use_lights = false;
  bool use_lists = false;
  bool use_vdw_list = false;
  bool use_charge_list = false;
  bool use_mpole_list = false;
  bool use_usolve_list = false;
  // The keyword line that set each cut-off as it stands (0: its preset, or a
  // distance derived from the keyword's value), so that a cut-off the cell
  // cannot hold is named with its line.
  int vdw_cutoff_line = 0, charge_cutoff_line = 0, dipole_cutoff_line = 0, mpole_cutoff_line = 0;
  int ewald_cutoff_line = 0, usolve_cutoff_line = 0;
};
extern CutoffSettings cutoff_settings;

struct CutoffState {
  double current_cutoff = 0.0;
  int current_cutoff_line = 0;  // the keyword line that set current_cutoff, 0 if none
  double current_cutoff_squared = 0.0;
  double current_taper_start = 0.0;
  double current_taper_start_squared = 0.0;
  Fixed1<double, 6> taper_coefficients;         // c0 .. c5 in slots 1 .. 6
  Fixed1<double, 8> charge_shift_coefficients;  // f0 .. f7 in slots 1 .. 8
};
extern CutoffState cutoff_state;

void cutoffkeys();
void cuttaper(std::string_view mode);

}  // namespace varnos
