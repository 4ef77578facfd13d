// Cavity term of the continuum models: the work p V of opening the solute's
// excluded volume while the solute is small, its weighted accessible area A
// once it is large, and fifth-order switches between the two, all driven by
// the effective radius r_e of a sphere with the solute's accessible area.
#include <cmath>
#include <numbers>

#include "energy/energy.h"
#include "forcefield/solvation_tables.h"
#include "solvation/excluded_volume.h"
#include "solvation/nonpolar.h"
#include "solvation/surface_area.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/nonbonded_sites.h"

namespace varnos {

namespace {

constexpr double kProbe = 1.4;  // water probe radius, Angstrom

// Value T of a switch at r_e and D = dT/dA through dr_e/dA = r_e / (2A).
struct Switch {
  double value = 0.0, area_derivative = 0.0;
};

Switch cavity_switch(const char* mode, double re, double area) {
  cuttaper(mode);
  const Fixed1<double, 6>& c = cutoff_state.taper_coefficients;
  const double re2 = re * re, re3 = re2 * re, re4 = re2 * re2, re5 = re4 * re;
  Switch s;
  s.value = c(1) + c(2) * re + c(3) * re2 + c(4) * re3 + c(5) * re4 + c(6) * re5;
  const double slope = c(2) + 2.0 * c(3) * re + 3.0 * c(4) * re2 + 4.0 * c(5) * re3 + 5.0 * c(6) * re4;
  // With no accessible area r_e is 0 and dr_e/dA has no value: the switch
  // then takes no derivative.
  s.area_derivative = re == 0.0 ? 0.0 : slope * re / (2.0 * area);
  return s;
}

// grad += f * a, or += f * a + h * b, over every atom.
void add_scaled(Array2<double>& grad, double f, const Array2<double>& a) {
  for (long i = 1; i <= grad.size2(); ++i)
    for (int k = 1; k <= 3; ++k) grad(k, i) += f * a(k, i);
}
void add_scaled(Array2<double>& grad, double f, const Array2<double>& a, double h, const Array2<double>& b) {
  for (long i = 1; i <= grad.size2(); ++i)
    for (int k = 1; k <= 3; ++k) grad(k, i) += f * a(k, i) + h * b(k, i);
}

template <bool Grad>
double cavity(Array2<double>* grad) {
  const int n = atom_table.atom_count;
  const SolvationAtoms& a = solvation_atoms;
  const SolvationSettings& st = solvation_settings;
  double A = 0.0;
  Array1<double> area;
  Array2<double> dA, dV;
  if constexpr (Grad) surface1(A, area, dA, a.cavity_radius, a.solvation_asp, kProbe);
  else surface(A, area, a.cavity_radius, a.solvation_asp, kProbe);
  area.release();
  const double re = 0.5 * std::sqrt(A / (std::numbers::pi * st.surface_tension));

  // The volume, and its slice derivatives, only while the volume term can
  // still contribute.
  double ev = 0.0;
  if constexpr (Grad) dV.assign(3, n, 0.0);
  if (re < st.gkv_cutoff) {
    double v = 0.0;
    volume(v, a.cavity_radius, kProbe);
    ev = st.solvent_pressure * v;
    if constexpr (Grad) {
      volume1(a.cavity_radius, kProbe, dV);
      for (long i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) dV(k, i) *= st.solvent_pressure;
    }
  }

  if (re <= st.gkv_taper) {
    if constexpr (Grad) add_scaled(*grad, 1.0, dV);
    return ev;
  }
  if (re <= st.gksa_taper) {
    const Switch tv = cavity_switch("GKV", re, A);
    if constexpr (Grad) add_scaled(*grad, tv.value, dV, ev * tv.area_derivative, dA);
    return ev * tv.value;
  }
  if (re <= st.gkv_cutoff) {
    const Switch tv = cavity_switch("GKV", re, A);
    const Switch ts = cavity_switch("GKSA", re, A);
    if constexpr (Grad) {
      add_scaled(*grad, tv.value, dV, ev * tv.area_derivative, dA);
      add_scaled(*grad, (1.0 - ts.value) - A * ts.area_derivative, dA);
    }
    return ev * tv.value + (1.0 - ts.value) * A;
  }
  if (re <= st.gksa_cutoff) {
    const Switch ts = cavity_switch("GKSA", re, A);
    if constexpr (Grad) add_scaled(*grad, (1.0 - ts.value) - A * ts.area_derivative, dA);
    return (1.0 - ts.value) * A;
  }
  if constexpr (Grad) add_scaled(*grad, 1.0, dA);
  return A;
}

}  // namespace

void enonpolar(double& ecav, double& edisp) {
  ecav = cavity<false>(nullptr);
  ewaterdisp(edisp);
}

void enonpolar1(double& ecav, double& edisp) {
  ecav = cavity<true>(&energy_gradient.gradient_solv);
  ewaterdisp1(edisp);
}

}  // namespace varnos
