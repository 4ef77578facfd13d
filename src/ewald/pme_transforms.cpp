/*
 * Converts multipoles, dipoles, potentials and fields between the Cartesian frame and the grid's
 * scaled fractional frame. fracmatrix() builds a 10 by 10 matrix from the grid sizes and
 * reciprocal vectors; the multipole and dipole routines apply it, and the potential and field
 * routines apply its transpose. The matrix is rebuilt on each call, so a changed cell or grid
 * takes effect at the next one.
 */
#include "ewald/pme_transforms.h"

#include <algorithm>

#include "forcefield/mpole_frames.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"

namespace varnos {

namespace {

// Quadrupole pairs in component order 5..10.
constexpr int kPair[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};

// Row p holds the derivatives of the scaled coordinate along axis p with respect to x, y and z, so
// the indices of recip are swapped here.
Fixed2<double, 3, 3> scaled_reciprocal(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip) {
  Fixed2<double, 3, 3> a;
  for (int p = 1; p <= 3; ++p)
    for (int s = 1; s <= 3; ++s) a(p, s) = static_cast<double>(sizes(p)) * recip(s, p);
  return a;
}

}  // namespace

void fracmatrix(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, Matrix10& m) {
  const Fixed2<double, 3, 3> a = scaled_reciprocal(sizes, recip);
  m.fill(0.0);
  m(1, 1) = 1.0;
  for (int p = 1; p <= 3; ++p)
    for (int s = 1; s <= 3; ++s) m(1 + p, 1 + s) = a(p, s);
  for (int row = 0; row < 6; ++row) {
    const int p = kPair[row][0], q = kPair[row][1];
    for (int col = 0; col < 6; ++col) {
      const int s = kPair[col][0], t = kPair[col][1];
      // Mixed components are expected already doubled, as globaltocart() stores them, and come out
      // doubled too. That is why a mixed row (p != q) sums both index orders while a diagonal row
      // has one product. With a = diag(2, 3, 5), m(5, 5) = 2 * 2 = 4 and m(8, 8) = 2 * 3 + 0 * 0 =
      // 6.
      m(5 + row, 5 + col) = p == q ? a(p, s) * a(p, t) : a(p, s) * a(q, t) + a(p, t) * a(q, s);
    }
  }
}

void cartmatrix(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, Matrix10& n) {
  Matrix10 m;
  fracmatrix(sizes, recip, m);
  // The transpose keeps the product of multipoles and potential terms equal in both frames: phi .
  // (M q) = (M^T phi) . q.
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j) n(i, j) = m(j, i);
}

namespace {

// out := m in for one site's column, through the three diagonal blocks
// (charge, dipole, quadrupole) of m; the zero blocks are never applied.
void apply_blocks(const Matrix10& m, const double* in, double* out) {
  // Only the first ten entries of in are read, so a column of 20 potential terms can be passed as
  // well. The two columns must not overlap, because out is written while in is still being read.
  out[0] = in[0];
  for (int r = 2; r <= 4; ++r) {
    double v = 0.0;
    for (int c = 2; c <= 4; ++c) v += m(r, c) * in[c - 1];
    out[r - 1] = v;
  }
  for (int r = 5; r <= 10; ++r) {
    double v = 0.0;
    for (int c = 5; c <= 10; ++c) v += m(r, c) * in[c - 1];
    out[r - 1] = v;
  }
}

}  // namespace

void mpoletofrac(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
                 const Array2<double>& cart_mpole, Array2<double>& frac_mpole) {
  Matrix10 m;
  fracmatrix(sizes, recip, m);
  for (int site = 1; site <= sites; ++site) apply_blocks(m, cart_mpole.column(site), frac_mpole.column(site));
}

void phitocart(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
               const Array2<double>& frac_phi, Array2<double>& cart_phi) {
  Matrix10 n;
  cartmatrix(sizes, recip, n);
  for (int site = 1; site <= sites; ++site) apply_blocks(n, frac_phi.column(site), cart_phi.column(site));
}

void dipoletofrac(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
                  const Array2<double>& cart_dipole, Array2<double>& frac_dipole) {
  Matrix10 m;
  fracmatrix(sizes, recip, m);
  for (int site = 1; site <= sites; ++site)
    for (int r = 1; r <= 3; ++r) {
      double v = 0.0;
      for (int c = 1; c <= 3; ++c) v += m(1 + r, 1 + c) * cart_dipole(c, site);
      // Written before the next component is formed, so the two arrays must be distinct.
      frac_dipole(r, site) = v;
    }
}

void subtract_cart_field(const Fixed1<int, 3>& sizes, const Fixed2<double, 3, 3>& recip, int sites,
                         const Array2<double>& frac_phi, Array2<double>& cart_field) {
  Matrix10 m;
  fracmatrix(sizes, recip, m);
  for (int site = 1; site <= sites; ++site)
    for (int r = 1; r <= 3; ++r) {
      double v = 0.0;
      // The swapped indices apply the transpose without building cartmatrix(), and 1 + c skips the
      // potential itself in term 1. The field is minus the gradient, hence the subtraction from
      // what cart_field already holds.
      for (int c = 1; c <= 3; ++c) v += m(1 + c, 1 + r) * frac_phi(1 + c, site);
      cart_field(r, site) -= v;
    }
}

void globaltocart(int sites, const Array2<double>& global, Array2<double>& cart) {
  // Any earlier contents are lost, and one zero column remains when there are no sites.
  cart.allocate(1, 10, 1, std::max(1, sites));
  cart.fill(0.0);
  for (int s = 1; s <= sites; ++s) {
    for (int j = 1; j <= 4; ++j) cart(j, s) = global(j, s);
    cart(5, s) = global(5, s);
    cart(6, s) = global(9, s);
    cart(7, s) = global(13, s);
    // Entries 5 to 13 of global are a full 3 by 3 quadrupole. Its mirrored entries 8, 11 and 12
    // are not read; doubling 6, 7 and 10 accounts for them, which relies on the tensor being
    // symmetric.
    cart(8, s) = 2.0 * global(6, s);
    cart(9, s) = 2.0 * global(7, s);
    cart(10, s) = 2.0 * global(10, s);
  }
}

void fracmatrix(Matrix10& m) { fracmatrix(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, m); }
void cartmatrix(Matrix10& n) { cartmatrix(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, n); }

void mpoletofrac(const Array2<double>& cart_mpole, Array2<double>& frac_mpole) {
  mpoletofrac(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, mpole_sites.mpole_count, cart_mpole,
              frac_mpole);
}

void phitocart(const Array2<double>& frac_phi, Array2<double>& cart_phi) {
  phitocart(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, mpole_sites.mpole_count, frac_phi, cart_phi);
}

void dipoletofrac(const Array2<double>& cart_dipole, Array2<double>& frac_dipole) {
  dipoletofrac(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, mpole_sites.mpole_count, cart_dipole,
               frac_dipole);
}

void subtract_cart_field(const Array2<double>& frac_phi, Array2<double>& cart_field) {
  subtract_cart_field(pme_state.pme_grid_size, periodic_box.reciprocal_vectors, mpole_sites.mpole_count, frac_phi,
                      cart_field);
}

void globaltocart(Array2<double>& cart) {
  globaltocart(mpole_sites.mpole_count, global_multipoles.mpole_global, cart);
}

}  // namespace varnos
