// Ewald-summed induced-dipole fields: the particle-mesh parts and the
// drivers that add reciprocal space, real space, the self term and the
// net-dipole boundary term.
//
// The direct field's reciprocal part sets the B-spline tables and the
// influence factors of the grid for the current coordinates, cell and Ewald
// coefficient; every mutual field of the same solve reuses them, carrying
// both dipole sets in the real and imaginary parts of one complex grid.
#include <cmath>

#include "electrostatics/mpole_frames.h"
#include "ewald/ewald_setup.h"
#include "ewald/pme_bsplines.h"
#include "ewald/pme_potential.h"
#include "ewald/pme_spread.h"
#include "ewald/pme_transforms.h"
#include "forcefield/multipole_sites.h"
#include "polarization/induce.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

constexpr double kPi = 3.141592653589793;
// 4 / (3 sqrt(pi)) and 4 pi / 3.
constexpr double kSelfFactor = 0.752252778063675;
constexpr double kBoundaryFactor = 4.1887902047863905;

// Reciprocal-space factor of every grid point for the current cell and
// Ewald coefficient.
void influence_factors() {
  PmeState& s = pme_state;
  const PeriodicBox& b = periodic_box;
  const int ka = s.pme_grid_size(1), kb = s.pme_grid_size(2), kc = s.pme_grid_size(3);
  const double alpha = ewald_settings.ewald_alpha;
  const double ce = (kPi / alpha) * (kPi / alpha);
  const double cv = kPi * b.box_volume;
  const int mid1 = (ka + 1) / 2, mid2 = (kb + 1) / 2, mid3 = (kc + 1) / 2;
  const long points = s.grid_points();
  const double abox = b.box_length(1);
  for (long n = 1; n < points; ++n) {
    const int k3 = static_cast<int>(n / (static_cast<long>(ka) * kb)) + 1;
    const long j = n - (k3 - 1) * static_cast<long>(ka) * kb;
    const int k2 = static_cast<int>(j / ka) + 1;
    const int k1 = static_cast<int>(j - (k2 - 1) * ka) + 1;
    const int m1 = k1 > mid1 ? k1 - 1 - ka : k1 - 1;
    const int m2 = k2 > mid2 ? k2 - 1 - kb : k2 - 1;
    const int m3 = k3 > mid3 ? k3 - 1 - kc : k3 - 1;
    double h[3];
    for (int c = 0; c < 3; ++c)
      h[c] = b.reciprocal_vectors(c + 1, 1) * m1 + b.reciprocal_vectors(c + 1, 2) * m2 +
             b.reciprocal_vectors(c + 1, 3) * m3;
    const double hh = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    const double term = -ce * hh;
    double factor = 0.0;
    if (term > -50.0) {
      factor = std::exp(term) /
               (cv * hh * s.bspline_moduli(k1, 1) * s.bspline_moduli(k2, 2) * s.bspline_moduli(k3, 3));
      if (b.use_periodic) {
        if (b.box_octahedron && (m1 + m2 + m3) % 2 != 0) factor = 0.0;
      } else {
        factor *= 1.0 - std::cos(kPi * abox * std::sqrt(hh));
      }
    }
    s.pme_influence(n + 1) = factor;
  }
  if (points > 0) s.pme_influence(1) = b.use_periodic ? 0.0 : 1.5707963267948966 / abox;
}

void convolve() {
  PmeState& s = pme_state;
  const long points = s.grid_points();
  double* grid = s.pme_grid.data();
  const double* f = s.pme_influence.data();
  for (long n = 0; n < points; ++n) {
    grid[2 * n] *= f[n];
    grid[2 * n + 1] *= f[n];
  }
}

// A(j, k) = K_k recip(j, k): Cartesian to scaled fractional components.
void fractional_matrix(double a[3][3]) {
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k)
      a[j][k] = pme_state.pme_grid_size(k + 1) * periodic_box.reciprocal_vectors(j + 1, k + 1);
}

// Adds term * v to column i of both fields for every site.
void add_to_all(Array2<double>& field_d, Array2<double>& field_p, const double vd[3], const double vp[3]) {
  for (int i = 1; i <= mpole_sites.mpole_count; ++i)
    for (int j = 1; j <= 3; ++j) {
      field_d(j, i) += vd[j - 1];
      field_p(j, i) += vp[j - 1];
    }
}

// The self term: field(j, i) += term * source(first + j - 1, i).
void add_self_term(Array2<double>& field, const Array2<double>& source, int first, double term) {
  for (int i = 1; i <= mpole_sites.mpole_count; ++i)
    for (int j = 1; j <= 3; ++j) field(j, i) += term * source(first + j - 1, i);
}

bool vacuum_boundary() { return ewald_settings.ewald_boundary == "VACUUM"; }

}  // namespace

void dirfieldpme(Array2<double>& field) {
  if (ewald_settings.ewald_alpha < 1.0e-6) return;
  const int n = mpole_sites.mpole_count;
  const Array2<double>& pole = global_multipoles.mpole_global;
  Array2<double> cart(10, n), frac(10, n), frac_phi(20, n), cart_phi(10, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= 4; ++j) cart(j, i) = pole(j, i);
    cart(5, i) = pole(5, i);
    cart(6, i) = pole(9, i);
    cart(7, i) = pole(13, i);
    cart(8, i) = 2.0 * pole(6, i);
    cart(9, i) = 2.0 * pole(7, i);
    cart(10, i) = 2.0 * pole(10, i);
  }
  pmebsplines();
  pmechunks();
  mpoletofrac(cart, frac);
  grid_mpole(frac);
  fftforward();
  influence_factors();
  convolve();
  fftbackward();
  fphi_mpole(frac_phi);
  phitocart(frac_phi, cart_phi);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= 3; ++j) field(j, i) -= cart_phi(j + 1, i);
}

void mutfieldpme(Array2<double>& field_d, Array2<double>& field_p) {
  if (ewald_settings.ewald_alpha < 1.0e-6) return;
  const int n = mpole_sites.mpole_count;
  const InducedDipoles& u = induced_dipoles;
  double a[3][3];
  fractional_matrix(a);
  Array2<double> fd(3, n), fp(3, n), phi_d(10, n), phi_p(10, n), phi_sum(20, n);
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < 3; ++k) {
      double sd = 0.0, sp = 0.0;
      for (int j = 0; j < 3; ++j) {
        sd += a[j][k] * u.induced_d(j + 1, i);
        sp += a[j][k] * u.induced_p(j + 1, i);
      }
      fd(k + 1, i) = sd;
      fp(k + 1, i) = sp;
    }
  grid_uind(fd, fp);
  fftforward();
  convolve();
  fftbackward();
  fphi_uind(phi_d, phi_p, phi_sum);
  for (int i = 1; i <= n; ++i)
    for (int j = 0; j < 3; ++j) {
      double gd = 0.0, gp = 0.0;
      for (int k = 0; k < 3; ++k) {
        gd += a[j][k] * phi_d(k + 2, i);
        gp += a[j][k] * phi_p(k + 2, i);
      }
      field_d(j + 1, i) -= gd;
      field_p(j + 1, i) -= gp;
    }
}

void dirfieldewald(Array2<double>& field_d, Array2<double>& field_p) {
  const int n = mpole_sites.mpole_count;
  field_d.assign(3, n, 0.0);
  field_p.assign(3, n, 0.0);
  dirfieldpme(field_d);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= 3; ++j) field_p(j, i) = field_d(j, i);
  if (cutoff_settings.use_mpole_list)
    udirect2b(field_d, field_p);
  else
    dirfieldreal(field_d, field_p);
  const double alpha = ewald_settings.ewald_alpha;
  const double term = kSelfFactor * alpha * alpha * alpha;
  const Array2<double>& pole = global_multipoles.mpole_global;
  add_self_term(field_d, pole, 2, term);
  add_self_term(field_p, pole, 2, term);
  if (!vacuum_boundary()) return;
  double m[3] = {0.0, 0.0, 0.0};
  const AtomTable& at = atom_table;
  for (int i = 1; i <= n; ++i) {
    const int ii = mpole_sites.mpole_atom(i);
    const double q = pole(1, i);
    m[0] += q * at.x(ii) + pole(2, i);
    m[1] += q * at.y(ii) + pole(3, i);
    m[2] += q * at.z(ii) + pole(4, i);
  }
  const double b = kBoundaryFactor / periodic_box.box_volume;
  const double v[3] = {-b * m[0], -b * m[1], -b * m[2]};
  add_to_all(field_d, field_p, v, v);
}

void mutfieldewald(Array2<double>& field_d, Array2<double>& field_p) {
  const int n = mpole_sites.mpole_count;
  field_d.assign(3, n, 0.0);
  field_p.assign(3, n, 0.0);
  mutfieldpme(field_d, field_p);
  if (cutoff_settings.use_mpole_list)
    umutual2b(field_d, field_p);
  else
    mutfieldreal(field_d, field_p);
  const double alpha = ewald_settings.ewald_alpha;
  const double term = kSelfFactor * alpha * alpha * alpha;
  const InducedDipoles& u = induced_dipoles;
  add_self_term(field_d, u.induced_d, 1, term);
  add_self_term(field_p, u.induced_p, 1, term);
  if (!vacuum_boundary()) return;
  double sd[3] = {0.0, 0.0, 0.0}, sp[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i)
    for (int j = 0; j < 3; ++j) {
      sd[j] += u.induced_d(j + 1, i);
      sp[j] += u.induced_p(j + 1, i);
    }
  const double b = kBoundaryFactor / periodic_box.box_volume;
  const double vd[3] = {-b * sd[0], -b * sd[1], -b * sd[2]};
  const double vp[3] = {-b * sp[0], -b * sp[1], -b * sp[2]};
  add_to_all(field_d, field_p, vd, vp);
}

}  // namespace varnos
