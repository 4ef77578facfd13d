// Physical checks of the Hessian rows of the bond, Urey-Bradley, angle,
// stretch-bend, angle-angle, out-of-plane bend and out-of-plane distance
// terms: the dense Hessian assembled from the packed form against central
// differences of the analytic gradient, translation invariance of the rows,
// hand-computed blocks, linear angles, degenerate geometries and the switch
// between central and forward differences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "energy/hessian_test_support.h"

namespace varnos::testing {
namespace {

using valence_fixture::build_valence_fixture;
using valence_fixture::ValenceOptions;

struct Setting {
  const char* name;
  ValenceOptions options;
};

// The anharmonic out-of-plane distance rows leave out d2E/dD2 dD dD^T on
// purpose, so its coefficients are cleared where the rows must be exact.
void exact_opdist() {
  angle_units.opdist_cubic = angle_units.opdist_quartic = 0.0;
  angle_units.opdist_pentic = angle_units.opdist_sextic = 0.0;
}

const Setting kSettings[] = {
    {"plain", {}},
    {"anharmonic", {.anharmonic = true}},
    {"anharmonic+groups", {.anharmonic = true, .groups = true}},
    {"inactive atom 3", {.inactive_atom = 3}},
    {"allinger", {.allinger = true}},
};

TEST(BondAngleHessian, PackedHessianMatchesDifferencedGradient) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    build_valence_fixture(s.options);
    exact_opdist();
    switch_on_only(kBendStretchSlots);
    hessian_rows.hessian_cutoff = 0.0;
    const Array2<double> h = dense_hessian();
    Array2<double> fd = differenced_hessian();
    EXPECT_GT(largest(fd), 100.0);
    // Rows and columns of an inactive atom are not built or stored.
    if (s.options.inactive_atom != 0) {
      const int base = 3 * (s.options.inactive_atom - 1);
      for (int a = 1; a <= 3; ++a)
        for (int c = 1; c <= h.size2(); ++c) {
          fd(base + a, c) = 0.0;
          fd(c, base + a) = 0.0;
        }
    }
    EXPECT_LT(deviation(h, fd), 2e-8);
  }
}

// Each term alone, so that a fault in one routine is named.
TEST(BondAngleHessian, EachTermMatchesItsDifferencedGradient) {
  const char* names[] = {"bond", "angle", "strbnd", "urey", "angang", "opbend", "opdist"};
  for (int slot = 1; slot <= 7; ++slot) {
    SCOPED_TRACE(names[slot - 1]);
    build_valence_fixture({.anharmonic = true, .groups = true});
    exact_opdist();
    switch_on_only({slot});
    const Array2<double> h = dense_hessian();
    const Array2<double> fd = differenced_hessian();
    EXPECT_GT(largest(fd), 1.0);
    EXPECT_LT(deviation(h, fd), 2e-8);
  }
}

// Translation invariance: every row of the valence Hessian sums to zero
// over the atoms, coordinate by coordinate, also for the anharmonic
// out-of-plane distance, whose rows are not the exact Hessian.
TEST(BondAngleHessian, RowsSumToZero) {
  build_valence_fixture({.anharmonic = true, .groups = true});
  switch_on_only(kBendStretchSlots);
  const Array2<double> h = dense_hessian();
  const int n = atom_table.atom_count;
  const double scale = largest(h);
  EXPECT_GT(scale, 100.0);
  for (int r = 1; r <= 3 * n; ++r) {
    for (int b = 1; b <= 3; ++b) {
      double sum = 0.0;
      for (int j = 1; j <= n; ++j) sum += h(r, 3 * (j - 1) + b);
      EXPECT_NEAR(sum, 0.0, 1e-9 * scale) << "row " << r << " axis " << b;
    }
  }
}

// At the ideal length the block of a bond is purely radial, 2 u k d d^T / r^2,
// for the harmonic and the Morse form alike; an unknown form adds nothing.
TEST(BondAngleHessian, BondBlockAtTheIdealLength) {
  const struct {
    const char* form;
    double factor;
  } cases[] = {{"HARMONIC", 1.0}, {"MORSE", 1.0}, {"QUARTIC", 0.0}};
  const double r0 = 1.53, k = 310.0;
  const double d[3] = {r0 / 3.0, 2.0 * r0 / 3.0, -2.0 * r0 / 3.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    start_molecule({{0.4, -0.2, 0.9}, {0.4 - d[0], -0.2 - d[1], 0.9 - d[2]}});
    valence_fixture::add_bond(1, 2, k, r0);
    valence_units.bondtype = c.form;
    valence_units.bondunit = 1.1;
    valence_units.bond_cubic = -2.0;  // no effect at the ideal length
    switch_on_only({1});
    const Array2<double> h = dense_hessian();
    for (int a = 1; a <= 3; ++a) {
      for (int b = 1; b <= 3; ++b) {
        const double expected = c.factor * 2.0 * 1.1 * k * d[a - 1] * d[b - 1] / (r0 * r0);
        EXPECT_NEAR(h(a, b), expected, 1e-10 * 2.0 * 1.1 * k);
        EXPECT_NEAR(h(a, 3 + b), -expected, 1e-10 * 2.0 * 1.1 * k);
      }
    }
  }
}

// The central atom in the plane of its three neighbours: the block of the
// centre with itself is 2 u k along the plane normal, whatever the
// anharmonic coefficients.
TEST(BondAngleHessian, OutOfPlaneDistanceInThePlane) {
  start_molecule({{0.1, 0.2, 0.0}, {1.4, 0.3, 0.0}, {-0.6, 1.3, 0.0}, {-0.5, -1.1, 0.0}});
  OpdistTerms& od = opdist_terms;
  od.opdist_count = 1;
  od.opdist_list.assign(4, 1, 0);
  for (int m = 1; m <= 4; ++m) od.opdist_list(m, 1) = m;
  od.opdist_k.assign(1, 37.0);
  angle_units.opdistunit = 0.8;
  angle_units.opdist_cubic = -0.4, angle_units.opdist_quartic = 0.3;
  switch_on_only({7});
  const Array2<double> h = dense_hessian();
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) EXPECT_NEAR(h(a, b), a == 3 && b == 3 ? 2.0 * 0.8 * 37.0 : 0.0, 1e-12);
}

// Linear and folded bends take the rows of two bending directions; along each
// coordinate axis a different first direction is chosen.  With a vanishing
// first derivative there ("LINEAR" at 180 degrees, "HARMONIC" at its ideal
// 180 or 0 degrees) the rows are the exact Hessian.
TEST(BondAngleHessian, LinearAndFoldedAngles) {
  const struct {
    const char* name;
    double dir[3];
    const char* form;
    double ideal;
    double end;  // position of c along the axis (a at -1.3)
  } cases[] = {
      {"linear along x", {1, 0, 0}, "LINEAR", 180.0, 1.1},
      {"linear along y", {0, 1, 0}, "LINEAR", 180.0, 1.1},
      {"linear along z", {0, 0, 1}, "HARMONIC", 180.0, 1.1},
      {"linear, general", {0.48, -0.6, 0.64}, "HARMONIC", 180.0, 1.1},
      {"folded to 0 degrees", {0.6, 0.0, 0.8}, "HARMONIC", 0.0, -0.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<double, 3> b = {0.2, -0.1, 0.3};
    auto along = [&](double s) {
      return std::array<double, 3>{b[0] + s * c.dir[0], b[1] + s * c.dir[1], b[2] + s * c.dir[2]};
    };
    start_molecule({along(-1.3), b, along(c.end)});
    valence_fixture::add_angle(1, 2, 3, 0, c.form, 35.0, c.ideal);
    switch_on_only({2});
    const Array2<double> h = dense_hessian();
    EXPECT_GT(largest(h), 1.0);
    // A wider step: the gradient of a nearly linear bend loses digits in
    // 1 - cos^2 theta.
    const Array2<double> fd = numerical_hessian(
        [](Array2<double>& g) {
          double e;
          gradient(e, g);
        },
        1e-4);
    EXPECT_LT(deviation(h, fd), 1e-7);
  }
}

// Geometries where a term's derivatives are undefined: the term adds
// nothing, and the rows of the other terms stay as they are.
TEST(BondAngleHessian, DegenerateTermsAddNothing) {
  using valence_fixture::add_angle;
  using valence_fixture::add_bond;
  const struct {
    const char* name;
    std::vector<std::array<double, 3>> xyz;
    int slot;
    void (*terms)();
  } cases[] = {
      {"in-plane angle with a, c, d on a line",
       {{-1.2, 0, 0}, {0.2, 1.0, 0.3}, {1.3, 0, 0}, {0.1, 0, 0}},
       2,
       [] { add_angle(1, 2, 3, 4, "IN-PLANE", 50.0, 120.0); }},
      {"out-of-plane distance with b, c, d on a line",
       {{0.3, 1.0, 0.2}, {-1.0, 0, 0}, {1.0, 0, 0}, {2.1, 0, 0}},
       7,
       [] {
         OpdistTerms& od = opdist_terms;
         od.opdist_count = 1;
         od.opdist_list.assign(4, 1, 0);
         for (int m = 1; m <= 4; ++m) od.opdist_list(m, 1) = m;
         od.opdist_k.assign(1, 40.0);
       }},
      {"Urey-Bradley term with coinciding ends",
       {{0.5, 0.5, 0.5}, {1.2, -0.3, 0.4}, {0.5, 0.5, 0.5}, {2.0, 1.0, 0.0}},
       4,
       [] {
         UreyTerms& ub = urey_terms;
         ub.urey_count = 1;
         ub.urey_list.assign(3, 1, 0);
         ub.urey_list(1, 1) = 1, ub.urey_list(2, 1) = 2, ub.urey_list(3, 1) = 3;
         ub.urey_k.assign(1, 30.0);
         ub.urey_distance.assign(1, 2.2);
       }},
      {"angle-angle term with a linear angle",
       {{-1.0, 0, 0}, {0, 0, 0}, {1.4, 0, 0}, {0.3, 1.2, 0.1}},
       5,
       [] {
         add_angle(1, 2, 3, 0, "HARMONIC", 40.0, 110.0);
         add_angle(1, 2, 4, 0, "HARMONIC", 40.0, 110.0);
         AngangTerms& aa = angang_terms;
         aa.angang_count = 1;
         aa.angang_list.assign(2, 1, 0);
         aa.angang_list(1, 1) = 1, aa.angang_list(2, 1) = 2;
         aa.angang_k.assign(1, -8.0);
       }},
      {"out-of-plane bend with d on the centre",
       {{-1.0, 0.2, 0}, {0.1, 0.9, 0.2}, {1.2, 0.1, 0}, {0.1, 0.9, 0.2}},
       6,
       [] {
         add_angle(1, 2, 3, 4, "HARMONIC", 40.0, 110.0);
         OpbendTerms& ob = opbend_terms;
         ob.opbend_count = 1;
         ob.opbend_list.assign(1, 1);
         ob.opbend_k.assign(1, 15.0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_molecule(c.xyz);
    add_bond(1, 2, 300.0, 1.1);  // rows that must survive unchanged
    c.terms();
    switch_on_only({1});
    const Array2<double> without = dense_hessian();
    EXPECT_GT(largest(without), 1.0);
    term_switches.slot(c.slot) = true;
    const Array2<double> with = dense_hessian();
    EXPECT_EQ(deviation(with, without), 0.0);
  }
}

// More than 50 atoms switch the difference rows from central to forward
// differences: 50 atoms match the differenced gradient to second order in
// the step, 51 atoms only to first order.
TEST(BondAngleHessian, CentralDifferencesUpTo50Atoms) {
  double dev[2];
  for (int n : {50, 51}) {
    build_valence_fixture();
    std::vector<std::array<double, 3>> xyz;
    for (int i = 1; i <= n; ++i)
      xyz.push_back(i <= 11 ? std::array<double, 3>{atom_table.x(i), atom_table.y(i), atom_table.z(i)}
                            : std::array<double, 3>{100.0 + 3.0 * i, 0.0, 0.0});
    place_atoms(xyz);
    switch_on_only({2, 5, 6});  // in-plane angles, angle-angle, out-of-plane bend
    const Array2<double> h = dense_hessian();
    const Array2<double> fd = differenced_hessian();
    EXPECT_GT(largest(fd), 10.0);
    dev[n - 50] = deviation(h, fd);
  }
  EXPECT_LT(dev[0], 1e-8);
  EXPECT_GT(dev[1], 1e-7);
  EXPECT_LT(dev[1], 1e-3);
}

}  // namespace
}  // namespace varnos::testing
