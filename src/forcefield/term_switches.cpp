#include "forcefield/term_switches.h"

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

bool& TermSwitches::slot(int k) { return this->*kSlotSwitches[k - 1]; }

namespace {

// Terms whose parameters and keywords the set-up takes but whose energy this
// version does not evaluate.  Evaluating a term's energy lifts its stop by
// removing its line.
struct UnevaluatedTerm {
  bool TermSwitches::*on;
  const char* name;
};
constexpr UnevaluatedTerm kUnevaluatedTerms[] = {
    {&TermSwitches::solvateterm, "Implicit Solvation"},
};

}  // namespace

void stop_unevaluated_terms() {
  bool stop = false;
  for (const UnevaluatedTerm& t : kUnevaluatedTerms) {
    if (!(term_switches.*t.on)) continue;
    write_message(std::string(" MECHANIC  --  The ") + t.name + " Term is not yet Evaluated by this Version");
    stop = true;
  }
  if (stop) fatalstop();
}

}  // namespace varnos
