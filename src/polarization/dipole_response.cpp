#include "polarization/dipole_response.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ewald/ewald_setup.h"
#include "ewald/pme_fft.h"
#include "ewald/pme_influence.h"
#include "ewald/pme_transforms.h"
#include "forcefield/mpole_frames.h"
#include "frame/arrays.h"
#include "frame/run_control.h"
#include "polarization/field_physics.h"
#include "polarization/induce.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

double inverse_alpha(int site) { return 1.0 / std::max(polar_sites.polar_alpha(site), 1.0e-8); }

// LU factors with partial pivoting of the m by m column-major matrix a in
// place (every update a column operation); false when a pivot is zero or
// not finite.
bool factor(std::vector<double>& a, std::vector<int>& pivot, int m) {
  pivot.assign(static_cast<std::size_t>(m), 0);
  const auto column = [&a, m](int c) { return a.data() + static_cast<std::size_t>(c) * m; };
  for (int c = 0; c < m; ++c) {
    double* col = column(c);
    int best = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(col[r]) > std::fabs(col[best])) best = r;
    pivot[static_cast<std::size_t>(c)] = best;
    if (best != c)
      for (int k = 0; k < m; ++k) std::swap(column(k)[c], column(k)[best]);
    const double p = col[c];
    if (!(std::fabs(p) > 0.0) || !std::isfinite(p)) return false;
    for (int r = c + 1; r < m; ++r) col[r] /= p;
    for (int k = c + 1; k < m; ++k) {
      double* target = column(k);
      const double u = target[c];
      if (u == 0.0) continue;
      for (int r = c + 1; r < m; ++r) target[r] -= col[r] * u;
    }
  }
  return true;
}

// Solves with the factors of factor() for the two vectors x and y (m values
// each) in place, column by column.
void substitute(const std::vector<double>& a, const std::vector<int>& pivot, int m, double* x, double* y) {
  for (int c = 0; c < m; ++c) {
    const int p = pivot[static_cast<std::size_t>(c)];
    std::swap(x[c], x[p]);
    std::swap(y[c], y[p]);
  }
  for (int c = 0; c < m; ++c) {
    const double* col = a.data() + static_cast<std::size_t>(c) * m;
    const double xc = x[c], yc = y[c];
    for (int r = c + 1; r < m; ++r) {
      x[r] -= col[r] * xc;
      y[r] -= col[r] * yc;
    }
  }
  for (int c = m - 1; c >= 0; --c) {
    const double* col = a.data() + static_cast<std::size_t>(c) * m;
    const double xc = x[c] / col[c], yc = y[c] / col[c];
    x[c] = xc;
    y[c] = yc;
    for (int r = 0; r < c; ++r) {
      x[r] -= col[r] * xc;
      y[r] -= col[r] * yc;
    }
  }
}

// The grid of the source differences and its transforms, kept between calls.
// Its transforms are FFTW's on one thread from a plan made without
// measurement and without vector instructions, whatever FFT-PACKAGE chooses
// for the sums of the energy: such a plan is the same on every run, thread
// count and processor, so the field changes keep their bits, and it
// transforms the grid several times faster than ours (two or three hundred
// transforms per structure).
struct GridWork {
  std::vector<double> grid;
  GridFft fft;
  int sizes[3] = {0, 0, 0};
};
GridWork grid_work;

void prepare_grid() {
  GridWork& w = grid_work;
  const PmeState& s = pme_state;
  const std::size_t values = 2 * static_cast<std::size_t>(s.grid_points());
  const bool same = w.grid.size() == values && w.sizes[0] == s.pme_grid_size(1) &&
                    w.sizes[1] == s.pme_grid_size(2) && w.sizes[2] == s.pme_grid_size(3) && w.fft.uses_fftw();
  if (same) {
    std::fill(w.grid.begin(), w.grid.end(), 0.0);
    return;
  }
  w.grid.assign(values, 0.0);
  w.fft.setup(s.pme_grid_size(1), s.pme_grid_size(2), s.pme_grid_size(3), true, 1,
              FFTW_NO_SIMD);
  for (int a = 0; a < 3; ++a) w.sizes[a] = s.pme_grid_size(a + 1);
}

// The transforms of the grid of grid_work: forward, the influence factors of
// pme_state, backward (the potential of the sources on the grid).
void grid_potential() {
  GridWork& w = grid_work;
  w.fft.forward(w.grid.data());
  const double* factor = pme_state.pme_influence.data();
  const long points = pme_state.grid_points();
  for (long t = 0; t < points; ++t) {
    w.grid[2 * t] *= factor[t];
    w.grid[2 * t + 1] *= factor[t];
  }
  w.fft.backward(w.grid.data());
}

// Fractional multipoles of the listed sites with the two dipole sets added:
// (10, entry) for the d and the p set.
void fractional_sources(const std::vector<int>& sites, const std::vector<double>& dipoles, int count,
                        Array2<double>& frac_d, Array2<double>& frac_p) {
  const int n = static_cast<int>(sites.size());
  const int m = 3 * count;
  const Array2<double>& pole = global_multipoles.mpole_global;
  Array2<double> global(MPOLE_VALUES, std::max(1, n)), cart_d, cart_p;
  for (int e = 1; e <= n; ++e)
    for (int j = 1; j <= MPOLE_VALUES; ++j) global(j, e) = pole(j, sites[static_cast<std::size_t>(e - 1)]);
  globaltocart(n, global, cart_d);
  cart_p = cart_d;
  for (int e = 1; e <= n; ++e) {
    const std::size_t q = 3 * static_cast<std::size_t>(sites[static_cast<std::size_t>(e - 1)] - 1);
    for (int j = 0; j < 3; ++j) {
      cart_d(2 + j, e) += dipoles[q + j];
      cart_p(2 + j, e) += dipoles[m + q + j];
    }
  }
  frac_d.allocate(1, 10, 1, std::max(1, n));
  frac_p.allocate(1, 10, 1, std::max(1, n));
  mpoletofrac(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, n, cart_d, frac_d);
  mpoletofrac(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, n, cart_p, frac_p);
}

}  // namespace

bool DipoleResponse::applies() {
  const std::string& model = solvation_settings.solvation_type;
  const std::string two = model.substr(0, std::min<std::size_t>(2, model.size()));
  return term_switches.polarizeterm && two != "PB" && two != "GK" &&
         polar_solver_settings.polarization_type.substr(0, 6) == "MUTUAL";
}

bool DipoleResponse::prepare() {
  const int n = mpole_sites.mpole_count;
  sites_ = n;
  const int m = 3 * n;
  const InducedDipoles& u = induced_dipoles;
  dipoles_.assign(6 * static_cast<std::size_t>(n), 0.0);
  std::copy(u.induced_d.data(), u.induced_d.data() + m, dipoles_.begin());
  std::copy(u.induced_p.data(), u.induced_p.data() + m, dipoles_.begin() + m);
  sum_.assign(2 * static_cast<std::size_t>(m), 0.0);
  ewald_ = cutoff_settings.use_ewald;
  incremental_ = !periodic_box.use_replicas && !(ewald_ && ewald_settings.ewald_boundary == "VACUUM");
  grid_ = incremental_ && ewald_ && ewald_settings.ewald_alpha >= 1.0e-6;
  grid_sources_ = false;

  if (!incremental_) {
    build_matrix();
    set_dipoles({}, 0.0);
    return factor(lu_, pivot_, m);
  }

  const AtomTable& at = atom_table;
  x0_.resize(static_cast<std::size_t>(n) + 1);
  y0_.resize(static_cast<std::size_t>(n) + 1);
  z0_.resize(static_cast<std::size_t>(n) + 1);
  for (int s = 1; s <= n; ++s) {
    const int a = mpole_sites.mpole_atom(s);
    x0_[static_cast<std::size_t>(s)] = at.x(a);
    y0_[static_cast<std::size_t>(s)] = at.y(a);
    z0_[static_cast<std::size_t>(s)] = at.z(a);
  }
  if (grid_) prepare_grid_sums();
  build_matrix();
  return factor(lu_, pivot_, m);
}

// The stencils of the sites at their places, the grid potential of all
// sources there, and the block that turns derivatives of the grid potential
// into Cartesian fields.
void DipoleResponse::prepare_grid_sums() {
  const int n = sites_;
  // The stencils of the sites and the grid potential of all sources.
  PmeState& ps = pme_state;
  pme_influence(ps, periodic_box, ewald_settings.ewald_alpha);
  prepare_grid();
  stencil0_.resize(static_cast<std::size_t>(n) + 1);
  for (int s = 1; s <= n; ++s)
    pme_point(ps, periodic_box.reciprocal_vectors, x0_[static_cast<std::size_t>(s)], y0_[static_cast<std::size_t>(s)],
              z0_[static_cast<std::size_t>(s)], stencil0_[static_cast<std::size_t>(s)]);
  std::vector<int> all(static_cast<std::size_t>(n));
  for (int s = 1; s <= n; ++s) all[static_cast<std::size_t>(s - 1)] = s;
  Array2<double> frac_d, frac_p;
  fractional_sources(all, dipoles_, n, frac_d, frac_p);
  for (int s = 1; s <= n; ++s)
    pme_spread_point(ps, stencil0_[static_cast<std::size_t>(s)], frac_d.column(s), frac_p.column(s),
                     grid_work.grid.data());
  grid_potential();
  phi0_ = grid_work.grid;
  std::fill(grid_work.grid.begin(), grid_work.grid.end(), 0.0);
  Matrix10 fm;
  fracmatrix(ps.pme_grid_size, periodic_box.reciprocal_vectors, fm);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) field_block_[c][r] = fm(2 + c, 2 + r);
}

void DipoleResponse::build_matrix() {
  const int n = sites_, m = 3 * n;
  lu_.assign(static_cast<std::size_t>(m) * m, 0.0);
  const auto element = [this, m](int r, int c) -> double& { return lu_[static_cast<std::size_t>(c) * m + r]; };
  for (int s = 1; s <= n; ++s)
    for (int c = 0; c < 3; ++c) element(3 * (s - 1) + c, 3 * (s - 1) + c) = inverse_alpha(s);
  if (incremental_) {
    // Real space: the dipole tensor of every pair, as the direct field build
    // caches it for the mutual fields.
    std::vector<double> fd(static_cast<std::size_t>(m), 0.0), fp(static_cast<std::size_t>(m), 0.0);
    std::vector<induced::CachedPair> pairs;
    induced::Sink sink{fd.data(), fp.data(), &pairs};
    induced::FactorTables factors;
    factors.size(atom_table.atom_count);
    constexpr unsigned kSets = induced::kBonded | induced::kDirectGroups | induced::kMutualGroups;
    if (ewald_) {
      cuttaper("EWALD ");
      induced::DirectPair<true> pair{};
      pair.screen = induced::Screening(ewald_settings.ewald_alpha);
      induced::central_pairs(pair, induced::Enumeration{cutoff_state.current_taper_start_squared, kSets, false},
                             factors, sink);
    } else {
      cuttaper("MPOLE ");
      induced::central_pairs(induced::DirectPair<false>{},
                             induced::Enumeration{cutoff_state.current_cutoff_squared, kSets, true}, factors, sink);
    }
    constexpr int kTensor[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    for (const induced::CachedPair& p : pairs)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double t = p.t[kTensor[a][b]];
          element(3 * (p.i - 1) + a, 3 * (p.k - 1) + b) -= t;
          element(3 * (p.k - 1) + a, 3 * (p.i - 1) + b) -= t;
        }
    if (!ewald_) return;
    const double alpha = ewald_settings.ewald_alpha;
    const double term = EWALD_SELF_FIELD * alpha * alpha * alpha;
    for (int q = 0; q < m; ++q) element(q, q) -= term;
    if (!grid_) return;
    // Reciprocal space: the grid fields of unit dipoles, two columns (one in
    // each part of the grid) per transform.
    for (int j = 0; j < m; j += 2) {
      for (int part = 0; part < 2 && j + part < m; ++part) {
        const int q = j + part, site = q / 3 + 1, c = q % 3;
        double frac[2][10] = {};
        for (int r = 0; r < 3; ++r) frac[part][1 + r] = field_block_[r][c];
        pme_spread_point(pme_state, stencil0_[static_cast<std::size_t>(site)], frac[0], frac[1],
                         grid_work.grid.data());
      }
      grid_potential();
      for (int s = 1; s <= n; ++s) {
        double phi[2][4];
        pme_gather_point(pme_state, stencil0_[static_cast<std::size_t>(s)], grid_work.grid.data(), phi[0], phi[1]);
        for (int part = 0; part < 2 && j + part < m; ++part)
          for (int r = 0; r < 3; ++r) {
            double v = 0.0;
            for (int c = 0; c < 3; ++c) v += field_block_[c][r] * phi[part][1 + c];
            element(3 * (s - 1) + r, j + part) += v;
          }
      }
      std::fill(grid_work.grid.begin(), grid_work.grid.end(), 0.0);
    }
    return;
  }
  // Otherwise columns j and j + 1 from the mutual fields of unit dipoles in
  // the two sets.
  InducedDipoles& u = induced_dipoles;
  Array2<double> field_d(3, n), field_p(3, n);
  for (int j = 0; j < m; j += 2) {
    std::fill(u.induced_d.data(), u.induced_d.data() + m, 0.0);
    std::fill(u.induced_p.data(), u.induced_p.data() + m, 0.0);
    u.induced_d.data()[j] = 1.0;
    if (j + 1 < m) u.induced_p.data()[j + 1] = 1.0;
    induced_mutual_field(field_d, field_p);
    for (int r = 0; r < m; ++r) {
      element(r, j) -= field_d.data()[r];
      if (j + 1 < m) element(r, j + 1) -= field_p.data()[r];
    }
  }
}

void DipoleResponse::whole_fields(double sign) {
  const int n = sites_, m = 3 * n;
  Array2<double> direct_d(3, n), direct_p(3, n), mutual_d(3, n), mutual_p(3, n);
  induced_direct_field(direct_d, direct_p);
  induced_mutual_field(mutual_d, mutual_p);
  for (int q = 0; q < m; ++q) {
    sum_[static_cast<std::size_t>(q)] += sign * (direct_d.data()[q] + mutual_d.data()[q]);
    sum_[static_cast<std::size_t>(m + q)] += sign * (direct_p.data()[q] + mutual_p.data()[q]);
  }
}

// The real-space pairs in which a listed site takes part, each once, as the
// field builds of the solver take them (induce.h), and the self terms.
void DipoleResponse::add_pairs(const std::vector<int>& sites, double sign) {
  const int n = sites_, m = 3 * n;
  std::vector<char> listed(static_cast<std::size_t>(n) + 1, 0);
  for (const int s : sites) listed[static_cast<std::size_t>(s)] = 1;
  std::vector<double> fd(static_cast<std::size_t>(m), 0.0), fp(static_cast<std::size_t>(m), 0.0);
  induced::Sink sink{fd.data(), fp.data(), nullptr};
  induced::FactorTables factors;
  factors.size(atom_table.atom_count);
  constexpr unsigned kDirect = induced::kBonded | induced::kDirectGroups;
  std::vector<int> partners;
  partners.reserve(static_cast<std::size_t>(n));
  const auto walk = [&](const auto& direct, const auto& mutual, const induced::Enumeration& ed,
                        const induced::Enumeration& em) {
    for (const int s : sites) {
      partners.clear();
      for (int k = 1; k <= n; ++k)
        if (k != s && (k > s || !listed[static_cast<std::size_t>(k)])) partners.push_back(k);
      const int count = static_cast<int>(partners.size());
      induced::site_pairs(direct, ed, s, partners.data(), count, factors, sink);
      induced::site_pairs(mutual, em, s, partners.data(), count, factors, sink);
    }
  };
  if (ewald_) {
    cuttaper("EWALD ");
    const double cut2 = cutoff_state.current_taper_start_squared;
    induced::DirectPair<true> direct{};
    direct.screen = induced::Screening(ewald_settings.ewald_alpha);
    walk(direct, induced::MutualPair<true>(ewald_settings.ewald_alpha), induced::Enumeration{cut2, kDirect, false},
         induced::Enumeration{cut2, induced::kMutualGroups, false});
    // The self field of the permanent dipoles (that of the induced ones
    // stays with them).
    const double alpha = ewald_settings.ewald_alpha;
    const double term = EWALD_SELF_FIELD * alpha * alpha * alpha;
    const Array2<double>& pole = global_multipoles.mpole_global;
    for (const int s : sites)
      for (int j = 0; j < 3; ++j) {
        const std::size_t q = 3 * static_cast<std::size_t>(s - 1) + static_cast<std::size_t>(j);
        fd[q] += term * pole(2 + j, s);
        fp[q] += term * pole(2 + j, s);
      }
  } else {
    cuttaper("MPOLE ");
    const double cut2 = cutoff_state.current_cutoff_squared;
    walk(induced::DirectPair<false>{}, induced::MutualPair<false>(0.0), induced::Enumeration{cut2, kDirect, true},
         induced::Enumeration{cut2, induced::kMutualGroups, true});
  }
  for (int q = 0; q < m; ++q) {
    sum_[static_cast<std::size_t>(q)] += sign * fd[static_cast<std::size_t>(q)];
    sum_[static_cast<std::size_t>(m + q)] += sign * fp[static_cast<std::size_t>(q)];
  }
}

// Cartesian field of a fractional potential's derivatives (terms 2..4) of
// both parts, times scale, subtracted at a site.
void DipoleResponse::subtract_cartesian_field(const double re[4], const double im[4], double scale, int site) {
  const std::size_t q = 3 * static_cast<std::size_t>(site - 1), m = 3 * static_cast<std::size_t>(sites_);
  for (int r = 0; r < 3; ++r) {
    double vd = 0.0, vp = 0.0;
    for (int c = 0; c < 3; ++c) {
      vd += field_block_[c][r] * re[1 + c];
      vp += field_block_[c][r] * im[1 + c];
    }
    sum_[q + static_cast<std::size_t>(r)] -= scale * vd;
    sum_[m + q + static_cast<std::size_t>(r)] -= scale * vp;
  }
}

// The listed sites' grid sources, and for a site away from its place in
// prepare() the field of the solved structure's potential at its stencil.
void DipoleResponse::add_grid_sources(const std::vector<int>& sites, double sign) {
  const int count = static_cast<int>(sites.size());
  if (count == 0) return;
  Array2<double> frac_d, frac_p;
  fractional_sources(sites, dipoles_, sites_, frac_d, frac_p);
  const AtomTable& at = atom_table;
  for (int e = 1; e <= count; ++e) {
    const int s = sites[static_cast<std::size_t>(e - 1)];
    const int a = mpole_sites.mpole_atom(s);
    double re[10], im[10];
    for (int j = 0; j < 10; ++j) {
      re[j] = sign * frac_d(1 + j, e);
      im[j] = sign * frac_p(1 + j, e);
    }
    const std::size_t k = static_cast<std::size_t>(s);
    const bool moved = at.x(a) != x0_[k] || at.y(a) != y0_[k] || at.z(a) != z0_[k];
    PmePoint here;
    const PmePoint* point = &stencil0_[k];
    if (moved) {
      pme_point(pme_state, periodic_box.reciprocal_vectors, at.x(a), at.y(a), at.z(a), here);
      point = &here;
      double phi_d[4], phi_p[4];
      pme_gather_point(pme_state, here, phi0_.data(), phi_d, phi_p);
      subtract_cartesian_field(phi_d, phi_p, sign, s);
    }
    pme_spread_point(pme_state, *point, re, im, grid_work.grid.data());
  }
  grid_sources_ = true;
}

// The field at every site (at its place in prepare()) of the summed source
// differences.
void DipoleResponse::add_grid_fields() {
  if (!grid_sources_) return;
  grid_potential();
  for (int s = 1; s <= sites_; ++s) {
    double phi_d[4], phi_p[4];
    pme_gather_point(pme_state, stencil0_[static_cast<std::size_t>(s)], grid_work.grid.data(), phi_d, phi_p);
    subtract_cartesian_field(phi_d, phi_p, 1.0, s);
  }
  std::fill(grid_work.grid.begin(), grid_work.grid.end(), 0.0);
  grid_sources_ = false;
}

void DipoleResponse::add_structure(const std::vector<int>& sites, double sign) {
  set_dipoles({}, 0.0);
  if (!incremental_) {
    whole_fields(sign);
    return;
  }
  add_pairs(sites, sign);
  if (grid_) add_grid_sources(sites, sign);
}

void DipoleResponse::take_difference(std::vector<double>& d) {
  if (grid_) add_grid_fields();
  d = sum_;
  std::fill(sum_.begin(), sum_.end(), 0.0);
}

void DipoleResponse::solve(std::vector<double>& b) const {
  const int m = 3 * sites_;
  substitute(lu_, pivot_, m, b.data(), b.data() + m);
}

void DipoleResponse::set_dipoles(const std::vector<double>& du, double step) const {
  const int m = 3 * sites_;
  InducedDipoles& u = induced_dipoles;
  for (int q = 0; q < m; ++q) {
    const std::size_t d = static_cast<std::size_t>(q), p = static_cast<std::size_t>(m + q);
    u.induced_d.data()[q] = du.empty() ? dipoles_[d] : dipoles_[d] + step * du[d];
    u.induced_p.data()[q] = du.empty() ? dipoles_[p] : dipoles_[p] + step * du[p];
  }
}

}  // namespace varnos
