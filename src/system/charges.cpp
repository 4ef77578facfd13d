#include "system/charges.h"

#include "frame/run_control.h"

namespace varnos {

ChargeSites charge_sites;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] { charge_sites = ChargeSites{}; });

}  // namespace

}  // namespace varnos
