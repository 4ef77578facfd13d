// Polarisation solvation energy: the permanent multipoles of every pair of
// distinct sites in the field of the other site's change of induced dipole
// from vacuum to solvent (solvated minus vacuum d set).  The pair energy is
// linear in the dipoles, so one pass with the differences gives the
// solvated minus the vacuum polarisation energy.
#include <cmath>
#include <cstdlib>

#include "solvation/polarization_solvation.h"

#include "energy/energy.h"
#include "forcefield/mpole_frames.h"
#include "solvation/gk_fields.h"
#include "solvation/kirkwood_energy.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/multipole_sites.h"

namespace varnos {

// The y-axis entry carries the frame's handedness in its sign.
bool polsolv_site_active(int s) {
  const MpoleSites& m = mpole_sites;
  const Array1<bool>& act = active_atoms.atom_active;
  if (act(m.mpole_atom(s))) return true;
  for (int frame : {m.mpole_zaxis(s), m.mpole_xaxis(s), m.mpole_yaxis(s)})
    if (frame != 0 && act(std::abs(frame))) return true;
  return false;
}

// Without GROUP-INTRA a pair the group weight declines is still evaluated,
// then multiplied by its (zero) weight.
bool polsolv_pair(int i, int k, bool usei, double cut2, PolsolvPair& p) {
  const int a = mpole_sites.mpole_atom(i), b = mpole_sites.mpole_atom(k);
  bool proceed = true;
  p.weight = 1.0;
  if (atom_groups.use_groups) {
    groupweight(proceed, p.weight, a, b, 0, 0, 0, 0);
    if (!atom_groups.use_intra_groups) proceed = true;
  }
  if (proceed) proceed = usei || polsolv_site_active(k);
  if (!proceed) return false;
  const AtomTable& at = atom_table;
  p.r[0] = at.x(b) - at.x(a), p.r[1] = at.y(b) - at.y(a), p.r[2] = at.z(b) - at.z(a);
  minimage(p.r[0], p.r[1], p.r[2]);
  p.r2 = p.r[0] * p.r[0] + p.r[1] * p.r[1] + p.r[2] * p.r[2];
  if (p.r2 > cut2) return false;
  p.rr = std::sqrt(p.r2);
  const PolarSites& ps = polar_sites;
  p.damp = thole_damping(p.rr, ps.polar_alpha_root6(i), ps.polar_alpha_root6(k), ps.polar_damp(i), ps.polar_damp(k));
  return true;
}

void epolsolv() {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const double f = charge_settings.electric / charge_settings.dielectric;
  cuttaper("MPOLE");
  const double cut2 = cutoff_state.current_cutoff_squared;
  const Array2<double>& g = global_multipoles.mpole_global;
  const Array2<double>& ud = induced_dipoles.induced_d;
  const Array2<double>& us = induced_dipoles.induced_solv_d;
  Array1<double> scale(atom_table.atom_count, 1.0);
  for (int i = 1; i < n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    const bool usei = polsolv_site_active(i);
    set_polar_bonded_factors(a, scale, false);
    const double ci = g(1, i), di[3] = {g(2, i), g(3, i), g(4, i)};
    const double qi[3][3] = {{g(5, i), g(6, i), g(7, i)}, {g(6, i), g(9, i), g(10, i)}, {g(7, i), g(10, i), g(13, i)}};
    const double dli[3] = {us(1, i) - ud(1, i), us(2, i) - ud(2, i), us(3, i) - ud(3, i)};
    for (int k = i + 1; k <= n; ++k) {
      PolsolvPair p;
      if (!polsolv_pair(i, k, usei, cut2, p)) continue;
      const double* r = p.r;
      const double r2 = p.r2, rr = p.rr;
      const TholeFactors& damp = p.damp;
      const double ck = g(1, k), dk[3] = {g(2, k), g(3, k), g(4, k)};
      const double qk[3][3] = {{g(5, k), g(6, k), g(7, k)}, {g(6, k), g(9, k), g(10, k)}, {g(7, k), g(10, k), g(13, k)}};
      const double dlk[3] = {us(1, k) - ud(1, k), us(2, k) - ud(2, k), us(3, k) - ud(3, k)};
      double qir[3], qkr[3];
      for (int m = 0; m < 3; ++m) {
        qir[m] = qi[m][0] * r[0] + qi[m][1] * r[1] + qi[m][2] * r[2];
        qkr[m] = qk[m][0] * r[0] + qk[m][1] * r[1] + qk[m][2] * r[2];
      }
      auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
      const double rr3 = 1.0 / (r2 * rr), rr5 = 3.0 * rr3 / r2, rr7 = 5.0 * rr5 / r2;
      const double sc3 = dot(di, r), sc4 = dot(dk, r), sc5 = dot(r, qir), sc6 = dot(r, qkr);
      const double u3 = dot(dli, r), u4 = dot(dlk, r);
      const double g1 = ck * u3 - ci * u4 + dot(di, dlk) + dot(dk, dli);
      const double g2 = 2.0 * (dot(dlk, qir) - dot(dli, qkr)) - sc3 * u4 - sc4 * u3;
      const double g3 = u3 * sc6 - u4 * sc5;
      const double sc = scale(mpole_sites.mpole_atom(k));
      double e = 0.5 * f * sc * (rr3 * damp.s3 * g1 + rr5 * damp.s5 * g2 + rr7 * damp.s7 * g3);
      if (atom_groups.use_groups) e *= p.weight;
      energy_components.energy_solv += e;
    }
    set_polar_bonded_factors(a, scale, true);
  }
}

}  // namespace varnos
