// Bond stretching and Urey-Bradley 1-3 stretching: energy (ebond, eurey) and
// energy with gradient and virial (ebond1, eurey1).
#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

template <bool Grad>
void bond_loop() {
  const bool polymer = periodic_box.use_polymer;
  const BondForm form = bond_form(valence_units.bondtype);
  const double unit = valence_units.bondunit;
  const double cubic = valence_units.bond_cubic, quartic = valence_units.bond_quartic;
  valence_term_loop<Grad, 2>(
      bond_list.bond_count, energy_components.energy_bond, energy_gradient.gradient_bond,
      [](int i, int (&at)[2]) {
        at[0] = bond_list.bond_atoms(1, i);
        at[1] = bond_list.bond_atoms(2, i);
      },
      [&](int i, const int (&at)[2], double weight, double& e, Vec3 (&g)[2], VirialSum& vir) {
        bond_term<Grad>(position(at[0]), position(at[1]), bond_params.bond_k(i), bond_params.bond_length(i), form,
                        unit, cubic, quartic, weight, polymer, e, g, vir);
        return true;
      });
}

// The Urey-Bradley term is a harmonic stretch of the distance between the
// angle's end atoms, with its own unit factor and coefficients; the centre
// takes no part.
template <bool Grad>
void urey_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.ureyunit;
  const double cubic = valence_units.urey_cubic, quartic = valence_units.urey_quartic;
  valence_term_loop<Grad, 2>(
      urey_terms.urey_count, energy_components.energy_urey, energy_gradient.gradient_urey,
      [](int i, int (&at)[2]) {
        at[0] = urey_terms.urey_list(1, i);
        at[1] = urey_terms.urey_list(3, i);
      },
      [&](int i, const int (&at)[2], double weight, double& e, Vec3 (&g)[2], VirialSum& vir) {
        bond_term<Grad>(position(at[0]), position(at[1]), urey_terms.urey_k(i), urey_terms.urey_distance(i),
                        BondForm::harmonic, unit, cubic, quartic, weight, polymer, e, g, vir);
        return true;
      });
}

}  // namespace

void ebond() { bond_loop<false>(); }
void ebond1() { bond_loop<true>(); }
void eurey() { urey_loop<false>(); }
void eurey1() { urey_loop<true>(); }

}  // namespace varnos
