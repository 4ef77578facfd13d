// Pair quantities of the generalized Kirkwood model, shared by the energy and
// the gradient.
//
// The reaction potential of a source of multipole order n at separation r is
// built from the Kirkwood function f = sqrt(r^2 + Ra Rb exp(-r^2 / (c Ra Rb)))
// and the dielectric factor of that order.  a[n][m] is the n-th derivative of
// 1/f with respect to w = f^2 / 2, differentiated m times with respect to
// v = r^2 / 2 at fixed Born radii; every derivative of a source function S
// with respect to a separation component r_g brings r_g times the next entry.
//
// Moments of a site are ten weighted components: charge, dipole x, y, z,
// quadrupole xx, 2 xy, 2 xz, yy, 2 yz, zz (an off-diagonal component stands
// for both symmetric entries).  With G[s][j] entry j of the table of source
// component s (0 the source function, 1..3 its gradient, 4..9 its second
// derivatives xx, xy, xz, yy, yz, zz) and H = (G + G^T) / 2, the pair form of
// moments m_i at site i and m_k at site k is
//   P(m_i, m_k) = (S m_i) . H m_k,
// where S negates the dipole of site i (the separation points from i to k,
// so a derivative taken at site i carries a minus sign).  The charge-charge
// and dipole-dipole blocks of G are symmetric; every mixed-order product and
// the quadrupole-quadrupole product appear once per direction and are
// averaged, because the dielectric factor belongs to the source order.
#pragma once

#include <cmath>
#include <vector>

#include "forcefield/mpole_frames.h"
#include "frame/arrays.h"
#include "system/atoms.h"
#include "system/pair_layer.h"

namespace varnos::kirkwood {

// Symmetrized tables of one pair, H[source component][entry].
using Tables = double[10][10];
// Full tables of one pair: [source component][entry], entries 10..19 the
// third derivatives in the order of TRIPLE_OF.
using FullTables = double[10][20];

// Weighted moments of one site (see above).
struct Moments {
  double m[10] = {};
};

// Separation-derivative pairs of the second-derivative entries 4..9, and the
// entry index of each pair of axes.
inline constexpr int PAIR_OF[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
inline constexpr int PAIR_INDEX[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
// Third derivatives in the order xxx, xxy, xxz, xyy, xyz, xzz, yyy, yyz, yzz,
// zzz; the axes of each, and the one reached from pair p by one more axis.
inline constexpr int TRIPLE_OF[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {0, 1, 2},
                                         {0, 2, 2}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}};
inline constexpr int TRIPLE_INDEX[6][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}, {3, 6, 7}, {4, 7, 8}, {5, 8, 9}};

// Kirkwood quantities of a pair and the table a up to a[5][0], a[4][1],
// a[3][2] and a[2][3] (the energy needs n + m <= 4, the gradient one more).
struct Radial {
  double rb2 = 0.0, expterm = 0.0, expc = 0.0, dexpc = 0.0, expc1 = 0.0, expcdexp = 0.0;
  double a[6][4] = {};
};

inline void radial(double r2, double ra, double rb, double c, Radial& k) {
  k.rb2 = ra * rb;
  k.expterm = std::exp(-r2 / (c * k.rb2));
  k.expc = k.expterm / c;
  k.dexpc = -2.0 / (c * k.rb2);
  k.expc1 = 1.0 - k.expc;
  k.expcdexp = -k.expc * k.dexpc;
  const double gf2 = 1.0 / (r2 + k.rb2 * k.expterm);
  const double gf = std::sqrt(gf2);
  const double gf3 = gf * gf2, gf5 = gf3 * gf2, gf7 = gf5 * gf2, gf9 = gf7 * gf2, gf11 = gf9 * gf2;
  double(&a)[6][4] = k.a;
  a[0][0] = gf, a[1][0] = -gf3, a[2][0] = 3.0 * gf5, a[3][0] = -15.0 * gf7, a[4][0] = 105.0 * gf9;
  a[5][0] = -945.0 * gf11;
  for (int n = 0; n <= 4; ++n) a[n][1] = k.expc1 * a[n + 1][0];
  for (int n = 0; n <= 3; ++n) a[n][2] = k.expc1 * a[n + 1][1] + k.expcdexp * a[n + 1][0];
  for (int n = 0; n <= 2; ++n)
    a[n][3] = k.expc1 * a[n + 1][2] + 2.0 * k.expcdexp * a[n + 1][1] + k.expcdexp * k.dexpc * a[n + 1][0];
}

// b[n][m], the derivative of a[n][m] with respect to rb2 = Ra Rb at fixed
// separation, for n + m <= 4 with m <= 2.
inline void born_radial(double r2, double c, const Radial& k, double b[6][4]) {
  const double(&a)[6][4] = k.a;
  const double rb2 = k.rb2;
  const double dgfdr = 0.5 * k.expterm * (1.0 + r2 / (c * rb2));
  const double dexpcr = r2 * k.expc / (c * rb2 * rb2);
  const double ddexpc = 2.0 / (c * rb2 * rb2);
  const double dexpcdexp = -(dexpcr * k.dexpc + k.expc * ddexpc);
  for (int n = 0; n <= 4; ++n) b[n][0] = dgfdr * a[n + 1][0];
  for (int n = 0; n <= 3; ++n) b[n][1] = k.expc1 * b[n + 1][0] - dexpcr * a[n + 1][0];
  for (int n = 0; n <= 2; ++n)
    b[n][2] = k.expc1 * b[n + 1][1] - dexpcr * a[n + 1][1] + k.expcdexp * b[n + 1][0] + dexpcdexp * a[n + 1][0];
}

// Multiplicities of the product rule: COUNT_IN_PAIR[p][al] is how often axis
// al occurs in pair p; PAIR_FACTOR[s] is the second derivative of r_al r_be
// along (al, be) for quadrupole component s (2 on the diagonal).
inline constexpr double COUNT_IN_PAIR[6][3] = {{2, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 2, 0}, {0, 1, 1}, {0, 0, 2}};
inline constexpr double PAIR_FACTOR[6] = {2, 1, 1, 2, 1, 2};
// Entry of table j (0..9) after one more derivative along each axis.
inline constexpr int SHIFT[3][10] = {{1, 4, 5, 6, 10, 11, 12, 13, 14, 15},
                                     {2, 5, 7, 8, 11, 13, 14, 16, 17, 18},
                                     {3, 6, 8, 9, 12, 14, 15, 17, 18, 19}};
// Axis of a derivative along the separation; NO_AXIS for the tables themselves.
inline constexpr int NO_AXIS = -1;

// Products of the separation components shared by every table of a pair:
// r_k r_l for the pairs of PAIR_OF, r_k r_l r_m for the triples of TRIPLE_OF,
// and the sum over the three ways of splitting a triple into a pair and one
// axis of the Kronecker delta of the pair times the remaining component
// (3 r_k for k k k, r_m for k k m, zero for x y z).
struct Monomials {
  double r[3];
  double p2[6];
  double p3[10];
  double s3[10];
};

inline void monomials(const double r[3], Monomials& q) {
  const double x = r[0], y = r[1], z = r[2];
  q.r[0] = x, q.r[1] = y, q.r[2] = z;
  const double xx = x * x, xy = x * y, xz = x * z, yy = y * y, yz = y * z, zz = z * z;
  q.p2[0] = xx, q.p2[1] = xy, q.p2[2] = xz, q.p2[3] = yy, q.p2[4] = yz, q.p2[5] = zz;
  q.p3[0] = xx * x, q.p3[1] = xx * y, q.p3[2] = xx * z, q.p3[3] = xy * y, q.p3[4] = xy * z;
  q.p3[5] = xz * z, q.p3[6] = yy * y, q.p3[7] = yy * z, q.p3[8] = yz * z, q.p3[9] = zz * z;
  q.s3[0] = 3.0 * x, q.s3[1] = y, q.s3[2] = z, q.s3[3] = x, q.s3[4] = 0.0;
  q.s3[5] = x, q.s3[6] = 3.0 * y, q.s3[7] = z, q.s3[8] = y, q.s3[9] = 3.0 * z;
}

// Separation derivatives (value, first, second and, for Entries 20, third)
// of a radial factor h(v), v = r^2 / 2, whose derivatives in v are A[0..3]:
//   h_k = r_k A1, h_kl = d_kl A1 + r_k r_l A2,
//   h_klm = (d_kl r_m + d_km r_l + d_lm r_k) A2 + r_k r_l r_m A3.
template <int Entries>
inline void radial_derivatives(const Monomials& q, const double A[4], double h[20]) {
  h[0] = A[0];
  h[1] = q.r[0] * A[1], h[2] = q.r[1] * A[1], h[3] = q.r[2] * A[1];
#pragma GCC unroll 6
  for (int p = 0; p < 6; ++p) h[4 + p] = q.p2[p] * A[2];
  h[4] += A[1], h[7] += A[1], h[9] += A[1];
  if constexpr (Entries == 20) {
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j) h[10 + j] = q.p3[j] * A[3];
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j)
      if (j != 4) h[10 + j] = q.s3[j] * A[2] + h[10 + j];
  }
}

// Adds c times the part of the derivatives of r_al h in which one derivative
// falls on r_al: D_K(r_al h) = r_al h_K + delta_K, delta_K the sum over the
// positions of al in K of h differentiated along the rest of K.  Only the
// entries where al occurs in K are touched.
template <int Entries, int Al>
inline void add_single_factor(const double h[20], double c, double t[20]) {
  t[1 + Al] += c * h[0];
#pragma GCC unroll 3
  for (int l = 0; l < 3; ++l) t[4 + PAIR_INDEX[Al][l]] += c * ((l == Al ? 2.0 : 1.0) * h[1 + l]);
  if constexpr (Entries == 20) {
#pragma GCC unroll 6
    for (int p = 0; p < 6; ++p) t[10 + TRIPLE_INDEX[p][Al]] += c * ((1.0 + COUNT_IN_PAIR[p][Al]) * h[4 + p]);
  }
}

// Dipole-source table of component Al: fd (r_al h1_K + delta_K).
template <int Entries, int Al>
inline void dipole_table(const Monomials& q, const double h1[20], double fd, double t[20]) {
#pragma GCC unroll 20
  for (int j = 0; j < Entries; ++j) t[j] = q.r[Al] * h1[j];
  add_single_factor<Entries, Al>(h1, 1.0, t);
#pragma GCC unroll 20
  for (int j = 0; j < Entries; ++j) t[j] *= fd;
}

// Quadrupole-source table of component S = (al, be): fq times the derivatives
// of r_al r_be h2 (one derivative on each factor r, both on r_al r_be).
template <int Entries, int S>
inline void quadrupole_table(const Monomials& q, const double h2[20], double fq, double t[20]) {
  constexpr int al = PAIR_OF[S][0], be = PAIR_OF[S][1];
#pragma GCC unroll 20
  for (int j = 0; j < Entries; ++j) t[j] = q.p2[S] * h2[j];
  add_single_factor<Entries, al>(h2, q.r[be], t);
  add_single_factor<Entries, be>(h2, q.r[al], t);
  // Both derivatives on r_al r_be: the pair (al, be) itself, and each triple
  // (al, be, m) once per position of m.
  t[4 + S] += PAIR_FACTOR[S] * h2[0];
  if constexpr (Entries == 20) {
#pragma GCC unroll 3
    for (int m = 0; m < 3; ++m)
      t[10 + TRIPLE_INDEX[S][m]] += (1.0 + (m == al) + (m == be)) * PAIR_FACTOR[S] * h2[1 + m];
  }
#pragma GCC unroll 20
  for (int j = 0; j < Entries; ++j) t[j] *= fq;
}

// Reaction-potential tables of a pair at separation r from the radial entries
// a[n][m]: charge S = fc A0, dipole component al S = fd r_al A1, quadrupole
// component (al, be) S = fq r_al r_be A2, with no trace term.  Entries 0..9,
// and the third derivatives 10..19 with Entries 20.
template <int Entries>
inline void source_tables(const Monomials& q, const double a[6][4], double fc, double fd, double fq,
                          FullTables g) {
  double h0[20], h1[20], h2[20];
  radial_derivatives<Entries>(q, a[0], h0);
  radial_derivatives<Entries>(q, a[1], h1);
  radial_derivatives<Entries>(q, a[2], h2);
#pragma GCC unroll 20
  for (int j = 0; j < Entries; ++j) g[0][j] = fc * h0[j];
  dipole_table<Entries, 0>(q, h1, fd, g[1]);
  dipole_table<Entries, 1>(q, h1, fd, g[2]);
  dipole_table<Entries, 2>(q, h1, fd, g[3]);
  quadrupole_table<Entries, 0>(q, h2, fq, g[4]);
  quadrupole_table<Entries, 1>(q, h2, fq, g[5]);
  quadrupole_table<Entries, 2>(q, h2, fq, g[6]);
  quadrupole_table<Entries, 3>(q, h2, fq, g[7]);
  quadrupole_table<Entries, 4>(q, h2, fq, g[8]);
  quadrupole_table<Entries, 5>(q, h2, fq, g[9]);
}

// h = (g' + g'^T) / 2 for the tables g'[s][j] = g[s][map[j]], map the
// identity for the tables themselves (Axis NO_AXIS) and SHIFT[Axis] for their
// derivatives along Axis.
template <int Axis>
inline void symmetrize(const FullTables g, Tables h) {
  constexpr auto map = [](int j) { return Axis == NO_AXIS ? j : SHIFT[Axis < 0 ? 0 : Axis][j]; };
#pragma GCC unroll 10
  for (int s = 0; s < 10; ++s) {
    h[s][s] = g[s][map(s)];
#pragma GCC unroll 9
    for (int j = s + 1; j < 10; ++j) h[s][j] = h[j][s] = 0.5 * (g[s][map(j)] + g[j][map(s)]);
  }
}

// out = h m.
inline void apply(const Tables h, const double m[10], double out[10]) {
#pragma GCC unroll 10
  for (int s = 0; s < 10; ++s) {
    double v = 0.0;
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j) v += h[s][j] * m[j];
    out[s] = v;
  }
}

// out = h u for a pure dipole u (components 1..3 of the moments).
inline void apply_dipole(const Tables h, const double u[3], double out[10]) {
  for (int s = 0; s < 10; ++s) out[s] = h[s][1] * u[0] + h[s][2] * u[1] + h[s][3] * u[2];
}

// Pair form of two pure dipoles ui at site i and uk at site k.
inline double dipole_pair(const Tables h, const double ui[3], const double uk[3]) {
  double e = 0.0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) e -= ui[a] * h[1 + a][1 + b] * uk[b];
  return e;
}

// Moments of site i with the dipole negated.
inline Moments signed_moments(const Moments& p) {
  Moments s = p;
  for (int j = 1; j <= 3; ++j) s.m[j] = -s.m[j];
  return s;
}

inline double dot10(const double a[10], const double b[10]) {
  double s = 0.0;
  for (int j = 0; j < 10; ++j) s += a[j] * b[j];
  return s;
}

inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Permanent and induced pair energies from the symmetrized tables h of a
// pair: e = P(Mi, Mk) and ei = [P(Mi, Dk) + P(Di, Mk)] / 2 for solvated
// induced dipoles di, dk.  si is Mi with its dipole negated; hk = h Mk and
// hi = h si are left for the caller.
inline void pair_energies(const Tables h, const Moments& si, const Moments& mk, const double di[3],
                          const double dk[3], double hi[10], double hk[10], double& e, double& ei) {
  apply(h, mk.m, hk);
  apply(h, si.m, hi);
  e = dot10(si.m, hk);
  ei = 0.5 * (dot3(hi + 1, dk) - dot3(di, hk + 1));
}

// Weighted global-frame moments of a site (the quadrupole read as symmetric
// from its xx, xy, xz, yy, yz, zz values).
inline Moments permanent_moments(int site) {
  const Array2<double>& g = global_multipoles.mpole_global;
  Moments p;
  for (int j = 0; j < 4; ++j) p.m[j] = g(1 + j, site);
  p.m[4] = g(5, site), p.m[5] = 2.0 * g(6, site), p.m[6] = 2.0 * g(7, site);
  p.m[7] = g(9, site), p.m[8] = 2.0 * g(10, site), p.m[9] = g(13, site);
  return p;
}

inline void dipole_of(const Array2<double>& set, int site, double u[3]) {
  for (int j = 0; j < 3; ++j) u[j] = set(1 + j, site);
}

// The data of one site read by the pair walks, gathered once per call: its
// atom and Born radius, its moments, those moments with the dipole negated,
// and its solvated d and p induced dipoles.
struct SiteData {
  int atom = 0;
  double born = 0.0;
  Moments m, s;
  double d[3] = {}, p[3] = {};
};

// SiteData of every multipole site, indexed from 1.
std::vector<SiteData> gather_sites();

// Energy of a pair as added to the total: permanent and induced parts times
// the group weight, halved for a site with itself.
inline double counted_energy(double e, double ei, bool groups, double weight, bool self) {
  if (groups) e *= weight, ei *= weight;
  if (self) e *= 0.5, ei *= 0.5;
  return e + ei;
}

// Dielectric factors of the charge, dipole and quadrupole sources, times the
// electrostatic conversion factor.
struct Dielectric {
  double fc = 0.0, fd = 0.0, fq = 0.0;
};

// Selects the multipole cut-off, puts the multipoles in the global frame when
// no multipole term of the evaluation has done so, and returns the factors.
Dielectric setup();

// Whether the site pair on atoms a and b counts: its group weight (1 without
// groups), at least one active atom, the squared separation r2 within cut2.
// r runs from atom a to atom b, with no periodic image.
bool select_pair(int a, int b, double cut2, double r[3], double& r2, double& weight);

// Threads of a pair walk over the given number of sites, one for each
// pairs_per_thread pairs at least (a Kirkwood energy pair costs about a
// microsecond, a field pair a tenth of that).
int pair_threads(int sites, double pairs_per_thread = 200.0);

// Work arrays of the pair walks, kept between calls.
pairs::PairWork& walk_work();

// Plans the rows of the sites 1 .. n of a walk (site i meeting itself and the
// sites after it) in fixed blocks set by their pairs alone: pairs_per_block
// pairs at least, and worth the arrays of part_values values that each block
// beyond the first sums into.  Returns the number of parts (blocks), which
// the caller's own per-part arrays follow.
int plan_rows(int n, double pairs_per_block, long part_values);

// Runs row(i, part, sums) for every site i = 1 .. n of the blocks that
// plan_rows set, on at most the given number of threads: each block is a
// part (numbered from 0) with sums of its own, merged into total in block
// order (the gradient atom by atom when total has one), so that the bits do
// not depend on the number of threads.  One block runs the rows in order
// straight into total.
template <class Row>
void for_each_row(int threads, pairs::PairSums& total, Row&& row) {
  pairs::PairWork& work = walk_work();
  const int parts = work.plan.count();
  pairs::for_each_site_in_blocks(atom_table.atom_count, threads, work, total,
                                 [&](int i, double*, int*, pairs::PairSums& sums) {
                                   row(i, parts > 1 ? work.plan.block_of(i) : 0, sums);
                                 });
}

}  // namespace varnos::kirkwood
