// Angle bending and stretch-bend coupling: energy (eangle, estrbnd) and
// energy with gradient and virial (eangle1, estrbnd1).
#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

// An "IN-PLANE" angle is tested and evaluated with its fourth atom, the
// centre's third neighbour; every other angle with its three atoms.
template <bool Grad>
void angle_loop() {
  const bool polymer = periodic_box.use_polymer;
  const Sextic poly{angle_units.angleunit, angle_units.angle_cubic, angle_units.angle_quartic,
                    angle_units.angle_pentic, angle_units.angle_sextic};
  AngleForm form = AngleForm::none;  // of the angle at hand
  valence_term_loop<Grad, 4>(
      angle_list.angle_count, energy_components.energy_angle, energy_gradient.gradient_angle,
      [&](int i, int (&at)[4]) {
        for (int m = 0; m < 3; ++m) at[m] = angle_list.angle_atoms(m + 1, i);
        form = angle_form(angle_params.angle_kind(i));
        at[3] = form == AngleForm::inplane ? angle_list.angle_atoms(4, i) : 0;
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        const double k = angle_params.angle_k(i), ideal = angle_params.angle_ideal(i);
        if (at[3] != 0)
          return inplane_angle_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), k,
                                          ideal, poly, weight, polymer, e, g, vir);
        Vec3 g3[3];
        if (!angle_term<Grad>(position(at[0]), position(at[1]), position(at[2]), form, k, ideal,
                              angle_params.angle_fold(i), poly, weight, polymer, e, g3, vir))
          return false;
        if constexpr (Grad) g[0] = g3[0], g[1] = g3[1], g[2] = g3[2];
        return true;
      });
}

// Each stretch-bend term pairs the side a-b of its angle with its first bond
// and the side c-b with its second, as the term list gives them.
template <bool Grad>
void strbnd_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = angle_units.strbndunit;
  valence_term_loop<Grad, 3>(
      strbnd_terms.strbnd_count, energy_components.energy_strbnd, energy_gradient.gradient_strbnd,
      [](int i, int (&at)[3]) {
        const int j = strbnd_terms.strbnd_list(1, i);
        for (int m = 0; m < 3; ++m) at[m] = angle_list.angle_atoms(m + 1, j);
      },
      [&](int i, const int (&at)[3], double weight, double& e, Vec3 (&g)[3], VirialSum& vir) {
        const int j = strbnd_terms.strbnd_list(1, i);
        const int b1 = strbnd_terms.strbnd_list(2, i), b2 = strbnd_terms.strbnd_list(3, i);
        return strbnd_term<Grad>(position(at[0]), position(at[1]), position(at[2]), angle_params.angle_ideal(j),
                                 bond_params.bond_length(b1), bond_params.bond_length(b2), strbnd_terms.strbnd_k(1, i),
                                 strbnd_terms.strbnd_k(2, i), unit, weight, polymer, e, g, vir);
      });
}

}  // namespace

void eangle() { angle_loop<false>(); }
void eangle1() { angle_loop<true>(); }
void estrbnd() { strbnd_loop<false>(); }
void estrbnd1() { strbnd_loop<true>(); }

}  // namespace varnos
