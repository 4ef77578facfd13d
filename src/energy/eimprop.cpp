// Improper dihedrals and improper torsions: energy (eimprop, eimptor) and
// energy with gradient and virial (eimprop1, eimptor1).
#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

// Supplies the shared term loop with two callbacks: one fills the four atom slots, the other
// evaluates the term at those atoms' positions and passes its bool result back to the loop. Grad
// is fixed at compile time, so the energy and gradient versions share one body.
template <bool Grad>
void improp_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.impropunit;
  valence_term_loop<Grad, 4>(
      improp_terms.improp_count, energy_components.energy_improp, energy_gradient.gradient_improp,
      [](int i, int (&at)[4]) {
        // List rows count from 1 and slots from 0, so slot 0 takes row 1 and slot 3 takes row 4; g
        // uses the same slot order.
        for (int m = 0; m < 4; ++m) at[m] = improp_terms.improp_list(m + 1, i);
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        return improp_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]),
                                 improp_terms.improp_k(i), improp_terms.improp_ideal(i), unit, weight, polymer, e, g,
                                 vir);
      });
}

// Works like improp_loop, but first gathers three sets of Fourier coefficients per term from
// separate tables.
template <bool Grad>
void imptor_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.imptorunit;
  static constexpr double undamped[4] = {1.0, 1.0, 1.0, 1.0};
  // Indexed directly by fold number; entry 0 is null and must not be dereferenced, so loops over
  // it start at 1.
  const Array2<double>* const folds[4] = {nullptr, &imptor_terms.imptor_fold1, &imptor_terms.imptor_fold2,
                                          &imptor_terms.imptor_fold3};
  valence_term_loop<Grad, 4>(
      imptor_terms.imptor_count, energy_components.energy_imptor, energy_gradient.gradient_imptor,
      [](int i, int (&at)[4]) {
        for (int m = 0; m < 4; ++m) at[m] = imptor_terms.imptor_list(m + 1, i);
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        double v[4], cph[4], sph[4];
        // Fills entries 1 to 3 only, leaving entry 0 unset. For n = 2, rows 1, 3 and 4 of
        // imptor_fold2 go to v[2], cph[2] and sph[2]; row 2 is not read.
        for (int n = 1; n <= 3; ++n) {
          v[n] = (*folds[n])(1, i);
          cph[n] = (*folds[n])(3, i);
          sph[n] = (*folds[n])(4, i);
        }
        return fourier_torsion_term<Grad, 3>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), v,
                                             cph, sph, undamped, unit, weight, polymer, e, g, vir);
      });
}

}  // namespace

void eimprop() { improp_loop<false>(); }
void eimprop1() { improp_loop<true>(); }
void eimptor() { imptor_loop<false>(); }
void eimptor1() { imptor_loop<true>(); }

}  // namespace varnos
