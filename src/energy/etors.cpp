// Torsions (plain and smoothed), pi-orbital torsions and stretch-torsion
// coupling: energy (etors, epitors, estrtor) and energy with gradient and
// virial (etors1, epitors1, estrtor1).
#include <cmath>
#include <numbers>

#include "energy/energy.h"
#include "energy/terms.h"
#include "energy/torsion_terms.h"
#include "energy/valence_kernels.h"
#include "forcefield/valence_params.h"
#include "system/ff_settings.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/topology.h"

namespace varnos {

// Builds the fold factors that torsion_loop hands to its kernel. The tests run in a fixed order,
// use_dem first, then use_gda, then the two top-hat flags, so the first one set decides. For
// use_gda only a rate is stored here, and for_torsion turns it into factors torsion by torsion.
TorsionDamping torsion_damping() {
  const PotentialSmoothing& ps = potential_smoothing;
  TorsionDamping d;
  d.per_torsion = ps.use_gda;
  const double w = ps.deform * ps.diffuse_torsion;
  // Written as a negation so that a NaN product also returns here. The result is then the
  // default-constructed damping, the same one the plain loop passes to its kernel. per_torsion is
  // already set, so under use_gda for_torsion still runs.
  if (!(w > 0.0)) return d;
  if (ps.use_dem) {
    // Higher folds fade with the square of n: for w = 0.1 the factor is exp(-0.1) = 0.905 for fold
    // 1, exp(-0.4) = 0.670 for fold 2 and exp(-3.6) = 0.027 for fold 6.
    for (int n = 1; n <= 6; ++n) d.factor[n] = std::exp(-static_cast<double>(n * n) * w);
    return d;
  }
  // These zeros stay if no flag below is set; under use_gda for_torsion overwrites them before the
  // kernel reads them.
  for (int n = 1; n <= 6; ++n) d.factor[n] = 0.0;
  if (ps.use_gda) {
    // The rate leaves out deform, which under use_gda only decides through w whether this point is
    // reached. The factor is 1/12, so four atoms with m2 = 3 give g = diffuse_torsion in
    // for_torsion.
    d.gda_rate = ps.diffuse_torsion * 0.08333333333333333;
  } else if (ps.use_tophat || ps.use_stophat) {
    // A fold whose n w reaches pi is switched off entirely.
    for (int n = 1; n <= 6; ++n) {
      const double nw = n * w;
      // For w = 1 folds 1 to 3 get 0.841, 0.455 and 0.047, and folds 4 to 6 get zero. The sine
      // vanishes at pi, so the cut is continuous, and w > 0 here keeps the division defined.
      d.factor[n] = nw < std::numbers::pi ? std::sin(nw) / nw : 0.0;
    }
  }
  return d;
}

// Rewrites all six factors from the m2 values of the four atoms, so nothing from the torsion
// handled before carries over.
void TorsionDamping::for_torsion(int a, int b, int c, int d) {
  if (gda_rate == 0.0) {
    for (int n = 1; n <= 6; ++n) factor[n] = 1.0;
    return;
  }
  const Array1<double>& m2 = potential_smoothing.m2;
  const double g = gda_rate * (m2(a) + m2(b) + m2(c) + m2(d));
  for (int n = 1; n <= 6; ++n) factor[n] = std::exp(-static_cast<double>(n * n) * g);
}

namespace {

// Six-fold torsion energy of every torsion.  Smoothed: each fold damped by the
// smoothing method, and the bond vectors never minimum-imaged.
template <bool Grad, bool Smoothed>
void torsion_loop() {
  const bool polymer = !Smoothed && periodic_box.use_polymer;
  const double unit = valence_units.torsionunit;
  TorsionDamping damping;
  if constexpr (Smoothed) damping = torsion_damping();
  // Entry 0 is a filler so that the index equals the fold number.
  const Array2<double>* const folds[7] = {nullptr,
                                          &torsion_params.torsion_fold1,
                                          &torsion_params.torsion_fold2,
                                          &torsion_params.torsion_fold3,
                                          &torsion_params.torsion_fold4,
                                          &torsion_params.torsion_fold5,
                                          &torsion_params.torsion_fold6};
  valence_term_loop<Grad, 4>(
      torsion_list.torsion_count, energy_components.energy_tors, energy_gradient.gradient_tors,
      [](int i, int (&at)[4]) {
        for (int m = 0; m < 4; ++m) at[m] = torsion_list.torsion_atoms(m + 1, i);
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        if constexpr (Smoothed) {
          if (damping.per_torsion) damping.for_torsion(at[0], at[1], at[2], at[3]);
        }
        double v[7], cph[7], sph[7];
        for (int n = 1; n <= 6; ++n) {
          // Row 1 of a fold table is the amplitude, rows 3 and 4 the cosine and sine of the phase.
          // Element 0 of the local arrays stays unset.
          v[n] = (*folds[n])(1, i);
          cph[n] = (*folds[n])(3, i);
          sph[n] = (*folds[n])(4, i);
        }
        return fourier_torsion_term<Grad, 6>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), v,
                                             cph, sph, damping.factor, unit, weight, polymer, e, g, vir);
      });
}

// Atoms a, b (the other neighbours of c), c, d (the bond), e, f (the other
// neighbours of d).
template <bool Grad>
void pitors_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.pitorsunit;
  valence_term_loop<Grad, 6>(
      pitors_terms.pitors_count, energy_components.energy_pitors, energy_gradient.gradient_pitors,
      [](int i, int (&at)[6]) {
        for (int m = 0; m < 6; ++m) at[m] = pitors_terms.pitors_list(m + 1, i);
      },
      [&](int i, const int (&at)[6], double weight, double& e, Vec3 (&g)[6], VirialSum& vir) {
        return pitors_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), position(at[4]),
                                 position(at[5]), pitors_terms.pitors_k(i), unit, weight, polymer, e, g, vir);
      });
}

// A stretch-torsion term reads the phases of folds 1 to 3 of its torsion and
// the ideal length of the torsion's central bond.
template <bool Grad>
void strtor_loop() {
  const bool polymer = periodic_box.use_polymer;
  const double unit = valence_units.strtorunit;
  const Array2<double>* const folds[4] = {nullptr, &torsion_params.torsion_fold1, &torsion_params.torsion_fold2,
                                          &torsion_params.torsion_fold3};
  valence_term_loop<Grad, 4>(
      strtor_terms.strtor_count, energy_components.energy_strtor, energy_gradient.gradient_strtor,
      [](int i, int (&at)[4]) {
        // Column 1 of the term names a torsion, and the atoms come from that torsion's record.
        const int t = strtor_terms.strtor_list(1, i);
        for (int m = 0; m < 4; ++m) at[m] = torsion_list.torsion_atoms(m + 1, t);
      },
      [&](int i, const int (&at)[4], double weight, double& e, Vec3 (&g)[4], VirialSum& vir) {
        const int t = strtor_terms.strtor_list(1, i), bond = strtor_terms.strtor_list(2, i);
        const double kf[4] = {0.0, strtor_terms.strtor_k(1, i), strtor_terms.strtor_k(2, i), strtor_terms.strtor_k(3, i)};
        double cph[4], sph[4];
        for (int n = 1; n <= 3; ++n) {
          // The phases are indexed by the torsion t, whereas the constants in kf belong to the
          // term i; swapping the two would read another torsion's phases.
          cph[n] = (*folds[n])(3, t);
          sph[n] = (*folds[n])(4, t);
        }
        return strtor_term<Grad>(position(at[0]), position(at[1]), position(at[2]), position(at[3]), kf, cph, sph,
                                 bond_params.bond_length(bond), unit, weight, polymer, e, g, vir);
      });
}

}  // namespace

void etors0p() { torsion_loop<false, false>(); }
void etors0s() { torsion_loop<false, true>(); }
void etors1p() { torsion_loop<true, false>(); }
void etors1s() { torsion_loop<true, true>(); }

// The flag is read on each call, and etors1 tests the same one, so energy and gradient use the
// same form of the potential.
void etors() {
  if (potential_smoothing.use_smoothing)
    etors0s();
  else
    etors0p();
}

void etors1() {
  if (potential_smoothing.use_smoothing)
    etors1s();
  else
    etors1p();
}

void epitors() { pitors_loop<false>(); }
void epitors1() { pitors_loop<true>(); }
void estrtor() { strtor_loop<false>(); }
void estrtor1() { strtor_loop<true>(); }

}  // namespace varnos
