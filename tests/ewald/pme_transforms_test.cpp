// Multipoles and potentials between Cartesian and scaled fractional form.
#include <gtest/gtest.h>

#include <random>

#include "ewald/pme_test_support.h"
#include "ewald/pme_transforms.h"

namespace varnos {
namespace {

// Checks the conversion matrices and the two routines that apply them against a matrix A built
// directly from grid sizes and reciprocal vectors. Multipoles go from Cartesian to fractional form
// and potentials go the other way, by transposed matrices, which is what keeps their product
// unchanged. Ten-component columns hold the zeroth-order term first, then three first-order terms,
// then the second-order terms in the order 11, 22, 33, 12, 13, 23. Most cells are triclinic so
// that the off-diagonal parts of A take part.
Fixed1<int, 3> sizes_of(int a, int b, int c) {
  Fixed1<int, 3> k;
  k(1) = a;
  k(2) = b;
  k(3) = c;
  return k;
}

// A(p, s) = K_p times component s of reciprocal vector p.
Fixed2<double, 3, 3> scaled(const Fixed1<int, 3>& k, const PeriodicBox& box) {
  Fixed2<double, 3, 3> a;
  for (int p = 1; p <= 3; ++p)
    for (int s = 1; s <= 3; ++s) a(p, s) = k(p) * box.reciprocal_vectors(s, p);
  return a;
}

// Inverts by cofactors and divides by the determinant, so the matrix must be nonsingular, as it is
// for a cell with volume.
Fixed2<double, 3, 3> inverse(const Fixed2<double, 3, 3>& m) {
  Fixed2<double, 3, 3> inv;
  const double det = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                     m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // Rows are chosen from j and columns from i, which transposes the cofactors, and the cyclic
      // order supplies their signs. For i = 1, j = 2 the rows are 3, 1 and the columns 2, 3,
      // giving (m32 m13 - m33 m12) / det.
      const int i1 = j % 3 + 1, i2 = (j + 1) % 3 + 1, j1 = i % 3 + 1, j2 = (i + 1) % 3 + 1;
      inv(i, j) = (m(i1, j1) * m(i2, j2) - m(i1, j2) * m(i2, j1)) / det;
    }
  }
  return inv;
}

TEST(PmeTransforms, CartesianMatrixIsTheTransposeOnATriclinicCell) {
  const PeriodicBox box = testing::make_cell(13.0, 17.0, 19.0, 75.0, 96.0, 104.0);
  const Fixed1<int, 3> k = sizes_of(16, 20, 24);
  Matrix10 m, n;
  fracmatrix(k, box.reciprocal_vectors, m);
  cartmatrix(k, box.reciprocal_vectors, n);
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(n(i, j), m(j, i));
  const Fixed2<double, 3, 3> a = scaled(k, box);
  // If this element were zero, the check of m(5, 8) would only compare zero with zero.
  EXPECT_NE(a(1, 2), 0.0);
  // A packed off-diagonal multipole component stands for both symmetric entries. Going from 11 to
  // 12 therefore collects two equal products, while going from 12 to 11 needs one, since the input
  // already counts both.
  EXPECT_DOUBLE_EQ(m(8, 5), 2 * a(1, 1) * a(2, 1));
  EXPECT_DOUBLE_EQ(m(5, 8), a(1, 1) * a(1, 2));
  // Components of different order do not mix: no quadrupole enters a dipole, and no charge enters
  // a quadrupole.
  EXPECT_EQ(m(2, 5), 0.0);
  EXPECT_EQ(m(5, 1), 0.0);
}

// The potential phi0 + g.r + r.H.r / 2 has, in the scaled fractional
// coordinates u = A r, the derivatives A^-T (g + H r) and A^-T H A^-1;
// turned back they must give the Cartesian ones, whatever terms 11..20 hold.
TEST(PmeTransforms, FractionalPotentialTurnsBackByTheChainRule) {
  const PeriodicBox box = testing::make_cell(13.0, 17.0, 19.0, 75.0, 96.0, 104.0);
  const Fixed1<int, 3> k = sizes_of(16, 20, 24);
  const Fixed2<double, 3, 3> ai = inverse(scaled(k, box));
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  double g[3], h[3][3], r[3];
  for (int s = 0; s < 3; ++s) {
    g[s] = d(gen);
    r[s] = 5 * d(gen);
    // Draws the lower triangle and mirrors it, since second derivatives are symmetric.
    for (int t = 0; t <= s; ++t) h[s][t] = h[t][s] = d(gen);
  }
  double grad[3];
  // The gradient at r itself, not at the origin, so first-order and second-order terms both
  // contribute.
  for (int s = 0; s < 3; ++s) grad[s] = g[s] + h[s][0] * r[0] + h[s][1] * r[1] + h[s][2] * r[2];
  Array2<double> frac(20, 1), cart(10, 1);
  // Random third-order terms would disturb the result if phitocart read them.
  for (int t = 11; t <= 20; ++t) frac(t, 1) = d(gen);
  frac(1, 1) = 0.7;
  double huu[3][3] = {};
  for (int p = 0; p < 3; ++p) {
    // Summing over the first index of the inverse applies its transpose, as a gradient requires;
    // the second derivatives below take one such factor on each side.
    for (int s = 0; s < 3; ++s) frac(2 + p, 1) += ai(s + 1, p + 1) * grad[s];
    for (int q = 0; q < 3; ++q)
      for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t) huu[p][q] += ai(s + 1, p + 1) * h[s][t] * ai(t + 1, q + 1);
  }
  // Zero-based axis pairs of terms 5 to 10; term 8, for example, is the pair 0, 1.
  const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  for (int c = 0; c < 6; ++c) frac(5 + c, 1) = huu[pairs[c][0]][pairs[c][1]];
  phitocart(k, box.reciprocal_vectors, 1, frac, cart);
  EXPECT_DOUBLE_EQ(cart(1, 1), 0.7);
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(cart(2 + s, 1), grad[s], 1e-12);
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(cart(5 + c, 1), h[pairs[c][0]][pairs[c][1]], 1e-12) << c;
}

// Multipole times potential, the energy of a site, is the same in both forms.
TEST(PmeTransforms, MultipoleEnergyIsTheSameInBothForms) {
  const PeriodicBox box = testing::make_cell(13.0, 17.0, 19.0, 75.0, 96.0, 104.0);
  const Fixed1<int, 3> k = sizes_of(16, 20, 24);
  std::mt19937 gen(22);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  Array2<double> cart_mpole(10, 4), frac_mpole(10, 4), frac_phi(20, 4), cart_phi(10, 4);
  for (int i = 1; i <= 4; ++i) {
    for (int c = 1; c <= 10; ++c) cart_mpole(c, i) = d(gen);
    // All twenty terms are random, yet only the first ten belong in the energy.
    for (int c = 1; c <= 20; ++c) frac_phi(c, i) = d(gen);
  }
  // With T the multipole matrix, the fractional side is (T M) . phi and the Cartesian side M .
  // (T^T phi), which are equal for any potential. Independent random numbers are therefore enough,
  // and no inverse is needed.
  mpoletofrac(k, box.reciprocal_vectors, 4, cart_mpole, frac_mpole);
  phitocart(k, box.reciprocal_vectors, 4, frac_phi, cart_phi);
  for (int i = 1; i <= 4; ++i) {
    double frac_side = 0.0, cart_side = 0.0;
    for (int c = 1; c <= 10; ++c) {
      frac_side += frac_mpole(c, i) * frac_phi(c, i);
      cart_side += cart_mpole(c, i) * cart_phi(c, i);
    }
    // The relative part allows for rounding in large sums, and the absolute part takes over when
    // the terms nearly cancel.
    EXPECT_NEAR(frac_side, cart_side, 1e-11 * std::abs(cart_side) + 1e-12) << i;
  }
}

TEST(PmeTransforms, CubicCellScalesEachOrderByKOverL) {
  const PeriodicBox box = testing::make_cell(10.0, 10.0, 10.0);
  const Fixed1<int, 3> k = sizes_of(20, 20, 20);  // K / L = 2
  Array2<double> cart(10, 1), frac(10, 1), phi(20, 1), cart_phi(10, 1);
  // Using the index as the value makes a component that lands in the wrong place easy to
  // recognise.
  for (int c = 1; c <= 10; ++c) cart(c, 1) = c;
  for (int c = 1; c <= 20; ++c) phi(c, 1) = c;
  mpoletofrac(k, box.reciprocal_vectors, 1, cart, frac);
  phitocart(k, box.reciprocal_vectors, 1, phi, cart_phi);
  // The factors are 1, 2 and 4 for orders zero, one and two: component 3 becomes 3 * 2 = 6 and
  // component 7 becomes 7 * 4 = 28. The mixed components also take just 4, because the doubling
  // occurs only between a diagonal and a mixed one.
  const double want_frac[10] = {1, 4, 6, 8, 20, 24, 28, 32, 36, 40};
  // Equal to the multipole values because the matrix is diagonal here and so is its own transpose.
  const double want_phi[10] = {1, 4, 6, 8, 20, 24, 28, 32, 36, 40};
  for (int c = 1; c <= 10; ++c) {
    EXPECT_NEAR(frac(c, 1), want_frac[c - 1], 1e-12) << c;
    EXPECT_NEAR(cart_phi(c, 1), want_phi[c - 1], 1e-12) << c;
  }
}

}  // namespace
}  // namespace varnos
