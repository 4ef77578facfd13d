// Van der Waals Hessian rows: full rows of every form against central
// differences of the analytic gradient (reduced hydrogens, 1-4 pairs, the
// taper zone, group weights, replica cells), zero row sums, the Lennard-Jones
// dimer at its minimum, a hand-computed Gaussian pair, coinciding sites and
// zero radii, the deliberately inexact rows, the dispatchers, and the one-pass
// diagonal against the rows' diagonal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../system/cell_test_support.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "energy/terms.h"
#include "vdw/vdw_hessian.h"
#include "vdw/vdw_pair_functions.h"
#include "vdw/vdw_routines.h"
#include "vdw/vdw_smoothed.h"
#include "vdw/vdw_terms.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

using namespace varnos::testing;

using RowRoutine = void (*)(int, const Array1<double>&, const Array1<double>&, const Array1<double>&);

void clear_rows() {
  const int n = atom_table.atom_count;
  HessianRows& h = hessian_rows;
  h.hessian_x.assign(3, n, 0.0);
  h.hessian_y.assign(3, n, 0.0);
  h.hessian_z.assign(3, n, 0.0);
}

// The rows of every atom as a dense matrix: row 3(i-1)+a is the derivative
// with respect to coordinate a of atom i, column 3(k-1)+m coordinate m of atom k.
Array2<double> dense_rows(RowRoutine routine) {
  const int n = atom_table.atom_count;
  const Reduced red;
  Array2<double> h(3 * n, 3 * n, 0.0);
  for (int i = 1; i <= n; ++i) {
    clear_rows();
    routine(i, red.x, red.y, red.z);
    const HessianRows& r = hessian_rows;
    for (int k = 1; k <= n; ++k) {
      for (int m = 1; m <= 3; ++m) {
        h(3 * i - 2, 3 * (k - 1) + m) = r.hessian_x(m, k);
        h(3 * i - 1, 3 * (k - 1) + m) = r.hessian_y(m, k);
        h(3 * i, 3 * (k - 1) + m) = r.hessian_z(m, k);
      }
    }
  }
  return h;
}

Array2<double> differenced_rows(void (*gradient_routine)()) {
  return numerical_hessian([&](Array2<double>& g) { g = run_variant(gradient_routine).gradient; });
}

double largest(const Array2<double>& h) {
  double big = 0.0;
  for (long i = 1; i <= h.size1(); ++i)
    for (long j = 1; j <= h.size2(); ++j) big = std::max(big, std::fabs(h(i, j)));
  return big;
}

// Largest difference of two dense matrices relative to the larger of 1 and
// the largest element of the second.
double deviation(const Array2<double>& a, const Array2<double>& b) {
  double d = 0.0;
  for (long i = 1; i <= a.size1(); ++i)
    for (long j = 1; j <= a.size2(); ++j) d = std::max(d, std::fabs(a(i, j) - b(i, j)));
  return d / std::max(1.0, largest(b));
}

// Largest row sum over all columns of one coordinate, relative to the largest element.
double largest_row_sum(const Array2<double>& h) {
  double worst = 0.0;
  for (long i = 1; i <= h.size1(); ++i) {
    for (int m = 1; m <= 3; ++m) {
      double s = 0.0;
      for (long k = m; k <= h.size2(); k += 3) s += h(i, k);
      worst = std::max(worst, std::fabs(s));
    }
  }
  return worst / std::max(1.0, largest(h));
}

// ---------------------------------------------------------------------------
// A molecule-like system on a jittered 3 by 3 by 3 grid (spacing 3.3):
// the chain 1-2-3-6-5 (1-3, 1-4 and 1-5 partners), hydrogens 1, 5 and 25
// on single bonds and hydrogens 10 and 12 on the same atom 11, all with sites
// at 0.9 of their bond (the hydrogen numbered 5 keeps an unreduced site), three
// classes, non-zero 1-2 to 1-5 factors and two weighted groups.

constexpr int kHydrogens[] = {1, 10, 12, 25};

void molecule(bool groups = true) {
  const Positions p = jittered_grid(3.3, 0.35, 29, 3);
  std::vector<int> classes(p.size(), 1);
  for (int h : kHydrogens) classes[h - 1] = 2;
  classes[5 - 1] = 2;
  classes[14 - 1] = classes[20 - 1] = 3;
  vdw_atoms(p, classes);
  vdw_bonds({{1, 2}, {2, 3}, {3, 6}, {5, 6}, {10, 11}, {11, 12}, {25, 26}}, 1.1);
  for (int h : kHydrogens) {
    reduce_site(h, 0.9);
    atom_properties.atomic_number(h) = 1;
  }
  atom_properties.atomic_number(5) = 1;
  atom_properties.atomic_number(14) = atom_properties.atomic_number(20) = 8;
  set_pair_tables({1.9, 1.4, 1.75}, {0.3, 0.05, 0.2});
  VdwSettings& s = vdw_settings;
  s.vdw_12_scale = 0.2;
  s.vdw_13_scale = 0.5;
  s.vdw_14_scale = 0.8;
  s.vdw_15_scale = 0.9;
  s.a_expterm = 184000.0;
  s.b_expterm = 12.0;
  s.c_expterm = 2.25;
  load_lennard_jones_fit();
  if (groups) {
    std::vector<int> group(p.size(), 1);
    for (std::size_t i = 0; i < group.size(); i += 4) group[i] = 2;
    set_groups(group, 2);
    set_group_weight(1, 2, 0.7);
    set_group_weight(2, 2, 1.3);
  }
}

void smoothing(int method) {
  PotentialSmoothing& s = potential_smoothing;
  s.use_smoothing = method != 4;
  s.use_dem = method == 1;
  s.use_gda = method == 2;
  s.use_tophat = method == 3;
  s.use_stophat = method == 4;
  s.deform = 0.6;
  s.diffuse_vdw = 1.2;
  const int n = atom_table.atom_count;
  s.m2.assign(n, 0.0);
  for (int i = 1; i <= n; ++i) s.m2(i) = 0.15 * (i % 5);
}

struct RowCase {
  const char* name;
  const char* vdwtype;
  RowRoutine rows;
  void (*gradient)();
  int smoothing;  // 0 none, 1 DEM, 2 GDA, 3 TOPHAT, 4 STOPHAT
  bool hbond;     // hydrogen-bond pairs with no attraction
};

const RowCase row_cases[] = {
    {"lennard-jones", "LENNARD-JONES", elj2a, elj1a, 0, false},
    {"buckingham", "BUCKINGHAM", ebuck2a, ebuck1a, 0, false},
    {"mm3 without hydrogen bonds", "MM3-HBOND", emm3hb2, emm3hb1a, 0, false},
    {"mm3 hydrogen bonds without attraction", "MM3-HBOND", emm3hb2, emm3hb1a, 0, true},
    {"buffered 14-7", "BUFFERED-14-7", ehal2, ehal1a, 0, false},
    {"gaussian", "GAUSSIAN", egauss2a, egauss1a, 0, false},
    {"smoothed gaussian, no method", "GAUSSIAN", egauss2d, egauss1s, 5, false},
    {"smoothed gaussian, DEM", "GAUSSIAN", egauss2d, egauss1s, 1, false},
    {"smoothed gaussian, GDA", "GAUSSIAN", egauss2d, egauss1s, 2, false},
    {"smoothed gaussian, TOPHAT", "GAUSSIAN", egauss2d, egauss1s, 3, false},
    {"lennard-jones fit under GDA", "LENNARD-JONES", elj2, elj1, 2, false},
    {"buckingham fit under DEM", "BUCKINGHAM", ebuck2, ebuck1, 1, false},
    {"stophat lennard-jones", "LENNARD-JONES", elj2d, elj1stophat, 4, false},
};

void setup_case(const RowCase& c, bool replicas) {
  molecule();
  EXPECT_TRUE(set_vdw_form(c.vdwtype));
  if (c.hbond) {
    VdwPairTables& t = vdw_pair_tables;
    t.hbond_pair_radius(2, 3) = t.hbond_pair_radius(3, 2) = 2.4;
    t.hbond_pair_epsilon(2, 3) = t.hbond_pair_epsilon(3, 2) = 3.0;
    charge_settings.dielectric = 1.5;
    vdw_settings.c_expterm = 0.0;
  }
  // Cut-off 7 with the taper from 5.25 (most pairs of the grid lie between);
  // the Gaussian rows have a hard cut-off, so there the taper is moved to the
  // cut-off.
  const bool hard = std::string(c.name) == "gaussian";
  if (replicas)
    vdw_keys({"A-AXIS 9.5", "VDW-CUTOFF 7", hard ? "VDW-TAPER 7" : "VDW-TAPER 0.75"});
  else
    vdw_keys({"VDW-CUTOFF 7", hard ? "VDW-TAPER 7" : "VDW-TAPER 0.75"});
  if (c.smoothing != 0) smoothing(c.smoothing == 5 ? 0 : c.smoothing);
}

// Every form's rows are the second derivatives of its energy: the full rows of
// all atoms against central differences of the analytic gradient, with
// reduced hydrogens, 1-2 to 1-5 factors, a 1-4 pair, pairs in the taper
// zone and group weights, without and with replica cells (which the smoothed
// forms ignore, like their energy).  Every row sums to zero over the atoms.
TEST(VdwHessian, RowsMatchDifferencedGradients) {
  for (bool replicas : {false, true}) {
    for (const RowCase& c : row_cases) {
      SCOPED_TRACE(std::string(c.name) + (replicas ? ", replicas" : ""));
      setup_case(c, replicas);
      const Array2<double> rows = dense_rows(c.rows);
      if (c.smoothing == 0) {
        EXPECT_EQ(periodic_box.use_replicas, replicas);
      }
      EXPECT_GT(largest(rows), 0.1);
      EXPECT_LT(deviation(rows, differenced_rows(c.gradient)), 1e-8);
      EXPECT_LT(largest_row_sum(rows), 1e-12);
    }
  }
}

// At its minimum the Lennard-Jones dimer block has the single eigenvalue
// 72 eps / R^2 along the bond, and the partner's column holds its negative.
TEST(VdwHessian, LennardJonesDimerAtTheMinimum) {
  const double rv = 3.82, eps = 0.238;
  const double ux = 0.48, uy = -0.6, uz = 0.64;  // a unit vector
  vdw_atoms({{0.3, 0.1, -0.2}, {0.3 + rv * ux, 0.1 + rv * uy, -0.2 + rv * uz}});
  set_pair_tables({rv / 2.0}, {eps});
  vdw_keys({"VDW-CUTOFF 9"});
  const Array2<double> h = dense_rows(elj2);
  const double k = 72.0 * eps / (rv * rv);
  const double u[3] = {ux, uy, uz};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      EXPECT_NEAR(h(a + 1, b + 1), k * u[a] * u[b], 1e-13);
      EXPECT_NEAR(h(a + 1, b + 4), -k * u[a] * u[b], 1e-13);
    }
  }
  // A vector across the bond is in the null space.
  const double w[3] = {0.8, 0.64, 0.0};  // u . w = 0
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(h(a + 1, 1) * w[0] + h(a + 1, 2) * w[1] + h(a + 1, 3) * w[2], 0.0, 1e-13);
}

// One Gaussian term a = b = 1 on a pair of radius 1 and depth 1, one unit
// apart along x: T(x, x) = 2/e, T(y, y) = T(z, z) = -2/e.  Two sites at one
// position get the limit -2 a b eps / R^2 on the diagonal, also smoothed.
TEST(VdwHessian, GaussianPairByHand) {
  struct Case {
    double separation;
    bool smoothed;
    double xx, yy;
  };
  const double e1 = 2.0 / std::exp(1.0);
  const Case cases[] = {{1.0, false, e1, -e1}, {0.0, false, -2.0, -2.0}, {0.0, true, -2.0 / std::pow(1.5, 2.5), -2.0 / std::pow(1.5, 2.5)}};
  for (const Case& c : cases) {
    vdw_atoms({{0.2, 0.3, 0.4}, {0.2 + c.separation, 0.3, 0.4}});
    set_pair_tables({0.5}, {1.0});
    vdw_settings.gauss_term_count = 1;
    vdw_settings.gauss_terms(1, 1) = 1.0;
    vdw_settings.gauss_terms(2, 1) = 1.0;
    vdw_keys({"VDW-CUTOFF 9", "TRUNCATE"});
    if (c.smoothed) {
      // DEM width 4 deform = 0.5: q = 1.5, factor q^(-5/2).
      potential_smoothing.use_smoothing = potential_smoothing.use_dem = true;
      potential_smoothing.deform = 0.125;
      potential_smoothing.diffuse_vdw = 1.0;
    }
    clear_rows();
    const Reduced red;
    egauss2(1, red.x, red.y, red.z);
    const HessianRows& h = hessian_rows;
    EXPECT_NEAR(h.hessian_x(1, 1), c.xx, 1e-15);
    EXPECT_NEAR(h.hessian_y(2, 1), c.yy, 1e-15);
    EXPECT_NEAR(h.hessian_z(3, 1), c.yy, 1e-15);
    EXPECT_NEAR(h.hessian_x(1, 2), -c.xx, 1e-15);
    EXPECT_NEAR(h.hessian_z(3, 2), -c.yy, 1e-15);
    EXPECT_EQ(h.hessian_x(2, 1), 0.0);
    EXPECT_EQ(h.hessian_y(3, 2), 0.0);
  }
}

// Coinciding sites and pair radii of zero give finite rows in every form: a
// coinciding pair of a form whose block has no limit there adds nothing, a
// zero radius adds a zero block (Buckingham included, whose derivatives would
// divide by the radius).
TEST(VdwHessian, CoincidingSitesAndZeroRadiiGiveFiniteRows) {
  for (const RowCase& c : row_cases) {
    SCOPED_TRACE(c.name);
    vdw_atoms({{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {4.1, 1.2, 0.6}, {1.5, 3.9, 1.0}}, {1, 1, 1, 2});
    set_pair_tables({1.8, 0.0}, {0.3, 0.2});
    VdwPairTables& t = vdw_pair_tables;
    t.vdw_pair_radius(1, 2) = t.vdw_pair_radius(2, 1) = 0.0;  // class 2 meets nothing
    VdwSettings& s = vdw_settings;
    EXPECT_TRUE(set_vdw_form(c.vdwtype));
    s.a_expterm = 184000.0, s.b_expterm = 12.0, s.c_expterm = 2.25;
    load_lennard_jones_fit();
    vdw_keys({"VDW-CUTOFF 9"});
    if (c.smoothing != 0) smoothing(c.smoothing == 5 ? 0 : c.smoothing);
    const Array2<double> h = dense_rows(c.rows);
    for (long i = 1; i <= h.size1(); ++i)
      for (long j = 1; j <= h.size2(); ++j) ASSERT_TRUE(std::isfinite(h(i, j))) << i << " " << j;
    // Atom 4 (radius 0 against every class) has a zero row.
    for (long j = 1; j <= h.size2(); ++j) EXPECT_EQ(h(10, j), 0.0);
    // The third atom still sees both coinciding atoms.
    EXPECT_NE(h(7, 1), 0.0);
    EXPECT_LT(largest_row_sum(h), 1e-12);
  }
}

// Rows that by design are not the exact second derivatives of the energy:
// the Gaussian rows have a hard cut-off (no taper), the buffered 14-7 rows
// no soft core, the MM3 rows a frozen directional factor.  Each is compared
// with what it is.
TEST(VdwHessian, InexactRowsAreWhatTheyClaim) {
  // Gaussian: the rows do not see the taper; with it they are those of the
  // untapered energy, which is what the differences show without a taper.
  molecule(false);
  EXPECT_TRUE(set_vdw_form("GAUSSIAN"));
  vdw_keys({"VDW-CUTOFF 7", "VDW-TAPER 0.75"});
  const Array2<double> tapered = dense_rows(egauss2a);
  vdw_keys({"VDW-CUTOFF 7", "VDW-TAPER 7"});
  const Array2<double> untapered = dense_rows(egauss2a);
  EXPECT_EQ(deviation(tapered, untapered), 0.0);
  EXPECT_LT(deviation(untapered, differenced_rows(egauss1a)), 1e-8);

  // Buffered 14-7: with mutated atoms and lambda 0.5 the rows equal those of
  // lambda 1, the unsoftened energy, and differ from the softened one.
  molecule(false);
  EXPECT_TRUE(set_vdw_form("BUFFERED-14-7"));
  vdw_keys({"VDW-CUTOFF 7", "VDW-TAPER 0.75"});
  const Array2<double> plain = differenced_rows(ehal1a);
  free_energy.mutated.assign(atom_table.atom_count, 0);
  free_energy.mutated(3) = free_energy.mutated(17) = 1;
  free_energy.vdw_lambda = 0.5;
  const Array2<double> rows = dense_rows(ehal2);
  EXPECT_LT(deviation(rows, plain), 1e-8);
  EXPECT_GT(deviation(rows, differenced_rows(ehal1a)), 1e-3);
  free_energy.mutated.release();
  free_energy.vdw_lambda = 1.0;

  // MM3: a donor 1 - hydrogen 2 ... acceptor 3 bend.  The rows of the pair
  // (2, 3) are its radial block at the factor of the geometry: the donor's
  // column of the acceptor's rows stays zero, and a dielectric of 2 halves
  // the hydrogen-bond block and no other.
  auto mm3 = [](double dielectric) {
    vdw_atoms({{0, 0, 0}, {1.0, 0, 0}, {2.9, 0.8, 0.1}, {-3.0, 2.0, 0.5}}, {1, 2, 3, 1});
    vdw_bonds({{1, 2}}, 1.0);
    atom_properties.atomic_number(2) = 1;
    set_pair_tables({1.9, 1.4, 1.75}, {0.3, 0.05, 0.2});
    VdwPairTables& t = vdw_pair_tables;
    t.hbond_pair_radius(2, 3) = t.hbond_pair_radius(3, 2) = 2.4;
    t.hbond_pair_epsilon(2, 3) = t.hbond_pair_epsilon(3, 2) = 3.0;
    VdwSettings& s = vdw_settings;
    EXPECT_TRUE(set_vdw_form("MM3-HBOND"));
    s.a_expterm = 184000.0, s.b_expterm = 12.0, s.c_expterm = 2.25;
    s.vdw_12_scale = 0.0;
    s.vdw_13_scale = 0.0;
    charge_settings.dielectric = dielectric;
    vdw_keys({"VDW-CUTOFF 20", "TRUNCATE"});
    return dense_rows(emm3hb2);
  };
  const Array2<double> one = mm3(1.0), two = mm3(2.0);
  // The block of the hydrogen-bond pair by hand: u = w - d with w the
  // acceptor and d the donor, m = (u.w) / (b0 |w|).
  const double m = (1.0 * 2.9) / (1.0 * std::sqrt(2.9 * 2.9 + 0.64 + 0.01));
  const vdw::Exp6Pair exp6(184000.0, 12.0, 2.25, true);
  const double dx = 1.0 - 2.9, dy = -0.8, dz = -0.1, r2 = dx * dx + dy * dy + dz * dz;
  double e, u, v;
  exp6.hessian(r2, 2.4, 3.0, m, e, u, v);
  const double d[3] = {dx, dy, dz};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const double t = v * d[a] * d[b] + (a == b ? u : 0.0);
      EXPECT_NEAR(one(3 + a + 1, 6 + b + 1), -t, 1e-12 * std::fabs(t) + 1e-15);  // hydrogen row, acceptor column
      EXPECT_NEAR(two(3 + a + 1, 6 + b + 1), -0.5 * t, 1e-12 * std::fabs(t) + 1e-15);
      EXPECT_EQ(one(6 + a + 1, b + 1), two(6 + a + 1, b + 1));  // acceptor row, donor column: the plain pair
      EXPECT_EQ(one(9 + a + 1, b + 1), two(9 + a + 1, b + 1));  // a pair of two plain atoms
    }
  }
  // Without the donor's pair with the acceptor the donor column is zero.
  vdw_pair_tables.vdw_pair_epsilon(1, 3) = vdw_pair_tables.vdw_pair_epsilon(3, 1) = 0.0;
  const Reduced red;
  clear_rows();
  emm3hb2(3, red.x, red.y, red.z);
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(hessian_rows.hessian_x(a, 1), 0.0);
    EXPECT_EQ(hessian_rows.hessian_y(a, 1), 0.0);
  }
}

// The chain rule of a reduced site (f = 0.9): the hydrogen's rows take f^2 T
// at its own column, f (1 - f) T at its carbon's and -f T at the partner's;
// the carbon's rows take (1 - f) f T at the hydrogen's column.  Only atoms
// that carry a site have rows, and a bonded atom reduced toward the row atom
// counts only through its site.
TEST(VdwHessian, ReducedSitesFollowTheChainRule) {
  vdw_atoms({{0, 0, 0}, {1.1, 0, 0}, {4.4, 0.5, 0.2}}, {1, 1, 1});
  vdw_bonds({{1, 2}});
  set_pair_tables({1.8}, {0.3});
  reduce_site(2, 0.9);
  vdw_keys({"VDW-CUTOFF 20", "TRUNCATE"});
  // The block of the pair (site of 2, atom 3); the 1-2 pair has factor 0.
  const double dx = 0.9 * 1.1 - 4.4, dy = -0.5, dz = -0.2, r2 = dx * dx + dy * dy + dz * dz;
  double e, u, v;
  vdw::LennardJonesPair::hessian(r2, 3.6, 0.3, e, u, v);
  const double txx = v * dx * dx + u, txy = v * dx * dy;
  const Reduced red;
  struct Expect {
    int row, column;
    double factor;
  };
  const Expect expect[] = {{2, 2, 0.81}, {2, 1, 0.09}, {2, 3, -0.9}, {1, 2, 0.09}};
  for (const Expect& x : expect) {
    clear_rows();
    elj2a(x.row, red.x, red.y, red.z);
    EXPECT_NEAR(hessian_rows.hessian_x(1, x.column), x.factor * txx, 1e-14) << x.row << " " << x.column;
    EXPECT_NEAR(hessian_rows.hessian_y(1, x.column), x.factor * txy, 1e-14) << x.row << " " << x.column;
  }
  // The carbon without a site: no rows, although site 2 moves with it.
  VdwSites& s = vdw_sites;
  s.vdw_count = 2;
  s.vdw_atom(1) = 2;
  s.vdw_atom(2) = 3;
  clear_rows();
  elj2a(1, red.x, red.y, red.z);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(hessian_rows.hessian_x(1, k), 0.0);
  // The hydrogen without a site: the carbon's rows hold its own pair only.
  s.vdw_atom(1) = 1;
  clear_rows();
  elj2a(1, red.x, red.y, red.z);
  EXPECT_EQ(hessian_rows.hessian_x(1, 2), 0.0);
  EXPECT_NE(hessian_rows.hessian_x(1, 3), 0.0);
}

// Dispatchers: under smoothing the Lennard-Jones and Buckingham rows load
// their fit (and keep it); the Buckingham form under STOPHAT stops the run.
TEST(VdwHessian, DispatchersLoadFitsAndRefuseStophatBuckingham) {
  molecule(false);
  vdw_keys({"VDW-CUTOFF 7"});
  smoothing(2);
  vdw_settings.gauss_term_count = 4;
  const Reduced red;
  clear_rows();
  elj2(3, red.x, red.y, red.z);
  EXPECT_EQ(vdw_settings.gauss_term_count, 2);
  EXPECT_EQ(vdw_settings.gauss_terms(1, 1), 14487.1);
  EXPECT_EQ(vdw_settings.gauss_terms(2, 2), 1.5438568576991818);
  ebuck2(3, red.x, red.y, red.z);
  EXPECT_EQ(vdw_settings.gauss_terms(1, 1), 3423.562);
  EXPECT_EQ(vdw_settings.gauss_terms(2, 1), 12.212189210763075);
  EXPECT_EQ(vdw_settings.gauss_terms(1, 2), -6.50376);
  EXPECT_EQ(vdw_settings.gauss_terms(2, 2), 1.997408276924538);
  potential_smoothing.use_stophat = true;
  EXPECT_EQ(stopped_output([&] { ebuck2(3, red.x, red.y, red.z); }),
            "\n EBUCK2  --  Stophat Smoothing not Available for Buckingham vdw Potential\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

// The one-pass diagonal equals the diagonal elements of the rows of every
// active atom that carries a site, for every form and smoothing method, with
// and without replicas, reduced sites, groups, inactive atoms and an atom
// without a site.  Tolerance: 1e-12 of the largest diagonal element (the
// two paths sum the same terms in another order).
TEST(VdwHessian, OnePassDiagonalEqualsTheRowsDiagonal) {
  for (bool replicas : {false, true}) {
    for (const RowCase& c : row_cases) {
      SCOPED_TRACE(std::string(c.name) + (replicas ? ", replicas" : ""));
      setup_case(c, replicas);
      if (c.smoothing == 0 || c.hbond) {
        // Hydrogen bonds with attraction and two hydrogens that meet as a
        // hydrogen-bond pair: each side takes itself as the hydrogen.
        VdwPairTables& t = vdw_pair_tables;
        t.hbond_pair_radius(2, 3) = t.hbond_pair_radius(3, 2) = 2.4;
        t.hbond_pair_epsilon(2, 3) = t.hbond_pair_epsilon(3, 2) = 3.0;
        t.hbond_pair_radius(2, 2) = 2.2;
        t.hbond_pair_epsilon(2, 2) = 0.8;
        vdw_settings.c_expterm = 2.25;
      }
      active_atoms.atom_active(7) = false;
      active_atoms.atom_active(10) = false;  // a reduced hydrogen
      VdwSites& s = vdw_sites;
      // Atom 16 carries no site.
      for (int k = 16; k < s.vdw_count; ++k) s.vdw_atom(k) = s.vdw_atom(k + 1);
      --s.vdw_count;
      const int n = atom_table.atom_count;
      const Reduced red;
      const RowRoutine dispatch = std::string(c.vdwtype) == "LENNARD-JONES" ? elj2
                                  : std::string(c.vdwtype) == "BUCKINGHAM"  ? ebuck2
                                  : std::string(c.vdwtype) == "MM3-HBOND"   ? emm3hb2
                                  : std::string(c.vdwtype) == "GAUSSIAN"    ? egauss2
                                                                             : ehal2;
      Array1<double> rows(3 * n, 0.0);
      for (int i = 1; i <= n; ++i) {
        if (!active_atoms.atom_active(i)) continue;
        clear_rows();
        dispatch(i, red.x, red.y, red.z);
        rows(3 * i - 2) = hessian_rows.hessian_x(1, i);
        rows(3 * i - 1) = hessian_rows.hessian_y(2, i);
        rows(3 * i) = hessian_rows.hessian_z(3, i);
      }
      Array1<double> diag(3 * n, 0.0);
      vdw_hessian_diagonal(diag, red.x, red.y, red.z);
      double big = 0.0;
      for (int k = 1; k <= 3 * n; ++k) big = std::max(big, std::fabs(rows(k)));
      EXPECT_GT(big, 0.1);
      for (int k = 1; k <= 3 * n; ++k) EXPECT_NEAR(diag(k), rows(k), 1e-12 * big) << k;
      for (int a = 1; a <= 3; ++a) {
        EXPECT_EQ(diag(3 * 7 - 3 + a), 0.0);
        EXPECT_EQ(diag(3 * 16 - 3 + a), 0.0);
      }
    }
  }
}

// The driver's diagonal-only path takes the van der Waals diagonal from the
// one-pass routine: it equals the diagonal of the packed Hessian to rounding
// (1e-12 of the largest element), with an inactive atom, in the minimiser's
// Lennard-Jones form and the annealing's smoothed Gaussian form.
TEST(VdwHessian, DriverDiagonalPathEqualsThePackedDiagonal) {
  for (int kase = 0; kase < 2; ++kase) {
    SCOPED_TRACE(kase);
    setup_case(row_cases[kase == 0 ? 0 : 8], false);
    active_atoms.atom_active(9) = false;
    --active_atoms.active_count;
    const int n = atom_table.atom_count;
    SparseHessian h;
    hessian(h);
    Array1<double> diag;
    hessian_diagonal(diag);
    double big = 0.0;
    for (int k = 1; k <= 3 * n; ++k) big = std::max(big, std::fabs(h.hessian_diag(k)));
    EXPECT_GT(big, 0.1);
    for (int k = 1; k <= 3 * n; ++k) EXPECT_NEAR(diag(k), h.hessian_diag(k), 1e-12 * big) << k;
    for (int k = 25; k <= 27; ++k) EXPECT_EQ(diag(k), 0.0);
  }
}

// The one pass that forms gradient and diagonal together (the annealing's
// right-hand side) gives the separate energy-and-gradient routine's energy,
// gradient and virial and the separate diagonal pass's diagonal bit for bit,
// on 1, 3 and 8 threads, and that diagonal is the rows' diagonal to rounding;
// reduced hydrogens, 1-2 to 1-5 factors, group weights and an inactive atom
// included.
TEST(VdwHessian, FusedGradientAndDiagonalEqualTheSeparateRoutines) {
  const ThreadsOnAnyWork threaded;
  for (int kase : {6, 7, 8, 10, 11}) {
    SCOPED_TRACE(row_cases[kase].name);
    setup_case(row_cases[kase], false);
    active_atoms.atom_active(9) = false;
    const int n = atom_table.atom_count;
    ASSERT_TRUE(vdw_gradient_and_diagonal_available());
    const Array2<double> rows = dense_rows(row_cases[kase].rows);
    Array1<double> first;
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      openmp_settings.thread_count = threads;
      const VdwResult separate = run_variant(row_cases[kase].gradient);
      const Reduced red;
      Array1<double> diag(3 * n, 0.0), fused_diag(3 * n, 0.0);
      vdw_hessian_diagonal(diag, red.x, red.y, red.z);
      energy_gradient.virial.fill(0.0);
      energy_components.energy_intermolecular = 0.0;
      vdw_gradient_and_diagonal(fused_diag);
      openmp_settings.thread_count = 1;
      EXPECT_EQ(energy_components.energy_vdw, separate.energy);
      EXPECT_EQ(energy_components.energy_intermolecular, separate.inter);
      for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(energy_gradient.gradient_vdw(c, i), separate.gradient(c, i));
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(energy_gradient.virial(r, c), separate.virial(r, c));
      double big = 0.0;
      for (int k = 1; k <= 3 * n; ++k) big = std::max(big, std::fabs(rows(k, k)));
      ASSERT_GT(big, 0.0);
      for (int k = 1; k <= 3 * n; ++k) {
        EXPECT_EQ(fused_diag(k), diag(k)) << k;
        EXPECT_NEAR(fused_diag(k), active_atoms.atom_active((k + 2) / 3) ? rows(k, k) : 0.0, 1e-12 * big) << k;
      }
      if (threads == 1) first = fused_diag;
      for (int k = 1; k <= 3 * n; ++k) EXPECT_NEAR(fused_diag(k), first(k), 1e-12 * big) << k;
    }
  }
}

// The dispatchers' gradient-and-diagonal entry (the annealing's right-hand
// side) equals GRADIENT and the diagonal path to rounding, with the van der
// Waals one pass (GDA widths) and without one (STOPHAT).
TEST(VdwHessian, GradientAndDiagonalEntryEqualsTheSeparatePaths) {
  for (int kase : {8, 12}) {
    SCOPED_TRACE(row_cases[kase].name);
    setup_case(row_cases[kase], false);
    EXPECT_EQ(vdw_gradient_and_diagonal_available(), kase == 8);
    const int n = atom_table.atom_count;
    double e1 = 0.0, e2 = 0.0;
    Array2<double> g1, g2;
    Array1<double> d1, d2;
    gradient(e1, g1);
    hessian_diagonal(d1);
    gradient_and_diagonal(e2, g2, d2);
    EXPECT_NEAR(e2, e1, 1e-12 * std::fabs(e1));
    double gbig = 0.0, dbig = 0.0;
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) gbig = std::max(gbig, std::fabs(g1(c, i)));
    for (int k = 1; k <= 3 * n; ++k) dbig = std::max(dbig, std::fabs(d1(k)));
    ASSERT_GT(dbig, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(g2(c, i), g1(c, i), 1e-12 * gbig);
    for (int k = 1; k <= 3 * n; ++k) EXPECT_NEAR(d2(k), d1(k), 1e-12 * dbig) << k;
  }
}

}  // namespace
}  // namespace varnos
