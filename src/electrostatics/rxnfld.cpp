/*
 * Computes the energy of atomic multipoles inside a dielectric sphere centred on the coordinate
 * origin, as a series in the order n. For each site pair within the cut-off, erxnfld calls
 * rxnpair, which builds the derivatives of each order from the two orders below through rxnderiv
 * and contracts them with the moments of both sites. The tables in rxnfld_tables are shared state:
 * rxnindex must fill the index table before a pair is evaluated, and each pair overwrites the two
 * term tables, so pairs are evaluated one at a time.
 */
#include "electrostatics/rxnfld.h"

#include <cstdlib>

#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/empole.h"
#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"

namespace varnos {

RxnfldTables rxnfld_tables;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  rxnfld_tables = RxnfldTables{};
});

}  // namespace

namespace {

int power3(int e) {
  int p = 1;
  for (int j = 0; j < e; ++j) p *= 3;
  return p;
}

// Needs non-negative exponents and an index table already filled by rxnindex.
int position(const int t[3]) { return rxnfld_tables.rxnfld_index[t[0]][t[1]][t[2]]; }

// sum_p m1[p] sum_q table(p, q) m2[q] over the 13 values.
double contract(const double table[41][14], const double m1[13], const double m2[13]) {
  double w = 0.0;
  for (int p = 1; p <= 13; ++p) {
    double t = 0.0;
    for (int q = 1; q <= 13; ++q) t += table[p][q] * m2[q - 1];
    w += m1[p - 1] * t;
  }
  return w;
}

// Positions whose triple first occurs there; 8, 11 and 12 repeat 6, 7 and 10.
constexpr int kDistinct[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 13};

}  // namespace

// Maps a derivative triple (x, y, z) to its first place in the sequence of rxnpowers. For (0, 1,
// 1) the sum is (3 + 9 + 9 - 1) / 2 = 10, and entry 10 of rxnpowers is y times z.
void rxnindex() {
  for (int i = 0; i <= 5; ++i)
    for (int j = 0; j <= 5; ++j)
      for (int k = 0; k <= 5; ++k)
        rxnfld_tables.rxnfld_index[i][j][k] = (power3(k) + power3(j + k) + power3(i + j + k) - 1) / 2;
}

// Each level multiplies the whole previous level by x, then y, then z, so entry 1 is the charge, 2
// to 4 the dipole and 5 to 13 the quadrupole. Arrays are 1-based, need count + 1 elements, and
// count must cover all levels: 1 + 3 + 9 = 13 for two. On return first and last bound the final
// level.
void rxnpowers(int levels, int count, int* px, int* py, int* pz, int& first, int& last) {
  for (int j = 1; j <= count; ++j) px[j] = py[j] = pz[j] = 0;
  first = last = 1;
  for (int level = 1; level <= levels; ++level) {
    const int from = first, to = last;
    int next = last;
    for (int axis = 0; axis < 3; ++axis) {
      for (int j = from; j <= to; ++j) {
        ++next;
        px[next] = px[j] + (axis == 0);
        py[next] = py[j] + (axis == 1);
        pz[next] = pz[j] + (axis == 2);
      }
    }
    first = to + 1;
    last = next;
  }
}

// Differentiates n F_n = (2n - 1) R F_(n-1) - (n - 1) S U F_(n-2), the Legendre recurrence scaled
// by the lengths of r1 and r2. The term tables must hold orders n - 1 and n - 2. For n = 2 and
// alpha = beta = (1, 0, 0), a = 2R + 2 x1 x2 and b = 4 x1 x2, giving 3R + x1 x2.
double rxnderiv(int n, const double r1[3], const double r2[3], double R, double S, double U, const int alpha[3],
                const int beta[3]) {
  // F_n has degree n in each vector, so higher derivatives vanish.
  if (alpha[0] + alpha[1] + alpha[2] > n || beta[0] + beta[1] + beta[2] > n) return 0.0;
  const auto& newer = rxnfld_tables.rxnfld_terms[0];
  const auto& older = rxnfld_tables.rxnfld_terms[1];
  const auto P = [&](const int a[3], const int b[3]) { return newer[position(a)][position(b)]; };
  const auto Q = [&](const int a[3], const int b[3]) { return older[position(a)][position(b)]; };
  // D_alpha D_beta (R F_(n-1)): R is bilinear in r1 and r2.
  double a = R * P(alpha, beta);
  for (int d = 0; d < 3; ++d) {
    int am[3] = {alpha[0], alpha[1], alpha[2]}, bm[3] = {beta[0], beta[1], beta[2]};
    --am[d];
    --bm[d];
    if (alpha[d] >= 1) a += alpha[d] * r2[d] * P(am, beta);
    if (beta[d] >= 1) a += beta[d] * r1[d] * P(alpha, bm);
    if (alpha[d] >= 1 && beta[d] >= 1) a += alpha[d] * beta[d] * P(am, bm);
  }
  // D_alpha D_beta (S U F_(n-2)): S depends on r1 only, U on r2 only.
  struct Piece {
    double weight;
    int shift[3];
  };
  // Product rule for a squared length: one derivative gives 2 t r, two give t (t - 1), and mixed
  // or third ones vanish. Hence at most 1 + 2 * 3 = 7 pieces; t = (2, 0, 0) gives the square, 4x
  // with shift 1 and 2 with shift 2.
  const auto pieces = [](const int t[3], double square, const double r[3], Piece out[7]) {
    int count = 0;
    out[count++] = Piece{square, {0, 0, 0}};
    for (int d = 0; d < 3; ++d) {
      if (t[d] >= 1) {
        Piece p{2.0 * t[d] * r[d], {0, 0, 0}};
        p.shift[d] = 1;
        out[count++] = p;
      }
      if (t[d] >= 2) {
        Piece p{static_cast<double>(t[d] * (t[d] - 1)), {0, 0, 0}};
        p.shift[d] = 2;
        out[count++] = p;
      }
    }
    return count;
  };
  Piece pa[7], pb[7];
  const int na = pieces(alpha, S, r1, pa), nb = pieces(beta, U, r2, pb);
  double b = 0.0;
  for (int x = 0; x < na; ++x) {
    const int as[3] = {alpha[0] - pa[x].shift[0], alpha[1] - pa[x].shift[1], alpha[2] - pa[x].shift[2]};
    for (int y = 0; y < nb; ++y) {
      const int bs[3] = {beta[0] - pb[y].shift[0], beta[1] - pb[y].shift[1], beta[2] - pb[y].shift[2]};
      b += pa[x].weight * pb[y].weight * Q(as, bs);
    }
  }
  return ((2 * n - 1) * a - (n - 1) * b) / n;
}

// Takes atom numbers for the positions, but moments ordered as in rxnpowers. With equal
// dielectrics eps is 1 and the result is zero.
double rxnpair(int i, int k, const double m1[13], const double m2[13]) {
  const ReactionField& rf = reaction_field;
  const AtomTable& at = atom_table;
  const double eps = rf.reactionfield_dielectric / charge_settings.dielectric;
  double f = charge_settings.electric * (1.0 - eps);
  // The self pair counts half.
  if (i == k) f *= 0.5;
  const int terms = rf.reactionfield_terms;
  if (terms < 0) return 0.0;
  const double inv_a = 1.0 / rf.reactionfield_radius;
  const double r1[3] = {at.x(i), at.y(i), at.z(i)}, r2[3] = {at.x(k), at.y(k), at.z(k)};
  const double R = r1[0] * r2[0] + r1[1] * r2[1] + r1[2] * r2[2];
  const double S = r1[0] * r1[0] + r1[1] * r1[1] + r1[2] * r1[2];
  const double U = r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2];
  int px[14], py[14], pz[14], first, last;
  rxnpowers(2, 13, px, py, pz, first, last);
  auto& newer = rxnfld_tables.rxnfld_terms[0];
  auto& older = rxnfld_tables.rxnfld_terms[1];
  for (int p = 0; p <= 13; ++p)
    for (int q = 0; q <= 13; ++q) newer[p][q] = older[p][q] = 0.0;
  // Order 0 in the older table, order 1 (charge, dipole block) in the newer.
  older[1][1] = 1.0;
  newer[1][1] = R;
  for (int d = 0; d < 3; ++d) {
    newer[2 + d][1] = r2[d];
    newer[1][2 + d] = r1[d];
    newer[2 + d][2 + d] = 1.0;
  }
  double power = inv_a;
  double sum = m1[0] * m2[0] * power / eps;
  if (terms >= 1) {
    power *= inv_a * inv_a;
    sum += 2.0 / (2.0 * eps + 1.0) * power * contract(newer, m1, m2);
  }
  // A separate table is needed because rxnderiv still reads both older orders while this one is
  // being formed.
  double fresh[14][14] = {};
  for (int n = 2; n <= terms; ++n) {
    for (int p : kDistinct) {
      const int alpha[3] = {px[p], py[p], pz[p]};
      for (int q : kDistinct) {
        const int beta[3] = {px[q], py[q], pz[q]};
        fresh[p][q] = rxnderiv(n, r1, r2, R, S, U, alpha, beta);
      }
    }
    // Columns go first, over distinct rows only; the row copies below then carry them along, so
    // that fresh[8][8] ends up equal to fresh[6][6].
    for (int p : kDistinct) {
      fresh[p][8] = fresh[p][6];
      fresh[p][11] = fresh[p][7];
      fresh[p][12] = fresh[p][10];
    }
    for (int q = 1; q <= 13; ++q) {
      fresh[8][q] = fresh[6][q];
      fresh[11][q] = fresh[7][q];
      fresh[12][q] = fresh[10][q];
    }
    for (int p = 1; p <= 13; ++p)
      for (int q = 1; q <= 13; ++q) {
        older[p][q] = newer[p][q];
        newer[p][q] = fresh[p][q];
      }
    // At order n the power is the inverse radius to 2n + 1, for example the fifth at n = 2.
    power *= inv_a * inv_a;
    sum += (n + 1.0) / ((n + 1.0) * eps + n) * power * contract(newer, m1, m2);
  }
  return f * sum;
}

void erxnfld() {
  energy_components.energy_rxnfld = 0.0;
  // The cut-off is read only after this call, and the global moments only after the chirality and
  // rotation steps.
  cuttaper("MPOLE ");
  mpolechiral();
  mpolerotate();
  rxnindex();
  const MpoleSites& m = mpole_sites;
  const Array2<double>& g = global_multipoles.mpole_global;
  const AtomTable& at = atom_table;
  const double cut2 = cutoff_state.current_cutoff_squared;
  for (int ii = 1; ii <= m.mpole_count; ++ii) {
    const int i = m.mpole_atom(ii);
    const bool active_i = mpole_site_active(ii);
    // Starting at ii includes each site's interaction with its own reaction field, which passes
    // the cut-off at distance zero.
    for (int kk = ii; kk <= m.mpole_count; ++kk) {
      if (!active_i && !mpole_site_active(kk)) continue;
      const int k = m.mpole_atom(kk);
      const double dx = at.x(k) - at.x(i), dy = at.y(k) - at.y(i), dz = at.z(k) - at.z(i);
      if (dx * dx + dy * dy + dz * dz > cut2) continue;
      // Positions go by atom number, moments by site number; the two must not be interchanged.
      energy_components.energy_rxnfld += rxnpair(i, k, g.column(ii), g.column(kk));
    }
  }
}

// The reaction field has no derivative: a gradient evaluation carries neither
// its energy nor a force, and it adds no Hessian rows.
void erxnfld1() {
  // Clears what an earlier erxnfld call may have left.
  energy_components.energy_rxnfld = 0.0;
  energy_gradient.gradient_rxnfld.fill(0.0);
}

void erxnfld2(int) {}

}  // namespace varnos
