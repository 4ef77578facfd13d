// Induced dipoles under continuum solvation: the vacuum sets induced_d and
// induced_p and their solvated counterparts induced_solv_d and
// induced_solv_p, which also answer the solvent's reaction field.
//
// Each set solves A u = E_direct with A u = u / a - E_mutual(u) for
// a(i) = max(alpha(i), 1e-8), where the mutual field of a solvated set
// includes the reaction field of those dipoles.  The four sets run side by
// side through one conjugate-gradient iteration preconditioned by the
// diagonal a: they share every field evaluation and one convergence measure
// (the worst set), each keeping its own step length and direction weight.
// The search directions reach the field routine through induced_dipoles
// itself; the product arrays hold the dipoles meanwhile.
#include <algorithm>
#include <array>

#include "polarization/induce.h"
#include "solvation/gk_fields.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

constexpr int kSets = 4;
using SetArrays = std::array<Array2<double>, kSets>;

}  // namespace

void induce_continuum(ContinuumFieldRoutine direct, ContinuumFieldRoutine mutual) {
  const int n = mpole_sites.mpole_count;
  const long size = 3L * n;
  const Array1<double>& alpha = polar_sites.polar_alpha;
  InducedDipoles& u = induced_dipoles;
  double* sets[kSets] = {u.induced_d.data(), u.induced_p.data(), u.induced_solv_d.data(),
                         u.induced_solv_p.data()};
  cuttaper("MPOLE");

  SetArrays field, direct_dipoles;
  for (int s = 0; s < kSets; ++s) {
    field[s].assign(3, n, 0.0);
    direct_dipoles[s].assign(3, n, 0.0);
  }
  direct(field[0], field[1], field[2], field[3]);
  for (int i = 1; i <= n; ++i)
    for (int s = 0; s < kSets; ++s)
      for (int j = 1; j <= 3; ++j) {
        direct_dipoles[s](j, i) = alpha(i) * field[s](j, i);
        sets[s][3L * (i - 1) + (j - 1)] = direct_dipoles[s](j, i);
      }
  if (polar_solver_settings.polarization_type.substr(0, 6) != "MUTUAL") return;

  Array1<double> floored_alpha(n);
  SetArrays residual, scaled_residual, direction, product;
  for (SetArrays* a : {&residual, &scaled_residual, &direction, &product})
    for (Array2<double>& set : *a) set.assign(3, n, 0.0);
  mutual(field[0], field[1], field[2], field[3]);
  for (int i = 1; i <= n; ++i) {
    floored_alpha(i) = std::max(alpha(i), 1.0e-8);
    const double reciprocal = 1.0 / floored_alpha(i);
    for (int s = 0; s < kSets; ++s)
      for (int j = 1; j <= 3; ++j) {
        const long q = 3L * (i - 1) + (j - 1);
        residual[s](j, i) = (direct_dipoles[s](j, i) - sets[s][q]) * reciprocal + field[s](j, i);
        scaled_residual[s](j, i) = floored_alpha(i) * residual[s](j, i);
        direction[s](j, i) = scaled_residual[s](j, i);
      }
  }

  InducedConvergence convergence;
  while (true) {
    for (int s = 0; s < kSets; ++s) {
      double* dipoles = sets[s];
      double* saved = product[s].data();
      const double* dir = direction[s].data();
      for (long q = 0; q < size; ++q) {
        saved[q] = dipoles[q];
        dipoles[q] = dir[q];
      }
    }
    mutual(field[0], field[1], field[2], field[3]);
    double old_product[kSets] = {}, denominator[kSets] = {};
    for (int i = 1; i <= n; ++i) {
      const double reciprocal = 1.0 / floored_alpha(i);
      for (int s = 0; s < kSets; ++s)
        for (int j = 1; j <= 3; ++j) {
          const long q = 3L * (i - 1) + (j - 1);
          sets[s][q] = product[s](j, i);
          product[s](j, i) = direction[s](j, i) * reciprocal - field[s](j, i);
          old_product[s] += residual[s](j, i) * scaled_residual[s](j, i);
          denominator[s] += direction[s](j, i) * product[s](j, i);
        }
    }
    double step[kSets], new_product[kSets] = {}, weight[kSets], squares[kSets] = {};
    for (int s = 0; s < kSets; ++s) step[s] = denominator[s] != 0.0 ? old_product[s] / denominator[s] : 0.0;
    for (int s = 0; s < kSets; ++s) {
      double* dipoles = sets[s];
      double* res = residual[s].data();
      const double* dir = direction[s].data();
      const double* prod = product[s].data();
      for (long q = 0; q < size; ++q) {
        dipoles[q] += step[s] * dir[q];
        res[q] -= step[s] * prod[q];
      }
    }
    for (int i = 1; i <= n; ++i)
      for (int s = 0; s < kSets; ++s)
        for (int j = 1; j <= 3; ++j) {
          scaled_residual[s](j, i) = floored_alpha(i) * residual[s](j, i);
          new_product[s] += residual[s](j, i) * scaled_residual[s](j, i);
        }
    for (int s = 0; s < kSets; ++s) {
      weight[s] = old_product[s] != 0.0 ? new_product[s] / old_product[s] : new_product[s];
      double* dir = direction[s].data();
      const double* z = scaled_residual[s].data();
      const double* res = residual[s].data();
      for (long q = 0; q < size; ++q) {
        dir[q] = z[q] + weight[s] * dir[q];
        squares[s] += res[q] * res[q];
      }
    }
    if (convergence.pass_ends({squares[0], squares[1], squares[2], squares[3]})) break;
  }
  convergence.finish();
}

void inducegk() {
  clear_induced_sets(true);
  if (!term_switches.polarizeterm && !term_switches.solvateterm) return;
  induce_continuum(dirfieldgk, mutfieldgk);
}

}  // namespace varnos
