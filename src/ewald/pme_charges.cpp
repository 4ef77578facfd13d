/*
 * Computes the reciprocal-space energy of point charges on a particle mesh and, when asked, its
 * gradient and virial. Charges are spread through B-spline tables and transformed forward, and the
 * convolution sums the energy over wave vectors. For a gradient it also scales the grid by the
 * influence factor; the scaled grid is transformed backward and gathered at the charged atoms, in
 * that order. The stages pass data through one PmeState, so two evaluations must not use the same
 * state at once. The last two functions apply this to the global system data.
 */
#include "ewald/pme_charges.h"

#include <algorithm>
#include <vector>

#include "energy/energy.h"
#include "ewald/pme_bsplines.h"
#include "ewald/pme_influence.h"
#include "ewald/pme_spread.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/ff_settings.h"

namespace varnos {

namespace {

// B-spline tables, chunk flags, spread charges and the forward transform.
void spread_and_transform(PmeState& s, GridFft& fft, const PeriodicBox& box, const PmeCharges& q) {
  // Tables are built for atoms, not sites, so sites sharing an atom share one table. Passing false
  // leaves out rows 3 and 4, which the gather does not read. The chunk flags come next because
  // they need these stencil starts.
  pme_bsplines(s, box.reciprocal_vectors, q.atom_count, q.x, q.y, q.z, false);
  pme_chunks(s, q.atom_count);
  grid_pchg(s, q.site_count, q.site_atom, q.charge);
  fft.forward(s.pme_grid.data());
}

// The convolution over every grid point but the zero vector: energy and,
// with Grad, the virial and the scaling of the grid by the influence factor.
// Planes of constant c index are summed separately and added in order, so
// the result does not depend on the thread count.
template <bool Grad>
double convolve(PmeState& s, double alpha, const PeriodicBox& box, double f, Fixed2<double, 3, 3>* virial) {
  pme_influence(s, box, alpha);
  const int kc = s.pme_grid_size(3);
  const double* factor = s.pme_influence.data();
  double* grid = s.pme_grid.data();
  std::vector<double> plane_energy(static_cast<std::size_t>(kc), 0.0);
  std::vector<double> plane_virial(Grad ? 9 * static_cast<std::size_t>(kc) : 0, 0.0);

#pragma omp parallel for schedule(dynamic, 1) num_threads(pme_plane_threads(s, Grad ? 8 : 2))
  for (int k3 = 0; k3 < kc; ++k3) {
    double energy = 0.0;
    double vir[9] = {};
    for_each_wave_in_plane(s, box, alpha, k3, [&](const WavePoint& w) {
      const double expterm = factor[w.t];
      // exp(-50) is about 2e-22, so points at or below this bound are left out of energy and
      // virial. Their grid values are still scaled further down.
      if (w.term > -50.0) {
        const double re = grid[2 * w.t], im = grid[2 * w.t + 1];
        const double eterm = 0.5 * f * expterm * (re * re + im * im);
        energy += eterm;
        if constexpr (Grad) {
          // Strain changes |h|^2, and the derivative of exp(term) / |h|^2, with term proportional
          // to |h|^2, brings out the factor (1 - term) / |h|^2.
          const double vterm = (2.0 / w.hsq) * (1.0 - w.term) * eterm;
          for (int b = 0; b < 3; ++b)
            for (int a = 0; a < 3; ++a) vir[a + 3 * b] += w.h[a] * w.h[b] * vterm;
          // The diagonal loses the energy itself because the sum carries 1/V, and V grows with a
          // stretch along any axis.
          vir[0] -= eterm;
          vir[4] -= eterm;
          vir[8] -= eterm;
        }
      }
      if constexpr (Grad) {
        grid[2 * w.t] *= expterm;
        grid[2 * w.t + 1] *= expterm;
      }
    });
    plane_energy[k3] = energy;
    if constexpr (Grad) std::copy(vir, vir + 9, plane_virial.begin() + 9 * k3);
  }

  double energy = 0.0;
  for (int k3 = 0; k3 < kc; ++k3) {
    energy += plane_energy[k3];
    if constexpr (Grad)
      for (int b = 0; b < 3; ++b)
        for (int a = 0; a < 3; ++a) (*virial)(a + 1, b + 1) += plane_virial[9 * k3 + a + 3 * b];
  }
  // The zero vector counts only for the cube of a non-periodic system.
  if (!box.use_periodic) {
    // With periodic boundaries point 0 stays unscaled. After the backward transform it is only a
    // constant over the grid, which gives no gradient since the first-derivative weights of a
    // stencil sum to zero.
    const double e0 = factor[0];
    energy += 0.5 * f * e0 * (grid[0] * grid[0] + grid[1] * grid[1]);
    if constexpr (Grad) {
      grid[0] *= e0;
      grid[1] *= e0;
    }
  }
  return energy;
}

}  // namespace

double pme_charge_energy(PmeState& s, GridFft& fft, double alpha, const PeriodicBox& box,
                         const PmeCharges& q, double f) {
  spread_and_transform(s, fft, box, q);
  return convolve<false>(s, alpha, box, f, nullptr);
}

double pme_charge_convolution(PmeState& s, double alpha, const PeriodicBox& box, double f,
                              Fixed2<double, 3, 3>* virial) {
  return virial ? convolve<true>(s, alpha, box, f, virial) : convolve<false>(s, alpha, box, f, nullptr);
}

double pme_charge_gradient(PmeState& s, GridFft& fft, double alpha, const PeriodicBox& box,
                           const PmeCharges& q, double f, Array2<double>& gradient, Fixed2<double, 3, 3>& virial) {
  spread_and_transform(s, fft, box, q);
  const double energy = convolve<true>(s, alpha, box, f, &virial);
  // No division by the number of points is needed: the unnormalised backward sum is already the
  // derivative of the energy with respect to the grid charges, apart from f.
  fft.backward(s.pme_grid.data());
  pme_charge_gather(s, box, q, f, gradient);
  return energy;
}

void pme_charge_gather(PmeState& s, const PeriodicBox& box, const PmeCharges& q, double f,
                       Array2<double>& gradient) {
  const int n = s.pme_order;
  const int ka = s.pme_grid_size(1), kb = s.pme_grid_size(2), kc = s.pme_grid_size(3);
  const Fixed2<double, 3, 3>& r = box.reciprocal_vectors;
  const double* grid = s.pme_grid.data();
  // The sites' gradients are found in parallel and added in site order, so
  // that sites sharing an atom add in the same order for any thread count.
  std::vector<double>& site_gradient = s.pme_site_work;
  // The array is reused between calls without clearing; the loop below assigns every entry, so old
  // values cannot leak in.
  site_gradient.resize(3 * static_cast<std::size_t>(std::max(q.site_count, 0)));
#pragma omp parallel for schedule(dynamic, 64) num_threads(pme_stage_threads(q.site_count, 256))
  for (int site = 1; site <= q.site_count; ++site) {
    const int atom = q.site_atom(site);
    // The 1/2 of the energy is absent because the energy is quadratic in the charges, and its
    // derivative brings a factor 2.
    const double fi = f * q.charge(site);
    PmeStencil st;
    pme_stencil(s, atom, st);
    const int *ga = st.grid[0], *gb = st.grid[1], *gc = st.grid[2];
    const double *ta = st.theta[0], *tb = st.theta[1], *tc = st.theta[2];
    double de1 = 0.0, de2 = 0.0, de3 = 0.0;
    for (int jc = 0; jc < n; ++jc) {
      const double c0 = tc[4 * jc], c1 = tc[4 * jc + 1];
      for (int jb = 0; jb < n; ++jb) {
        const double b0 = tb[4 * jb], b1 = tb[4 * jb + 1];
        // Two doubles per point, a index fastest. With ka = 4, kb = 5 and positions (3, 2, 1) the
        // point is 20 + 8 + 3 = 31, its real part at double 62. The casts keep the products out of
        // int range limits.
        const double* line = grid + 2 * (gc[jc] * static_cast<long>(ka) * kb + static_cast<long>(gb[jb]) * ka);
        for (int ja = 0; ja < n; ++ja) {
          const double qv = line[2 * ga[ja]];
          const double a0 = ta[4 * ja], a1 = ta[4 * ja + 1];
          de1 += a1 * b0 * c0 * qv;
          de2 += a0 * b1 * c0 * qv;
          de3 += a0 * b0 * c1 * qv;
        }
      }
    }
    // The spline derivatives are with respect to the offset u, which moves by K per unit of
    // fractional coordinate: on 48 points a step of 0.01 moves u by 0.48.
    de1 *= ka;
    de2 *= kb;
    de3 *= kc;
    double* g = &site_gradient[3 * static_cast<std::size_t>(site - 1)];
    // Chain rule from fractional to Cartesian: column k of r is the gradient of fractional
    // coordinate k.
    for (int j = 1; j <= 3; ++j) g[j - 1] = fi * (r(j, 1) * de1 + r(j, 2) * de2 + r(j, 3) * de3);
  }
  for (int site = 1; site <= q.site_count; ++site) {
    const int atom = q.site_atom(site);
    for (int j = 1; j <= 3; ++j) gradient(j, atom) += site_gradient[3 * static_cast<std::size_t>(site - 1) + j - 1];
  }
}

namespace {

// The arrays are held by reference and the counts by value, so a set kept while the system changes
// could disagree with its arrays.
PmeCharges system_charges() {
  const ChargeSites& c = charge_sites;
  return {atom_table.atom_count, atom_table.x, atom_table.y,    atom_table.z,
          c.charge_count,        c.charge_atom, c.charge_value};
}

double conversion_factor() { return charge_settings.electric / charge_settings.dielectric; }

}  // namespace

void echargepme() {
  energy_components.energy_charge += pme_charge_energy(pme_state, ewald_settings.pme_fft, ewald_settings.ewald_alpha,
                                                       periodic_box, system_charges(), conversion_factor());
}

void echargepme1() {
  energy_components.energy_charge +=
      pme_charge_gradient(pme_state, ewald_settings.pme_fft, ewald_settings.ewald_alpha, periodic_box, system_charges(),
                          conversion_factor(), energy_gradient.gradient_charge, energy_gradient.virial);
}

}  // namespace varnos
