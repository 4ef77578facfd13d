#include "ewald/ewald_setup.h"

#include <cmath>

#include "frame/arrays.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/periodic_box.h"

namespace varnos {

// Without periodic boundaries the Ewald sums need a cell: a cube of edge twice
// the real-space cut-off plus the largest interatomic distance.  The rest of
// the Ewald machinery is not part of this program yet.
void kewald() {
  if (!periodic_box.use_periodic) {
    double dmax = 0.0;
    const int n = atom_table.atom_count;
    for (int i = 1; i <= n; ++i) {
      for (int k = i + 1; k <= n; ++k) {
        double dx = atom_table.x(i) - atom_table.x(k);
        double dy = atom_table.y(i) - atom_table.y(k);
        double dz = atom_table.z(i) - atom_table.z(k);
        dmax = std::max(dmax, dx * dx + dy * dy + dz * dz);
      }
    }
    double edge = 2.0 * (cutoff_settings.ewald_cutoff + std::sqrt(dmax));
    for (int k = 1; k <= 3; ++k) {
      periodic_box.box_length(k) = edge;
      periodic_box.box_angle(k) = 90.0;
    }
    periodic_box.box_orthogonal = true;
    cellsetup();
  }
}

}  // namespace varnos
