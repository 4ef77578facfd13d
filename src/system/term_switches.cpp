/*
 * Holds the global term switches and the force field name, puts both back to their defaults for a
 * new run, and turns a slot number into a switch through one table of member pointers that both
 * slot overloads share.
 */
#include "system/term_switches.h"

#include "frame/run_control.h"

namespace varnos {

TermSwitches term_switches;
ForcefieldName forcefield_name;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  term_switches = TermSwitches{};
  forcefield_name = ForcefieldName{};
});

}  // namespace

namespace {

// The switch of each slot, in the fixed term order.
constexpr bool TermSwitches::*kSlotSwitches[24] = {
    &TermSwitches::bondterm,     &TermSwitches::angleterm,    &TermSwitches::strbndterm,
    &TermSwitches::ureyterm,     &TermSwitches::angangterm,   &TermSwitches::opbendterm,
    &TermSwitches::opdistterm,   &TermSwitches::impropterm,   &TermSwitches::imptorsterm,
    &TermSwitches::torsionterm,  &TermSwitches::pitorsterm,   &TermSwitches::strtorterm,
    &TermSwitches::tortorterm,   &TermSwitches::vdwterm,      &TermSwitches::chargeterm,
    &TermSwitches::chgdplterm,   &TermSwitches::dipoleterm,   &TermSwitches::mpoleterm,
    &TermSwitches::polarizeterm, &TermSwitches::rxnfieldterm, &TermSwitches::solvateterm,
    &TermSwitches::metalterm,    &TermSwitches::restrainterm, &TermSwitches::extraterm};

}  // namespace

// Slots count from 1 and the table from 0, so slot(14) takes entry 13, vdwterm. k is used as
// given, so callers must keep it within 1..24.
bool& TermSwitches::slot(int k) { return this->*kSlotSwitches[k - 1]; }
bool TermSwitches::slot(int k) const { return this->*kSlotSwitches[k - 1]; }

}  // namespace varnos
