/*
 * Defines the shared term switches, gives access to them by position, and stops a run that asks
 * for a solvation model listed as not evaluated. That list is empty, so the check currently lets
 * every model pass.
 */
#include "forcefield/term_switches.h"

#include <array>

#include "forcefield/nonbonded_sites.h"
#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

TermSwitches term_switches;
ForcefieldName forcefield_name;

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

// k is 1-based and must lie in 1..24; slot(1) is bondterm and slot(21) is solvateterm. The result
// is a reference, so assigning to it changes the switch itself.
bool& TermSwitches::slot(int k) { return this->*kSlotSwitches[k - 1]; }

namespace {

// Solvation models whose terms this version does not evaluate yet (none).
constexpr std::array<const char*, 0> kUnevaluatedSolvationModels{};

}  // namespace

void stop_unevaluated_terms() {
  // The stop waits until the whole list is checked, so the message is written before the run ends.
  bool stop = false;
  if (term_switches.solvateterm) {
    for (const char* model : kUnevaluatedSolvationModels) {
      if (solvation_settings.solvation_type != model) continue;
      write_message(std::string(" MECHANIC  --  The ") + model + " Solvation Model is not yet Evaluated by this Version");
      stop = true;
    }
  }
  if (stop) fatalstop();
}

}  // namespace varnos
