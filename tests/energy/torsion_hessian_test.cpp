// Hessian rows of the dihedral-based valence terms (improper dihedral and
// torsion, torsion plain and smoothed, pi-orbital torsion, stretch-torsion,
// torsion-torsion): rows against central differences of each term's
// gradient, translation invariance, invariance under the polymer minimum
// image, the smoothing factors and hand-computed curvatures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "energy/dihedral_hessian.h"
#include "energy/hessian_test_support.h"
#include "energy/torsion_hessian.h"
#include "energy/torsion_terms.h"
#include "row_check.h"
#include "small_system.h"
#include "valence_fixture.h"

namespace varnos {
namespace {

using namespace testing::valence_fixture;
using testing::rows_against_gradient;
using testing::rows_of;

struct RowTerm {
  const char* name;
  void (*rows)(int);
  void (*gradient)();
  Array2<double> EnergyGradient::*grad;
  double tolerance;  // relative; the pi-orbital rows are themselves differences
};

const RowTerm kRowTerms[] = {
    {"improp", eimprop2, eimprop1, &EnergyGradient::gradient_improp, 1e-7},
    {"imptor", eimptor2, eimptor1, &EnergyGradient::gradient_imptor, 1e-7},
    {"tors", etors2, etors1, &EnergyGradient::gradient_tors, 1e-7},
    {"pitors", epitors2, epitors1, &EnergyGradient::gradient_pitors, 1e-6},
    {"strtor", estrtor2, estrtor1, &EnergyGradient::gradient_strtor, 1e-7},
    {"tortor", etortor2, etortor1, &EnergyGradient::gradient_tortor, 1e-7},
};

// Mirror image of the current structure (x -> -x): every dihedral changes sign.
void mirror() {
  for (int i = 1; i <= atom_table.atom_count; ++i) atom_table.x(i) = -atom_table.x(i);
}

TEST(TorsionHessianRows, MatchDifferencedGradientsOfEveryTerm) {
  struct Variant {
    const char* what;
    ValenceOptions opt;
    bool mirrored;
  };
  const Variant variants[] = {
      {"plain", {}, false},
      {"groups", {.groups = true}, false},
      {"mirrored", {}, true},
      {"inactive atom", {.inactive_atom = 5}, false},
      {"DEM", {.smoothing = TorsionSmoothing::dem}, false},
      {"GDA", {.groups = true, .smoothing = TorsionSmoothing::gda}, false},
      {"TOPHAT", {.smoothing = TorsionSmoothing::tophat}, true},
  };
  for (const Variant& v : variants) {
    build_valence_fixture(v.opt);
    if (v.mirrored) mirror();
    for (const RowTerm& t : kRowTerms) {
      EXPECT_LT(rows_against_gradient(t.rows, t.gradient, t.grad), t.tolerance) << v.what << ": " << t.name;
    }
  }
}

// Through the driver: the packed Hessian of every valence term together
// (slots 1 to 13) against differences of the total gradient.
TEST(TorsionHessianRows, PackedHessianOfEveryValenceTerm) {
  const ValenceOptions variants[] = {{}, {.groups = true}, {.smoothing = TorsionSmoothing::gda}};
  for (const ValenceOptions& opt : variants) {
    build_valence_fixture(opt);
    testing::switch_on_only({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    hessian_rows.hessian_cutoff = 0.0;
    const Array2<double> fd = testing::differenced_hessian();
    EXPECT_GT(testing::largest(fd), 100.0);
    EXPECT_LT(testing::deviation(testing::dense_hessian(), fd), 1e-7);
  }
}

// The torsion-torsion term of the fixture meets both chirality signs: the
// middle atom 3 has four neighbours, and the mirror image turns its volume.
TEST(TorsionHessianRows, FixtureMeetsBothChiralitySigns) {
  build_valence_fixture();
  double sign, a1 = 10.0, a2 = 20.0;
  tortorchiral(2, 3, 4, sign, a1, a2);
  const double before = sign;
  mirror();
  tortorchiral(2, 3, 4, sign, a1, a2);
  EXPECT_EQ(before * sign, -1.0);
}

TEST(TorsionHessianRows, RowSumsVanish) {
  build_valence_fixture({.groups = true});
  const int n = atom_table.atom_count;
  for (const RowTerm& t : kRowTerms) {
    for (int i = 1; i <= n; ++i) {
      const Array2<double> r = rows_of(t.rows, i);
      double scale = 1.0;
      for (int a = 1; a <= 3; ++a)
        for (int col = 1; col <= 3 * n; ++col) scale = std::max(scale, std::fabs(r(a, col)));
      for (int a = 1; a <= 3; ++a)
        for (int c = 1; c <= 3; ++c) {
          double sum = 0.0;
          for (int k = 1; k <= n; ++k) sum += r(a, 3 * (k - 1) + c);
          EXPECT_NEAR(sum / scale, 0.0, 1e-9) << t.name << " atom " << i << " row " << a << " axis " << c;
        }
    }
  }
}

// An infinite polymer: a term that crosses the cell boundary gives the rows
// of the same geometry inside the cell; the terms take minimum images.
TEST(TorsionHessianRows, PolymerImagesGiveTheRowsInsideTheCell) {
  build_valence_fixture();
  testing::periodic_cube(20.0);
  periodic_box.use_polymer = true;
  std::vector<Array2<double>> inside;
  for (const RowTerm& t : kRowTerms) inside.push_back(rows_of(t.rows, 2));
  atom_table.x(1) += 20.0;
  atom_table.y(8) -= 20.0;
  for (std::size_t m = 0; m < std::size(kRowTerms); ++m) {
    const Array2<double> across = rows_of(kRowTerms[m].rows, 2);
    for (int a = 1; a <= 3; ++a)
      for (int col = 1; col <= 33; ++col)
        EXPECT_NEAR(across(a, col), inside[m](a, col), 1e-9 * (1.0 + std::fabs(inside[m](a, col))))
            << kRowTerms[m].name;
    // And they are the derivatives of the imaged gradient.
    EXPECT_LT(rows_against_gradient(kRowTerms[m].rows, kRowTerms[m].gradient, kRowTerms[m].grad),
              kRowTerms[m].tolerance)
        << kRowTerms[m].name;
  }
}

// Four atoms whose dihedral 1-2-3-4 is phi degrees, with no terms yet.
void chain(double phi) {
  reset_valence_term_state();
  const double p = phi * std::numbers::pi / 180.0;
  const double xyz[4][3] = {{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.5}, {std::cos(p), std::sin(p), 1.5}};
  set_atoms(4, xyz);
}

// The mirror fold of the improper dihedral picks the nearer of +ideal and
// -ideal; a wrong branch gives the wrong first derivative and the rows fail.
TEST(TorsionHessianRows, ImproperDihedralFoldBranches) {
  struct Case {
    double ideal, phi;
  };
  const Case cases[] = {{30.0, -25.0}, {30.0, 40.0}, {30.0, -175.0}, {180.0, 170.0},
                        {180.0, -170.0}, {0.0, 100.0}, {0.0, -140.0}};
  for (const Case& c : cases) {
    chain(c.phi);
    ImpropTerms& ip = improp_terms;
    ip.improp_count = 1;
    ip.improp_list.assign(4, 1, 0);
    for (int m = 1; m <= 4; ++m) ip.improp_list(m, 1) = m;
    ip.improp_k.assign(1, 30.0);
    ip.improp_ideal.assign(1, c.ideal);
    valence_units.impropunit = 1.3;
    EXPECT_LT(rows_against_gradient(eimprop2, eimprop1, &EnergyGradient::gradient_improp), 1e-7)
        << "ideal " << c.ideal << " phi " << c.phi;
  }
}

// Improper torsion with only the two-fold term, phase 180, at phi = 0: E'' =
// 4 x unit, and moving atom 1 along y turns phi by minus the same amount.
TEST(TorsionHessianRows, ImproperTorsionCurvatureByHand) {
  chain(0.0);
  ImptorTerms& it = imptor_terms;
  it.imptor_count = 1;
  it.imptor_list.assign(4, 1, 0);
  for (int m = 1; m <= 4; ++m) it.imptor_list(m, 1) = m;
  for (int n = 1; n <= 3; ++n) it.fold(n).assign(4, 1, 0.0);
  set_fold(it.imptor_fold2, 1, 1.0, 180.0);
  valence_units.imptorunit = 0.8;
  const Array2<double> r = rows_of(eimptor2, 1);
  EXPECT_NEAR(r(2, 2), 4.0 * 0.8, 1e-12);
  for (int a = 1; a <= 3; ++a)
    for (int c = 1; c <= 3; ++c)
      if (a != 2 || c != 2) {
        EXPECT_NEAR(r(a, c), 0.0, 1e-12) << a << " " << c;
      }
}

// Smoothed torsion rows are the plain rows of each fold times the fold's
// damping factor.
TEST(TorsionHessianRows, SmoothingFactorsScaleEachFold) {
  enum Method { dem, gda, tophat, stophat, unknown };
  struct Case {
    const char* what;
    Method method;
    double deform, diffuse;
    int fold;
    double factor;
  };
  const Case cases[] = {
      {"DEM fold 3", dem, 1.0, 0.01, 3, std::exp(-0.09)},
      {"DEM fold 6", dem, 1.0, 0.01, 6, std::exp(-0.36)},
      {"DEM without width", dem, 0.0, 0.01, 4, 1.0},
      {"GDA fold 2", gda, 1.0, 0.0225, 2, std::exp(-0.09)},
      {"GDA without width", gda, 0.0, 0.0225, 2, 1.0},
      {"TOPHAT fold 5", tophat, 1.0, 0.6, 5, std::sin(3.0) / 3.0},
      {"TOPHAT fold 6 beyond pi", tophat, 1.0, 0.6, 6, 0.0},
      {"STOPHAT fold 2", stophat, 1.0, 0.6, 2, std::sin(1.2) / 1.2},
      {"unknown method", unknown, 1.0, 0.6, 1, 0.0},
  };
  for (const Case& c : cases) {
    chain(70.0);
    double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    v[c.fold - 1] = 1.7;
    add_torsion(1, 2, 3, 4, {v[0], v[1], v[2], v[3], v[4], v[5]});
    PotentialSmoothing& ps = potential_smoothing;
    ps.m2.assign(4, 0.0);
    ps.m2(1) = ps.m2(2) = 2.0;
    ps.m2(3) = ps.m2(4) = 4.0;
    std::vector<Array2<double>> plain;
    for (int i = 1; i <= 4; ++i) plain.push_back(rows_of(etors2, i));
    ps.use_smoothing = true;
    ps.deform = c.deform;
    ps.diffuse_torsion = c.diffuse;
    ps.use_dem = c.method == dem;
    ps.use_gda = c.method == gda;
    ps.use_tophat = c.method == tophat;
    ps.use_stophat = c.method == stophat;
    for (int i = 1; i <= 4; ++i) {
      const Array2<double> smoothed = rows_of(etors2, i);
      for (int a = 1; a <= 3; ++a)
        for (int col = 1; col <= 12; ++col)
          EXPECT_NEAR(smoothed(a, col), c.factor * plain[i - 1](a, col), 1e-12 * (1.0 + std::fabs(plain[i - 1](a, col))))
              << c.what;
    }
  }
}

// A pi-orbital torsion alone among n atoms: its six atoms first, the others
// far away.  shared puts one neighbour on both bond atoms (a three-membered
// ring, the neighbour in slots 1 and 5).
void pitors_system(int n, bool shared) {
  reset_valence_term_state();
  std::vector<std::array<double, 3>> xyz = {{-0.7, 1.2, 0.1}, {-0.6, -1.0, -0.2}, {0.0, 0.05, 0.0},
                                            {1.35, 0.0, 0.1}, {2.0, 1.1, 0.35},   {2.1, -1.05, -0.3}};
  if (shared) xyz[0] = {0.7, 1.1, 0.3};
  for (int k = 7; k <= n; ++k) xyz.push_back({40.0 + 3.0 * k, 0.0, 0.0});
  std::vector<double> flat;
  for (const auto& a : xyz) flat.insert(flat.end(), a.begin(), a.end());
  set_atoms(n, reinterpret_cast<const double(*)[3]>(flat.data()));
  PitorsTerms& pt = pitors_terms;
  pt.pitors_count = 1;
  pt.pitors_list.assign(6, 1, 0);
  const int slots[6] = {1, 2, 3, 4, shared ? 1 : 5, 6};
  for (int m = 0; m < 6; ++m) pt.pitors_list(m + 1, 1) = slots[m];
  pt.pitors_k.assign(1, 6.85);
  valence_units.pitorsunit = 0.95;
}

// Up to 50 atoms the rows are central differences (error of order h^2), from
// 51 atoms on forward differences (error of order h).
TEST(TorsionHessianRows, PiOrbitalDifferenceModeFollowsTheAtomCount) {
  pitors_system(50, false);
  const double central = rows_against_gradient(epitors2, epitors1, &EnergyGradient::gradient_pitors);
  EXPECT_LT(central, 1e-7);
  pitors_system(51, false);
  const double forward = rows_against_gradient(epitors2, epitors1, &EnergyGradient::gradient_pitors);
  EXPECT_LT(forward, 1e-3);
  EXPECT_GT(forward, 1e-8);
  EXPECT_GT(forward, 100.0 * central);
}

TEST(TorsionHessianRows, PiOrbitalNeighbourSharedByBothBondAtoms) {
  pitors_system(6, true);
  EXPECT_LT(rows_against_gradient(epitors2, epitors1, &EnergyGradient::gradient_pitors), 1e-6);
  const double x1 = atom_table.x(1), y3 = atom_table.y(3);
  rows_of(epitors2, 1);
  EXPECT_EQ(atom_table.x(1), x1);
  EXPECT_EQ(atom_table.y(3), y3);
}

// Collinear atoms define no dihedral: such terms add nothing.
TEST(TorsionHessianRows, CollinearChainAddsNothing) {
  reset_valence_term_state();
  const double xyz[5][3] = {{0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {3.0, 0.0, 0.0}, {3.5, 1.4, 0.0}, {4.0, 1.5, 1.2}};
  set_atoms(5, xyz);
  add_bond(2, 3, 300.0, 1.4);
  add_torsion(1, 2, 3, 4, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
  StrtorTerms& st = strtor_terms;
  st.strtor_count = 1;
  st.strtor_list.assign(2, 1, 0);
  st.strtor_list(1, 1) = 1, st.strtor_list(2, 1) = 1;
  st.strtor_k.assign(3, 1, 2.0);
  for (void (*rows)(int) : {etors2, estrtor2}) {
    for (int i = 1; i <= 4; ++i) {
      const Array2<double> r = rows_of(rows, i);
      for (int a = 1; a <= 3; ++a)
        for (int col = 1; col <= 15; ++col) EXPECT_EQ(r(a, col), 0.0);
    }
  }
}

// The dihedral second derivatives themselves, against differences of the
// dihedral gradient, for chains with the angle in every quadrant.
TEST(DihedralDerivatives, SecondDerivativesMatchDifferencedFirstDerivatives) {
  const double chains[][4][3] = {
      {{0.1, 1.0, 0.2}, {0.0, 0.0, 0.0}, {1.4, 0.1, -0.1}, {1.6, 0.9, 0.8}},
      {{0.3, -1.1, 0.4}, {0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {1.9, 1.2, -0.7}},
      {{-0.5, 0.8, -0.9}, {0.1, 0.2, 0.0}, {1.2, 1.1, 0.3}, {0.9, 1.5, 1.6}},
  };
  auto gradient = [](const Vec3 (&p)[4], Vec3 (&g)[4]) {
    const DihedralFrame f = dihedral_frame(p[0], p[1], p[2], p[3], false);
    dihedral_first(f, p[2] - p[0], p[3] - p[1], g);
  };
  for (const auto& c : chains) {
    Vec3 p[4];
    for (int k = 0; k < 4; ++k) p[k] = {c[k][0], c[k][1], c[k][2]};
    const DihedralFrame f = dihedral_frame(p[0], p[1], p[2], p[3], false);
    ASSERT_TRUE(f.h.valid);
    for (int row = 0; row < 4; ++row) {
      Mat3 second[4];
      dihedral_second_row(f, row, second);
      for (int q = 0; q < 4; ++q) {
        for (int beta = 0; beta < 3; ++beta) {
          const double h = 1e-6;
          Vec3 plus[4], minus[4], gp[4], gm[4];
          for (int k = 0; k < 4; ++k) plus[k] = minus[k] = p[k];
          double* cp = beta == 0 ? &plus[q].x : beta == 1 ? &plus[q].y : &plus[q].z;
          double* cm = beta == 0 ? &minus[q].x : beta == 1 ? &minus[q].y : &minus[q].z;
          *cp += h;
          *cm -= h;
          gradient(plus, gp);
          gradient(minus, gm);
          const Vec3 d = (0.5 / h) * (gp[row] - gm[row]);
          EXPECT_NEAR(second[q](0, beta), d.x, 1e-7);
          EXPECT_NEAR(second[q](1, beta), d.y, 1e-7);
          EXPECT_NEAR(second[q](2, beta), d.z, 1e-7);
        }
      }
    }
  }
}

}  // namespace
}  // namespace varnos
