// Force-field settings chosen by keywords of the parameter file and the
// keyword file: functional forms, unit factors, anharmonic coefficients,
// interaction scale factors, polarisation and reaction-field settings.  The
// member initialisers are the defaults; word values are stored upper-case
// without trailing blanks, cut to their field width.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/arrays.h"
#include "frame/line_values.h"

namespace varnos {

constexpr double radians_per_degree = 0.017453292519943295;
constexpr double radians_per_degree_squared = 0.00030461741978670857;

struct ValenceUnits {
  std::string bondtype = "HARMONIC";  // 8 characters
  double bondunit = 1.0, ureyunit = 1.0, impropunit = 1.0, imptorunit = 1.0, torsionunit = 1.0, pitorsunit = 1.0,
         strtorunit = 1.0, tortorunit = 1.0;
  double bond_cubic = 0.0, bond_quartic = 0.0, urey_cubic = 0.0, urey_quartic = 0.0;
};
extern ValenceUnits valence_units;

struct AngleUnits {
  double angleunit = radians_per_degree_squared;
  double angangunit = radians_per_degree_squared;
  double opbendunit = radians_per_degree_squared;
  double strbndunit = radians_per_degree;
  double opdistunit = 1.0;
  double angle_cubic = 0.0, angle_quartic = 0.0, angle_pentic = 0.0, angle_sextic = 0.0;
  double opbend_cubic = 0.0, opbend_quartic = 0.0, opbend_pentic = 0.0, opbend_sextic = 0.0;
  double opdist_cubic = 0.0, opdist_quartic = 0.0, opdist_pentic = 0.0, opdist_sextic = 0.0;
  std::string opbendtype = "W-D-C";  // 8 characters
};
extern AngleUnits angle_units;

// The van der Waals potential forms that VDWTYPE can name.
enum class VdwForm { lennard_jones, buckingham, mm3_hbond, buffered_14_7, gaussian };
inline constexpr int kVdwFormCount = 5;

// The form of a VDWTYPE value (upper case, as stored), or none when the name
// is not one of the five.
std::optional<VdwForm> vdw_form_named(std::string_view name);
// The keyword value of a form ("LENNARD-JONES", "BUCKINGHAM", "MM3-HBOND",
// "BUFFERED-14-7", "GAUSSIAN").
std::string_view vdw_form_name(VdwForm form);
// Sets vdw_settings.vdwtype to the form of a name (case as stored: upper);
// false, with the setting unchanged, for a name that names no form.
bool set_vdw_form(std::string_view name);

struct VdwSettings {
  std::string vdwindex = "CLASS";         // 5 characters
  VdwForm vdwtype = VdwForm::lennard_jones;
  std::string radiustype = "R-MIN";       // 5 characters
  std::string radiussize = "RADIUS";      // 8 characters
  std::string radiusrule = "ARITHMETIC";  // 10 characters
  std::string epsilonrule = "GEOMETRIC";  // 10 characters
  std::string gausstype = "NONE";         // 8 characters
  int gauss_term_count = 0;
  Fixed2<double, 2, 10> gauss_terms;  // (1, j) coefficient and (2, j) exponent of term j
  double a_expterm = 0.0, b_expterm = 0.0, c_expterm = 0.0;
  double gamma_halgren = 0.12, delta_halgren = 0.07;
  double vdw_12_scale = 0.0, vdw_13_scale = 0.0, vdw_14_scale = 1.0, vdw_15_scale = 1.0;
  bool vdw_correction = false;
};
extern VdwSettings vdw_settings;

struct ChargeSettings {
  double electric = 332.063714;
  double dielectric = 1.0;
  double chg_buffer = 0.0;
  double chg_12_scale = 0.0, chg_13_scale = 0.0, chg_14_scale = 1.0, chg_15_scale = 1.0;
  bool neighbor_groups = false, neutral_groups = false;
};
extern ChargeSettings charge_settings;

struct MpoleScales {
  double mpole_12_scale = 0.0, mpole_13_scale = 0.0, mpole_14_scale = 1.0, mpole_15_scale = 1.0;
};
extern MpoleScales mpole_scales;

struct PolarScales {
  double polar_12_scale = 0.0, polar_13_scale = 0.0, polar_14_scale = 1.0, polar_15_scale = 1.0;
  double polar_14_intra = 0.5;
  double direct_11_scale = 0.0, direct_12_scale = 1.0, direct_13_scale = 1.0, direct_14_scale = 1.0;
  double mutual_11_scale = 1.0, mutual_12_scale = 1.0, mutual_13_scale = 1.0, mutual_14_scale = 1.0;
};
extern PolarScales polar_scales;

struct PolarSolverSettings {
  std::string polarization_type = "MUTUAL";  // 6 characters
  int polar_iter = 500;
  double polar_eps = 1.0e-6;
  double usolve_diag = 2.0;
};
extern PolarSolverSettings polar_solver_settings;

struct ReactionField {
  double reactionfield_radius = 1000000.0;
  double reactionfield_dielectric = 80.0;
  int reactionfield_terms = 1;
};
extern ReactionField reaction_field;

// Puts every settings table above (and the force-field name) to its default.
void reset_ff_settings();

// Switches every term off (the keyword "ONLY" before its list of terms).
void noterms();

// Interprets one line (at most 120 characters) as a force-field keyword; a
// line whose first word is no such keyword changes nothing.  A value that is
// refused names the line where and marks the set-up as refused.
void ffkeyline(std::string_view line, ValueLine where = {});
// The keywords that ffkeyline() reads.
std::vector<std::string_view> ff_setting_names();

}  // namespace varnos
