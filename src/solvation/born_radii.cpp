// Effective Born radii by shell growth (ONION), pairwise descreening with
// bonded exclusions (STILL), overlapping-sphere descreening (HCT) and its
// tanh rescaling (OBC), the r^-6 integral (GRYCUK), Gaussian and volume
// descreening by class pairs (ACE), and the Poisson-Boltzmann solver
// (PERFECT).  Every pair loop runs over all atoms without a cut-off.
#include <algorithm>
#include <cmath>
#include <string>

#include "energy/terms.h"
#include "forcefield/atom_properties.h"
#include "forcefield/ff_settings.h"
#include "forcefield/nonbonded_sites.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "solvation/pb_interface.h"
#include "solvation/solvation_tables.h"
#include "solvation/surface_area.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

double distance(int i, int k) {
  const double dx = atom_table.x(k) - atom_table.x(i), dy = atom_table.y(k) - atom_table.y(i),
               dz = atom_table.z(k) - atom_table.z(i);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Half the descreening integral of atom i (offset radius ai) by a sphere of
// radius sk at distance d; zero when the sphere does not reach i.
double hct_term(double ai, double d, double sk) {
  if (!(ai < d + sk)) return 0.0;
  const double L = 1.0 / std::max(ai, std::abs(d - sk));
  const double U = 1.0 / (d + sk);
  double T = L - U + 0.25 * d * (U * U - L * L) + 0.5 * std::log(U / L) / d + 0.25 * sk * sk * (L * L - U * U) / d;
  if (ai < sk - d) T += 2.0 * (1.0 / ai - L);
  return 0.5 * T;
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

void still(int n, Array1<double>& R) {
  const SolvationAtoms& s = solvation_atoms;
  const Array1<double>& r = s.solvation_radius;
  Array1<int> skip(n, 0);
  constexpr double pi = 3.141592653589793;
  for (int i = 1; i <= n; ++i) {
    skip(i) = i;
    for (int k = 1; k <= connectivity.count_12(i); ++k) skip(connectivity.list_12(k, i)) = i;
    for (int k = 1; k <= connectivity.count_13(i); ++k) skip(connectivity.list_13(k, i)) = i;
    double G = s.gb_atom_a(i);
    for (int k = 1; k <= n; ++k) {
      if (skip(k) == i) continue;
      const double d = distance(i, k);
      const double q = d * d / ((r(i) + r(k)) * (r(i) + r(k)));
      double C = 1.0;
      if (q <= 1.0 / s.still_p5) {
        const double c = 0.5 * (1.0 - std::cos(pi * s.still_p5 * q));
        C = c * c;
      }
      G += s.still_p4 * s.gb_atom_f(k) * C / (d * d * d * d);
    }
    R(i) = -0.5 * charge_settings.electric / G;
  }
}

void hct_obc(int n, const Array1<double>& a, Array1<double>& R, Array1<double>& chain, bool obc) {
  const SolvationAtoms& s = solvation_atoms;
  for (int i = 1; i <= n; ++i) {
    double P = 0.0;
    for (int k = 1; k <= n; ++k)
      if (k != i) P += hct_term(a(i), distance(i, k), a(k) * s.descreen_scale(k));
    if (!obc) {
      R(i) = 1.0 / (1.0 / a(i) - P);
      continue;
    }
    const double ri = s.solvation_radius(i);
    const double al = s.obc_alpha(i), be = s.obc_beta(i), ga = s.obc_gamma(i);
    const double psi = a(i) * P;
    const double h = std::tanh(al * psi - be * psi * psi + ga * psi * psi * psi);
    R(i) = 1.0 / (1.0 / a(i) - h / ri);
    chain(i) = (a(i) / ri) * (1.0 - h * h) * (al - 2.0 * be * psi + 3.0 * ga * psi * psi);
  }
}

void grycuk(int n, Array1<double>& R) {
  const SolvationAtoms& s = solvation_atoms;
  const Array1<double>& r = s.solvation_radius;
  for (int k = 1; k <= n; ++k) R(k) = 0.0;
  constexpr double four_thirds_pi = 4.1887902047863905, pi12 = 0.2617993877991494;
  for (int i = 1; i <= n; ++i) {
    const double ri = r(i);
    if (ri <= 0.0) continue;
    double S = four_thirds_pi / (ri * ri * ri);
    for (int k = 1; k <= n; ++k) {
      if (k == i || r(k) <= 0.0) continue;
      const double d = distance(i, k);
      const double sk = r(k) * s.descreen_scale(k);
      const double u = d + sk;
      double l;
      if (sk > ri + d) {
        l = sk - d;
        S += four_thirds_pi * (1.0 / (l * l * l) - 1.0 / (ri * ri * ri));
      } else {
        l = d < ri + sk ? ri : d - sk;
      }
      const double dd = d * d - sk * sk;
      S -= pi12 * ((3.0 * dd - 8.0 * u * d + 6.0 * u * u) / (d * std::pow(u, 4)) -
                   (3.0 * dd + 6.0 * l * l - 8.0 * l * d) / (d * std::pow(l, 4)));
    }
    double c = std::cbrt(S * 0.23873241463784303);
    if (c <= 0.0) c = 0.0001;
    R(i) = 1.0 / c;
  }
}

void ace(int n, Array1<double>& R) {
  const SolvationAtoms& s = solvation_atoms;
  double vtot = 0.0;
  for (int k = 1; k <= n; ++k) vtot += s.gb_atom_f(k);
  const double m = std::cbrt(vtot * 0.238732414637843);
  for (int i = 1; i <= n; ++i) {
    const int ci = atom_properties.atom_class(i);
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      if (k == i) continue;
      const int ck = atom_properties.atom_class(k);
      const double d = distance(i, k);
      const double c4 = std::pow(s.gb_pair_3(ci, ck), 4);
      const double g = d * d * d / (d * d * d * d + c4);
      sum += s.gb_pair_1(ci, ck) * std::exp(-d * d / s.gb_pair_2(ci, ck)) +
             s.gb_atom_f(k) * 0.039788735772973836 * g * g * g * g;
    }
    const double b = 1.0 / s.solvation_radius(i) + 2.0 * s.gb_pair_1(ci, ci) - 2.0 * sum;
    R(i) = b >= 0.5 / m ? 1.0 / b : 2.0 * m * (1.0 + b * m);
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
  else if (m == "STILL") still(n, b.born_radius);
  else if (m == "HCT") hct_obc(n, a, b.born_radius, b.born_chain_factor, false);
  else if (m == "OBC") hct_obc(n, a, b.born_radius, b.born_chain_factor, true);
  else if (m == "GRYCUK") grycuk(n, b.born_radius);
  else if (m == "ACE") ace(n, b.born_radius);
  else if (m == "PERFECT") perfect(n, b.born_radius);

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
