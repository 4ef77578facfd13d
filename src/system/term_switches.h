// The 24 term switches in their fixed order, and the two further switches.
#pragma once

#include <string>

namespace varnos {

struct TermSwitches {
  bool bondterm = true, angleterm = true, strbndterm = true, ureyterm = true, angangterm = true,
       opbendterm = true, opdistterm = true, impropterm = true, imptorsterm = true, torsionterm = true,
       pitorsterm = true, strtorterm = true, tortorterm = true, vdwterm = true, chargeterm = true,
       chgdplterm = true, dipoleterm = true, mpoleterm = true, polarizeterm = true, rxnfieldterm = false,
       solvateterm = true, metalterm = false, restrainterm = true, extraterm = true;
  bool born_radii_term = false;
  bool pisystem_term = false;
  // The switch of slot k (1..24) of the fixed order: the one mapping from
  // slots to switches.
  bool& slot(int k);
  bool slot(int k) const;
};
extern TermSwitches term_switches;

struct ForcefieldName {
  std::string forcefield;  // FORCEFIELD value; "MMFF94" selects the MMFF94 rules
};
extern ForcefieldName forcefield_name;

}  // namespace varnos
