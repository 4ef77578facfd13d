// Water dispersion of the continuum models: each atom attracts a uniform bulk
// of water beyond its dispersion radius (dispersion_coeff, from the set-up),
// less the water that the sphere of every other atom displaces.  The displaced
// part is integrated in closed form over the shells about the atom that lie
// wholly inside the other atom's sphere and over spherical caps of that
// sphere; its distance derivative is exact.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "energy/energy.h"
#include "forcefield/param_tables.h"
#include "forcefield/solvation_tables.h"
#include "solvation/nonpolar.h"
#include "solvation/surface_area.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kWaterDensity = 0.033428;  // molecules per cubic Angstrom
constexpr double kDisplacingScale = 0.81;   // overlap scale of a displacing atom's sphere

// Powers t^-3, -4, -5, -10, -11, -12 of a limit.
struct InversePowers {
  double p3, p4, p5, p10, p11, p12;
  explicit InversePowers(double t) {
    const double q = 1.0 / t;
    p3 = q * q * q;
    p4 = p3 * q;
    p5 = p4 * q;
    p10 = p5 * p5;
    p11 = p10 * q;
    p12 = p11 * q;
  }
};

// Distance derivative of the inner part at limit t: fixed limit, or a limit
// moving with r (t = r -+ s, where the cap element vanishes).
double inner_limit(double t, double r, double s, bool moving) {
  if (!moving) return (2.0 * r * r + 2.0 * s * s - t * t) * t * t;
  return t * (4.0 * r * (t * t - s * s + r * r) + 2.0 * t * s * s - 6.0 * r * r * t - t * t * t);
}

// Repulsive and attractive limit terms of the outer part's derivative.
double repulsive_limit(double t, double r, double s, bool moving) {
  const double t2 = t * t, t4 = t2 * t2;
  const double t12 = t4 * t4 * t4;
  if (!moving) return -(5.0 * (r * r + s * s) - 6.0 * t2) / t12;
  return (-(125.0 * r * r + 5.0 * s * s) * t + 6.0 * t2 * t + 60.0 * ((t2 - s * s) * r + r * r * r)) / (t12 * t);
}
double attractive_limit(double t, double r, double s, bool moving) {
  const double t2 = t * t;
  const double t5 = t2 * t2 * t;
  if (!moving) return -(3.0 * (r * r + s * s) - 5.0 * t2) / t5;
  return (-(33.0 * r * r + 3.0 * s * s) * t + 5.0 * t2 * t + 15.0 * ((t2 - s * s) * r + r * r * r)) / (t5 * t);
}

// Fills dispersion_radius with the class van der Waals radius plus extra.
void set_dispersion_radii(double extra) {
  SolvationAtoms& a = solvation_atoms;
  for (int k = 1; k <= atom_table.atom_count; ++k) {
    const int c = atom_properties.atom_class(k);
    a.dispersion_radius(k) = (c > 0 ? prm_vdw_types.prm_vdw_radius(c) : 0.0) + extra;
  }
}

template <bool Grad>
double water_dispersion(Array2<double>* grad) {
  const int n = atom_table.atom_count;
  SolvationAtoms& a = solvation_atoms;
  set_dispersion_radii(0.0);
  const Array1<double>& x = atom_table.x;
  const Array1<double>& y = atom_table.y;
  const Array1<double>& z = atom_table.z;
  double edisp = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int c = atom_properties.atom_class(i);
    const WaterSiteMix m = c > 0 ? water_site_mix(prm_vdw_types.prm_vdw_epsilon(c), prm_vdw_types.prm_vdw_radius(c))
                                 : WaterSiteMix{};
    const double rho = a.dispersion_radius(i);
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      if (k == i) continue;
      const double dx = x(i) - x(k), dy = y(i) - y(k), dz = z(i) - z(k);
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double s = kDisplacingScale * a.dispersion_radius(k);
      if (rho >= r + s) continue;
      const DisplacedWater o = displaced_water<Grad>(m.oxygen_depth, m.oxygen_radius, r, s, rho);
      const DisplacedWater h = displaced_water<Grad>(m.hydrogen_depth, m.hydrogen_radius, r, s, rho);
      sum += o.inner;
      sum += h.inner;
      sum += o.outer;
      sum += h.outer;
      // Two atoms at one position pull each other in no direction.
      if constexpr (Grad) {
        if (r > 0.0) {
          const double g = -kWaterDensity * (o.derivative + h.derivative) / r;
          Array2<double>& d = *grad;
          d(1, i) += dx * g, d(2, i) += dy * g, d(3, i) += dz * g;
          d(1, k) -= dx * g, d(2, k) -= dy * g, d(3, k) -= dz * g;
        }
      }
    }
    edisp += a.dispersion_coeff(i) - kWaterDensity * sum;
  }
  return edisp;
}

}  // namespace

WaterSiteMix water_site_mix(double epsilon, double radius) {
  const double se = std::sqrt(epsilon);
  const double r2 = radius * radius, r3 = r2 * radius;
  WaterSiteMix m;
  m.oxygen_depth = 0.44 * epsilon / ((0.33166247903553997 + se) * (0.33166247903553997 + se));
  m.oxygen_radius = 2.0 * (4.934706890624999 + r3) / (2.8985062499999996 + r2);
  m.hydrogen_depth = 2.0 * (0.054 * epsilon / ((0.1161895003862225 + se) * (0.1161895003862225 + se)));
  m.hydrogen_radius = 2.0 * (r3 + 2.3393951718749997) / (r2 + 1.7622562499999996);
  return m;
}

template <bool Grad>
DisplacedWater displaced_water(double e, double R, double r, double s, double rho) {
  DisplacedWater w;
  const double U = r + s;
  if (rho >= U) return w;
  // Shells about atom i closer than s - r lie wholly inside atom k's sphere
  // and are displaced whole (element 4 pi t^2 dt); the caps begin where they
  // end.  Moving that junction with r changes the two parts by opposite
  // amounts, so it enters the derivative as a fixed limit of the caps.
  const double whole = s - r;
  if (whole > rho) {
    if (R > rho) {
      const double b = std::min(whole, R);
      w.inner = -4.0 * kPi * e * (b * b * b - rho * rho * rho) / 3.0;
    }
    if (whole > R) {
      const InversePowers pa(std::max(rho, R)), pb(whole);
      const double R3 = R * R * R, R7 = R3 * R3 * R;
      w.outer = 4.0 * kPi * e * (R7 * R7 * (pa.p11 - pb.p11) / 11.0 - R7 * (pa.p4 - pb.p4) / 2.0);
    }
  }
  // Concentric spheres: whole shells only, and by symmetry no derivative.
  if (r == 0.0) return w;
  const bool lower_moves = r - s >= rho;
  const double L = std::max(rho, std::fabs(r - s));
  const double a = s * s - r * r;
  if (R > L) {  // below R the potential is the constant -e
    const double u = std::min(U, R);
    const double L2 = L * L, u2 = u * u;
    w.inner += -(kPi * e / (12.0 * r)) *
              (6.0 * a * (u2 - L2) + 8.0 * r * (u2 * u - L2 * L) - 3.0 * (u2 * u2 - L2 * L2));
    if constexpr (Grad)
      w.derivative -= (kPi * e / (4.0 * r * r)) * (inner_limit(L, r, s, lower_moves) - inner_limit(u, r, s, U <= R));
  }
  if (U > R) {  // beyond R the 14-7 potential
    const double l = std::max(L, R);
    const InversePowers pl(l), pu(U);
    const double R3 = R * R * R, R7 = R3 * R3 * R, R14 = R7 * R7;
    w.outer += (kPi * e * R14 / (660.0 * r)) *
                  (55.0 * a * (pl.p12 - pu.p12) + 120.0 * r * (pl.p11 - pu.p11) - 66.0 * (pl.p10 - pu.p10)) -
              (kPi * e * R7 / (15.0 * r)) *
                  (6.0 * a * (pl.p5 - pu.p5) + 15.0 * r * (pl.p4 - pu.p4) - 10.0 * (pl.p3 - pu.p3));
    if constexpr (Grad) {
      const bool l_moves = lower_moves && L >= R;
      w.derivative += (kPi * e * R14 / (60.0 * r * r)) *
                      (repulsive_limit(l, r, s, l_moves) - repulsive_limit(U, r, s, true));
      w.derivative -= (2.0 * kPi * e * R7 / (15.0 * r * r)) *
                      (attractive_limit(l, r, s, l_moves) - attractive_limit(U, r, s, true));
    }
  }
  return w;
}
template DisplacedWater displaced_water<false>(double, double, double, double, double);
template DisplacedWater displaced_water<true>(double, double, double, double, double);

void ewaterdisp(double& edisp) { edisp = water_dispersion<false>(nullptr); }

void ewaterdisp1(double& edisp) { edisp = water_dispersion<true>(&energy_gradient.gradient_solv); }

void edispshell(double& edisp) {
  edisp = 0.0;
  const int n = atom_table.atom_count;
  SolvationAtoms& a = solvation_atoms;
  set_dispersion_radii(0.27);
  // Every atom's sphere reaches 0.55 beyond its dispersion radius, except the
  // atom being integrated and its partners up to five bonds away.
  Array1<double> work(n, 0.0);
  for (int k = 1; k <= n; ++k) work(k) = a.dispersion_radius(k) + 0.55;
  const Connectivity& c = connectivity;
  auto for_partners = [&c](int i, auto&& f) {
    f(i);
    for (int j = 1; j <= c.count_12(i); ++j) f(c.list_12(j, i));
    for (int j = 1; j <= c.count_13(i); ++j) f(c.list_13(j, i));
    for (int j = 1; j <= c.count_14(i); ++j) f(c.list_14(j, i));
    for (int j = 1; j <= c.count_15(i); ++j) f(c.list_15(j, i));
  };
  for (int i = 1; i <= n; ++i) {
    const int cls = atom_properties.atom_class(i);
    const WaterSiteMix m = cls > 0 ? water_site_mix(prm_vdw_types.prm_vdw_epsilon(cls),
                                                    prm_vdw_types.prm_vdw_radius(cls))
                                   : WaterSiteMix{};
    const double sites[2][2] = {{m.oxygen_depth, m.oxygen_radius}, {m.hydrogen_depth, m.hydrogen_radius}};
    for_partners(i, [&](int k) { work(k) = a.dispersion_radius(k); });
    double t = 1.0, growth = 1.0, sum = 0.0;
    // Shells of thickness t from the dispersion radius outward, each
    // integrated exactly and weighted by the exposed fraction P of its middle
    // sphere; thicker shells past 5 A, and the analytic tail beyond the last.
    for (;;) {
      const double M = work(i), N = M + t;
      work(i) = 0.5 * (M + N);
      double area = 0.0;
      surfatom(i, area, work);
      const double P = area / (4.0 * kPi * work(i) * work(i));
      for (const auto& [e, R] : sites) {
        if (R > N) {
          sum += -e * (N * N * N - M * M * M) / 3.0 * P;
        } else if (R < M) {
          sum += (e * std::pow(R, 14) * (std::pow(M, -11) - std::pow(N, -11)) / 11.0 -
                  e * std::pow(R, 7) * (std::pow(M, -4) - std::pow(N, -4)) / 2.0) *
                 P;
        } else {
          sum += (-e * (R * R * R - M * M * M) / 3.0 - e * std::pow(R, 7) * (std::pow(R, -4) - std::pow(N, -4)) / 2.0 +
                  e * std::pow(R, 14) * (std::pow(R, -11) - std::pow(N, -11)) / 11.0) *
                 P;
        }
      }
      if (N > 9.0 || (P > 0.99 && N > m.oxygen_radius)) {
        sum += ((m.oxygen_depth * std::pow(m.oxygen_radius, 14) + m.hydrogen_depth * std::pow(m.hydrogen_radius, 14)) /
                    (11.0 * std::pow(N, 11)) -
                (2.0 * m.oxygen_depth * std::pow(m.oxygen_radius, 7) +
                 2.0 * m.hydrogen_depth * std::pow(m.hydrogen_radius, 7)) /
                    (4.0 * std::pow(N, 4))) *
               P;
        break;
      }
      if (N > 5.0) growth = 2.0;
      work(i) = N;
      t *= growth;
    }
    edisp += sum * 0.4200686368967984;  // 4 pi times the water density
    for_partners(i, [&](int k) { work(k) = a.dispersion_radius(k) + 0.55; });
  }
}

}  // namespace varnos
