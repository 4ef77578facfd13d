// The multipole Hessian rows and diagonal with the induced-dipole response:
// the rows are those of dipoles solved at every displaced structure, to the
// solver's tolerance; the one-pass diagonal is the diagonal of the rows; where
// the response does not serve, the diagonal keeps the rows' bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "electrostatics/electrostatic_terms.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "energy/hessian_test_support.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "polarization/induce.h"
#include "polarization/mpole_hessian.h"
#include "polarization/water_box_support.h"
#include "support/console_capture.h"
#include "support/packed_hessian.h"
#include "support/temp_dir.h"
#include "system/atoms.h"

namespace varnos {
namespace {

class MpoleHessianTest : public ::testing::Test {
 protected:
  // The box of `waters` waters with the multipole and polarisation terms alone.
  void set_up(int waters, const std::vector<std::string>& keys) {
    testing::set_up_water_box(waters, keys);
    testing::switch_on_only({18, 19});
    hessian_rows.hessian_cutoff = 0.0;
    double e = 0.0;
    Array2<double> g;
    gradient(e, g);
  }
  void TearDown() override { testing::clear_water_box(); }

  // The upper triangle and diagonal of the rows of empole2 outside a Hessian
  // pass, the dipoles solved at every displaced structure.
  static Array2<double> solved_rows() {
    const int n = atom_table.atom_count, m = 3 * n;
    Array2<double> h(m, m, 0.0);
    HessianRows& rows = hessian_rows;
    for (int i = 1; i <= n; ++i) {
      for (Array2<double>* r : {&rows.hessian_x, &rows.hessian_y, &rows.hessian_z}) r->assign(3, n, 0.0);
      mpolechiral();
      mpolerotate();
      induce();
      empole2(i);
      const Array2<double>* set[3] = {&rows.hessian_x, &rows.hessian_y, &rows.hessian_z};
      for (int a = 1; a <= 3; ++a)
        for (int k = i; k <= n; ++k)
          for (int c = 1; c <= 3; ++c)
            if (3 * k - 3 + c >= 3 * i - 3 + a) h(3 * i - 3 + a, 3 * k - 3 + c) = (*set[a - 1])(c, k);
    }
    return h;
  }

  // The upper triangle and diagonal of hessian().
  static Array2<double> driver_rows() {
    SparseHessian packed;
    hessian(packed);
    const Array2<double> full = testing::unpack(packed);
    const int m = 3 * atom_table.atom_count;
    Array2<double> h(m, m, 0.0);
    for (int r = 1; r <= m; ++r)
      for (int c = r; c <= m; ++c) h(r, c) = full(r, c);
    return h;
  }

  static double largest_difference(const Array2<double>& a, const Array2<double>& b) {
    double worst = 0.0;
    for (long j = 1; j <= a.size2(); ++j)
      for (long i = 1; i <= a.size1(); ++i) worst = std::max(worst, std::fabs(a(i, j) - b(i, j)));
    return worst;
  }

  testing::TempDir dir_;
  testing::ConsoleCapture console_;
};

// Rows of dipoles solved to POLAR-EPS 1e-12 are the reference.  The rows of
// the response at POLAR-EPS 1e-8 (the annealing box's setting) lie closer to
// it than the rows of dipoles solved to 1e-8 at every displaced structure.
TEST_F(MpoleHessianTest, RowsAreThoseOfSolvedDipoles) {
  set_up(4, testing::ewald_box_keys("1e-12"));
  ASSERT_TRUE(empole2_diagonal_applies());
  const Array2<double> reference = solved_rows();
  const Array2<double> tight = driver_rows();
  const double scale = testing::largest(reference);
  EXPECT_LT(largest_difference(tight, reference), 1e-10 * scale);

  set_up(4, testing::ewald_box_keys("1e-8"));
  const Array2<double> response = driver_rows();
  const Array2<double> solved = solved_rows();
  const double response_off = largest_difference(response, reference);
  const double solved_off = largest_difference(solved, reference);
  EXPECT_GT(solved_off, 5e-10 * scale);
  EXPECT_LT(response_off, solved_off);
}

// The one-pass diagonal walks only the pairs of the moved atom's sites: the
// diagonal of the rows to rounding.
TEST_F(MpoleHessianTest, DiagonalIsTheDiagonalOfTheRows) {
  set_up(6, testing::ewald_box_keys("1e-8"));
  ASSERT_TRUE(empole2_diagonal_applies());
  const Array2<double> rows = driver_rows();
  Array1<double> diag;
  hessian_diagonal(diag);
  double worst = 0.0, scale = 0.0;
  for (int r = 1; r <= 3 * atom_table.atom_count; ++r) {
    worst = std::max(worst, std::fabs(diag(r) - rows(r, r)));
    scale = std::max(scale, std::fabs(rows(r, r)));
  }
  EXPECT_GT(scale, 10.0);
  EXPECT_LT(worst, 1e-9 * scale);
}

// Without the response (direct dipoles, no polarisation) the diagonal is that
// of the rows, bit for bit.
TEST_F(MpoleHessianTest, DiagonalWithoutTheResponseKeepsTheRowsBits) {
  struct Case {
    const char* name;
    int waters;
    const char* key;
  };
  for (const Case& c : {Case{"direct", 3, "polarization direct"}, Case{"no polarisation", 3, "polarizeterm none"}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys = testing::ewald_box_keys("1e-8");
    keys.push_back(c.key);
    set_up(c.waters, keys);
    if (std::string(c.name) == "no polarisation") term_switches.slot(19) = false;
    EXPECT_FALSE(empole2_diagonal_applies());
    SparseHessian packed;
    hessian(packed);
    Array1<double> diag;
    hessian_diagonal(diag);
    for (int r = 1; r <= 3 * atom_table.atom_count; ++r) ASSERT_EQ(diag(r), packed.hessian_diag(r)) << r;
  }
}

}  // namespace
}  // namespace varnos
