// Torsion-torsion coupling: energy grids over the two dihedral angles of a
// pair of adjacent torsions, their first and cross derivatives by cubic
// splines, and the grid of every adjacent-torsion pair whose five classes
// match a grid key in either direction.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/tortor_grid.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/splines.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// First derivatives at the points of one grid row or column: periodic spline
// or natural spline through the n + 1 points.
void spline_slopes(bool periodic, int n, const double* x, const double* f, double* slope) {
  std::vector<double> fw(f, f + n + 1), b(static_cast<std::size_t>(n + 1), 0.0), c(b), d(b), w1(b), w2(b), w3(b),
      w4(b), w5(b);
  if (periodic) {
    cspline(n, x, fw.data(), b.data(), c.data(), d.data(), w1.data(), w2.data(), w3.data(), w4.data(), w5.data());
  } else {
    openspline(n, x, fw.data(), b.data(), c.data(), w1.data(), w2.data(), w3.data(), w4.data(), w5.data());
  }
  for (int i = 0; i <= n; ++i) slope[i] = b[static_cast<std::size_t>(i)];
}

// Derivatives along both angles and the cross derivative of grid g.
void grid_derivatives(int g) {
  PrmTortor& pt = prm_tortor;
  const int nx = pt.prm_tortor_nx(g);
  const int ny = pt.prm_tortor_ny(g);
  for (int k = 1; k <= MAXTGRD2; ++k) {
    pt.prm_tortor_dx(k, g) = 0.0;
    pt.prm_tortor_dy(k, g) = 0.0;
    pt.prm_tortor_dxy(k, g) = 0.0;
  }
  if (nx < 2 || ny < 2 || nx > MAXTGRD || ny > MAXTGRD) {
    write_message(" KTORTOR  --  Warning, Torsion-Torsion Grid " + std::to_string(g) +
                  " has fewer than 2 Points along an Angle; Grid not Used");
    return;
  }
  auto e = [&](int i, int j) -> double& { return pt.prm_tortor_energy((j - 1) * nx + i, g); };
  const double* x = pt.prm_tortor_x.column(g);
  const double* y = pt.prm_tortor_y.column(g);
  const bool periodic =
      std::fabs(std::fabs(x[0] - x[nx - 1]) - 360.0) <= 1.0e-6 && std::fabs(std::fabs(y[0] - y[ny - 1]) - 360.0) <= 1.0e-6;
  if (periodic) {
    auto warn = [](double a, double b) {
      if (std::fabs(a - b) > 1.0e-6)
        write_message(" KTORTOR  --  Warning, Unequal Tor-Tor Values" + fmt::X(3) + fmt::F(a, 12, 5) +
                      fmt::F(b, 12, 5));
    };
    for (int j = 1; j <= ny; ++j) warn(e(1, j), e(nx, j));
    for (int i = 1; i <= nx; ++i) warn(e(i, 1), e(i, ny));
  }
  std::vector<double> f(MAXTGRD), slope(MAXTGRD);
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) f[static_cast<std::size_t>(i - 1)] = e(i, j);
    spline_slopes(periodic, nx - 1, x, f.data(), slope.data());
    for (int i = 1; i <= nx; ++i) pt.prm_tortor_dx((j - 1) * nx + i, g) = slope[static_cast<std::size_t>(i - 1)];
  }
  for (int i = 1; i <= nx; ++i) {
    for (int j = 1; j <= ny; ++j) f[static_cast<std::size_t>(j - 1)] = e(i, j);
    spline_slopes(periodic, ny - 1, y, f.data(), slope.data());
    for (int j = 1; j <= ny; ++j) pt.prm_tortor_dy((j - 1) * nx + i, g) = slope[static_cast<std::size_t>(j - 1)];
  }
  for (int i = 1; i <= nx; ++i) {
    for (int j = 1; j <= ny; ++j) f[static_cast<std::size_t>(j - 1)] = pt.prm_tortor_dx((j - 1) * nx + i, g);
    spline_slopes(periodic, ny - 1, y, f.data(), slope.data());
    for (int j = 1; j <= ny; ++j) pt.prm_tortor_dxy((j - 1) * nx + i, g) = slope[static_cast<std::size_t>(j - 1)];
  }
}

}  // namespace

void ktortor() {
  // Keyword-file grids, read and checked whatever the term switches.
  const RecordLines lines = keyword_file_lines("KTORTOR");
  std::vector<TortorGrid> grids;
  for (const KeyRecord& r : key_records({"TORTORS"})) {
    TortorGrid g;
    if (read_tortor_grid(lines, r.line, g)) grids.push_back(std::move(g));
  }
  if (!term_switches.tortorterm) return;

  PrmTortor& pt = prm_tortor;
  KeyList& keys = pt.prm_tortor_key;
  AdditionalListing listing(" Additional Torsion-Torsion Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(12) + "GridSize1" + fmt::X(5) + "GridSize2");
  for (const TortorGrid& g : grids) {
    listing.line(" " + class_columns({g.c[0], g.c[1], g.c[2], g.c[3], g.c[4]}, 4) + fmt::X(6) + fmt::I(g.nx, 8) +
                 fmt::X(6) + fmt::I(g.ny, 8));
    const int slot = keys.store(written_key(g.c[0], g.c[1], g.c[2], g.c[3], g.c[4]));
    if (slot == 0) {
      table_full(" KTORTOR  --  Too many Torsion-Torsion Parameters");
      continue;
    }
    store_tortor_grid(g, slot);
  }

  // Spline derivatives of every grid in use.
  const int ngrid = keys.count();
  for (int g = 1; g <= ngrid; ++g) grid_derivatives(g);

  // The grid of each adjacent-torsion pair: the first grid whose key equals the
  // pair's classes read forward (flag 1) or backward (flag -1); grids without
  // points serve no pair.
  TortorTerms& tt = tortor_terms;
  tt.tortor_count = 0;
  auto usable = [&pt](int g) { return pt.prm_tortor_nx(g) >= 2 && pt.prm_tortor_ny(g) >= 2; };
  auto first_usable = [&](const ParamKey& key) {
    for (int g : keys.entries(key)) {
      if (g > ngrid) break;
      if (usable(g)) return g;
    }
    return 0;
  };
  const Array1<int>& cls = atom_properties.atom_class;
  for (int p = 1; p <= bitorsion_list.bitorsion_count; ++p) {
    int c[5];
    for (int m = 0; m < 5; ++m) c[m] = cls(bitorsion_list.bitorsion_atoms(m + 1, p));
    const int kf = first_usable(written_key(c[0], c[1], c[2], c[3], c[4]));
    const int kb = first_usable(written_key(c[4], c[3], c[2], c[1], c[0]));
    if (kf == 0 && kb == 0) continue;
    const bool forward = kf != 0 && (kb == 0 || kf <= kb);
    const int t = ++tt.tortor_count;
    ensure_terms(tt.tortor_list, 3, t);
    tt.tortor_list(1, t) = p;
    tt.tortor_list(2, t) = forward ? kf : kb;
    tt.tortor_list(3, t) = forward ? 1 : -1;
  }

  if (tt.tortor_count == 0) term_switches.tortorterm = false;
}

}  // namespace varnos
