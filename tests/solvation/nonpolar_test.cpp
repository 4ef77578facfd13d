// Cavity and water dispersion: every row of the volume-to-area blend against
// its formula and against differences, the displaced-water integral against a
// one-dimensional quadrature, the dispersion gradient against differences,
// and the shell integration of a lone atom against the closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "forcefield/ksolv_setup.h"
#include "solvation/excluded_volume.h"
#include "solvation/nonpolar.h"
#include "solvation/surface_area.h"
#include "solute_fixture.h"

namespace varnos {
namespace {

using namespace varnos::testing;
constexpr double kPi = std::numbers::pi;
constexpr double kWaterDensity = 0.033428;

// The fifth-order switch from 1 at the taper start t to 0 at the cut-off c.
double smooth_switch(double x, double t, double c) {
  const double y = (x - t) / (c - t);
  return 1.0 - y * y * y * (10.0 - 15.0 * y + 6.0 * y * y);
}

// Composite Simpson rule over [a, b].
double simpson(const std::function<double(double)>& f, double a, double b, int intervals = 20000) {
  if (!(b > a)) return 0.0;
  const double h = (b - a) / intervals;
  double sum = f(a) + f(b);
  for (int k = 1; k < intervals; ++k) sum += f(a + k * h) * (k % 2 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

// The water-site potential at distance t.
double site_potential(double e, double R, double t) {
  if (t < R) return -e;
  const double q = std::pow(R / t, 7);
  return e * (q * q - 2.0 * q);
}

// Integral of the site potential over the part of a sphere of radius s at
// distance r that lies beyond the exclusion radius: at distance t from the
// centre the sphere holds the whole shell (area 4 pi t^2) while t + r < s,
// then a cap (area pi t (s^2 - (r - t)^2) / r) up to t = r + s.
double quadrature(double e, double R, double r, double s, double rho) {
  const double U = r + s, J = std::fabs(r - s);
  if (rho >= U) return 0.0;
  auto shell = [&](double t) { return site_potential(e, R, t) * 4.0 * kPi * t * t; };
  auto cap = [&](double t) { return site_potential(e, R, t) * kPi * t * (s * s - (r - t) * (r - t)) / r; };
  double sum = 0.0;
  if (r < s && rho < J) sum += simpson(shell, rho, std::min(J, R)) + simpson(shell, std::max(rho, R), J);
  if (r == 0.0) return sum;
  const double L = std::max(rho, J);
  return sum + simpson(cap, L, std::min(U, R)) + simpson(cap, std::max(L, R), U);
}

// Bulk water dispersion of a lone atom beyond radius rho, by hand:
// 4 pi rho_w times the integral of t^2 times each site potential.
double lone_atom_dispersion(double epsilon, double radius, double rho) {
  const WaterSiteMix m = water_site_mix(epsilon, radius);
  double sum = 0.0;
  for (const auto& [e, R] : {std::pair{m.oxygen_depth, m.oxygen_radius}, {m.hydrogen_depth, m.hydrogen_radius}}) {
    if (rho < R) sum += -e * (R * R * R - rho * rho * rho) / 3.0 + e * R * R * R * (1.0 / 11.0 - 0.5);
    else sum += e * (std::pow(R, 14) / (11.0 * std::pow(rho, 11)) - std::pow(R, 7) / (2.0 * std::pow(rho, 4)));
  }
  return 4.0 * kPi * kWaterDensity * sum;
}

TEST(WaterDispersion, MixingWithTheWaterSites) {
  // Equal depths mix to the depth itself; radii by the cubic-quadratic rule.
  const WaterSiteMix m = water_site_mix(0.11, 1.7025);
  EXPECT_NEAR(m.oxygen_depth, 0.11, 1e-15);
  EXPECT_NEAR(m.oxygen_radius, 2.0 * 1.7025, 1e-14);
  const WaterSiteMix h = water_site_mix(0.0135, 1.3275);
  EXPECT_NEAR(h.hydrogen_depth, 2.0 * 0.0135, 1e-15);
  EXPECT_NEAR(h.hydrogen_radius, 2.0 * 1.3275, 1e-14);
  const WaterSiteMix zero = water_site_mix(0.0, 1.5);
  EXPECT_EQ(zero.oxygen_depth, 0.0);
  EXPECT_EQ(zero.hydrogen_depth, 0.0);
}

// Inner and outer parts, fixed and moving limits, a sphere wholly inside the
// exclusion radius, against the quadrature and the derivative against
// central differences.
TEST(WaterDispersion, DisplacedWaterAgainstQuadrature) {
  struct Case {
    const char* name;
    double e, R, r, s, rho;
  };
  const std::vector<Case> cases = {
      {"both parts, lower limit at rho", 0.1, 3.5, 3.0, 1.5, 2.0},
      {"outer only, moving lower limit", 0.1, 3.5, 6.0, 1.2, 2.0},
      {"inner only, moving upper limit", 0.1, 5.0, 3.0, 1.2, 2.0},
      {"both parts, moving lower limit", 0.05, 3.2, 4.0, 1.5, 2.2},
      {"outer only, lower limit at rho", 0.08, 2.0, 2.6, 1.3, 2.4},
      {"centre inside the sphere", 0.1, 3.5, 0.5, 1.5, 1.8},
      {"distant atom", 0.1, 3.5, 25.0, 1.5, 2.0},
      {"whole shells below R, then caps", 0.1, 3.5, 0.3, 1.5, 1.0},
      {"whole shells across R", 0.1, 1.1, 0.2, 2.0, 0.9},
      {"whole shells beyond R", 0.1, 0.8, 0.4, 2.2, 1.0},
  };
  for (const Case& c : cases) {
    const DisplacedWater w = displaced_water<true>(c.e, c.R, c.r, c.s, c.rho);
    const double expected = quadrature(c.e, c.R, c.r, c.s, c.rho);
    EXPECT_NEAR(w.inner + w.outer, expected, 1e-11 * std::max(1.0, std::fabs(expected))) << c.name;
    EXPECT_NE(w.inner + w.outer, 0.0) << c.name;
    const double h = 1e-5 * c.r;
    const double up = displaced_water<false>(c.e, c.R, c.r + h, c.s, c.rho).outer +
                      displaced_water<false>(c.e, c.R, c.r + h, c.s, c.rho).inner;
    const double down = displaced_water<false>(c.e, c.R, c.r - h, c.s, c.rho).outer +
                        displaced_water<false>(c.e, c.R, c.r - h, c.s, c.rho).inner;
    EXPECT_NEAR(w.derivative, (up - down) / (2.0 * h), 1e-7 * std::max(1e-3, std::fabs(w.derivative))) << c.name;
  }
  const DisplacedWater inside = displaced_water<true>(0.1, 3.5, 1.0, 1.5, 3.0);
  EXPECT_EQ(inside.inner + inside.outer, 0.0);
  EXPECT_EQ(inside.derivative, 0.0);
}

// Two atoms at one position: the sphere displaces whole shells from the
// exclusion radius to its own radius, the limit of approach, and pulls in no
// direction.
TEST(WaterDispersion, ConcentricSpheresDisplaceWholeShells) {
  for (const double R : {3.5, 1.1, 0.8}) {
    const double e = 0.1, s = 2.0, rho = 0.9;
    const DisplacedWater at = displaced_water<true>(e, R, 0.0, s, rho);
    const double expected = quadrature(e, R, 0.0, s, rho);
    EXPECT_NEAR(at.inner + at.outer, expected, 1e-11 * std::fabs(expected)) << R;
    EXPECT_EQ(at.derivative, 0.0);
    const DisplacedWater near = displaced_water<false>(e, R, 1e-4, s, rho);
    EXPECT_NEAR(near.inner + near.outer, expected, 1e-6 * std::fabs(expected)) << R;
  }
}

class Nonpolar : public SoluteTest {
 protected:
  // Three atoms of three classes; the third has no well depth.
  void three_atoms() {
    place({{0.0, 0.0, 0.0, 1}, {2.9, 0.4, -0.3, 2}, {1.1, 2.6, 0.8, 3}});
    vdw_class(1, 1.9, 0.1);
    vdw_class(2, 1.5, 0.05);
    vdw_class(3, 1.2, 0.0);
    for (int i = 1; i <= 3; ++i) solvation_atoms.dispersion_coeff(i) = -0.5 * i;
    solvation_atoms.dispersion_coeff(3) = 0.0;
  }
};

// Each atom's bulk value less the water the two others displace, with the
// displacing spheres at 0.81 of the bare van der Waals radii.
TEST_F(Nonpolar, DispersionEnergyAgainstQuadrature) {
  three_atoms();
  const double radius[4] = {0.0, 1.9, 1.5, 1.2};
  const double depth[4] = {0.0, 0.1, 0.05, 0.0};
  double expected = 0.0;
  for (int i = 1; i <= 3; ++i) {
    const WaterSiteMix m = water_site_mix(depth[i], radius[i]);
    double sum = 0.0;
    for (int k = 1; k <= 3; ++k) {
      if (k == i) continue;
      const double r = std::hypot(atom_table.x(i) - atom_table.x(k), atom_table.y(i) - atom_table.y(k),
                                  atom_table.z(i) - atom_table.z(k));
      sum += quadrature(m.oxygen_depth, m.oxygen_radius, r, 0.81 * radius[k], radius[i]) +
             quadrature(m.hydrogen_depth, m.hydrogen_radius, r, 0.81 * radius[k], radius[i]);
    }
    if (i == 3) {
      EXPECT_EQ(sum, 0.0);
    }
    expected += solvation_atoms.dispersion_coeff(i) - kWaterDensity * sum;
  }
  solvation_atoms.dispersion_radius.fill(9.0);
  double edisp = 0.0;
  ewaterdisp(edisp);
  EXPECT_NEAR(edisp, expected, 1e-11);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(solvation_atoms.dispersion_radius(i), radius[i]);
}

TEST_F(Nonpolar, DispersionGradientAgainstCentralDifferences) {
  three_atoms();
  double e0 = 0.0, e1 = 0.0;
  ewaterdisp(e0);
  const Array2<double> g = solvation_gradient([&] { ewaterdisp1(e1); });
  EXPECT_EQ(e1, e0);
  const Array2<double> num = numerical_gradient([] {
    double e = 0.0;
    ewaterdisp(e);
    return e;
  });
  EXPECT_LT(gradient_deviation(g, num), 1e-9);
  for (int a = 1; a <= 3; ++a) EXPECT_NEAR(g(a, 1) + g(a, 2) + g(a, 3), 0.0, 1e-14);
}

// A lone atom meets bulk water only: the dispersion term gives the set-up's
// closed form from the van der Waals radius plus 0.26, and the exact shell
// integration the same closed form from the radius plus 0.27.
TEST_F(Nonpolar, LoneAtomShellsAndClosedForm) {
  place({{0.3, -0.2, 0.5, 1}});
  vdw_class(1, 1.9, 0.1);
  knonpolar();
  EXPECT_NEAR(solvation_atoms.dispersion_coeff(1), lone_atom_dispersion(0.1, 1.9, 1.9 + 0.26), 1e-13);
  double edisp = 0.0;
  ewaterdisp(edisp);
  EXPECT_EQ(edisp, solvation_atoms.dispersion_coeff(1));
  double shells = 0.0;
  edispshell(shells);
  EXPECT_NEAR(shells, lone_atom_dispersion(0.1, 1.9, 1.9 + 0.27), 1e-12);
  EXPECT_EQ(solvation_atoms.dispersion_radius(1), 1.9 + 0.27);
}

// Every shell is attractive, so shading makes it weaker: two atoms far apart
// are two lone atoms; a close pair shades each other's shells, less when
// bonded (partners keep only their dispersion radius).
TEST_F(Nonpolar, ShellsShadedByNeighbours) {
  vdw_class(1, 1.9, 0.1);
  const double lone = lone_atom_dispersion(0.1, 1.9, 1.9 + 0.27);
  ASSERT_LT(lone, 0.0);
  place({{0.0, 0.0, 0.0, 1}, {40.0, 0.0, 0.0, 1}});
  double apart = 0.0;
  edispshell(apart);
  EXPECT_NEAR(apart, 2.0 * lone, 1e-12);
  place({{0.0, 0.0, 0.0, 1}, {3.0, 0.0, 0.0, 1}}, {{1, 2}});
  double bonded = 0.0, unbonded = 0.0;
  edispshell(bonded);
  place({{0.0, 0.0, 0.0, 1}, {3.0, 0.0, 0.0, 1}});
  edispshell(unbonded);
  EXPECT_LT(2.0 * lone, bonded);
  EXPECT_LT(bonded, unbonded);
  EXPECT_LT(unbonded, 0.0);
}

// The cavity blend: a cluster whose effective radius r_e falls in each row of
// the switch table in turn.
class Cavity : public SoluteTest {
 protected:
  void SetUp() override {
    SoluteTest::SetUp();
    place({{0.0, 0.0, 0.0}, {2.4, 0.3, 0.1}, {1.0, 2.1, -0.4}, {0.7, 0.9, 2.2}, {-1.8, 1.2, 0.9}});
    const double radius[5] = {1.9, 1.7, 1.5, 1.8, 1.6};
    for (int i = 1; i <= 5; ++i) {
      solvation_atoms.cavity_radius(i) = radius[i - 1];
      solvation_atoms.solvation_asp(i) = 0.08;
    }
    solvation_settings.surface_tension = 0.08;
    solvation_settings.solvent_pressure = 0.0327;
  }
  static double area() {
    double a = 0.0;
    Array1<double> per_atom;
    surface(a, per_atom, solvation_atoms.cavity_radius, solvation_atoms.solvation_asp, 1.4);
    return a;
  }
  static double pressure_volume() {
    double v = 0.0;
    volume(v, solvation_atoms.cavity_radius, 1.4);
    return solvation_settings.solvent_pressure * v;
  }
  static double cavity_energy() {
    double ecav = 0.0, edisp = 0.0;
    enonpolar(ecav, edisp);
    return ecav;
  }
};

TEST_F(Cavity, EveryRowOfTheSwitchTable) {
  const double A = area(), pv = pressure_volume();
  const double re = 0.5 * std::sqrt(A / (kPi * 0.08));
  struct Row {
    const char* name;
    double gkv_taper, gksa_taper, gkv_cutoff, gksa_cutoff;  // offsets from r_e
    bool volume;                                             // the slice derivative enters
  };
  const std::vector<Row> rows = {
      {"volume only", 1.0, 1.0, 2.0, 2.4, true},
      {"fading volume", -0.6, 0.5, 1.0, 1.4, true},
      {"fading volume, growing area", -0.8, -0.8, 0.6, 1.0, true},
      {"growing area", -3.0, -3.0, -0.5, 0.4, false},
      {"area only", -4.0, -4.0, -1.0, -0.6, false},
  };
  for (const Row& row : rows) {
    SolvationSettings& s = solvation_settings;
    s.gkv_taper = re + row.gkv_taper, s.gksa_taper = re + row.gksa_taper;
    s.gkv_cutoff = re + row.gkv_cutoff, s.gksa_cutoff = re + row.gksa_cutoff;
    const double tv = smooth_switch(re, s.gkv_taper, s.gkv_cutoff);
    const double ts = smooth_switch(re, s.gksa_taper, s.gksa_cutoff);
    double expected = 0.0;
    if (row.gkv_taper >= 0) expected = pv;
    else if (row.gksa_taper >= 0) expected = pv * tv;
    else if (row.gkv_cutoff >= 0) expected = pv * tv + (1.0 - ts) * A;
    else if (row.gksa_cutoff >= 0) expected = (1.0 - ts) * A;
    else expected = A;
    const double ecav = cavity_energy();
    if (row.gkv_taper >= 0 || row.gksa_cutoff < 0) {
      EXPECT_EQ(ecav, expected) << row.name;
    } else {
      EXPECT_NEAR(ecav, expected, 1e-10 * expected) << row.name;  // the taper polynomial cancels digits
    }

    double e1 = 0.0, edisp = 0.0;
    const Array2<double> g = solvation_gradient([&] { enonpolar1(e1, edisp); });
    const Array2<double> dispersion = solvation_gradient([&] { ewaterdisp1(edisp); });
    Array2<double> cav = g;
    for (int i = 1; i <= 5; ++i)
      for (int a = 1; a <= 3; ++a) cav(a, i) -= dispersion(a, i);
    EXPECT_EQ(e1, ecav) << row.name;
    const Array2<double> num = numerical_gradient(cavity_energy, 1e-6);
    // The volume derivative comes from slices, the volume itself is exact.
    EXPECT_LT(gradient_deviation(cav, num), row.volume ? 1e-2 : 1e-6) << row.name;
  }
}

// No weighted area (every weight 0) leaves r_e at 0 inside a switched row:
// the switch takes no derivative there, and the gradient is the faded
// volume's alone.
TEST_F(Cavity, NoAreaInASwitchedRow) {
  solvation_atoms.solvation_asp.fill(0.0);
  SolvationSettings& s = solvation_settings;
  s.gkv_taper = -1.0, s.gksa_taper = -0.5, s.gkv_cutoff = 1.0, s.gksa_cutoff = 1.5;
  const double tv = smooth_switch(0.0, -1.0, 1.0);
  EXPECT_NEAR(cavity_energy(), pressure_volume() * tv, 1e-12);
  double e1 = 0.0, edisp = 0.0;
  const Array2<double> g = solvation_gradient([&] { enonpolar1(e1, edisp); });
  Array2<double> dv;
  volume1(solvation_atoms.cavity_radius, 1.4, dv);
  for (int i = 1; i <= 5; ++i)
    for (int a = 1; a <= 3; ++a) {
      ASSERT_TRUE(std::isfinite(g(a, i)));
      EXPECT_NEAR(g(a, i), 0.0327 * tv * dv(a, i), 1e-12);
    }
}

}  // namespace
}  // namespace varnos
