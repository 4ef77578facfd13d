/*
 * Checks the eigenvalue routine jacobi on matrices with known spectra, on diagonal input and on
 * random symmetric matrices that are rebuilt from the result. The eigenvalues are expected in
 * ascending order in d, with the eigenvector of d(k) in column k of v. The call overwrites the
 * strict upper triangle of its input, so a test that needs the original values keeps a copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "pisystem/pisystem.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

// The values are listed row by row while the array counts from 1: with n = 3, a(2, 3) comes from
// rows[5].
Array2<double> matrix(int n, const std::vector<double>& rows) {
  Array2<double> a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = rows[static_cast<std::size_t>((i - 1) * n + j - 1)];
  return a;
}

Array2<double> adjacency(int n, const std::vector<std::pair<int, int>>& edges) {
  Array2<double> a(n, n, 0.0);
  for (auto [i, j] : edges) a(i, j) = a(j, i) = 1.0;
  return a;
}

TEST(Jacobi, TwoByTwo) {
  Array2<double> a = matrix(2, {1, 1, 1, 1});
  Array1<double> d;
  Array2<double> v;
  jacobi(2, a, d, v);
  EXPECT_NEAR(d(1), 0.0, 1e-15);
  EXPECT_NEAR(d(2), 2.0, 1e-15);
  // An eigenvector is fixed only up to its sign, so the components are compared with each other
  // and by magnitude.
  EXPECT_NEAR(v(1, 1), -v(2, 1), 1e-15);
  EXPECT_NEAR(v(1, 2), v(2, 2), 1e-15);
  EXPECT_NEAR(std::fabs(v(1, 1)), std::sqrt(0.5), 1e-15);
  EXPECT_EQ(a(1, 2), 0.0);  // the strict upper triangle is used up
  EXPECT_EQ(a(2, 1), 1.0);  // the lower triangle and diagonal stay
  EXPECT_EQ(a(1, 1), 1.0);
}

TEST(Jacobi, GraphSpectra) {
  // Path of n atoms: 2 cos(k pi / (n + 1)).
  const int n = 7;
  std::vector<std::pair<int, int>> path;
  for (int i = 1; i < n; ++i) path.push_back({i, i + 1});
  Array2<double> a = adjacency(n, path);
  Array1<double> d;
  Array2<double> v;
  jacobi(n, a, d, v);
  // The factor n + 1 - k puts the formula in ascending order: k = 1 gives 2 cos(7 pi / 8) = -1.848
  // and k = 7 gives +1.848.
  for (int k = 1; k <= n; ++k) EXPECT_NEAR(d(k), 2.0 * std::cos((n + 1 - k) * std::numbers::pi / (n + 1)), 1e-13);

  // Six-membered ring: -2, -1, -1, 1, 1, 2.
  Array2<double> ring = adjacency(6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {1, 6}});
  jacobi(6, ring, d, v);
  const double expected[] = {-2, -1, -1, 1, 1, 2};
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(d(k), expected[k - 1], 1e-13);
}

TEST(Jacobi, DiagonalInputsAreOnlySorted) {
  // The repeated eigenvalue makes the sorting method visible: exchanging the smallest into first
  // place gives the column order 3, 2, 1, where a stable sort would give 3, 1, 2.
  Array2<double> a = matrix(3, {1, 0, 0, 0, 1, 0, 0, 0, 0});
  Array1<double> d;
  Array2<double> v;
  jacobi(3, a, d, v);
  EXPECT_EQ(d(1), 0.0);
  EXPECT_EQ(d(2), 1.0);
  EXPECT_EQ(d(3), 1.0);
  // Columns 1 and 3 of the identity exchanged; column 2 stays.
  const double expected[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(v(i, j), expected[i - 1][j - 1]);

  Array2<double> one = matrix(1, {-3.5});
  jacobi(1, one, d, v);
  EXPECT_EQ(d(1), -3.5);
  EXPECT_EQ(v(1, 1), 1.0);
}

TEST(Jacobi, RandomSymmetricMatricesAreReconstructed) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int n : {3, 8, 25}) {
    Array2<double> a(n, n), saved(n, n);
    // The chained assignment draws one number for both halves, so the matrix is exactly symmetric.
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) saved(i, j) = saved(j, i) = a(i, j) = a(j, i) = uniform(random);
    Array1<double> d;
    Array2<double> v;
    testing::ConsoleCapture console;
    jacobi(n, a, d, v);
    EXPECT_EQ(console.text(), "");
    for (int k = 1; k < n; ++k) EXPECT_LE(d(k), d(k + 1));
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        double back = 0.0, orth = 0.0;
        for (int k = 1; k <= n; ++k) {
          // Over all k these sums give V D V^T, which must be the input, and V^T V, which must be
          // the identity.
          back += v(i, k) * d(k) * v(j, k);
          orth += v(k, i) * v(k, j);
        }
        EXPECT_NEAR(back, saved(i, j), 1e-12);
        EXPECT_NEAR(orth, i == j ? 1.0 : 0.0, 1e-12);
        EXPECT_EQ(a(i, j), i < j ? 0.0 : saved(i, j));
      }
    }
  }
}

}  // namespace
}  // namespace varnos
