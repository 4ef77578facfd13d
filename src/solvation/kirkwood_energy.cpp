// Generalized Kirkwood electrostatic energy.
//
// The reaction potential of a source of multipole order n at distance r is
// built from the Kirkwood function f = sqrt(r^2 + Ra Rb exp(-r^2 / (c Ra Rb)))
// and the dielectric factor (n + 1)(1 - e) / (n + (n + 1) e) of that order.
// a[n][m] is the n-th derivative of 1/f with respect to f^2 / 2, differentiated
// m times with respect to r^2 / 2 at fixed Born radii; every derivative of a
// source function S with respect to a separation component r_g brings
// r_g times the next entry.
#include "solvation/kirkwood_energy.h"

#include <cmath>

#include "electrostatics/mpole_frames.h"
#include "energy/energy.h"
#include "forcefield/ff_settings.h"
#include "forcefield/multipole_sites.h"
#include "forcefield/term_switches.h"
#include "polarization/gk_fields.h"
#include "solvation/solvation_tables.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/groups.h"

namespace varnos {
namespace {

// Moments of one site: charge, dipole, quadrupole xx, xy, xz, yy, yz, zz.
struct Moments {
  double c = 0.0;
  double u[3] = {0.0, 0.0, 0.0};
  double q[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// Source tables: 0 charge, 1..3 dipole x, y, z, 4..9 quadrupole xx, xy, xz,
// yy, yz, zz; entries 0 the source function, 1..3 its gradient, 4..9 its
// second derivatives xx, xy, xz, yy, yz, zz.
using Tables = double[10][10];

constexpr int PAIR_OF[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};

inline double kd(int a, int b) { return a == b ? 1.0 : 0.0; }

// Fills the reaction-potential tables of a pair at separation r with Born
// radii ra, rb, mixing constant c and dielectric factors fc, fd, fq.
void reaction_tables(const double r[3], double ra, double rb, double c, double fc, double fd, double fq,
                     Tables g) {
  const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  const double rb2 = ra * rb;
  const double expterm = std::exp(-r2 / (c * rb2));
  const double expc = expterm / c;
  const double dexpc = -2.0 / (c * rb2);
  const double expc1 = 1.0 - expc;
  const double expcdexp = -expc * dexpc;
  const double gf2 = 1.0 / (r2 + rb2 * expterm);
  const double gf = std::sqrt(gf2);
  const double gf3 = gf * gf2, gf5 = gf3 * gf2, gf7 = gf5 * gf2, gf9 = gf7 * gf2;
  double a[5][3] = {};
  a[0][0] = gf, a[1][0] = -gf3, a[2][0] = 3.0 * gf5, a[3][0] = -15.0 * gf7, a[4][0] = 105.0 * gf9;
  for (int n = 0; n <= 3; ++n) a[n][1] = expc1 * a[n + 1][0];
  for (int n = 0; n <= 2; ++n) a[n][2] = expc1 * a[n + 1][1] + expcdexp * a[n + 1][0];

  // Charge: S = fc A0.
  g[0][0] = fc * a[0][0];
  for (int k = 0; k < 3; ++k) g[0][1 + k] = fc * r[k] * a[0][1];
  for (int p = 0; p < 6; ++p) {
    const int k = PAIR_OF[p][0], l = PAIR_OF[p][1];
    g[0][4 + p] = fc * (kd(k, l) * a[0][1] + r[k] * r[l] * a[0][2]);
  }
  // Dipole component al: S = fd r_al A1.
  for (int al = 0; al < 3; ++al) {
    double* t = g[1 + al];
    t[0] = fd * r[al] * a[1][0];
    for (int k = 0; k < 3; ++k) t[1 + k] = fd * (kd(al, k) * a[1][0] + r[al] * r[k] * a[1][1]);
    for (int p = 0; p < 6; ++p) {
      const int k = PAIR_OF[p][0], l = PAIR_OF[p][1];
      t[4 + p] = fd * ((kd(al, k) * r[l] + kd(al, l) * r[k] + kd(k, l) * r[al]) * a[1][1] +
                       r[al] * r[k] * r[l] * a[1][2]);
    }
  }
  // Quadrupole component (al, be): S = fq r_al r_be A2.
  for (int s = 0; s < 6; ++s) {
    const int al = PAIR_OF[s][0], be = PAIR_OF[s][1];
    double* t = g[4 + s];
    t[0] = fq * r[al] * r[be] * a[2][0];
    for (int k = 0; k < 3; ++k)
      t[1 + k] = fq * ((kd(al, k) * r[be] + kd(be, k) * r[al]) * a[2][0] + r[al] * r[be] * r[k] * a[2][1]);
    for (int p = 0; p < 6; ++p) {
      const int k = PAIR_OF[p][0], l = PAIR_OF[p][1];
      t[4 + p] = fq * ((kd(al, k) * kd(be, l) + kd(be, k) * kd(al, l)) * a[2][0] +
                       (kd(al, k) * r[be] * r[l] + kd(be, k) * r[al] * r[l] + kd(al, l) * r[be] * r[k] +
                        kd(be, l) * r[al] * r[k] + kd(k, l) * r[al] * r[be]) *
                           a[2][1] +
                       r[al] * r[be] * r[k] * r[l] * a[2][2]);
    }
  }
}

// Receiver quadrupole against the second derivatives of a table: Q : g.
inline double q_colon(const double q[6], const double* t) {
  return q[0] * t[4] + q[3] * t[7] + q[5] * t[9] + 2.0 * (q[1] * t[5] + q[2] * t[6] + q[4] * t[8]);
}
// Dipole source at entry j: u . gu[j].
inline double u_dot(const Tables g, const double u[3], int j) {
  return u[0] * g[1][j] + u[1] * g[2][j] + u[2] * g[3][j];
}
// Quadrupole source at entry j: Q . gq[j].
inline double q_dot(const Tables g, const double q[6], int j) {
  return q[0] * g[4][j] + q[3] * g[7][j] + q[5] * g[9][j] + 2.0 * (q[1] * g[5][j] + q[2] * g[6][j] + q[4] * g[8][j]);
}

// The Kirkwood pair energy of moments mi at site i and mk at site k.
double pair_energy(const Tables g, const Moments& mi, const Moments& mk) {
  const double ci = mi.c, ck = mk.c;
  const double *ui = mi.u, *uk = mk.u, *qi = mi.q, *qk = mk.q;
  const double esym = ci * ck * g[0][0] - (ui[0] * u_dot(g, uk, 1) + ui[1] * u_dot(g, uk, 2) + ui[2] * u_dot(g, uk, 3));
  double ewi = ci * (uk[0] * g[0][1] + uk[1] * g[0][2] + uk[2] * g[0][3]) - ck * u_dot(g, ui, 0) +
               ci * q_colon(qk, g[0]) + ck * q_dot(g, qi, 0);
  double ewk = ci * u_dot(g, uk, 0) - ck * (ui[0] * g[0][1] + ui[1] * g[0][2] + ui[2] * g[0][3]) +
               ci * q_dot(g, qk, 0) + ck * q_colon(qi, g[0]);
  for (int al = 0; al < 3; ++al) {
    ewi += -ui[al] * q_colon(qk, g[1 + al]) + uk[al] * q_dot(g, qi, 1 + al);
    ewk += -ui[al] * q_dot(g, qk, 1 + al) + uk[al] * q_colon(qi, g[1 + al]);
  }
  for (int s = 0; s < 6; ++s) {
    const double w = (s == 0 || s == 3 || s == 5) ? 1.0 : 2.0;
    ewi += w * qi[s] * q_colon(qk, g[4 + s]);
    ewk += w * qk[s] * q_colon(qi, g[4 + s]);
  }
  return esym + 0.5 * (ewi + ewk);
}

Moments permanent_moments(int site) {
  const Array2<double>& m = global_multipoles.mpole_global;
  Moments p;
  p.c = m(1, site);
  for (int j = 0; j < 3; ++j) p.u[j] = m(2 + j, site);
  const int value_of[6] = {5, 6, 7, 9, 10, 13};
  for (int j = 0; j < 6; ++j) p.q[j] = m(value_of[j], site);
  return p;
}

Moments induced_moments(const Array2<double>& set, int site) {
  Moments p;
  for (int j = 0; j < 3; ++j) p.u[j] = set(1 + j, site);
  return p;
}

}  // namespace

void egk() {
  const int n = mpole_sites.mpole_count;
  if (n == 0) return;
  const double electric = charge_settings.electric;
  // Dielectric factors of the source orders; the dipole one as twice
  // (1 - e) / (1 + 2 e) times electric.
  const double fc = GK_FC * electric;
  const double fd = 2.0 * electric * -0.49048223350253806;
  const double fq = GK_FQ * electric;
  cuttaper("MPOLE");
  if (!term_switches.mpoleterm && !term_switches.polarizeterm) {
    mpolechiral();
    mpolerotate();
  }
  const double cut2 = cutoff_state.current_cutoff_squared;
  const double c = solvation_atoms.gk_mixing;
  const Array1<double>& born = born_radii.born_radius;
  const Array2<double>& solv = induced_dipoles.induced_solv_d;
  const AtomTable& at = atom_table;
  Tables g;
  for (int i = 1; i <= n; ++i) {
    const int a = mpole_sites.mpole_atom(i);
    const Moments mi = permanent_moments(i), ui = induced_moments(solv, i);
    for (int k = i; k <= n; ++k) {
      const int b = mpole_sites.mpole_atom(k);
      double weight = 1.0;
      if (atom_groups.use_groups) {
        bool proceed = true;
        groupweight(proceed, weight, a, b, 0, 0, 0, 0);
        if (!proceed) continue;
      }
      if (!active_atoms.atom_active(a) && !active_atoms.atom_active(b)) continue;
      const double r[3] = {at.x(b) - at.x(a), at.y(b) - at.y(a), at.z(b) - at.z(a)};
      if (r[0] * r[0] + r[1] * r[1] + r[2] * r[2] > cut2) continue;
      reaction_tables(r, born(a), born(b), c, fc, fd, fq, g);
      const Moments mk = permanent_moments(k), uk = induced_moments(solv, k);
      double e = pair_energy(g, mi, mk);
      double ei = 0.5 * (pair_energy(g, mi, uk) + pair_energy(g, ui, mk));
      if (atom_groups.use_groups) e *= weight, ei *= weight;
      if (a == b) e *= 0.5, ei *= 0.5;
      energy_components.energy_solv += e + ei;
    }
  }
}

}  // namespace varnos
