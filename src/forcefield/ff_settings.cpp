/*
 * Holds the global force-field settings and restores them by assigning each a fresh default-built
 * value. A settings object added here needs its own line in the reset, or it keeps values from
 * before the call.
 */
#include "forcefield/ff_settings.h"

#include "forcefield/term_switches.h"

namespace varnos {

ValenceUnits valence_units;
AngleUnits angle_units;
VdwSettings vdw_settings;
ChargeSettings charge_settings;
MpoleScales mpole_scales;
PolarScales polar_scales;
PolarSolverSettings polar_solver_settings;
ReactionField reaction_field;

void reset_ff_settings() {
  valence_units = ValenceUnits{};
  angle_units = AngleUnits{};
  vdw_settings = VdwSettings{};
  charge_settings = ChargeSettings{};
  mpole_scales = MpoleScales{};
  polar_scales = PolarScales{};
  polar_solver_settings = PolarSolverSettings{};
  reaction_field = ReactionField{};
  forcefield_name = ForcefieldName{};
}

void ffkeyline(std::string_view) {}

}  // namespace varnos
