// The connection of the subsystems: every routine that lower code calls in a
// higher subsystem (the set-up steps of mechanic(), the term routines of the
// energy slots above the valence terms, the work on the structure before and
// during an evaluation, the dipole solvers with a solvent) is registered here,
// in one place and in order.  Every program calls register_subsystems() once
// before startup(); calling it again registers the same routines and is
// harmless.
#pragma once

namespace varnos {

void register_subsystems();

}  // namespace varnos
