/*
 * Defines the set-up steps as empty functions, so calling one leaves the parameter tables as they
 * were.
 */
#include "forcefield/mechanic.h"

namespace varnos {

void katom() {}
void kbond() {}
void keneg() {}
void kangle() {}
void kstrbnd() {}
void kurey() {}
void kangang() {}
void kopbend() {}
void kopdist() {}
void kimprop() {}
void kimptor() {}
void ktors() {}
void kpitors() {}
void kstrtor() {}
void ktortor() {}

}  // namespace varnos
