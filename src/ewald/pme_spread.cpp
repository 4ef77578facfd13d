/*
 * Spreads charges, multipoles or pairs of induced dipoles onto the grid through one shared scheme,
 * spread_sites(), which takes the formula for a single grid point as a callable. For each chunk it
 * clears the chunk's points, then walks the sites flagged as touching it, clips their stencils to
 * the chunk axis by axis and calls the formula on what is left. The B-spline tables, stencil
 * starts and chunk flags in the state must belong to the current positions before a routine here
 * is called.
 */
#include "ewald/pme_spread.h"

#include <algorithm>

#include "ewald/pme_bsplines.h"
#include "frame/run_control.h"
#include "system/charges.h"
#include "system/nonbonded_sites.h"

namespace varnos {

namespace {

// The stencil points of one axis that fall in grid indices lo..hi (0-based
// positions): their zero-based grid positions and stencil points (0-based).
struct AxisPart {
  int count = 0;
  int grid[MAXORDER];
  int point[MAXORDER];
};

// Tests the points one by one because a stencil that wraps round the cell edge is not a single
// range of positions. Positions 8, 9, 0, 1, 2 clipped to 0..4 leave grid = 0, 1, 2 with point = 2,
// 3, 4, so each position keeps its own coefficients.
inline void clip_axis(int start, int order, int size, int lo, int hi, AxisPart& part) {
  part.count = 0;
  for (int j = 1; j <= order; ++j) {
    const int g = pme_wrap(start + 1 + j, size);
    if (g < lo || g > hi) continue;
    part.grid[part.count] = g;
    part.point[part.count] = j - 1;
    ++part.count;
  }
}

// Common scheme of the three spreading routines.  `add(site, p, ta, tb, tc)`
// adds one site's contribution to the grid point p (two doubles) from the
// coefficient rows ta, tb, tc (rows 1..4 of one stencil point, contiguous).
template <class Add>
void spread_sites(PmeState& s, int sites, const Array1<int>& site_atom, Add add) {
  double* grid = s.pme_grid.data();
  const int n = s.pme_order;
  const int ka = s.pme_grid_size(1), kb = s.pme_grid_size(2), kc = s.pme_grid_size(3);
  const int na = s.pme_chunks_per_axis(1), nb = s.pme_chunks_per_axis(2), nc = s.pme_chunks_per_axis(3);
  // Must be at least 1, as std::clamp below needs its upper bound not to be under its lower one.
  const int chunks = s.pme_chunk_count;
  const long stride_b = ka, stride_c = static_cast<long>(ka) * kb;
  // The chunks tile the grid, so the thread of a chunk clears it before its
  // sums: the grid is cleared in parallel and each chunk stays in the cache
  // of the thread that fills it.
#pragma omp parallel for schedule(static) num_threads(std::clamp(openmp_settings.thread_count, 1, chunks))
  for (int k = 1; k <= chunks; ++k) {
    // Chunks are numbered with a fastest: for two chunks per axis, k = 6 gives k - 1 = 5 and so ca
    // = 1, cb = 0, cc = 1.
    const int ca = (k - 1) % na, cb = ((k - 1) / na) % nb, cc = ((k - 1) / (na * nb)) % nc;
    const int pa = s.pme_chunk_points(1), pb = s.pme_chunk_points(2), pc = s.pme_chunk_points(3);
    for (int c = cc * pc; c < cc * pc + pc; ++c)
      for (int b = cb * pb; b < cb * pb + pb; ++b) {
        double* row = grid + 2 * (c * stride_c + b * stride_b + static_cast<long>(ca) * pa);
        // Clears both parts of pa points, so routines that add to the real parts alone leave the
        // imaginary parts at zero.
        std::fill(row, row + 2 * pa, 0.0);
      }
    const unsigned char* touch = s.pme_chunk_touch.column(k);
    AxisPart ax, bx, cx;
    for (int site = 1; site <= sites; ++site) {
      const int i = site_atom(site);
      // The flag decides whether a site is looked at, the clipping decides which points it adds. A
      // flag set without need costs time, but a missing one loses part of the site's contribution.
      if (!touch[i - 1]) continue;
      clip_axis(s.pme_stencil_start(1, i), n, ka, ca * pa, ca * pa + pa - 1, ax);
      clip_axis(s.pme_stencil_start(2, i), n, kb, cb * pb, cb * pb + pb - 1, bx);
      clip_axis(s.pme_stencil_start(3, i), n, kc, cc * pc, cc * pc + pc - 1, cx);
      // Each stencil point takes four consecutive doubles, its rows 1 to 4, which is why the point
      // index is multiplied by 4 below.
      const double* theta_a = &s.bspline_theta_a(1, 1, i);
      const double* theta_b = &s.bspline_theta_b(1, 1, i);
      const double* theta_c = &s.bspline_theta_c(1, 1, i);
      for (int jc = 0; jc < cx.count; ++jc) {
        const double* tc = theta_c + 4 * cx.point[jc];
        for (int jb = 0; jb < bx.count; ++jb) {
          const double* tb = theta_b + 4 * bx.point[jb];
          double* row = grid + 2 * (cx.grid[jc] * stride_c + bx.grid[jb] * stride_b);
          for (int ja = 0; ja < ax.count; ++ja) add(site, row + 2 * ax.grid[ja], theta_a + 4 * ax.point[ja], tb, tc);
        }
      }
    }
  }
}

}  // namespace

void grid_pchg(PmeState& s, int sites, const Array1<int>& site_atom, const Array1<double>& q) {
  spread_sites(s, sites, site_atom, [&q](int site, double* p, const double* ta, const double* tb, const double* tc) {
    p[0] += ((tc[0] * q(site)) * tb[0]) * ta[0];
  });
}

void grid_mpole(PmeState& s, int sites, const Array1<int>& site_atom, const Array2<double>& frac_mpole) {
  spread_sites(s, sites, site_atom,
               [&frac_mpole](int site, double* p, const double* ta, const double* tb, const double* tc) {
                 const double* f = frac_mpole.column(site) - 1;  // f[1..10]
                 const double b1 = tb[0], b2 = tb[1], b3 = tb[2];
                 const double c1 = tc[0], c2 = tc[1], c3 = tc[2];
                 // t0, t1 and t2 gather the terms with a-derivative order 0, 1 and 2. The bc term
                 // f[10], for example, has no a derivative and so enters t0 with b2 * c2, while
                 // the ab term f[8] enters t1 with b2 * c1.
                 const double t0 = (f[1] * b1 + f[3] * b2 + f[6] * b3) * c1 + ((f[4] * b1 + f[10] * b2) * c2 + c3 * b1 * f[7]);
                 const double t1 = (f[2] * b1 + f[8] * b2) * c1 + c2 * b1 * f[9];
                 const double t2 = b1 * c1 * f[5];
                 p[0] += ta[0] * t0 + ta[1] * t1 + ta[2] * t2;
               });
}

void grid_uind(PmeState& s, int sites, const Array1<int>& site_atom, const Array2<double>& frac_d,
               const Array2<double>& frac_p) {
  spread_sites(s, sites, site_atom,
               [&frac_d, &frac_p](int site, double* p, const double* ta, const double* tb, const double* tc) {
                 const double* d = frac_d.column(site) - 1;
                 const double* q = frac_p.column(site) - 1;
                 const double a1 = ta[0], a2 = ta[1], b1 = tb[0], b2 = tb[1], c1 = tc[0], c2 = tc[1];
                 // Each dipole component takes the first-derivative row of its own axis and the
                 // value rows of the other two.
                 p[0] += (d[2] * (b2 * c1) + d[3] * (c2 * b1)) * a1 + d[1] * (b1 * c1) * a2;
                 p[1] += a1 * (b2 * c1 * q[2] + c2 * b1 * q[3]) + b1 * c1 * q[1] * a2;
               });
}

void grid_pchg() { grid_pchg(pme_state, charge_sites.charge_count, charge_sites.charge_atom, charge_sites.charge_value); }

void grid_mpole(const Array2<double>& frac_mpole) {
  grid_mpole(pme_state, mpole_sites.mpole_count, mpole_sites.mpole_atom, frac_mpole);
}

void grid_uind(const Array2<double>& frac_d, const Array2<double>& frac_p) {
  grid_uind(pme_state, mpole_sites.mpole_count, mpole_sites.mpole_atom, frac_d, frac_p);
}

}  // namespace varnos
