// Test support for the sparse Hessian: the dense matrix unpacked from the
// packed form, the matrix from central differences of the gradient, and
// switching on exactly the terms under test.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "energy/small_system.h"
#include "energy/valence_fixture.h"
#include "frame/arrays.h"
#include "support/finite_difference.h"
#include "support/packed_hessian.h"
#include "system/atoms.h"
#include "system/term_switches.h"

namespace varnos::testing {

inline Array2<double> dense_hessian() {
  SparseHessian h;
  hessian(h);
  return unpack(h);
}

// Central differences of the total gradient.
inline Array2<double> differenced_hessian() {
  return numerical_hessian([](Array2<double>& g) {
    double e;
    gradient(e, g);
  });
}

// The 24 term switches off, then the given slots on.
inline void switch_on_only(std::initializer_list<int> slots) {
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
  term_switches.born_radii_term = term_switches.pisystem_term = false;
  for (int k : slots) term_switches.slot(k) = true;
}

// A molecule of atoms at the given positions without terms (add them with
// the valence fixture's add_bond, add_angle, ...), every switch off, the
// storage cut-off 0.
inline void start_molecule(const std::vector<std::array<double, 3>>& xyz) {
  valence_fixture::reset_valence_term_state();
  clean_energy_state();
  place_atoms(xyz);
  hessian_rows.hessian_cutoff = 0.0;
}

// Slots of the bond, angle, stretch-bend, Urey-Bradley, angle-angle,
// out-of-plane bend and out-of-plane distance terms.
constexpr std::initializer_list<int> kBendStretchSlots = {1, 2, 3, 4, 5, 6, 7};

}  // namespace varnos::testing
