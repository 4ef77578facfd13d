// Angle-angle coupling, out-of-plane bending and out-of-plane distance:
// energy (eangang, eopbend, eopdist) and energy with gradient and virial
// (eangang1, eopbend1, eopdist1).
#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Atoms a, b, c of the first angle, then the two end atoms d, e of the second:
// the second angle shares the first angle's centre b, and its own centre
// entry is not read.
template <bool Grad>
void angang_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = angle_units.angangunit;
  valence_term_loop<Grad, 5>(
      angang_terms.angang_count, energy_components.energy_angang, energy_gradient.gradient_angang,
      [](int i, int (&at)[5]) {
        const int j1 = angang_terms.angang_list(1, i), j2 = angang_terms.angang_list(2, i);
        for (int m = 0; m < 3; ++m) at[m] = angle_list.angle_atoms(m + 1, j1);
        at[3] = angle_list.angle_atoms(1, j2);
        at[4] = angle_list.angle_atoms(3, j2);
      },
      [&](int i, const int (&at)[5], double weight, double& e, Vec3 (&g)[5], VirialSum& vir) {
        const int j1 = angang_terms.angang_list(1, i), j2 = angang_terms.angang_list(2, i);
        return angang_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), position(at[4]),
                                 angle_params.angle_ideal(j1), angle_params.angle_ideal(j2), angang_terms.angang_k(i),
                                 unit, weight, polymer, e, g, vir);
      });
}

// The four atoms of the term's angle record: b the trivalent centre, d its
// third neighbour, whose bond bends out of the reference plane.
template <bool Grad>
void opbend_loop() {
  const bool polymer = periodic_box.use_polymer;
  const OpbendForm form = opbend_form(angle_units.opbendtype);
  const Sextic poly{angle_units.opbendunit, angle_units.opbend_cubic, angle_units.opbend_quartic,
                    angle_units.opbend_pentic, angle_units.opbend_sextic};
  valence_term_loop<Grad, 4>(
      opbend_terms.opbend_count, energy_components.energy_opbend, energy_gradient.gradient_opbend,
      [](int i, int (&at)[4]) {
        const int j = opbend_terms.opbend_list(i);
        for (int m = 0; m < 4; ++m) at[m] = angle_list.angle_atoms(m + 1, j);
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        return opbend_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), form,
                                 opbend_terms.opbend_k(i), poly, weight, polymer, e, g, vir);
      });
}

// Atoms of a term: the trivalent centre a, then its three neighbours b, c, d;
// the distance measured is that of a from the plane of b, c and d.
template <bool Grad>
void opdist_loop() {
  const bool polymer = periodic_box.use_polymer;
  const Sextic poly{angle_units.opdistunit, angle_units.opdist_cubic, angle_units.opdist_quartic,
                    angle_units.opdist_pentic, angle_units.opdist_sextic};
  valence_term_loop<Grad, 4>(
      opdist_terms.opdist_count, energy_components.energy_opdist, energy_gradient.gradient_opdist,
      [](int i, int (&at)[4]) {
        for (int m = 0; m < 4; ++m) at[m] = opdist_terms.opdist_list(m + 1, i);
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        return opdist_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]),
                                 opdist_terms.opdist_k(i), poly, weight, polymer, e, g, vir);
      });
}

}  // namespace

void eangang() { angang_loop<false>(); }
void eangang1() { angang_loop<true>(); }
void eopbend() { opbend_loop<false>(); }
void eopbend1() { opbend_loop<true>(); }
void eopdist() { opdist_loop<false>(); }
void eopdist1() { opdist_loop<true>(); }

}  // namespace varnos
