#include "forcefield/term_switches.h"

namespace varnos {

TermSwitches term_switches;
ForcefieldName forcefield_name;

bool& TermSwitches::slot(int k) {
  bool* const slots[24] = {&bondterm,    &angleterm,   &strbndterm,  &ureyterm,     &angangterm,   &opbendterm,
                           &opdistterm,  &impropterm,  &imptorsterm, &torsionterm,  &pitorsterm,   &strtorterm,
                           &tortorterm,  &vdwterm,     &chargeterm,  &chgdplterm,   &dipoleterm,   &mpoleterm,
                           &polarizeterm, &rxnfieldterm, &solvateterm, &metalterm, &restrainterm, &extraterm};
  return *slots[k - 1];
}

}  // namespace varnos
