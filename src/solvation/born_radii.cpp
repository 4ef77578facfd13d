// Effective Born radii by shell growth (ONION), pairwise descreening with
// bonded exclusions (STILL), overlapping-sphere descreening (HCT) and its
// tanh rescaling (OBC), the r^-6 integral (GRYCUK), Gaussian and volume
// descreening by class pairs (ACE), and the Poisson-Boltzmann solver
// (PERFECT).  The pairwise methods visit every pair of atoms once, without a
// cut-off, on the threads of the run (born_pairs.h).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "energy/terms.h"
#include "forcefield/pb_interface.h"
#include "forcefield/solvation_tables.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/vector_clones.h"
#include "solvation/born_pairs.h"
#include "solvation/solvation_terms.h"
#include "solvation/surface_area.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/nonbonded_sites.h"
#include "system/topology.h"

namespace varnos {

namespace {

using born::BornAtoms;
using born::Method;
constexpr int kBlock = pairs::kPairBlock;

// The terms of the pairs of a block in both directions (born_pairs.h).
// Compiled also for AVX2 and AVX-512 and chosen at load time: the lanes are
// independent and the vector units do the same IEEE operations (no fused
// multiply-adds, see the build), so the terms are the same bits at any
// vector width.
[[VARNOS_WIDE_CLONES]] void radius_terms(Method m, const BornAtoms& a, int i, const pairs::PairBlock& b, double* to_i,
                                         double* to_k) {
  born::directional_terms<false>(m, a, i, b, to_i, to_k);
}

// Per-thread sums by atom (index from 1), kept between calls.
struct SumWork {
  std::vector<std::vector<double>> sums;
  std::vector<double*> rows;
};
SumWork sum_work;

// The pair functor of the radius sums: both directions of each pair added
// to the sums of the walk's block, the outer atom's in a running sum.
struct RadiusPair {
  Method m;
  const BornAtoms* a;
  double* const* sums;
  bool blocked;

  struct Outer {
    int i;
  };
  Outer outer(int i) const { return {i}; }
  bool active(const Outer&) const { return true; }

  void block(const Outer& o, const pairs::PairBlock& b, pairs::PairSums&) const {
    double to_i[kBlock], to_k[kBlock];
    radius_terms(m, *a, o.i, b, to_i, to_k);
    double* sum = sums[blocked ? pairs::current_row_block : 0];
    double own = sum[o.i];
    for (int j = 0; j < b.count; ++j) {
      own += to_i[j];
      sum[b.k[j]] += to_k[j];
    }
    sum[o.i] = own;
  }
};

// sum[i] = start[i] plus what every other atom adds to atom i by method m,
// for the n atoms (index from 1).
void pair_sums(Method m, const BornAtoms& a, int n, const std::vector<double>& start, std::vector<double>& sum) {
  const int threads = born::pair_threads(n);
  // The walk's fixed blocks, each with sums of its own (the first from start).
  const pairs::SiteSet sites = born::atom_sites(m == Method::still);
  pairs::PairWork& work = born::pair_work(n);
  pairs::PairSums none;
  pairs::plan_walk(sites.count - 1, atom_table.atom_count, work, none);
  const int parts = work.plan.count();
  SumWork& w = sum_work;
  w.sums.resize(parts);
  w.rows.resize(parts);
  for (int t = 0; t < parts; ++t) {
    if (t == 0)
      w.sums[t] = start;
    else
      w.sums[t].assign(n + 1, 0.0);
    w.rows[t] = w.sums[t].data();
  }
  const RadiusPair pair{m, &a, w.rows.data(), parts > 1};
  pairs::direct_block_driver(sites, pair, threads, work, none);
  // The blocks' sums in block order.
  sum = w.sums[0];
  for (int t = 1; t < parts; ++t)
    for (int i = 1; i <= n; ++i) sum[i] += w.sums[t][i];
}

void onion(int n, Array1<double>& a, Array1<double>& R) {
  for (int i = 1; i <= n; ++i) {
    const double saved = a(i);
    double t = 0.1, S = 0.0;
    for (;;) {
      a(i) += 0.5 * t;
      double area = 0.0;
      surfatom(i, area, a);
      const double rho = a(i);
      const double inner = rho - 0.5 * t;
      const double f = area / (12.566370614359172 * rho * rho);
      if (f >= 0.99) {
        S += 1.0 / inner;
        break;
      }
      a(i) = rho + 0.5 * t;
      S += f * (1.0 / inner - 1.0 / (inner + t));
      t *= 1.5;
    }
    R(i) = 1.0 / S;
    a(i) = saved;
  }
}

// The pairwise methods: the sums over the partners, then each atom's radius.
void pairwise(Method m, int n, Array1<double>& R, Array1<double>& chain) {
  const SolvationAtoms& s = solvation_atoms;
  BornAtoms a;
  born::gather_atoms(m, n, solvation_settings.dielectric_offset, a);
  std::vector<double> start(n + 1, 0.0), sum;
  constexpr double four_thirds_pi = 4.1887902047863905;
  for (int i = 1; i <= n; ++i) {
    if (m == Method::still) start[i] = s.gb_atom_a(i);
    if (m == Method::grycuk && a.radius[i] > 0.0) start[i] = four_thirds_pi / (a.radius[i] * a.radius[i] * a.radius[i]);
  }
  pair_sums(m, a, n, start, sum);
  switch (m) {
    case Method::still:
      for (int i = 1; i <= n; ++i) R(i) = -0.5 * charge_settings.electric / sum[i];
      break;
    case Method::hct:
      for (int i = 1; i <= n; ++i) R(i) = 1.0 / (1.0 / a.radius[i] - sum[i]);
      break;
    case Method::obc:
      for (int i = 1; i <= n; ++i) {
        const double ai = a.radius[i], ri = s.solvation_radius(i);
        const double al = s.obc_alpha(i), be = s.obc_beta(i), ga = s.obc_gamma(i);
        const double psi = ai * sum[i];
        const double h = std::tanh(al * psi - be * psi * psi + ga * psi * psi * psi);
        R(i) = 1.0 / (1.0 / ai - h / ri);
        chain(i) = (ai / ri) * (1.0 - h * h) * (al - 2.0 * be * psi + 3.0 * ga * psi * psi);
      }
      break;
    case Method::grycuk:
      for (int i = 1; i <= n; ++i) {
        if (a.radius[i] <= 0.0) {
          R(i) = 0.0;
          continue;
        }
        double c = std::cbrt(sum[i] * 0.23873241463784303);
        if (c <= 0.0) c = 0.0001;
        R(i) = 1.0 / c;
      }
      break;
    case Method::ace: {
      double vtot = 0.0;
      for (int k = 1; k <= n; ++k) vtot += s.gb_atom_f(k);
      const double mr = std::cbrt(vtot * 0.238732414637843);
      for (int i = 1; i <= n; ++i) {
        const int ci = atom_properties.atom_class(i);
        const double bi = 1.0 / s.solvation_radius(i) + 2.0 * s.gb_pair_1(ci, ci) - 2.0 * sum[i];
        R(i) = bi >= 0.5 / mr ? 1.0 / bi : 2.0 * mr * (1.0 + bi * mr);
      }
      break;
    }
    case Method::other:
      break;
  }
}

void perfect(int n, Array1<double>& R) {
  Array2<double> pos(3, n), pole(13, n, 0.0);
  for (int k = 1; k <= n; ++k) pos(1, k) = atom_table.x(k), pos(2, k) = atom_table.y(k), pos(3, k) = atom_table.z(k);
  size_pb_results(n);
  PbSolvation& p = pb_solvation;
  for (int i = 1; i <= n; ++i) {
    pole(1, i) = 1.0;
    apbsenergy(n, pos, solvation_atoms.solvation_radius, pole, p.pb_energy, p.pb_atom_energy, p.pb_perm_a,
               p.pb_perm_b, p.pb_perm_c);
    R(i) = -0.5 * charge_settings.electric * (1.0 - 1.0 / pb_settings.pb_sdie) / p.pb_energy;
    pole(1, i) = 0.0;
  }
}

}  // namespace

void bornradii() {
  const int n = atom_table.atom_count;
  BornRadii& b = born_radii;
  if (b.born_radius.size() != n || !b.born_radius.allocated()) b.born_radius.resize(n);
  b.born_chain_factor.assign(n, 1.0);
  if (!b.born_deriv.allocated() || b.born_deriv.size() != n) {
    b.born_deriv.assign(n, 0.0);
    b.born_deriv_polar.assign(n, 0.0);
  }
  Array1<double> a(n);
  for (int k = 1; k <= n; ++k)
    a(k) = solvation_atoms.solvation_radius(k) - solvation_settings.dielectric_offset;

  const std::string& m = solvation_settings.born_radius_type;
  if (m == "ONION") onion(n, a, b.born_radius);
  else if (m == "PERFECT") perfect(n, b.born_radius);
  else pairwise(born::pairwise_method(m), n, b.born_radius, b.born_chain_factor);

  for (int k = 1; k <= n; ++k)
    if (b.born_radius(k) < 0.0 || b.born_radius(k) > 500.0) b.born_radius(k) = 500.0;

  if (output_control.debug) {
    write_message(" Born Radii for Individual Atoms :");
    write_line("");
    std::string row;
    for (int k = 1; k <= n; ++k) {
      row += fmt::I(k, 7) + fmt::F(b.born_radius(k), 8, 3);
      if (k % 5 == 0 || k == n) {
        write_line(" " + row);
        row.clear();
      }
    }
  }
}

}  // namespace varnos
