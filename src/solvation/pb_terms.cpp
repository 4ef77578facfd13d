#include "solvation/pb_terms.h"

#include <string>

#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/pb_interface.h"
#include "forcefield/solvation_tables.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/term_switches.h"

namespace varnos {

void pbenergy() {
  const int n = atom_table.atom_count;
  Array2<double> positions(3, n), multipoles(13, n, 0.0);
  for (int k = 1; k <= n; ++k)
    positions(1, k) = atom_table.x(k), positions(2, k) = atom_table.y(k), positions(3, k) = atom_table.z(k);
  const MpoleSites& m = mpole_sites;
  const Array2<double>& global = global_multipoles.mpole_global;
  for (int s = 1; s <= m.mpole_count; ++s) {
    const int a = m.mpole_atom(s);
    for (int j = 1; j <= 4; ++j) multipoles(j, a) = global(j, s);
    for (int j = 5; j <= 13; ++j) multipoles(j, a) = 3.0 * global(j, s);
  }
  size_pb_results(n);
  PbSolvation& p = pb_solvation;
  apbsenergy(n, positions, solvation_atoms.solvation_radius, multipoles, p.pb_energy, p.pb_atom_energy, p.pb_perm_a,
             p.pb_perm_b, p.pb_perm_c);
}

namespace {

// pb_energy corrected in place for the solvated d dipoles: minus electric/2
// times the sum over sites of the dipole dotted with the reaction field of
// the permanent multipoles at the site's atom.
void correct_for_induced_dipoles() {
  PbSolvation& p = pb_solvation;
  const MpoleSites& m = mpole_sites;
  const Array2<double>& d = induced_dipoles.induced_solv_d;
  double sum = 0.0;
  for (int s = 1; s <= m.mpole_count; ++s) {
    const int a = m.mpole_atom(s);
    sum += d(1, s) * p.pb_perm_a(1, a) + d(2, s) * p.pb_perm_a(2, a) + d(3, s) * p.pb_perm_a(3, a);
  }
  p.pb_energy -= 0.5 * charge_settings.electric * sum;
}

// Adds to gradient (3, atom) the frame-atom contributions of per-atom torques:
// the solver reports a torque per atom, the frames resolve one per site, so
// site s takes the torque of its atom.
void add_torques(const Array2<double>& atom_torques, Array2<double>& gradient) {
  const MpoleSites& m = mpole_sites;
  if (m.mpole_count == 0) return;
  Array2<double> site_torques(3, m.mpole_count, 0.0);
  for (int s = 1; s <= m.mpole_count; ++s)
    for (int j = 1; j <= 3; ++j) site_torques(j, s) = atom_torques(j, m.mpole_atom(s));
  torqueall(site_torques, gradient);
}

}  // namespace

void pb_polar_energy() {
  PbSolvation& p = pb_solvation;
  if (term_switches.polarizeterm)
    correct_for_induced_dipoles();
  else
    pbenergy();
  energy_components.energy_solv += p.pb_energy;
}

void pbgrad() {
  const int n = atom_table.atom_count;
  size_pb_results(n);
  PbSolvation& p = pb_solvation;
  Array2<double>& grad = energy_gradient.gradient_solv;
  if (term_switches.polarizeterm) {
    correct_for_induced_dipoles();
    // Induced dipoles per atom; atoms without a site hold none.
    Array2<double> dd(3, n, 0.0), dp(3, n, 0.0), f1(3, n, 0.0), t1(3, n, 0.0), f2(3, n, 0.0), gw(3, n, 0.0);
    const MpoleSites& m = mpole_sites;
    const InducedDipoles& u = induced_dipoles;
    for (int s = 1; s <= m.mpole_count; ++s) {
      const int a = m.mpole_atom(s);
      for (int j = 1; j <= 3; ++j) dd(j, a) = u.induced_solv_d(j, s), dp(j, a) = u.induced_solv_p(j, s);
    }
    const std::string& kind = polar_solver_settings.polarization_type;
    if (kind == "DIRECT") {
      p.pb_field_d.fill(0.0);
      p.pb_field_p.fill(0.0);
      apbsfieldd(dd, p.pb_field_d);
      apbsfieldp(dp, p.pb_field_p);
    }
    apbsindforce(dd, dp, f1, t1);
    add_torques(t1, gw);
    if (kind == "MUTUAL") apbsmutforce(dd, dp, f2);
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= 3; ++j) grad(j, k) += gw(j, k) - f1(j, k) - f2(j, k);
  } else {
    pbenergy();
  }
  energy_components.energy_solv += p.pb_energy;
  // Forces and torques of the permanent multipoles in their reaction field.
  Array2<double> tw(3, n, 0.0);
  add_torques(p.pb_perm_c, tw);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= 3; ++j) grad(j, k) += tw(j, k) - p.pb_perm_b(j, k);
}

}  // namespace varnos
