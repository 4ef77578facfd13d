// Set-up of the periodic cell, polymer recognition and the image routines.
#pragma once

namespace varnos {

void unitcell();
void cellsetup();
void polymer();
// Sets up the replica cells needed for a cut-off (no effect without periodic boundaries).
void replica(double cutoff);

}  // namespace varnos
