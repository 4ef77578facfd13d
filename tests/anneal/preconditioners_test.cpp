// Preconditioners of the inner conjugate-gradient solver on small packed
// matrices whose inverses are known by hand.
#include "anneal/preconditioners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "anneal/optimizer_settings.h"
#include "anneal/sparse_test_matrices.h"
#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using testing::pack_hessian;
using testing::packed_product;

std::vector<double> apply(const std::string& method, const SparseHessian& h, const std::vector<double>& r) {
  const int n = static_cast<int>(r.size());
  Array1<double> s(n, -99.0), rr(n);
  for (int i = 1; i <= n; ++i) rr(i) = r[i - 1];
  precond(method, 0, n, s, rr, h);
  return std::vector<double>(s.begin(), s.end());
}

class PreconditionerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    reset_optimizer_state();
  }
};

TEST_F(PreconditionerTest, RootFreeCholeskyOfAThreeByThreeMatrix) {
  double a[6] = {4, 2, 0, 3, 1, 2};
  double b[3] = {2, 4, 3};
  ldlsolve(3, a, b);
  EXPECT_DOUBLE_EQ(b[0], 0.0);
  EXPECT_DOUBLE_EQ(b[1], 1.0);
  EXPECT_DOUBLE_EQ(b[2], 1.0);
  const double factors[6] = {0.25, 0.5, 0.0, 0.5, 0.5, 0.6666666666666666};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(a[k], factors[k]) << k;
}

TEST_F(PreconditionerTest, ColumnIndexListsRowsInIncreasingOrder) {
  SparseHessian h;
  pack_hessian(3, {1, 5, 6, 5, 1, 7, 6, 7, 1}, h);
  HessianColumns c;
  hesscolumns(3, h, c);
  const std::int64_t start[] = {1, 1, 2}, stop[] = {0, 1, 3};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(c.column_start(i), start[i - 1]) << i;
    EXPECT_EQ(c.column_stop(i), stop[i - 1]) << i;
  }
  EXPECT_EQ(c.column_row(1), 1);
  EXPECT_EQ(c.column_position(1), 1);
  EXPECT_EQ(c.column_row(2), 1);
  EXPECT_EQ(c.column_position(2), 2);
  EXPECT_EQ(c.column_row(3), 2);
  EXPECT_EQ(c.column_position(3), 3);
}

TEST_F(PreconditionerTest, DiagonalMethodsOnADiagonalMatrix) {
  // The diagonal method divides by the absolute value, the symmetric
  // Gauss-Seidel sweep by the signed value; a zero element counts as 1.
  SparseHessian h;
  pack_hessian(3, {4, 0, 0, 0, -2, 0, 0, 0, 0}, h);
  const std::vector<double> r = {8, 6, 5};
  struct Case {
    const char* method;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"NONE", {8, 6, 5}},
      {"DIAG", {2, 3, 5}},
      {"SSOR", {2, -3, 5}},
      {"BLOCK", {2, -3, 5}},
      {"ICCG", {2, 3, 5}},  // a negative pivot: every shift fails, the diagonal method takes over
  };
  for (const Case& c : cases) {
    const std::vector<double> s = apply(c.method, h, r);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(s[i], c.expected[i]) << c.method << " " << i;
  }
  EXPECT_FALSE(tncg_preconditioner.iccg_stable);
}

TEST_F(PreconditionerTest, UnknownMethodLeavesTheResultUntouched) {
  SparseHessian h;
  pack_hessian(2, {1, 0, 0, 1}, h);
  const std::vector<double> s = apply("JACOBI", h, {1, 2});
  EXPECT_EQ(s[0], -99.0);
  EXPECT_EQ(s[1], -99.0);
}

TEST_F(PreconditionerTest, ExactSolvesWhereThePatternAllowsThem) {
  // Two atoms: the block method solves a block diagonal matrix exactly; the
  // incomplete Cholesky factor of a tridiagonal matrix has no fill-in and is
  // the complete factor.
  const std::vector<double> blocks = {4, 1, 0.5, 0,  0,  0,  //
                                      1, 3, 1,   0,  0,  0,  //
                                      0.5, 1, 5, 0,  0,  0,  //
                                      0, 0, 0,   2,  -1, 0,  //
                                      0, 0, 0,   -1, 6,  2,  //
                                      0, 0, 0,   0,  2,  3};
  std::vector<double> tridiagonal(36, 0.0);
  for (int i = 0; i < 6; ++i) {
    tridiagonal[i * 6 + i] = 4.0 + i;
    if (i + 1 < 6) tridiagonal[i * 6 + i + 1] = tridiagonal[(i + 1) * 6 + i] = -1.5;
  }
  const std::vector<double> r = {1, -2, 3, 0.5, 4, -1};
  struct Case {
    const char* method;
    const std::vector<double>* matrix;
  };
  for (const Case& c : {Case{"BLOCK", &blocks}, Case{"ICCG", &tridiagonal}}) {
    SparseHessian h;
    pack_hessian(6, *c.matrix, h);
    const std::vector<double> s = apply(c.method, h, r);
    const std::vector<double> back = packed_product(h, s);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], r[i], 1.0e-13) << c.method << " " << i;
  }
}

TEST_F(PreconditionerTest, IncompleteCholeskyReportsOperationsAndShift) {
  output_control.verbose = true;
  struct Case {
    std::vector<double> matrix;
    const char* line;
  };
  const Case cases[] = {
      // Positive definite: no shift needed.
      {{4, 1, 1, 3}, " PRECOND  --  Incomplete Cholesky           1 Operations   0.000 Alpha Value\n"},
      // Singular: the second pivot vanishes at shift 0; the count includes that attempt.
      {{1, 1, 1, 1}, " PRECOND  --  Incomplete Cholesky           2 Operations   0.001 Alpha Value\n"},
      // Negative definite: every shift fails.
      {{-1, 0, 0, -1}, " PRECOND  --  Incomplete Cholesky is Unstable, using Diagonal Method\n"},
  };
  for (const Case& c : cases) {
    testing::ConsoleCapture console;
    SparseHessian h;
    pack_hessian(2, c.matrix, h);
    apply("ICCG", h, {1, 1});
    EXPECT_EQ(console.text(), c.line);
  }
}

// A 60 x 60 diagonally dominant matrix with a random pattern of blocks (many
// rows shared between columns): the incomplete Cholesky factor is, to the
// bit, that of its defining recurrence over the stored pattern, the rows q
// taken in increasing order: the reciprocal pivots p_i = 1 / (d_i - sum_q
// f_qi f_qi p_q) and the elements f_ic = h_ic - sum_q f_qi f_qc p_q over the
// rows q < i where both elements are stored.
TEST_F(PreconditionerTest, IncompleteCholeskyFollowsItsRecurrenceOverThePattern) {
  const int n = 60;
  std::vector<double> a(n * n, 0.0);
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
  };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (next() < 0.3) a[i * n + j] = a[j * n + i] = next() - 0.5;
  for (int i = 0; i < n; ++i) a[i * n + i] = 20.0 + next();
  SparseHessian h;
  pack_hessian(n, a, h);
  apply("ICCG", h, std::vector<double>(n, 1.0));
  ASSERT_TRUE(tncg_preconditioner.iccg_stable);

  std::vector<double> f(n * n, 0.0), p(n, 0.0);
  auto stored = [&](int i, int j) { return a[i * n + j] != 0.0; };
  for (int i = 0; i < n; ++i) {
    double t = a[i * n + i];
    for (int q = 0; q < i; ++q)
      if (stored(q, i)) t -= f[q * n + i] * f[q * n + i] * p[q];
    p[i] = 1.0 / std::max(1.0e-7, t);
    for (int c = i + 1; c < n; ++c) {
      if (!stored(i, c)) continue;
      double v = a[i * n + c];
      for (int q = 0; q < i; ++q)
        if (stored(q, i) && stored(q, c)) v -= f[q * n + i] * f[q * n + c] * p[q];
      f[i * n + c] = v;
    }
  }
  int differs = 0;
  for (int i = 1; i <= n; ++i) {
    differs += tncg_preconditioner.iccg_diag(i) != p[i - 1];
    for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k)
      differs += tncg_preconditioner.iccg_offdiag(k) != f[(i - 1) * n + h.hessian_col_index(k) - 1];
  }
  EXPECT_EQ(differs, 0);
}

TEST_F(PreconditionerTest, IncompleteCholeskyWithoutOffDiagonalsDividesByThePivots) {
  SparseHessian h;
  pack_hessian(3, {2, 0, 0, 0, 1e-9, 0, 0, 0, 8}, h);
  const std::vector<double> s = apply("ICCG", h, {4, 1, 4});
  EXPECT_DOUBLE_EQ(s[0], 2.0);
  EXPECT_DOUBLE_EQ(s[1], 1.0e7);  // the pivot is at least 1e-7
  EXPECT_DOUBLE_EQ(s[2], 0.5);
}

TEST_F(PreconditionerTest, InactiveAtomWithZeroDiagonalKeepsEveryMethodFinite) {
  // Atom 2 is inactive: its rows are empty and its diagonal is zero.
  std::vector<double> a(36, 0.0);
  const double block[9] = {5, 1, 0, 1, 4, 1, 0, 1, 3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i * 6 + j] = block[i * 3 + j];
  SparseHessian h;
  pack_hessian(6, a, h);
  const std::vector<double> r = {1, 2, 3, 4, 5, 6};
  for (const char* method : {"DIAG", "BLOCK", "SSOR", "ICCG"}) {
    const std::vector<double> s = apply(method, h, r);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(s[i])) << method << " " << i;
    for (int i = 3; i < 6; ++i) EXPECT_DOUBLE_EQ(s[i], r[i]) << method;
  }
  EXPECT_TRUE(tncg_preconditioner.iccg_stable);
}

}  // namespace
}  // namespace varnos
