// The force-field set-up driver and the valence parameter assignment routines.
#pragma once

namespace varnos {

// Set-up steps of the subsystems that stand above the force field (the
// Hessian keywords, the pi-system lists and parameters, the direct-field pair
// cache, the Ewald set-up).  Each subsystem registers its routine at start-up
// with register_setup_step(); mechanic() runs it at its fixed place in the
// set-up order, and a step without a routine does nothing.
enum class SetupStep { hessian_keys, pisetup, udirect_pair_cache, kewald, korbit };
inline constexpr int kSetupStepCount = 5;
// Registers the routine of a step; returns true, for a static initialiser.
bool register_setup_step(SetupStep step, void (*routine)());

void mechanic();
void ffkeys();
void noterms();

void katom();
void kbond();
void keneg();
void kangle();
void kstrbnd();
void kurey();
void kangang();
void kopbend();
void kopdist();
void kimprop();
void kimptor();
void ktors();
void kpitors();
void kstrtor();
void ktortor();

}  // namespace varnos
