#include "ewald/pme_potential.h"

#include <algorithm>

#include "ewald/pme_bsplines.h"
#include "frame/run_control.h"
#include "system/nonbonded_sites.h"

namespace varnos {

namespace {

// Derivative orders (i, j, k) of the 20 terms, in output order.
constexpr int kTermOrders[20][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                                    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0},
                                    {2, 0, 1}, {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};

// The 20 terms at one site of C sets of grid values, value(p, g) filling
// g[0..C-1] from the point p (its two doubles), summed axis by axis: a
// lines, then b planes, then c.  Each set is summed in the same order as if
// it were alone, so one pass over the stencil serves several sets.
template <int C, class Value>
void gather_terms(const PmeState& s, int atom, Value value, double (&terms)[C][20]) {
  const int n = s.pme_order;
  const int ka = s.pme_grid_size(1), kb = s.pme_grid_size(2);
  const double* grid = s.pme_grid.data();
  PmeStencil st;
  pme_stencil(s, atom, st);
  const int *ga = st.grid[0], *gb = st.grid[1], *gc = st.grid[2];
  const double *ta = st.theta[0], *tb = st.theta[1], *tc = st.theta[2];
  double sum[C][4][4][4] = {};  // (i, j, k) with i + j + k <= 3
  for (int mc = 0; mc < n; ++mc) {
    double plane[C][4][4] = {};  // (i, j) with i + j <= 3
    for (int mb = 0; mb < n; ++mb) {
      const double* line = grid + 2 * (gc[mc] * static_cast<long>(ka) * kb + static_cast<long>(gb[mb]) * ka);
      double t[C][4] = {};
      for (int ma = 0; ma < n; ++ma) {
        double g[C];
        value(line + 2 * ga[ma], g);
        const double* a = ta + 4 * ma;
        for (int v = 0; v < C; ++v) {
          t[v][0] += g[v] * a[0];
          t[v][1] += g[v] * a[1];
          t[v][2] += g[v] * a[2];
          t[v][3] += g[v] * a[3];
        }
      }
      const double* b = tb + 4 * mb;
      for (int v = 0; v < C; ++v)
        for (int i = 0; i <= 3; ++i)
          for (int j = 0; i + j <= 3; ++j) plane[v][i][j] += t[v][i] * b[j];
    }
    const double* c = tc + 4 * mc;
    for (int v = 0; v < C; ++v)
      for (int i = 0; i <= 3; ++i)
        for (int j = 0; i + j <= 3; ++j)
          for (int k = 0; i + j + k <= 3; ++k) sum[v][i][j][k] += plane[v][i][j] * c[k];
  }
  for (int v = 0; v < C; ++v)
    for (int t = 0; t < 20; ++t) terms[v][t] = sum[v][kTermOrders[t][0]][kTermOrders[t][1]][kTermOrders[t][2]];
}

// Sites at least per thread of the gathers (each costs a few microseconds).
constexpr long kSitesPerThread = 64;

}  // namespace

void fphi_mpole(const PmeState& s, int sites, const Array1<int>& site_atom, Array2<double>& frac_phi) {
#pragma omp parallel for schedule(dynamic, 16) num_threads(pme_stage_threads(sites, kSitesPerThread))
  for (int site = 1; site <= sites; ++site) {
    double terms[1][20];
    gather_terms<1>(s, site_atom(site), [](const double* p, double* g) { g[0] = p[0]; }, terms);
    std::copy(terms[0], terms[0] + 20, frac_phi.column(site));
  }
}

void fphi_uind(const PmeState& s, int sites, const Array1<int>& site_atom, Array2<double>& frac_phi_d,
               Array2<double>& frac_phi_p, Array2<double>& frac_phi_sum) {
#pragma omp parallel for schedule(dynamic, 16) num_threads(pme_stage_threads(sites, kSitesPerThread))
  for (int site = 1; site <= sites; ++site) {
    // Real part, imaginary part and their sum.
    double terms[3][20];
    gather_terms<3>(
        s, site_atom(site),
        [](const double* p, double* g) {
          g[0] = p[0];
          g[1] = p[1];
          g[2] = p[0] + p[1];
        },
        terms);
    std::copy(terms[0] + 1, terms[0] + 10, frac_phi_d.column(site) + 1);
    std::copy(terms[1] + 1, terms[1] + 10, frac_phi_p.column(site) + 1);
    std::copy(terms[2], terms[2] + 20, frac_phi_sum.column(site));
  }
}

void fphi_mpole(Array2<double>& frac_phi) {
  fphi_mpole(pme_state, mpole_sites.mpole_count, mpole_sites.mpole_atom, frac_phi);
}

void fphi_uind(Array2<double>& frac_phi_d, Array2<double>& frac_phi_p, Array2<double>& frac_phi_sum) {
  fphi_uind(pme_state, mpole_sites.mpole_count, mpole_sites.mpole_atom, frac_phi_d, frac_phi_p, frac_phi_sum);
}

}  // namespace varnos
