// The implicit-solvation term: a nonpolar part chosen by the whole model word
// and a polar part chosen by its first two letters.
#include <string>
#include <string_view>

#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "forcefield/solvation_tables.h"
#include "solvation/generalized_born.h"
#include "solvation/solvation_models.h"
#include "solvation/solvation_terms.h"
#include "solvation/surface_area.h"
#include "system/atoms.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// Probe radius of the accessible areas of the surface models.
constexpr double kProbe = 1.4;

enum class Nonpolar { surface, cavity_dispersion, hydrophobic, born_surface };
enum class Polar { kirkwood, poisson, born, none };

Nonpolar nonpolar_part(std::string_view t) {
  if (t == "ASP" || t == "SASA" || t == "ONION") return Nonpolar::surface;
  if (t == "GK" || t == "PB") return Nonpolar::cavity_dispersion;
  if (t == "GB-HPMF" || t == "GK-HPMF" || t == "PB-HPMF") return Nonpolar::hydrophobic;
  return Nonpolar::born_surface;
}

Polar polar_part(std::string_view t) {
  if (t.substr(0, 2) == "GK") return Polar::kirkwood;
  if (t.substr(0, 2) == "PB") return Polar::poisson;
  return term_switches.born_radii_term ? Polar::born : Polar::none;
}

// The surface term of the Born models, sum over atoms of
// a 4 pi (r + 1.4)^2 (r / R)^6; with grad, its dE/dR into born_deriv.
double born_surface(bool grad) {
  const SolvationAtoms& s = solvation_atoms;
  BornRadii& b = born_radii;
  const int n = atom_table.atom_count;
  if (!b.born_radius.allocated() || b.born_radius.size() != n) return 0.0;
  double total = 0.0;
  for (int k = 1; k <= n; ++k) {
    const double R = b.born_radius(k);
    if (R == 0.0) continue;
    const double r = s.solvation_radius(k);
    const double ratio = r / R, ratio3 = ratio * ratio * ratio;
    const double e = s.solvation_asp(k) * 12.566370614359172 * (r + kProbe) * (r + kProbe) * ratio3 * ratio3;
    total += e;
    if (grad) b.born_deriv(k) -= 6.0 * e / R;
  }
  return total;
}

// The nonpolar part; returns its energy.
double nonpolar_energy(bool grad) {
  const SolvationAtoms& s = solvation_atoms;
  double total = 0.0;
  switch (nonpolar_part(solvation_settings.solvation_type)) {
    case Nonpolar::surface: {
      Array1<double> area;
      if (grad)
        surface1(total, area, energy_gradient.gradient_solv, s.solvation_radius, s.solvation_asp, kProbe);
      else
        surface(total, area, s.solvation_radius, s.solvation_asp, kProbe);
      return total;
    }
    case Nonpolar::cavity_dispersion: {
      double cavity = 0.0, dispersion = 0.0;
      grad ? enonpolar1(cavity, dispersion) : enonpolar(cavity, dispersion);
      return cavity + dispersion;
    }
    case Nonpolar::hydrophobic:
      grad ? ehydropmf1(total) : ehydropmf(total);
      return total;
    case Nonpolar::born_surface:
      break;
  }
  return born_surface(grad);
}

// Clears the solvation outputs of a gradient evaluation and adds the
// nonpolar part; the polar part follows.
void start_gradient() {
  const int n = atom_table.atom_count;
  BornRadii& b = born_radii;
  energy_components.energy_solv = 0.0;
  for (Array1<double>* d : {&b.born_deriv, &b.born_deriv_polar})
    if (d->allocated() && d->size() == n)
      d->fill(0.0);
    else
      d->assign(n, 0.0);
  Array2<double>& g = energy_gradient.gradient_solv;
  if (g.allocated() && g.size1() == 3 && g.size2() == n)
    g.fill(0.0);
  else
    g.assign(3, n, 0.0);
  energy_components.energy_solv = nonpolar_energy(true);
}

// The polar part of a gradient evaluation, with the Hessian diagonal of the
// generalized Born pairs into diag when it is given.
void polar_gradient(Array1<double>* diag) {
  switch (polar_part(solvation_settings.solvation_type)) {
    case Polar::kirkwood:
      esolvgk1();
      break;
    case Polar::poisson:
      esolvpb1();
      break;
    case Polar::born:
      diag != nullptr ? egb_gradient_diagonal(*diag) : egb_gradient();
      bornchain();
      break;
    case Polar::none:
      break;
  }
}

// Whether the term has Hessian rows: generalized Born pairs at fixed radii.
bool born_rows() {
  return term_switches.born_radii_term && polar_part(solvation_settings.solvation_type) != Polar::kirkwood;
}

}  // namespace

void esolv() {
  energy_components.energy_solv = nonpolar_energy(false);
  switch (polar_part(solvation_settings.solvation_type)) {
    case Polar::kirkwood:
      esolvgk();
      break;
    case Polar::poisson:
      esolvpb();
      break;
    case Polar::born:
      egb_energy();
      break;
    case Polar::none:
      break;
  }
}

void esolv1() {
  start_gradient();
  polar_gradient(nullptr);
}

void esolv2(int i) {
  if (born_rows()) egb_rows(i);
}

void esolv_diagonal(Array1<double>& diag) {
  if (born_rows()) egb_diagonal(diag);
}

void esolv_gradient_diagonal(Array1<double>& diag) {
  start_gradient();
  polar_gradient(&diag);
}

}  // namespace varnos
