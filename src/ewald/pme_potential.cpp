#include "ewald/pme_potential.h"

#include <algorithm>

#include "ewald/pme_bsplines.h"
#include "forcefield/nonbonded_sites.h"
#include "frame/run_control.h"

namespace varnos {

namespace {

// Derivative orders (i, j, k) of the 20 terms, in output order.
constexpr int kTermOrders[20][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                                    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0},
                                    {2, 0, 1}, {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};

// The 20 terms at one site of the grid values value(p) (p: the two doubles
// of a point), summed axis by axis: a lines, then b planes, then c.
template <class Value>
void gather_terms(const PmeState& s, int atom, Value value, double (&terms)[20]) {
  const int n = s.pme_order;
  const int ka = s.pme_grid_size(1), kb = s.pme_grid_size(2);
  const double* grid = s.pme_grid.data();
  PmeStencil st;
  pme_stencil(s, atom, st);
  const int *ga = st.grid[0], *gb = st.grid[1], *gc = st.grid[2];
  const double *ta = st.theta[0], *tb = st.theta[1], *tc = st.theta[2];
  double sum[4][4][4] = {};  // (i, j, k) with i + j + k <= 3
  for (int mc = 0; mc < n; ++mc) {
    double plane[4][4] = {};  // (i, j) with i + j <= 3
    for (int mb = 0; mb < n; ++mb) {
      const double* line = grid + 2 * (gc[mc] * static_cast<long>(ka) * kb + static_cast<long>(gb[mb]) * ka);
      double t[4] = {0.0, 0.0, 0.0, 0.0};
      for (int ma = 0; ma < n; ++ma) {
        const double g = value(line + 2 * ga[ma]);
        const double* a = ta + 4 * ma;
        t[0] += g * a[0];
        t[1] += g * a[1];
        t[2] += g * a[2];
        t[3] += g * a[3];
      }
      const double* b = tb + 4 * mb;
      for (int i = 0; i <= 3; ++i)
        for (int j = 0; i + j <= 3; ++j) plane[i][j] += t[i] * b[j];
    }
    const double* c = tc + 4 * mc;
    for (int i = 0; i <= 3; ++i)
      for (int j = 0; i + j <= 3; ++j)
        for (int k = 0; i + j + k <= 3; ++k) sum[i][j][k] += plane[i][j] * c[k];
  }
  for (int t = 0; t < 20; ++t) terms[t] = sum[kTermOrders[t][0]][kTermOrders[t][1]][kTermOrders[t][2]];
}

}  // namespace

void fphi_mpole(const PmeState& s, int sites, const Array1<int>& site_atom, Array2<double>& frac_phi) {
#pragma omp parallel for schedule(static) num_threads(std::max(1, openmp_settings.thread_count))
  for (int site = 1; site <= sites; ++site) {
    double terms[20];
    gather_terms(s, site_atom(site), [](const double* p) { return p[0]; }, terms);
    std::copy(terms, terms + 20, frac_phi.column(site));
  }
}

void fphi_uind(const PmeState& s, int sites, const Array1<int>& site_atom, Array2<double>& frac_phi_d,
               Array2<double>& frac_phi_p, Array2<double>& frac_phi_sum) {
#pragma omp parallel for schedule(static) num_threads(std::max(1, openmp_settings.thread_count))
  for (int site = 1; site <= sites; ++site) {
    const int atom = site_atom(site);
    double real[20], imag[20], both[20];
    gather_terms(s, atom, [](const double* p) { return p[0]; }, real);
    gather_terms(s, atom, [](const double* p) { return p[1]; }, imag);
    gather_terms(s, atom, [](const double* p) { return p[0] + p[1]; }, both);
    std::copy(real + 1, real + 10, frac_phi_d.column(site) + 1);
    std::copy(imag + 1, imag + 10, frac_phi_p.column(site) + 1);
    std::copy(both, both + 20, frac_phi_sum.column(site));
  }
}

void fphi_mpole(Array2<double>& frac_phi) {
  fphi_mpole(pme_state, mpole_sites.mpole_count, mpole_sites.mpole_atom, frac_phi);
}

void fphi_uind(Array2<double>& frac_phi_d, Array2<double>& frac_phi_p, Array2<double>& frac_phi_sum) {
  fphi_uind(pme_state, mpole_sites.mpole_count, mpole_sites.mpole_atom, frac_phi_d, frac_phi_p, frac_phi_sum);
}

}  // namespace varnos
