// The radial pair functions of the van der Waals forms: hand values, first and
// second derivatives against central differences, finite values for
// coinciding sites in the Gaussian family and the buffered form, zero for a
// zero pair radius, and the smoothed forms against numerical averages of the
// plain ones.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "vdw/vdw_pair_functions.h"

namespace varnos {
namespace {

using vdw::BufferedPair;
using vdw::Exp6Pair;
using vdw::GaussianPair;
using vdw::GaussTerms;
using vdw::LennardJonesPair;
using vdw::SmoothedGaussianPair;
using vdw::StophatLennardJonesPair;

GaussTerms lj2_fit() {
  GaussTerms t;
  t.count = 2;
  t.coefficient[0] = 14487.1;
  t.exponent[0] = 11.404150184702447;
  t.coefficient[1] = -5.55338;
  t.exponent[1] = 1.5438568576991818;
  return t;
}

// One pair function under test: energy, gradient factor and Hessian factors
// at squared distance r2 for a fixed radius and depth.
struct Radial {
  std::string name;
  std::function<double(double)> energy;
  std::function<void(double, double&, double&)> gradient;                // e, g
  std::function<void(double, double&, double&, double&)> hessian;         // e, u, v
};

std::vector<Radial> radial_forms() {
  const double rv = 3.6, eps = 0.25;
  static const Exp6Pair buck(184000.0, 12.0, 2.25, false);
  static const Exp6Pair mm3(184000.0, 12.0, 2.25, true);
  static const GaussianPair gauss{lj2_fit()};
  static const SmoothedGaussianPair dem{lj2_fit(), false};
  static const SmoothedGaussianPair tophat{lj2_fit(), true};
  static const StophatLennardJonesPair stophat(0.7);
  static const BufferedPair hal(0.12, 0.07, 0.6, 5.0, 0.7);
  std::vector<Radial> f;
  f.push_back({"lennard-jones", [=](double r2) { return LennardJonesPair::energy(r2, rv, eps); },
               [=](double r2, double& e, double& g) { LennardJonesPair::gradient(r2, rv, eps, e, g); },
               [=](double r2, double& e, double& u, double& v) { LennardJonesPair::hessian(r2, rv, eps, e, u, v); }});
  f.push_back({"buckingham", [=](double r2) { return buck.energy(r2, rv, eps); },
               [=](double r2, double& e, double& g) {
                 double c6;
                 buck.gradient(r2, rv, eps, 1.0, e, g, c6);
               },
               [=](double r2, double& e, double& u, double& v) { buck.hessian(r2, rv, eps, 1.0, e, u, v); }});
  f.push_back({"mm3 attraction scaled", [=](double r2) { return mm3.energy(r2, rv, eps, 0.7); },
               [=](double r2, double& e, double& g) {
                 double c6;
                 mm3.gradient(r2, rv, eps, 0.7, e, g, c6);
               },
               [=](double r2, double& e, double& u, double& v) { mm3.hessian(r2, rv, eps, 0.7, e, u, v); }});
  f.push_back({"gaussian", [=](double r2) { return gauss.energy(r2, rv, eps); },
               [=](double r2, double& e, double& g) { gauss.gradient(r2, rv, eps, e, g); },
               [=](double r2, double& e, double& u, double& v) { gauss.hessian(r2, rv, eps, e, u, v); }});
  f.push_back({"gaussian convolved", [=](double r2) { return dem.energy(r2, rv, eps, 0.8); },
               [=](double r2, double& e, double& g) { dem.gradient(r2, rv, eps, 0.8, e, g); },
               [=](double r2, double& e, double& u, double& v) { dem.hessian(r2, rv, eps, 0.8, e, u, v); }});
  f.push_back({"gaussian ball average", [=](double r2) { return tophat.energy(r2, rv, eps, 0.9); },
               [=](double r2, double& e, double& g) { tophat.gradient(r2, rv, eps, 0.9, e, g); },
               [=](double r2, double& e, double& u, double& v) { tophat.hessian(r2, rv, eps, 0.9, e, u, v); }});
  f.push_back({"stophat lennard-jones", [=](double r2) { return stophat.energy(r2, rv, eps); },
               [=](double r2, double& e, double& g) { stophat.gradient(r2, rv, eps, e, g); },
               [=](double r2, double& e, double& u, double& v) { stophat.hessian(r2, rv, eps, e, u, v); }});
  f.push_back({"buffered 14-7", [=](double r2) { return hal.energy(r2, rv, eps); },
               [=](double r2, double& e, double& g) { hal.gradient(r2, rv, eps, e, g); },
               [=](double r2, double& e, double& u, double& v) { hal.hessian(r2, rv, eps, e, u, v); }});
  f.push_back({"buffered 14-7 soft core", [=](double r2) { return hal.soft_energy(r2, rv, eps); },
               [=](double r2, double& e, double& g) { hal.soft_gradient(r2, rv, eps, e, g); }, nullptr});
  return f;
}

// dE/dr and d2E/dr2 from the factors match central differences of the
// energy and of dE/dr, at distances on both sides of the minimum and of the
// branch points; the three ways of evaluating give one energy.
TEST(VdwPairFunctions, DerivativesMatchCentralDifferences) {
  const std::vector<double> distances = {0.35, 1.2, 1.75, 2.6, 3.3, 3.6, 4.1, 5.5, 7.9};
  for (const Radial& f : radial_forms()) {
    for (double r : distances) {
      SCOPED_TRACE(f.name + " at r = " + std::to_string(r));
      const double h = 1.0e-5 * r;
      double e, g;
      f.gradient(r * r, e, g);
      EXPECT_NEAR(e, f.energy(r * r), 1e-12 * std::max(1.0, std::fabs(e)));
      const double de_fd = (f.energy((r + h) * (r + h)) - f.energy((r - h) * (r - h))) / (2.0 * h);
      EXPECT_NEAR(g * r, de_fd, 1e-6 * std::max(1.0, std::fabs(de_fd)));
      if (!f.hessian) continue;
      double eh, u, v;
      f.hessian(r * r, eh, u, v);
      EXPECT_NEAR(eh, e, 1e-12 * std::max(1.0, std::fabs(e)));
      EXPECT_NEAR(u, g, 1e-10 * std::max(1.0, std::fabs(g)));
      auto de = [&](double x) {
        double ee, gg;
        f.gradient(x * x, ee, gg);
        return gg * x;
      };
      const double d2e_fd = (de(r + h) - de(r - h)) / (2.0 * h);
      EXPECT_NEAR(v * r * r + u, d2e_fd, 1e-6 * std::max(1.0, std::fabs(d2e_fd)));
    }
  }
}

TEST(VdwPairFunctions, HandValues) {
  double e, g;
  // Lennard-Jones: -eps at the minimum, zero there in slope; zero at rv 2^(-1/6)
  // with dE/dr = -24 2^(1/6) eps / rv.
  LennardJonesPair::gradient(3.5 * 3.5, 3.5, 0.3, e, g);
  EXPECT_DOUBLE_EQ(e, -0.3);
  EXPECT_DOUBLE_EQ(g, 0.0);
  const double r0 = 3.5 * std::pow(2.0, -1.0 / 6.0);
  LennardJonesPair::gradient(r0 * r0, 3.5, 0.3, e, g);
  EXPECT_NEAR(e, 0.0, 1e-14);
  EXPECT_NEAR(g * r0, -24.0 * std::pow(2.0, 1.0 / 6.0) * 0.3 / 3.5, 1e-12);

  // Buffered 14-7 at r = rv: -eps with slope 7 eps (1/(1+delta) - 1/(1+gamma)) / rv.
  const BufferedPair hal(0.12, 0.07, 1.0, 5.0, 0.7);
  hal.gradient(3.5 * 3.5, 3.5, 0.2, e, g);
  EXPECT_NEAR(e, -0.2, 1e-14);
  EXPECT_NEAR(g * 3.5, 7.0 * 0.2 * (1.0 / 1.07 - 1.0 / 1.12) / 3.5, 1e-14);

  // Buckingham at r = rv: eps (A exp(-B) - C); continuous at rv/2, where the
  // power law takes over, and 4096 times larger at half that distance.
  const Exp6Pair buck(184000.0, 12.0, 2.25, false);
  EXPECT_NEAR(buck.energy(3.6 * 3.6, 3.6, 0.25), 0.25 * (184000.0 * std::exp(-12.0) - 2.25), 1e-14);
  const double seam = 1.8 * 1.8;
  EXPECT_NEAR(buck.energy(seam, 3.6, 0.25), buck.energy(seam * (1.0 - 1e-15), 3.6, 0.25), 1e-9);
  EXPECT_NEAR(buck.energy(0.9 * 0.9, 3.6, 0.25) / buck.energy(0.45 * 0.45, 3.6, 0.25), 1.0 / 4096.0, 1e-15);
  // The MM3 form is zero from ten radii on; the Buckingham form is not.
  const Exp6Pair mm3(184000.0, 12.0, 2.25, true);
  EXPECT_EQ(mm3.energy(36.0 * 36.0, 3.6, 0.25), 0.0);
  EXPECT_NE(buck.energy(36.0 * 36.0, 3.6, 0.25), 0.0);

  // The LJ-2 fit at r = rv lies just below -1.
  const GaussianPair gauss{lj2_fit()};
  EXPECT_NEAR(gauss.energy(1.0, 1.0, 1.0),
              14487.1 * std::exp(-11.404150184702447) - 5.55338 * std::exp(-1.5438568576991818), 1e-13);
  EXPECT_LT(gauss.energy(1.0, 1.0, 1.0), -1.0);

  // A term whose exponent argument is exactly -50 is dropped, just above it counts.
  GaussTerms one;
  one.count = 1;
  one.coefficient[0] = 1.0;
  one.exponent[0] = 50.0;
  const GaussianPair single{one};
  EXPECT_EQ(single.energy(1.0, 1.0, 1.0), 0.0);
  EXPECT_GT(single.energy(0.999999, 1.0, 1.0), 0.0);

  // STOPHAT with w = 1, rv = 3.5, eps = 0.2 at r = 3.5: shallower than -eps,
  // rising (the smoothed minimum lies beyond rv); with w = 0 the plain form.
  const StophatLennardJonesPair hat(1.0);
  hat.gradient(3.5 * 3.5, 3.5, 0.2, e, g);
  EXPECT_LT(e, 0.0);
  EXPECT_GT(e, -0.2);
  EXPECT_GT(g, 0.0);
  const StophatLennardJonesPair flat(0.0);
  EXPECT_NEAR(flat.energy(4.2 * 4.2, 3.5, 0.2), LennardJonesPair::energy(4.2 * 4.2, 3.5, 0.2), 1e-15);
  // Rv = 3.8 and t = 0.5: the minimum near r = 3.42 at about 0.89 of the depth.
  const StophatLennardJonesPair half(0.5);
  double best_r = 0.0, best_e = 0.0;
  for (double r = 3.0; r < 4.0; r += 0.001) {
    const double x = half.energy(r * r, 3.8, 1.0);
    if (x < best_e) best_e = x, best_r = r;
  }
  EXPECT_NEAR(best_r, 3.42, 0.01);
  EXPECT_NEAR(best_e, -0.89, 0.01);
}

TEST(VdwPairFunctions, SoftCore) {
  // At lambda 1 the soft core is the plain function; at lambda 0 it vanishes;
  // at lambda 0.5 the repulsive wall is gone.
  const double r2 = 4.0, rv = 3.5, eps = 0.2;
  double ep, gp, es, gs;
  const BufferedPair full(0.12, 0.07, 1.0, 5.0, 0.7);
  full.gradient(r2, rv, eps, ep, gp);
  full.soft_gradient(r2, rv, eps, es, gs);
  EXPECT_GT(ep, 10.0);
  EXPECT_NEAR(es, ep, 1e-12 * ep);
  EXPECT_NEAR(gs, gp, 1e-12 * std::fabs(gp));
  const BufferedPair off(0.12, 0.07, 0.0, 5.0, 0.7);
  off.soft_gradient(r2, rv, eps, es, gs);
  EXPECT_EQ(es, 0.0);
  EXPECT_EQ(gs, 0.0);
  const BufferedPair mid(0.12, 0.07, 0.5, 5.0, 0.7);
  EXPECT_LT(std::fabs(mid.soft_energy(r2, rv, eps)), 0.5 * eps);
  EXPECT_LT(std::fabs(mid.soft_energy(r2, rv, eps)), 1e-2 * ep);
  // Coinciding atoms: eps lambda^5 (1+delta)^7 / (delta^7 + s) ((1+gamma)/(s+gamma) - 2).
  const double s = 0.7 * 0.25;
  EXPECT_NEAR(mid.soft_energy(0.0, rv, eps),
              eps * std::pow(0.5, 5) * std::pow(1.07, 7) / (std::pow(0.07, 7) + s) * (1.12 / (s + 0.12) - 2.0),
              1e-14);
}

// Two sites at one position: the Gaussian family gives finite energies and
// zero gradient factors; a pair radius of zero gives nothing in any form,
// also at zero distance.
TEST(VdwPairFunctions, CoincidingSitesAndZeroRadius) {
  const GaussianPair gauss{lj2_fit()};
  const SmoothedGaussianPair dem{lj2_fit(), false}, tophat{lj2_fit(), true};
  double e, g, u, v;
  gauss.gradient(0.0, 3.0, 0.5, e, g);
  EXPECT_DOUBLE_EQ(e, 0.5 * (14487.1 - 5.55338));
  EXPECT_TRUE(std::isfinite(g));
  gauss.hessian(0.0, 3.0, 0.5, e, u, v);
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
  for (const SmoothedGaussianPair* p : {&dem, &tophat}) {
    p->gradient(0.0, 3.0, 0.5, 0.6, e, g);
    EXPECT_TRUE(std::isfinite(e) && std::isfinite(g));
    double e2, g2;
    p->gradient(1e-16, 3.0, 0.5, 0.6, e2, g2);  // the limit at r -> 0
    EXPECT_NEAR(e, e2, 1e-9 * std::fabs(e));
    EXPECT_NEAR(g, g2, 1e-9 * std::fabs(g));
    p->hessian(0.0, 3.0, 0.5, 0.6, e, u, v);
    EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
  }

  const Exp6Pair buck(0.0, 0.0, 0.0, false), mm3(184000.0, 12.0, 2.25, true);
  const StophatLennardJonesPair hat(0.5);
  const BufferedPair hal(0.12, 0.07, 0.5, 5.0, 0.7);
  for (double r2 : {0.0, 2.0}) {
    double c6;
    std::vector<double> values = {LennardJonesPair::energy(r2, 0.0, 1.0), buck.energy(r2, 0.0, 1.0),
                                  mm3.energy(r2, 0.0, 1.0), gauss.energy(r2, 0.0, 1.0), dem.energy(r2, 0.0, 1.0, 0.5),
                                  tophat.energy(r2, 0.0, 1.0, 0.5), hat.energy(r2, 0.0, 1.0), hal.energy(r2, 0.0, 1.0),
                                  hal.soft_energy(r2, 0.0, 1.0)};
    LennardJonesPair::gradient(r2, 0.0, 1.0, e, g), values.push_back(g);
    buck.gradient(r2, 0.0, 1.0, 1.0, e, g, c6), values.push_back(g);
    gauss.gradient(r2, 0.0, 1.0, e, g), values.push_back(g);
    tophat.gradient(r2, 0.0, 1.0, 0.5, e, g), values.push_back(g);
    hat.gradient(r2, 0.0, 1.0, e, g), values.push_back(g);
    hal.gradient(r2, 0.0, 1.0, e, g), values.push_back(g);
    hal.soft_gradient(r2, 0.0, 1.0, e, g), values.push_back(g);
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(values[k], 0.0) << "value " << k << " r2 " << r2;
  }
}

// Two sites at one position in the buffered form, plain and soft: the energy
// is the finite limit of approach, eps (1 + delta)^7 / delta^7 ((1 + gamma) /
// gamma - 2) for the plain form, and the pair pulls in no direction, so the
// gradient factor (and the plain Hessian block) is zero there, not a
// product of an infinite factor and a zero distance.
TEST(VdwPairFunctions, BufferedCoincidingSitesPullInNoDirection) {
  const double rv = 3.6, eps = 0.25;
  const BufferedPair plain(0.12, 0.07, 1.0, 5.0, 0.7), soft(0.12, 0.07, 0.6, 5.0, 0.7);
  const double limit = eps * std::pow(1.07 / 0.07, 7) * (1.12 / 0.12 - 2.0);
  struct Case {
    const char* name;
    std::function<void(double, double&, double&)> gradient;
  };
  const Case cases[] = {
      {"plain", [&](double r2, double& e, double& g) { plain.gradient(r2, rv, eps, e, g); }},
      {"soft core", [&](double r2, double& e, double& g) { soft.soft_gradient(r2, rv, eps, e, g); }},
  };
  for (const Case& c : cases) {
    double e0, g0, e1, g1;
    c.gradient(0.0, e0, g0);
    c.gradient(1e-24, e1, g1);
    EXPECT_NEAR(e0, e1, 1e-9 * std::fabs(e1)) << c.name;
    EXPECT_EQ(g0, 0.0) << c.name;
    EXPECT_TRUE(std::isfinite(g1)) << c.name;
  }
  double e, g, u, v;
  plain.gradient(0.0, rv, eps, e, g);
  EXPECT_NEAR(e, limit, 1e-12 * limit);
  plain.hessian(0.0, rv, eps, e, u, v);
  EXPECT_NEAR(e, limit, 1e-12 * limit);
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, 0.0);
}

// Numerical averages of a radial function f: over a ball of radius a whose
// centre lies at distance c from the origin, by Simpson's rule in the radius
// within the ball and the cosine of the angle to the axis.
double ball_average(const std::function<double(double)>& f, double c, double a, int n = 800) {
  auto simpson = [n](const std::function<double(double)>& g, double lo, double hi) {
    const double h = (hi - lo) / n;
    double s = g(lo) + g(hi);
    for (int k = 1; k < n; ++k) s += (k % 2 ? 4.0 : 2.0) * g(lo + k * h);
    return s * h / 3.0;
  };
  const double shells = simpson(
      [&](double rho) {
        return rho * rho * simpson([&](double mu) { return f(std::sqrt(c * c + rho * rho + 2.0 * c * rho * mu)); }, -1, 1);
      },
      0.0, a);
  return shells * 2.0 * M_PI / (4.0 / 3.0 * M_PI * a * a * a);
}

TEST(VdwPairFunctions, SmoothedFormsAreAveragesOfThePlainOnes) {
  const double rv = 3.2, eps = 0.4;
  const GaussianPair plain{lj2_fit()};
  auto f = [&](double rho) { return plain.energy(rho * rho, rv, eps); };
  // Convolution with a normalised Gaussian proportional to exp(-s^2 / w):
  // variance w/2 per axis, summed on a grid (the integrand is smooth and
  // decays fast, so the plain sum converges quickly).
  const SmoothedGaussianPair dem{lj2_fit(), false};
  for (double w : {0.3, 1.1}) {
    for (double r : {0.0, 1.7, 3.4, 5.0}) {
      const double sigma = std::sqrt(w / 2.0), h = sigma / 6.0, lim = 8.0 * sigma;
      const int m = static_cast<int>(lim / h);
      double sum = 0.0;
      for (int a = -m; a <= m; ++a)
        for (int b = -m; b <= m; ++b)
          for (int c = -m; c <= m; ++c) {
            const double x = a * h, y = b * h, z = c * h;
            const double d2 = (r - x) * (r - x) + y * y + z * z;
            sum += plain.energy(d2, rv, eps) * std::exp(-(x * x + y * y + z * z) / w);
          }
      sum *= h * h * h / std::pow(M_PI * w, 1.5);
      EXPECT_NEAR(dem.energy(r * r, rv, eps, w), sum, 1e-9 * std::max(1.0, std::fabs(sum))) << "w " << w << " r " << r;
    }
  }
  // Ball average centred on one site, at the distance of the other.
  const SmoothedGaussianPair tophat{lj2_fit(), true};
  for (double w : {0.4, 1.5}) {
    for (double r : {0.0, 0.05, 1.0, 3.0, 4.5}) {
      const double ref = ball_average(f, r, w);
      EXPECT_NEAR(tophat.energy(r * r, rv, eps, w), ref, 1e-8 * std::max(1.0, std::fabs(ref))) << "w " << w << " r " << r;
    }
  }
  // STOPHAT: the 12-6 energy averaged over a ball of radius t whose nearest
  // point lies at distance r.
  auto lj = [&](double rho) { return LennardJonesPair::energy(rho * rho, rv, eps); };
  for (double t : {0.3, 0.8}) {
    const StophatLennardJonesPair hat(t);
    for (double r : {2.5, 3.3, 4.6}) {
      const double ref = ball_average(lj, r + t, t);
      EXPECT_NEAR(hat.energy(r * r, rv, eps), ref, 1e-7 * std::max(1.0, std::fabs(ref))) << "t " << t << " r " << r;
    }
  }
}

}  // namespace
}  // namespace varnos
