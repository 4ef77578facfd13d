// The multipole pair interaction: hand-computed energies of simple pairs, the
// force terms as minus the derivative of the energy with respect to the pair
// vector, and the torques as minus the derivative with respect to a rotation
// of one site's multipoles, for the permanent and the polarisation parts with
// Thole damping and every scale factor in play.
#include <gtest/gtest.h>

#include <cmath>

#include "electrostatics/mpole_pair_kernel.h"

namespace varnos {
namespace {

// Small builders make SiteMoments values, which go with a pair vector and its radial factors
// straight into the kernel, so no global tables are involved. The first test compares energies
// with closed formulas. The derivative tests call the kernel twice over: gradient_terms asks for
// forces and torques, while potential rebuilds the matching energy at shifted vectors or rotated
// sites for central differences. Both must use the same scale factors, damping arguments and
// mutual setting, or the comparison loses its meaning.
constexpr double kF = 332.063714;

SiteMoments charge(double q) {
  SiteMoments s;
  s.c = q;
  return s;
}

SiteMoments dipole(double x, double y, double z) {
  SiteMoments s;
  s.d[0] = x;
  s.d[1] = y;
  s.d[2] = z;
  return s;
}

// The vector r runs from site a to site b. The charge and dipole case fixes this sign: a positive
// charge at a and a dipole at b pointing along r, away from the charge, must give a negative
// energy.
double permanent_energy(const SiteMoments& a, const SiteMoments& b, const double r[3]) {
  double rr[6];
  bare_radial(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], rr);
  PairTerms t;
  permanent_pair<false>(a, b, r, rr, kF, t);
  return t.energy;
}

TEST(MultipolePair, HandComputedEnergies) {
  const double r = 2.5, mu = 0.7, q = 0.8;
  SiteMoments quad;
  const double qzz = 0.45;
  // These diagonal values make the quadrupole traceless, so on the axis only r.Q.r = qzz r^2
  // contributes. Times 3 / r^5 this gives 3 q qzz / r^3, about 22.95 with the constant; there is
  // no further factor of 1/3 in this quadrupole convention.
  quad.q[0][0] = quad.q[1][1] = -0.5 * qzz;
  quad.q[2][2] = qzz;
  struct Case {
    const char* name;
    SiteMoments a, b;
    double r[3];
    double expected;
  } cases[] = {
      {"two unit charges", charge(1.0), charge(1.0), {0.0, 0.0, 1.0}, kF},
      {"charge and dipole along r", charge(q), dipole(0.0, 0.0, mu), {0.0, 0.0, r}, -kF * q * mu / (r * r)},
      {"dipoles head to tail", dipole(mu, 0.0, 0.0), dipole(mu, 0.0, 0.0), {r, 0.0, 0.0}, -2.0 * kF * mu * mu / (r * r * r)},
      {"dipoles side by side", dipole(0.0, mu, 0.0), dipole(0.0, mu, 0.0), {r, 0.0, 0.0}, kF * mu * mu / (r * r * r)},
      {"charge and quadrupole on axis", charge(q), quad, {0.0, 0.0, r}, 3.0 * kF * q * qzz / (r * r * r)},
  };
  for (const Case& c : cases) EXPECT_NEAR(permanent_energy(c.a, c.b, c.r), c.expected, 1e-12 * kF) << c.name;
}

// Two sites with every component, induced dipoles of both sets, polarizable.
SiteMoments site(int seed) {
  SiteMoments s;
  // The seed shifts some components so that the two sites differ: the charge is 0.2 for seed 1 and
  // 0.1 for seed 2. The quadrupole stays symmetric, but its trace is 0.25 - v rather than zero.
  const double v = 0.1 * seed;
  s.c = 0.3 - v;
  const double d[3] = {0.21 + v, -0.13, 0.34 - v};
  const double q[3][3] = {{0.3, 0.05 + v, -0.12}, {0.05 + v, -0.2, 0.07}, {-0.12, 0.07, 0.15 - v}};
  const double u[3] = {0.05, -0.11 + v, 0.08}, w[3] = {-0.07, 0.04, 0.12 - v};
  for (int m = 0; m < 3; ++m) {
    s.d[m] = d[m];
    s.u[m] = u[m];
    s.v[m] = w[m];
    for (int n = 0; n < 3; ++n) s.q[m][n] = q[m][n];
  }
  return s;
}

// Rotation of a site's permanent multipoles by angle t about axis e.
SiteMoments rotated(const SiteMoments& s, int e, double t) {
  double a[3][3] = {};
  // Cyclic order of the remaining axes gives a right-handed turn, which sets the sign of the
  // torques compared below.
  const int i = (e + 1) % 3, j = (e + 2) % 3;
  a[e][e] = 1.0;
  a[i][i] = a[j][j] = std::cos(t);
  a[j][i] = std::sin(t);
  a[i][j] = -std::sin(t);
  // Copying the whole site keeps the charge and both induced dipole sets as they are. The torque
  // is the derivative with respect to the permanent multipoles alone, so u and v must not turn
  // with them.
  SiteMoments o = s;
  for (int m = 0; m < 3; ++m) {
    o.d[m] = 0.0;
    for (int n = 0; n < 3; ++n) o.d[m] += a[m][n] * s.d[n];
  }
  for (int m = 0; m < 3; ++m)
    for (int n = 0; n < 3; ++n) {
      o.q[m][n] = 0.0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) o.q[m][n] += a[m][k] * s.q[k][l] * a[n][l];
    }
  return o;
}

// The pair vector has length sqrt(4.26), about 2.06, and no zero component, so each force
// direction is exercised. The three scale factors differ from one another, so exchanging two of
// them would show up in the results.
struct Scene {
  double r[3] = {1.1, -0.7, 1.6};
  double rootp = 0.95;  // polarizability roots: damping active at this distance
  PolarScaleFactors sc{0.8, 0.6, 0.9, true};
};

double r2_of(const double r[3]) { return r[0] * r[0] + r[1] * r[1] + r[2] * r[2]; }

// The energy whose derivatives the gradient terms are: the permanent energy
// (polar false) or Phi = E_p(u, P) + E_p(v, D) + f U (s3 R3 S - s5 R5 Pi) / 2.
double potential(bool polar, const SiteMoments& a, const SiteMoments& b, const double r[3], const Scene& s,
                 bool with_mutual) {
  double rr[6];
  const double r2 = r2_of(r);
  bare_radial(r2, rr);
  PairTerms t;
  if (!polar) {
    // The 0.7 stands for a permanent scale factor folded into the constant; gradient_terms must
    // use the same value.
    permanent_pair<false>(a, b, r, rr, kF * 0.7, t);
    return t.energy;
  }
  // Damping is worked out anew from the displaced distance, so the differences also contain the
  // derivative of the damping factors.
  const TholeFactors th = thole_damping(std::sqrt(r2), s.rootp, s.rootp, 0.39, 0.5);
  // This call gives the energy of the u dipoles with the P factor; the other two factors are zero
  // because only the energy is read.
  polar_pair<false>(a, b, r, r2, rr, th, PolarScaleFactors{s.sc.p, 0, 0, true}, kF, t);
  double e = t.energy;
  SiteMoments av = a, bv = b;
  for (int c = 0; c < 3; ++c) {
    // The energy is taken from the u slot, so v is moved there to obtain the second half, scaled
    // by D.
    av.u[c] = a.v[c];
    bv.u[c] = b.v[c];
  }
  polar_pair<false>(av, bv, r, r2, rr, th, PolarScaleFactors{s.sc.d, 0, 0, true}, kF, t);
  e += t.energy;
  // The induced-induced part couples the u set of one site with the v set of the other, both ways
  // round, hence the factor of one half. It uses the damped radial terms rr[1] and rr[2] and its
  // own scale factor.
  if (with_mutual) {
    const double ss = kernel::dot(a.u, b.v) + kernel::dot(a.v, b.u);
    const double pp = kernel::dot(a.u, r) * kernel::dot(b.v, r) + kernel::dot(a.v, r) * kernel::dot(b.u, r);
    e += 0.5 * kF * s.sc.u * (th.s3 * rr[1] * ss - th.s5 * rr[2] * pp);
  }
  return e;
}

PairTerms gradient_terms(bool polar, const SiteMoments& a, const SiteMoments& b, const Scene& s) {
  double rr[6];
  const double r2 = r2_of(s.r);
  bare_radial(r2, rr);
  PairTerms t;
  if (!polar) {
    permanent_pair<true>(a, b, s.r, rr, kF * 0.7, t);
  } else {
    const TholeFactors th = thole_damping(std::sqrt(r2), s.rootp, s.rootp, 0.39, 0.5);
    // If damping were inactive at this distance, the derivative checks could pass without testing
    // the damping terms at all.
    EXPECT_TRUE(th.damped);
    polar_pair<true>(a, b, s.r, r2, rr, th, s.sc, kF, t);
  }
  return t;
}

struct KernelCase {
  const char* name;
  bool polar;
  bool mutual;  // polar only: induced-induced terms in the force
};

class PairDerivatives : public ::testing::TestWithParam<KernelCase> {};

TEST_P(PairDerivatives, ForceAndTorquesAreEnergyDerivatives) {
  const KernelCase& c = GetParam();
  Scene s;
  // The flag tells the kernel whether to put induced-induced terms in the force, and the same flag
  // goes to potential below, so that energy and force describe the same model.
  s.sc.mutual = c.mutual;
  const SiteMoments a = site(1), b = site(2);
  const PairTerms t = gradient_terms(c.polar, a, b, s);
  const double h = 1e-6;
  for (int e = 0; e < 3; ++e) {
    double rp[3] = {s.r[0], s.r[1], s.r[2]}, rm[3] = {s.r[0], s.r[1], s.r[2]};
    rp[e] += h;
    rm[e] -= h;
    const double de = (potential(c.polar, a, b, rp, s, c.mutual) - potential(c.polar, a, b, rm, s, c.mutual)) / (2 * h);
    // The force is minus the derivative with respect to r. The absolute 1e-7 covers components
    // near zero, where rounding divided by the small step outweighs a purely relative tolerance.
    EXPECT_NEAR(t.force[e], -de, 1e-6 * std::fabs(de) + 1e-7) << c.name << " force " << e;
    // The mutual term is left out here even in the mutual case: it holds only induced dipoles,
    // which stay fixed under the rotation, so it would cancel in the difference.
    const double dti = (potential(c.polar, rotated(a, e, h), b, s.r, s, false) -
                        potential(c.polar, rotated(a, e, -h), b, s.r, s, false)) / (2 * h);
    EXPECT_NEAR(t.torque_i[e], -dti, 1e-6 * std::fabs(dti) + 1e-7) << c.name << " torque i " << e;
    const double dtk = (potential(c.polar, a, rotated(b, e, h), s.r, s, false) -
                        potential(c.polar, a, rotated(b, e, -h), s.r, s, false)) / (2 * h);
    EXPECT_NEAR(t.torque_k[e], -dtk, 1e-6 * std::fabs(dtk) + 1e-7) << c.name << " torque k " << e;
  }
}

// The permanent case ignores its mutual flag, as potential returns before reading it. The other
// two cases run the same polarisation code with and without the induced-induced force.
INSTANTIATE_TEST_SUITE_P(Parts, PairDerivatives,
                         ::testing::Values(KernelCase{"permanent", false, true}, KernelCase{"mutual", true, true},
                                           KernelCase{"direct", true, false}));

// Exact zero is expected, not merely a small number, because each polarisation term carries an
// induced dipole as a factor. The permanent multipoles stay nonzero, so a permanent contribution
// leaking into these terms would be caught.
TEST(MultipolePair, ZeroInducedDipolesGiveNoPolarisation) {
  Scene s;
  SiteMoments a = site(1), b = site(2);
  for (int c = 0; c < 3; ++c) a.u[c] = a.v[c] = b.u[c] = b.v[c] = 0.0;
  const PairTerms t = gradient_terms(true, a, b, s);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(t.force[c], 0.0);
    EXPECT_EQ(t.torque_i[c], 0.0);
    EXPECT_EQ(t.torque_k[c], 0.0);
  }
}

}  // namespace
}  // namespace varnos
