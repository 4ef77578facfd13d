// Reaction-field energy of the multipole sites in a spherical cavity of
// radius a centred at the origin, inside a dielectric continuum.
//
// The energy of two sites is electric (1 - eps) sum_n c_n a^-(2n+1) W_n, with
// eps the ratio of the outer to the inner dielectric constant, c_n = (n + 1) /
// ((n + 1) eps + n) and W_n the contraction of the two sites' multipoles with
// the mixed derivatives of F_n(r1, r2) = (|r1| |r2|)^n P_n(cos g), built order
// by order from n F_n = (2n - 1) R F_(n-1) - (n - 1) S U F_(n-2) with
// R = r1 . r2, S = |r1|^2, U = |r2|^2.  A site with itself counts half.
//
// Derivatives are named by triples (x, y, z counts); the 13 multipole values
// stand for the triples of two levels: the charge (0,0,0), the dipole the unit
// triples, the quadrupole element Q(m, n) one step in m and one in n.
#pragma once

namespace varnos {

struct RxnfldTables {
  // Position of the direction sequence of i x, j y and k z steps in the list
  // ordered by length and lexicographically: (3^k + 3^(j+k) + 3^(i+j+k) - 1) / 2.
  int rxnfld_index[6][6][6] = {};
  // Mixed derivatives D_p D_q F of the last two orders: [0] the newer (order
  // n - 1 while order n is built), [1] the older; (row p, column q) 1-based.
  double rxnfld_terms[2][41][14] = {};
};
extern RxnfldTables rxnfld_tables;

void rxnindex();
// Triples of levels 0..levels into px, py, pz (entries 1..count; entry 0
// unused); first and last are the positions of the last level.
void rxnpowers(int levels, int count, int* px, int* py, int* pz, int& first, int& last);
// Entry (alpha, beta) of the table of order n from the newer table (order
// n - 1) and the older (n - 2); 0 when alpha or beta sums above n.
double rxnderiv(int n, const double r1[3], const double r2[3], double R, double S, double U, const int alpha[3],
                const int beta[3]);
// Reaction-field energy of the sites on atoms i and k with the 13 values m1 and m2.
double rxnpair(int i, int k, const double m1[13], const double m2[13]);

}  // namespace varnos
