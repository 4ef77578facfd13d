// Ewald-summed induced-dipole fields: the particle-mesh parts and the
// drivers that add reciprocal space, real space, the self term and the
// net-dipole boundary term.
//
// The direct field's reciprocal part sets the B-spline tables for the
// current coordinates; every mutual field of the same solve reuses them,
// carrying both dipole sets in the real and imaginary parts of one complex
// grid.  The influence factors are kept while cell, Ewald coefficient and
// grid stay the same.
#include "ewald/ewald_setup.h"
#include "ewald/pme_bsplines.h"
#include "ewald/pme_influence.h"
#include "ewald/pme_potential.h"
#include "ewald/pme_spread.h"
#include "ewald/pme_transforms.h"
#include "forcefield/mpole_frames.h"
#include "polarization/induce.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/multipole_sites.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

// 4 pi / 3.
constexpr double kBoundaryFactor = 4.1887902047863905;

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
  Array2<double> cart, frac(10, n), frac_phi(20, n);
  globaltocart(cart);
  pmebsplines();
  pmechunks();
  mpoletofrac(cart, frac);
  grid_mpole(frac);
  fftforward();
  pme_influence(pme_state, periodic_box, ewald_settings.ewald_alpha);
  pme_convolve(pme_state);
  fftbackward();
  fphi_mpole(frac_phi);
  subtract_cart_field(frac_phi, field);
}

void mutfieldpme(Array2<double>& field_d, Array2<double>& field_p) {
  if (ewald_settings.ewald_alpha < 1.0e-6) return;
  const int n = mpole_sites.mpole_count;
  const InducedDipoles& u = induced_dipoles;
  Array2<double> fd(3, n), fp(3, n), phi_d(10, n), phi_p(10, n), phi_sum(20, n);
  dipoletofrac(u.induced_d, fd);
  dipoletofrac(u.induced_p, fp);
  grid_uind(fd, fp);
  fftforward();
  pme_influence(pme_state, periodic_box, ewald_settings.ewald_alpha);
  pme_convolve(pme_state);
  fftbackward();
  fphi_uind(phi_d, phi_p, phi_sum);
  subtract_cart_field(phi_d, field_d);
  subtract_cart_field(phi_p, field_p);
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
  const double term = EWALD_SELF_FIELD * alpha * alpha * alpha;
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
  const double term = EWALD_SELF_FIELD * alpha * alpha * alpha;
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
