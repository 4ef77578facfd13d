#include "system/coordinates.h"

namespace varnos {

void getxyz() {}
void readxyz(int) {}
void writexyz(int) {}

}  // namespace varnos
