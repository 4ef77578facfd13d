// Chain rule of the Born radii: each atom's dE/dR times the derivative of its
// radius over its distances to every other atom, as pair forces.  The
// derivative of the induced-dipole part (born_deriv_polar) goes through the
// same radius derivative as born_deriv for every method, whenever multipoles
// or polarisation are on, and always under the Kirkwood models, whose
// solvated dipoles are solved even with both of those terms off.
#include <algorithm>
#include <cmath>
#include <string>

#include "energy/energy.h"
#include "forcefield/ff_settings.h"
#include "forcefield/atom_properties.h"
#include "forcefield/nonbonded_sites.h"
#include "forcefield/term_switches.h"
#include "solvation/solvation_tables.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Adds the pair force g (x_k - x_i) to atom i, its negative to atom k, and
// the pair's virial.
void add_pair(int i, int k, double g) {
  const double dx = atom_table.x(k) - atom_table.x(i), dy = atom_table.y(k) - atom_table.y(i),
               dz = atom_table.z(k) - atom_table.z(i);
  const double fx = g * dx, fy = g * dy, fz = g * dz;
  Array2<double>& gs = energy_gradient.gradient_solv;
  gs(1, i) += fx, gs(2, i) += fy, gs(3, i) += fz;
  gs(1, k) -= fx, gs(2, k) -= fy, gs(3, k) -= fz;
  auto& v = energy_gradient.virial;
  v(1, 1) += dx * fx, v(2, 1) += dy * fx, v(3, 1) += dz * fx;
  v(1, 2) += dy * fx, v(2, 2) += dy * fy, v(3, 2) += dz * fy;
  v(1, 3) += dz * fx, v(2, 3) += dz * fy, v(3, 3) += dz * fz;
}

double pair_distance(int i, int k) {
  const double dx = atom_table.x(k) - atom_table.x(i), dy = atom_table.y(k) - atom_table.y(i),
               dz = atom_table.z(k) - atom_table.z(i);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void bornchain() {
  const int n = atom_table.atom_count;
  const SolvationAtoms& s = solvation_atoms;
  const BornRadii& b = born_radii;
  const Array1<double>& r = s.solvation_radius;
  const std::string& m = solvation_settings.born_radius_type;
  const bool polar = term_switches.mpoleterm || term_switches.polarizeterm ||
                     solvation_settings.solvation_type.starts_with("GK");
  const double offset = solvation_settings.dielectric_offset;

  if (m == "STILL") {
    Array1<int> skip(n, 0);
    constexpr double pi = 3.141592653589793;
    const double factor = s.still_p4 * 2.0 / charge_settings.electric;
    for (int i = 1; i <= n; ++i) {
      skip(i) = i;
      for (int k = 1; k <= connectivity.count_12(i); ++k) skip(connectivity.list_12(k, i)) = i;
      for (int k = 1; k <= connectivity.count_13(i); ++k) skip(connectivity.list_13(k, i)) = i;
      const double Ri = b.born_radius(i);
      for (int k = 1; k <= n; ++k) {
        if (skip(k) == i) continue;
        const double d = pair_distance(i, k);
        const double q = d * d / ((r(i) + r(k)) * (r(i) + r(k)));
        double C = 1.0, Cp = 0.0;
        if (q <= 1.0 / s.still_p5) {
          const double theta = pi * s.still_p5 * q;
          const double c = 0.5 * (1.0 - std::cos(theta));
          C = c * c;
          Cp = 2.0 * c * theta * std::sin(theta);
        }
        const double d6 = d * d * d * d * d * d;
        const double g0 = factor * Ri * Ri * s.gb_atom_f(k) / d6 * (4.0 * C - Cp);
        add_pair(i, k, b.born_deriv(i) * g0);
        if (polar) add_pair(i, k, b.born_deriv_polar(i) * g0);
      }
    }
  } else if (m == "HCT" || m == "OBC") {
    const bool obc = m == "OBC";
    for (int i = 1; i <= n; ++i) {
      const double ai = r(i) - offset;
      const double Ri = b.born_radius(i);
      for (int k = 1; k <= n; ++k) {
        if (k == i) continue;
        const double d = pair_distance(i, k);
        const double sk = (r(k) - offset) * s.descreen_scale(k);
        if (!(ai < d + sk)) continue;
        const double L = 1.0 / std::max(ai, std::abs(d - sk));
        const double U = 1.0 / (d + sk);
        const double U2 = U * U, U3 = U2 * U, L2 = L * L, L3 = L2 * L, sk2 = sk * sk, d2 = d * d;
        double o = 0.25 * ((U - sk2 * U3) / d + U3 * d + std::log(U / L) / d2) - 0.5 * U2 +
                   0.125 * (1.0 + sk2 / d2) * (L2 - U2);
        if (ai < d - sk) o += 0.25 * ((sk2 * L3 - L) / d - d * L3) + 0.5 * L2;
        const double g0 = Ri * Ri * o / d * (obc ? b.born_chain_factor(i) : 1.0);
        add_pair(i, k, b.born_deriv(i) * g0);
        if (polar) add_pair(i, k, b.born_deriv_polar(i) * g0);
      }
    }
  } else if (m == "GRYCUK") {
    constexpr double pi4 = 0.7853981633974483, four_pi = 12.566370614359172;
    for (int i = 1; i <= n; ++i) {
      const double ri = r(i);
      if (ri <= 0.0) continue;
      const double Ri = b.born_radius(i);
      const double Si = 4.1887902047863905 / (Ri * Ri * Ri);
      const double W = -0.5373306513388231 / std::pow(Si, 4.0 / 3.0);
      for (int k = 1; k <= n; ++k) {
        if (k == i || r(k) <= 0.0) continue;
        const double d = pair_distance(i, k);
        const double sk = r(k) * s.descreen_scale(k);
        const double d2 = d * d;
        double Lt;
        if (sk > ri + d) {
          const double dm4 = std::pow(d - sk, 4);
          Lt = -four_pi / dm4 + (17.0 * d2 - 4.0 * d * sk + sk * sk) * pi4 / (d2 * dm4);
        } else if (d < ri + sk) {
          Lt = (2.0 * ri * ri - d2 - sk * sk) * pi4 / (d2 * std::pow(ri, 4));
        } else {
          Lt = (d2 - 4.0 * d * sk + sk * sk) * pi4 / (d2 * std::pow(d - sk, 4));
        }
        const double g0 = W / d * (Lt - (4.0 * d * sk + d2 + sk * sk) * pi4 / (d2 * std::pow(d + sk, 4)));
        add_pair(i, k, b.born_deriv(i) * g0);
        if (polar) add_pair(i, k, b.born_deriv_polar(i) * g0);
      }
    }
  } else if (m == "ACE") {
    for (int i = 1; i <= n; ++i) {
      const int ci = atom_properties.atom_class(i);
      const double Ri = b.born_radius(i);
      for (int k = 1; k <= n; ++k) {
        if (k == i) continue;
        const int ck = atom_properties.atom_class(k);
        const double A = s.gb_pair_1(ci, ck), Wd = s.gb_pair_2(ci, ck), c = s.gb_pair_3(ci, ck);
        const double d = pair_distance(i, k);
        const double d2 = d * d, d4 = d2 * d2;
        const double e = d4 + c * c * c * c;
        const double q = d2 * d / e;
        const double h0 = Ri * Ri / d *
                          ((s.gb_atom_f(k) * 0.3183098861837907) * (3.0 / e - 4.0 * d4 / (e * e)) * d2 * q * q * q -
                           4.0 * (A / Wd) * std::exp(-d2 / Wd) * d);
        // The vector runs from k to i.
        add_pair(i, k, -b.born_deriv(i) * h0);
        if (polar) add_pair(i, k, -b.born_deriv_polar(i) * h0);
      }
    }
  }
}

}  // namespace varnos
