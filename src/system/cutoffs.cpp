#include "system/cutoffs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/ff_settings.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"

namespace varnos {

CutoffSettings cutoff_settings;
CutoffState cutoff_state;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  cutoff_settings = CutoffSettings{};
  cutoff_state = CutoffState{};
});

}  // namespace

namespace {

constexpr double kNoCutoff = 1.0e12;
// The shortest Ewald real-space cut-off: a shorter one ends the screened sum
// before the closest atom pairs, and the coefficient derived from it (above
// 4 per Angstrom) asks for a charge grid finer than any cell of useful size
// can hold.
constexpr double kShortestEwaldCutoff = 1.0;
ValueRange ewald_cutoffs() {
  return ValueRange(kShortestEwaldCutoff, false, HUGE_VAL, false, "Ewald Cut-offs", "Angstrom");
}
// Rows of a fresh list start this long; the builds lengthen them as needed.
constexpr int kInitialListRow = 8;

// (Re)allocates one list's storage for n sites, or frees it when not in use.
void allocate_list(bool in_use, int n, Array1<int>& count, Array2<int>& entries, Array2<double>& saved) {
  count.release();
  entries.release();
  saved.release();
  if (!in_use) return;
  count.allocate(1, n);
  entries.allocate(1, kInitialListRow, 1, n);
  saved.allocate(1, 3, 1, n);
}

}  // namespace

void cutoffkeys() {
  CutoffSettings& s = cutoff_settings;
  NeighborLists& nl = neighbor_lists;

  const double base = periodic_box.use_periodic ? 9.0 : kNoCutoff;
  s.vdw_cutoff = s.charge_cutoff = s.dipole_cutoff = s.mpole_cutoff = base;
  s.vdw_cutoff_line = s.charge_cutoff_line = s.dipole_cutoff_line = s.mpole_cutoff_line = 0;
  s.ewald_cutoff_line = s.usolve_cutoff_line = 0;
  s.vdw_taper = 0.9;
  s.charge_taper = 0.65;
  s.dipole_taper = 0.75;
  s.mpole_taper = 0.65;
  s.ewald_cutoff = 7.0;
  s.usolve_cutoff = 4.5;
  nl.list_buffer = 2.0;
  nl.usolve_buffer = 2.0;
  s.use_ewald = s.use_lights = s.use_lists = false;
  s.use_vdw_list = s.use_charge_list = s.use_mpole_list = s.use_usolve_list = false;
  for (int k = 1; k <= 4; ++k) nl.list_rebuild_needed(k) = true;
  bool truncate = false;

  for (const KeyRecord& r : key_records({"EWALD", "EWALD-CUTOFF", "USOLVE-CUTOFF", "TRUNCATE", "LIGHTS",
                                          "NEIGHBOR-LIST", "VDW-LIST", "CHG-LIST", "MPOLE-LIST", "CUTOFF",
                                          "VDW-CUTOFF", "CHG-CUTOFF", "DPL-CUTOFF", "MPOLE-CUTOFF", "TAPER",
                                          "VDW-TAPER", "CHG-TAPER", "DPL-TAPER", "MPOLE-TAPER", "LIST-BUFFER",
                                          "USOLVE-BUFFER"})) {
    const int i = r.line;
    const std::string& keyword = r.keyword;
    LineValues values("CUTOFFKEYS", i, OnRefusal::stop_after_setup);
    // A taper start is a fraction of its cut-off (below 1) or a distance:
    // a negative one lies outside every cut-off.
    auto taper = [&](double& target) { return values.real(target, values_from(0.0), Presence::required); };
    // A cut-off distance must be positive: zero would switch its interactions
    // off and a negative one acts through its square with a wrong taper.
    auto distance = [&](double& target, int& line, const ValueRange& range = values_above(0.0)) {
      if (!values.real(target, range, Presence::required)) return false;
      line = i;
      return true;
    };
    // A list buffer widens the lists beyond their cut-off: a negative one
    // would leave pairs within the cut-off out of them.
    auto buffer = [&](double& target) { values.real(target, values_from(0.0), Presence::required); };
    if (keyword == "EWALD") {
      s.use_ewald = true;
    } else if (keyword == "EWALD-CUTOFF") {
      distance(s.ewald_cutoff, s.ewald_cutoff_line, ewald_cutoffs());
    } else if (keyword == "USOLVE-CUTOFF") {
      // Zero leaves the preconditioner its diagonal blocks alone; a negative
      // cut-off would act through its square.
      if (values.real(s.usolve_cutoff, values_from(0.0), Presence::required)) s.usolve_cutoff_line = i;
    } else if (keyword == "TRUNCATE") {
      truncate = true;
    } else if (keyword == "LIGHTS") {
      s.use_lights = true;
    } else if (keyword == "NEIGHBOR-LIST") {
      s.use_lists = s.use_vdw_list = s.use_charge_list = s.use_mpole_list = s.use_usolve_list = true;
    } else if (keyword == "VDW-LIST") {
      s.use_lists = s.use_vdw_list = true;
    } else if (keyword == "CHG-LIST") {
      s.use_lists = s.use_charge_list = true;
    } else if (keyword == "MPOLE-LIST") {
      s.use_lists = s.use_mpole_list = s.use_usolve_list = true;
    } else if (keyword == "CUTOFF") {
      double v = 0.0;
      int line = 0;
      if (distance(v, line)) {
        s.vdw_cutoff = s.charge_cutoff = s.dipole_cutoff = s.mpole_cutoff = s.ewald_cutoff = v;
        s.vdw_cutoff_line = s.charge_cutoff_line = s.dipole_cutoff_line = s.mpole_cutoff_line =
            s.ewald_cutoff_line = line;
      }
    } else if (keyword == "VDW-CUTOFF") {
      distance(s.vdw_cutoff, s.vdw_cutoff_line);
    } else if (keyword == "CHG-CUTOFF") {
      distance(s.charge_cutoff, s.charge_cutoff_line);
    } else if (keyword == "DPL-CUTOFF") {
      distance(s.dipole_cutoff, s.dipole_cutoff_line);
    } else if (keyword == "MPOLE-CUTOFF") {
      distance(s.mpole_cutoff, s.mpole_cutoff_line);
    } else if (keyword == "TAPER") {
      double v = 0.0;
      if (taper(v)) s.vdw_taper = s.charge_taper = s.dipole_taper = s.mpole_taper = v;
    } else if (keyword == "VDW-TAPER") {
      taper(s.vdw_taper);
    } else if (keyword == "CHG-TAPER") {
      taper(s.charge_taper);
    } else if (keyword == "DPL-TAPER") {
      taper(s.dipole_taper);
    } else if (keyword == "MPOLE-TAPER") {
      taper(s.mpole_taper);
    } else if (keyword == "LIST-BUFFER") {
      buffer(nl.list_buffer);
    } else if (keyword == "USOLVE-BUFFER") {
      buffer(nl.usolve_buffer);
    }
    values.end();
  }

  // CUTOFF sets the Ewald cut-off with the others, which may be shorter:
  // under EWALD its value is the Ewald cut-off and is held to that range.
  if (s.use_ewald && s.ewald_cutoff_line != 0 && !ewald_cutoffs().contains(s.ewald_cutoff))
    refuse_keyword_value("CUTOFFKEYS", s.ewald_cutoff_line, "out of Range", ewald_cutoffs().statement(),
                         OnRefusal::stop_after_setup);

  const bool mutual = polar_solver_settings.polarization_type == "MUTUAL";
  if (!mutual) s.use_usolve_list = false;
  if (s.use_lists) {
    s.usolve_cutoff -= nl.usolve_buffer;
    s.usolve_cutoff_line = 0;
  }
  if (s.use_ewald) {
    s.charge_cutoff = s.ewald_cutoff;
    s.mpole_cutoff = s.ewald_cutoff;
    s.charge_cutoff_line = s.mpole_cutoff_line = s.ewald_cutoff_line;
  }
  // A taper start below 1 is a fraction of its cut-off, else a distance.
  if (s.vdw_taper < 1.0) s.vdw_taper *= s.vdw_cutoff;
  if (s.charge_taper < 1.0) s.charge_taper *= s.charge_cutoff;
  if (s.dipole_taper < 1.0) s.dipole_taper *= s.dipole_cutoff;
  if (s.mpole_taper < 1.0) s.mpole_taper *= s.mpole_cutoff;
  if (truncate) s.vdw_taper = s.charge_taper = s.dipole_taper = s.mpole_taper = kNoCutoff;

  const double buffer = nl.list_buffer, ubuffer = nl.usolve_buffer;
  auto square = [](double v) { return v * v; };
  nl.list_move_squared = square(buffer / 2.0);
  nl.usolve_move_squared = square(ubuffer / 2.0);
  nl.vdw_list_radius_squared = square(s.vdw_cutoff + buffer);
  nl.charge_list_radius_squared = square(s.charge_cutoff + buffer);
  nl.mpole_list_radius_squared = square(s.mpole_cutoff + buffer);
  nl.usolve_list_radius_squared = square(s.usolve_cutoff + ubuffer);
  nl.vdw_list_reach_squared = square(s.vdw_cutoff + 2.0 * buffer);
  nl.charge_list_reach_squared = square(s.charge_cutoff + 2.0 * buffer);
  nl.mpole_list_reach_squared = square(s.mpole_cutoff + 2.0 * buffer);
  nl.usolve_list_reach_squared = square(s.usolve_cutoff + 2.0 * ubuffer);

  const int n = atom_table.atom_count;
  allocate_list(s.use_vdw_list, n, nl.vdw_list_count, nl.vdw_list, nl.vdw_list_saved_xyz);
  allocate_list(s.use_charge_list, n, nl.charge_list_count, nl.charge_list, nl.charge_list_saved_xyz);
  allocate_list(s.use_mpole_list, n, nl.mpole_list_count, nl.mpole_list, nl.mpole_list_saved_xyz);
  allocate_list(s.use_usolve_list, n, nl.usolve_list_count, nl.usolve_list, nl.usolve_list_saved_xyz);
}

void cuttaper(std::string_view mode) {
  const CutoffSettings& s = cutoff_settings;
  CutoffState& st = cutoff_state;
  auto starts = [mode](std::string_view word) { return mode.substr(0, word.size()) == word; };

  double c, t;
  int line = 0;
  if (starts("VDW")) {
    c = s.vdw_cutoff;
    t = s.vdw_taper;
    line = s.vdw_cutoff_line;
  } else if (starts("CHARGE")) {
    c = s.charge_cutoff;
    t = s.charge_taper;
    line = s.charge_cutoff_line;
  } else if (starts("CHGDPL")) {
    c = std::sqrt(s.charge_cutoff * s.dipole_cutoff);
    t = std::sqrt(s.charge_taper * s.dipole_taper);
  } else if (starts("DIPOLE")) {
    c = s.dipole_cutoff;
    t = s.dipole_taper;
    line = s.dipole_cutoff_line;
  } else if (starts("MPOLE")) {
    c = s.mpole_cutoff;
    t = s.mpole_taper;
    line = s.mpole_cutoff_line;
  } else if (starts("EWALD")) {
    c = t = s.ewald_cutoff;
    line = s.ewald_cutoff_line;
  } else if (starts("USOLVE")) {
    c = t = s.usolve_cutoff;
    line = s.usolve_cutoff_line;
  } else if (starts("GKV")) {
    c = solvation_settings.gkv_cutoff;
    t = solvation_settings.gkv_taper;
  } else if (starts("GKSA")) {
    c = solvation_settings.gksa_cutoff;
    t = solvation_settings.gksa_taper;
  } else {
    // The shortest cut-off, and the line of the first that is as short.
    const double cutoffs[4] = {s.vdw_cutoff, s.charge_cutoff, s.dipole_cutoff, s.mpole_cutoff};
    const int lines[4] = {s.vdw_cutoff_line, s.charge_cutoff_line, s.dipole_cutoff_line, s.mpole_cutoff_line};
    const int k = static_cast<int>(std::min_element(cutoffs, cutoffs + 4) - cutoffs);
    c = cutoffs[k];
    line = lines[k];
    t = std::min({s.vdw_taper, s.charge_taper, s.dipole_taper, s.mpole_taper});
  }
  st.current_cutoff = c;
  st.current_cutoff_line = line;
  st.current_taper_start = t;
  replica(c);
  st.current_cutoff_squared = c * c;
  st.current_taper_start_squared = t * t;

  st.taper_coefficients.fill(0.0);
  st.charge_shift_coefficients.fill(0.0);
  if (!(c > t)) return;

  // Quintic switch S(r) = c0 + c1 r + ... + c5 r^5: 1 at T, 0 at C, with zero
  // first and second derivatives at both ends.
  const double c2 = c * c, t2 = t * t;
  const double denom = std::pow(c - t, 5);
  Fixed1<double, 6>& k = st.taper_coefficients;
  k(1) = c * c2 * (c2 - 5.0 * c * t + 10.0 * t2) / denom;
  k(2) = -30.0 * c2 * t2 / denom;
  k(3) = 30.0 * (c2 * t + c * t2) / denom;
  k(4) = -10.0 * (c2 + 4.0 * c * t + t2) / denom;
  k(5) = 15.0 * (c + t) / denom;
  k(6) = -6.0 / denom;

  if (starts("CHARGE")) {
    // Seventh-order polynomial that the charge terms add inside the taper
    // range so that the shifted and switched Coulomb energy stays smooth.
    const double c3 = c2 * c, c4 = c2 * c2, t3 = t2 * t, t4 = t2 * t2;
    const double denk = 9.3 * t * c / (c - t) *
                        (t3 * (35.0 * c4 + t4 - 7.0 * c * t3) + c3 * (7.0 * t * c3 - c4 - 35.0 * t4) +
                         21.0 * c2 * t2 * (t3 - c3));
    Fixed1<double, 8>& f = st.charge_shift_coefficients;
    f(1) = c3 * t3 * (64.0 * c - 39.0 * t) / denk;
    f(2) = c2 * t2 * (117.0 * t2 - 100.0 * c * t - 192.0 * c2) / denk;
    f(3) = c * t * (192.0 * c3 + 534.0 * c2 * t - 84.0 * c * t2 - 117.0 * t3) / denk;
    f(4) = (39.0 * t4 + 212.0 * c * t3 - 450.0 * c2 * t2 - 612.0 * c3 * t - 64.0 * c4) / denk;
    f(5) = (217.0 * c3 + 684.0 * c2 * t + 66.0 * c * t2 - 92.0 * t3) / denk;
    f(6) = (42.0 * t2 - 300.0 * c * t - 267.0 * c2) / denk;
    f(7) = (139.0 * c + 36.0 * t) / denk;
    f(8) = -25.0 / denk;
  }
}

}  // namespace varnos
