#include "electrostatics/empole_pme.h"

#include <algorithm>
#include <vector>

#include "electrostatics/ereal.h"
#include "electrostatics/torques.h"
#include "energy/energy.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_bsplines.h"
#include "ewald/pme_influence.h"
#include "ewald/pme_potential.h"
#include "ewald/pme_spread.h"
#include "ewald/pme_transforms.h"
#include "forcefield/mpole_frames.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// Positions in the 20-term potential of the derivative of term k (1..10) of
// a fractional multipole along a, b and c.
constexpr int kDerivA[10] = {2, 5, 8, 9, 11, 16, 18, 14, 15, 20};
constexpr int kDerivB[10] = {3, 8, 6, 10, 14, 12, 19, 16, 20, 17};
constexpr int kDerivC[10] = {4, 9, 10, 7, 15, 17, 13, 20, 18, 19};

double conversion_factor() { return charge_settings.electric / charge_settings.dielectric; }

void current_bsplines() {
  const AtomTable& a = atom_table;
  pme_bsplines(pme_state, periodic_box.reciprocal_vectors, a.atom_count, a.x, a.y, a.z, true);
  pme_chunks(pme_state, a.atom_count);
}

// Spreads Cartesian multipoles (10, site) and transforms the grid forward.
void spread_multipoles(const Array2<double>& cart, Array2<double>& frac) {
  if (!frac.allocated() || frac.size2() != cart.size2()) frac.allocate(1, 10, 1, cart.size2());
  mpoletofrac(cart, frac);
  grid_mpole(frac);
  fftforward();
}

// Adds sign times the reciprocal virial of the structure-factor product of
// the grid with its copy, (f/2) factor Re(G conj G'), to v (xx, yy, zz, xy,
// xz, yz), with the influence factors of pme_state.  Planes of constant c
// index are summed separately and added in order, so the result does not
// depend on the thread count.
void grid_virial(double alpha, double f, double sign, double v[6]) {
  const PmeState& s = pme_state;
  const double* grid = s.pme_grid.data();
  const double* copy = s.pme_grid_copy.data();
  const double* factor = s.pme_influence.data();
  const int kc = s.pme_grid_size(3);
  std::vector<double> plane(6 * static_cast<std::size_t>(std::max(kc, 0)), 0.0);
#pragma omp parallel for schedule(dynamic, 1) num_threads(pme_plane_threads(s, 8))
  for (int k3 = 0; k3 < kc; ++k3) {
    double pv[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for_each_wave_in_plane(s, periodic_box, alpha, k3, [&](const WavePoint& w) {
      if (!(w.term > -50.0)) return;
      const double struc = grid[2 * w.t] * copy[2 * w.t] + grid[2 * w.t + 1] * copy[2 * w.t + 1];
      const double e = 0.5 * f * factor[w.t] * struc;
      const double q = (2.0 / w.hsq) * (1.0 - w.term) * e;
      const double* h = w.h;
      pv[0] += sign * (h[0] * h[0] * q - e);
      pv[1] += sign * (h[1] * h[1] * q - e);
      pv[2] += sign * (h[2] * h[2] * q - e);
      pv[3] += sign * h[0] * h[1] * q;
      pv[4] += sign * h[0] * h[2] * q;
      pv[5] += sign * h[1] * h[2] * q;
    });
    std::copy(pv, pv + 6, plane.begin() + 6 * static_cast<std::ptrdiff_t>(k3));
  }
  for (int k3 = 0; k3 < kc; ++k3)
    for (int j = 0; j < 6; ++j) v[j] += plane[6 * static_cast<std::size_t>(k3) + j];
}

// Copies the grid into pme_grid_copy, whose storage is made on first use and
// reused by later calls.
void copy_grid() {
  PmeState& s = pme_state;
  s.pme_grid_copy.assign(s.pme_grid.data(), s.pme_grid.data() + 2 * s.grid_points());
}

// Cartesian gradient from the fractional derivatives ga, gb, gc.
void cartesian_gradient(double ga, double gb, double gc, double g[3]) {
  const Fixed2<double, 3, 3>& r = periodic_box.reciprocal_vectors;
  for (int j = 1; j <= 3; ++j) g[j - 1] = r(j, 1) * ga + r(j, 2) * gb + r(j, 3) * gc;
}

// Fractional derivative sums of one site: K_a sum F_k phi(D_a(k)), likewise b and c.
void fractional_derivatives(const double* frac, const double* phi, int terms, int first, double g[3]) {
  const Fixed1<int, 3>& k = pme_state.pme_grid_size;
  double ga = 0.0, gb = 0.0, gc = 0.0;
  for (int q = first; q < first + terms; ++q) {
    ga += frac[q] * phi[kDerivA[q] - 1];
    gb += frac[q] * phi[kDerivB[q] - 1];
    gc += frac[q] * phi[kDerivC[q] - 1];
  }
  g[0] = k(1) * ga;
  g[1] = k(2) * gb;
  g[2] = k(3) * gc;
}

// Torque of Cartesian multipole c (10 terms) in the Cartesian potential p (10 terms).
void site_torque(const double* c, const double* p, double t[3]) {
  // c[0..9] = C1..C10, p[0..9] = P1..P10
  t[0] = c[3] * p[2] - c[2] * p[3] + 2.0 * (c[6] - c[5]) * p[9] + c[8] * p[7] + c[9] * p[5] - c[7] * p[8] - c[9] * p[6];
  t[1] = c[1] * p[3] - c[3] * p[1] + 2.0 * (c[4] - c[6]) * p[8] + c[7] * p[9] + c[8] * p[6] - c[8] * p[4] - c[9] * p[7];
  t[2] = c[2] * p[1] - c[1] * p[2] + 2.0 * (c[5] - c[4]) * p[7] + c[9] * p[8] + c[7] * p[4] - c[7] * p[5] - c[8] * p[9];
}

// Subtracts the site virial of multipole c in potential p from v.
void subtract_site_virial(const double* c, const double* p, double v[6]) {
  v[0] -= c[1] * p[1] + 2.0 * c[4] * p[4] + c[7] * p[7] + c[8] * p[8];
  v[1] -= c[2] * p[2] + 2.0 * c[5] * p[5] + c[7] * p[7] + c[9] * p[9];
  v[2] -= c[3] * p[3] + 2.0 * c[6] * p[6] + c[8] * p[8] + c[9] * p[9];
  v[3] -= (c[4] + c[5]) * p[7] + 0.5 * (c[1] * p[2] + c[2] * p[1] + (p[4] + p[5]) * c[7] + c[8] * p[9] + c[9] * p[8]);
  v[4] -= (c[4] + c[6]) * p[8] + 0.5 * (c[1] * p[3] + c[3] * p[1] + (p[4] + p[6]) * c[8] + c[7] * p[9] + c[9] * p[7]);
  v[5] -= (c[5] + c[6]) * p[9] + 0.5 * (c[2] * p[3] + c[3] * p[2] + (p[5] + p[6]) * c[9] + c[7] * p[8] + c[8] * p[7]);
}

// Torques of every site in its Cartesian potential, resolved site by site
// into gradient_mpole (permanent) or gradient_polar, with the virial of the
// frame-atom contributions added to v.
void add_torque_forces(const Array2<double>& cart, const Array2<double>& cart_phi, SiteTorqueResolver resolve,
                       bool permanent, double v[6]) {
  const int n = mpole_sites.mpole_count;
  EnergyGradient& eg = energy_gradient;
  const double zero[3] = {0.0, 0.0, 0.0};
  for (int s = 1; s <= n; ++s) {
    double t[3];
    site_torque(&cart(1, s), &cart_phi(1, s), t);
    FrameAtomGradients frame;
    resolve(s, permanent ? t : zero, permanent ? zero : t, frame, eg.gradient_mpole.data(), eg.gradient_polar.data());
    add_frame_virial(s, frame, v);
  }
}

// Induced dipoles (3, site) in fractional form.
void fractional_dipoles(const Array2<double>& ind, Array2<double>& frac) {
  frac.allocate(1, 3, 1, std::max(1, mpole_sites.mpole_count));
  frac.fill(0.0);
  dipoletofrac(ind, frac);
}

}  // namespace

void empolepme() {
  const double alpha = ewald_settings.ewald_alpha;
  if (alpha < 1.0e-6) return;
  const int n = mpole_sites.mpole_count;
  const double f = conversion_factor();
  Array2<double> cart, frac, phi(20, std::max(1, n), 0.0);
  globaltocart(cart);
  current_bsplines();
  spread_multipoles(cart, frac);
  pme_influence(pme_state, periodic_box, alpha);
  pme_convolve(pme_state);
  fftbackward();
  fphi_mpole(phi);
  double em = 0.0;
  for (int s = 1; s <= n; ++s)
    for (int q = 1; q <= 10; ++q) em += frac(q, s) * phi(q, s);
  if (term_switches.mpoleterm) energy_components.energy_mpole += 0.5 * f * em;
  if (!term_switches.polarizeterm) return;
  Array2<double> fd;
  fractional_dipoles(induced_dipoles.induced_d, fd);
  double ep = 0.0;
  for (int s = 1; s <= n; ++s)
    for (int p = 1; p <= 3; ++p) ep += fd(p, s) * phi(1 + p, s);
  energy_components.energy_polar += 0.5 * f * ep;
}

void empolepme1() { empolepme1_with(torquepriv); }

void empolepme1_with(SiteTorqueResolver resolve) {
  const double alpha = ewald_settings.ewald_alpha;
  if (alpha < 1.0e-6) return;
  const int n = mpole_sites.mpole_count;
  const int sites = std::max(1, n);
  const double f = conversion_factor();
  const bool polar = term_switches.polarizeterm;
  // A part whose switch is off adds nothing, not even to the virial.
  const bool permanent = term_switches.mpoleterm;
  if (!permanent && !polar) return;
  const bool direct = polar_solver_settings.polarization_type == "DIRECT";
  const InducedDipoles& ind = induced_dipoles;
  EnergyGradient& eg = energy_gradient;
  Array2<double> cart, frac;
  globaltocart(cart);
  current_bsplines();
  pme_influence(pme_state, periodic_box, alpha);
  double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

  // Grid virial: the structure factors of the permanent multipoles with the
  // first set and with the second set.
  const auto add_dipoles = [&](const Array2<double>& d, double sign) {
    for (int s = 1; s <= n; ++s)
      for (int j = 1; j <= 3; ++j) cart(1 + j, s) += sign * d(j, s);
  };
  if (polar) {
    add_dipoles(ind.induced_p, 1.0);
    spread_multipoles(cart, frac);
    copy_grid();
    add_dipoles(ind.induced_d, 1.0);
    add_dipoles(ind.induced_p, -1.0);
    spread_multipoles(cart, frac);
    add_dipoles(ind.induced_d, -1.0);
  } else {
    spread_multipoles(cart, frac);
    copy_grid();
  }
  grid_virial(alpha, f, 1.0, v);
  if (polar && direct) {
    // Take out the product of the two dipole sets' structure factors.
    Array2<double> dip(10, sites, 0.0);
    for (int s = 1; s <= n; ++s)
      for (int j = 1; j <= 3; ++j) dip(1 + j, s) = ind.induced_p(j, s);
    spread_multipoles(dip, frac);
    copy_grid();
    for (int s = 1; s <= n; ++s)
      for (int j = 1; j <= 3; ++j) dip(1 + j, s) = ind.induced_d(j, s);
    spread_multipoles(dip, frac);
    grid_virial(alpha, f, -1.0, v);
  }
  if (polar) {
    spread_multipoles(cart, frac);
    // Without the permanent part, its own structure factor leaves the sum.
    if (!permanent) {
      copy_grid();
      grid_virial(alpha, f, -1.0, v);
    }
  }

  // Potential of the permanent multipoles.
  pme_convolve(pme_state);
  fftbackward();
  Array2<double> phi(20, sites, 0.0), cart_phi(10, sites, 0.0);
  fphi_mpole(phi);
  for (int s = 1; s <= n; ++s)
    for (int q = 1; q <= 20; ++q) phi(q, s) *= f;
  phitocart(phi, cart_phi);

  // Permanent energy, gradient, torques and site virial.
  double em = 0.0;
  for (int s = 1; s <= n && permanent; ++s) {
    for (int q = 1; q <= 10; ++q) em += frac(q, s) * phi(q, s);
    double gf[3], g[3];
    fractional_derivatives(&frac(1, s), &phi(1, s), 10, 0, gf);
    cartesian_gradient(gf[0], gf[1], gf[2], g);
    const int a = mpole_sites.mpole_atom(s);
    for (int j = 1; j <= 3; ++j) eg.gradient_mpole(j, a) += g[j - 1];
  }
  if (permanent) {
    energy_components.energy_mpole += 0.5 * em;
    add_torque_forces(cart, cart_phi, resolve, true, v);
    for (int s = 1; s <= n; ++s) subtract_site_virial(&cart(1, s), &cart_phi(1, s), v);
  }

  if (polar) {
    Array2<double> fd, fp;
    fractional_dipoles(ind.induced_d, fd);
    fractional_dipoles(ind.induced_p, fp);
    grid_uind(fd, fp);
    fftforward();
    pme_convolve(pme_state);
    fftbackward();
    Array2<double> phid(10, sites, 0.0), phip(10, sites, 0.0), phis(20, sites, 0.0);
    fphi_uind(phid, phip, phis);
    for (int s = 1; s <= n; ++s) {
      for (int q = 2; q <= 10; ++q) {
        phid(q, s) *= f;
        phip(q, s) *= f;
      }
      for (int q = 1; q <= 20; ++q) phis(q, s) *= f;
    }
    double ep = 0.0;
    for (int s = 1; s <= n; ++s) {
      double sum[3] = {0.0, 0.0, 0.0};
      const int* deriv[3] = {kDerivA, kDerivB, kDerivC};
      for (int p = 1; p <= 3; ++p) {
        ep += fd(p, s) * phi(1 + p, s);
        for (int axis = 0; axis < 3; ++axis) {
          const int dq = deriv[axis][p] - 1;  // derivative position of dipole term p + 1
          sum[axis] += (fd(p, s) + fp(p, s)) * (&phi(1, s))[dq];
          if (!direct) sum[axis] += fd(p, s) * (&phip(1, s))[dq] + fp(p, s) * (&phid(1, s))[dq];
        }
      }
      double gs[3];
      fractional_derivatives(&frac(1, s), &phis(1, s), 10, 0, gs);
      const Fixed1<int, 3>& k = pme_state.pme_grid_size;
      double g[3];
      cartesian_gradient(0.5 * (k(1) * sum[0] + gs[0]), 0.5 * (k(2) * sum[1] + gs[1]), 0.5 * (k(3) * sum[2] + gs[2]),
                         g);
      const int a = mpole_sites.mpole_atom(s);
      for (int j = 1; j <= 3; ++j) eg.gradient_polar(j, a) += g[j - 1];
    }
    energy_components.energy_polar += 0.5 * ep;
    for (int s = 1; s <= n; ++s)
      for (int q = 1; q <= 10; ++q) phis(q, s) *= 0.5;
    phitocart(phis, cart_phi);
    add_torque_forces(cart, cart_phi, resolve, false, v);
    // Site virial of the dipole sets.
    for (int s = 1; s <= n; ++s) {
      subtract_site_virial(&cart(1, s), &cart_phi(1, s), v);
      double e[3], ed[3], epp[3];
      const Fixed1<int, 3>& k = pme_state.pme_grid_size;
      cartesian_gradient(k(1) * phi(2, s), k(2) * phi(3, s), k(3) * phi(4, s), e);
      cartesian_gradient(k(1) * phid(2, s), k(2) * phid(3, s), k(3) * phid(4, s), ed);
      cartesian_gradient(k(1) * phip(2, s), k(2) * phip(3, s), k(3) * phip(4, s), epp);
      const double* ud = &ind.induced_d(1, s);
      const double* up = &ind.induced_p(1, s);
      const double cross = direct ? 0.0 : 1.0;
      for (int a = 0; a < 3; ++a) v[a] -= 0.5 * ((up[a] + ud[a]) * e[a] + cross * (up[a] * ed[a] + ud[a] * epp[a]));
      const int pa[3] = {0, 0, 1}, pb[3] = {1, 2, 2};
      for (int q = 0; q < 3; ++q) {
        const int a = pa[q], b = pb[q];
        v[3 + q] -= 0.25 * ((up[b] + ud[b]) * e[a] + cross * (up[b] * ed[a] + ud[b] * epp[a]) + (up[a] + ud[a]) * e[b] +
                            cross * (up[a] * ed[b] + ud[a] * epp[b]));
      }
    }
  }

  add_symmetric(v, eg.virial);
}

}  // namespace varnos
