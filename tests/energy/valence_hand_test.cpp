// Hand-computed cases of the valence terms: values of each form at chosen
// geometries, the folding of improper dihedrals, the damping of smoothed
// torsions, the chirality rule of the torsion-torsion term, the active-atom
// and group rules, and degenerate geometries that must contribute nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "energy/bicubic.h"
#include "energy/torsion_terms.h"
#include "energy/valence_fixture.h"
#include "support/finite_difference.h"

namespace varnos::testing::valence_fixture {
namespace {

constexpr double kPi = std::numbers::pi;
double rad(double deg) { return deg * kPi / 180.0; }

// Three-point angle at the origin: a on +x at distance 1.3, c at angle theta
// in the xy-plane at distance 1.1.
void angle_geometry(double theta, int extra_atoms = 0) {
  // Straight angles exactly on the axis, so that the bending plane is undefined.
  const double cx = theta == 180.0 ? -1.0 : theta == 0.0 ? 1.0 : std::cos(rad(theta));
  const double cy = theta == 180.0 || theta == 0.0 ? 0.0 : std::sin(rad(theta));
  double xyz[8][3] = {{1.3, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.1 * cx, 1.1 * cy, 0.0}};
  set_atoms(3 + extra_atoms, xyz);
}

// Four points a, b, c, d with b at the origin, c on +z and dihedral phi.
void dihedral_geometry(double phi) {
  const double xyz[4][3] = {{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.5}, {std::cos(rad(phi)), std::sin(rad(phi)), 1.5}};
  set_atoms(4, xyz);
}

// ---------------------------------------------------------------------------

TEST(ValenceHand, BondForms) {
  struct Case {
    const char* form;
    double r, cubic, quartic, energy, dedr;
  };
  // k = 100, r0 = 1.5, bondunit 1.
  const double x40 = std::exp(-40.0), x06 = std::exp(0.6);
  const Case cases[] = {
      {"HARMONIC", 1.7, 0.0, 0.0, 4.0, 40.0},
      {"HARMONIC", 1.7, -2.0, 3.0, 2.88, 25.6},
      {"HARMONIC", 1.5, -2.0, 3.0, 0.0, 0.0},
      {"MORSE", 1.5, 0.0, 0.0, 0.0, 0.0},
      {"MORSE", 21.5, 0.0, 0.0, 25.0 * (1.0 - x40) * (1.0 - x40), 100.0 * (1.0 - x40) * x40},
      {"MORSE", 1.2, 0.0, 0.0, 25.0 * (1.0 - x06) * (1.0 - x06), 100.0 * (1.0 - x06) * x06},
      {"QUARTIC", 1.7, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " r=" + std::to_string(c.r));
    reset_valence_term_state();
    const double xyz[2][3] = {{c.r, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    set_atoms(2, xyz);
    add_bond(1, 2, 100.0, 1.5);
    valence_units.bondtype = c.form;
    valence_units.bond_cubic = c.cubic;
    valence_units.bond_quartic = c.quartic;
    ebond();
    EXPECT_NEAR(energy_components.energy_bond, c.energy, 1e-12);
    ebond1();
    EXPECT_NEAR(energy_components.energy_bond, c.energy, 1e-12);
    EXPECT_NEAR(energy_gradient.gradient_bond(1, 1), c.dedr, 1e-12);
    EXPECT_NEAR(energy_gradient.gradient_bond(1, 2), -c.dedr, 1e-12);
    // The virial of one bond is ab outer (de ab): here only its xx element.
    EXPECT_NEAR(energy_gradient.virial(1, 1), c.r * c.dedr, 1e-11);
  }
  // The Morse derivative changes sign only at the ideal length.
  EXPECT_LT(100.0 * (1.0 - x06) * x06, 0.0);
}

TEST(ValenceHand, CoincidingBondAtomsGiveEnergyWithoutGradient) {
  reset_valence_term_state();
  const double xyz[2][3] = {{0.4, 0.4, 0.4}, {0.4, 0.4, 0.4}};
  set_atoms(2, xyz);
  add_bond(1, 2, 100.0, 1.5);
  valence_units.bondunit = 1.1;
  valence_units.bond_cubic = -2.0;
  valence_units.bond_quartic = 3.0;
  ebond1();
  EXPECT_NEAR(energy_components.energy_bond, 1.1 * 100.0 * 2.25 * (1.0 + 3.0 + 3.0 * 2.25), 1e-10);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(energy_gradient.gradient_bond(k, 1), 0.0);
}

TEST(ValenceHand, AngleForms) {
  struct Case {
    const char* form;
    double theta, k, ideal, fold, energy;
    bool zero_gradient;
  };
  // Default angle unit (pi/180)^2: LINEAR and FOURIER carry f = 2 and 2/n^2.
  const double u = 0.00030461741978670857;
  const Case cases[] = {
      {"HARMONIC", 180.0, 50.0, 180.0, 0.0, 0.0, true},
      {"HARMONIC", 180.0, 50.0, 120.0, 0.0, u * 50.0 * 3600.0, true},
      {"HARMONIC", 100.0, 50.0, 110.0, 0.0, u * 50.0 * 100.0, false},
      {"LINEAR", 180.0, 12.0, 180.0, 0.0, 0.0, true},
      {"LINEAR", 90.0, 12.0, 180.0, 0.0, 24.0, false},
      {"LINEAR", 0.0, 12.0, 180.0, 0.0, 48.0, true},
      {"FOURIER", 60.0, 10.0, 180.0, 1.0, 10.0, false},
      {"FOURIER", 45.0, 10.0, 0.0, 2.0, 5.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " theta=" + std::to_string(c.theta));
    reset_valence_term_state();
    angle_geometry(c.theta);
    add_angle(1, 2, 3, 0, c.form, c.k, c.ideal, c.fold);
    eangle();
    EXPECT_NEAR(energy_components.energy_angle, c.energy, 1e-10);
    eangle1();
    EXPECT_NEAR(energy_components.energy_angle, c.energy, 1e-10);
    double gmax = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) gmax = std::max(gmax, std::fabs(energy_gradient.gradient_angle(k, i)));
    if (c.zero_gradient)
      EXPECT_LT(gmax, 1e-9);
    else
      EXPECT_GT(gmax, 1e-3);
  }
}

TEST(ValenceHand, InPlaneAngleWithCentreInPlaneIsTheOrdinaryAngle) {
  // d in the plane of a, b, c: the projection leaves b where it is.
  reset_valence_term_state();
  angle_geometry(105.0, 1);
  atom_table.x(4) = -0.6, atom_table.y(4) = -0.9, atom_table.z(4) = 0.0;
  add_angle(1, 2, 3, 4, "IN-PLANE", 60.0, 118.0);
  add_angle(1, 2, 3, 0, "HARMONIC", 60.0, 118.0);
  eangle1();
  const double both = energy_components.energy_angle;
  EXPECT_NEAR(both, 2.0 * 60.0 * 0.00030461741978670857 * 13.0 * 13.0, 1e-10);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(energy_gradient.gradient_angle(k, 4), 0.0, 1e-12);

  // Tested with its four atoms: it counts when only d is active.
  for (int i = 1; i <= 3; ++i) active_atoms.atom_active(i) = false;
  eangle();
  EXPECT_NEAR(energy_components.energy_angle, both / 2.0, 1e-12);
}

TEST(ValenceHand, StretchBendCoupling) {
  // Angle at its ideal value with both bonds stretched: no energy, but a
  // bending force; opened beyond ideal with short bonds: negative energy.
  reset_valence_term_state();
  angle_geometry(100.0);
  add_bond(1, 2, 300.0, 1.2);
  add_bond(2, 3, 300.0, 1.0);
  add_angle(1, 2, 3, 0, "HARMONIC", 50.0, 100.0);
  StrbndTerms& sb = strbnd_terms;
  sb.strbnd_count = 1;
  sb.strbnd_list.assign(3, 1, 0);
  sb.strbnd_list(1, 1) = 1, sb.strbnd_list(2, 1) = 1, sb.strbnd_list(3, 1) = 2;
  sb.strbnd_k.assign(2, 1, 0.0);
  sb.strbnd_k(1, 1) = 10.0, sb.strbnd_k(2, 1) = 20.0;
  estrbnd1();
  EXPECT_NEAR(energy_components.energy_strbnd, 0.0, 1e-12);
  EXPECT_GT(std::fabs(energy_gradient.gradient_strbnd(2, 3)), 1e-3);

  angle_params.angle_ideal(1) = 90.0;
  bond_params.bond_length(1) = 1.5;
  bond_params.bond_length(2) = 1.3;
  estrbnd();
  const double e = energy_components.energy_strbnd;
  const double expected = 10.0 * (kPi / 180.0) * (10.0 * (1.3 - 1.5) + 20.0 * (1.1 - 1.3));
  EXPECT_NEAR(e, expected, 1e-10);
  EXPECT_LT(e, 0.0);

  // Linear angle: finite gradient from the bond-length parts alone.
  angle_geometry(180.0);
  estrbnd1();
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(energy_gradient.gradient_strbnd(k, i)));
  EXPECT_NEAR(energy_gradient.gradient_strbnd(2, 1), 0.0, 1e-9);
}

TEST(ValenceHand, UreyBradleyIgnoresTheCentre) {
  reset_valence_term_state();
  angle_geometry(100.0);
  UreyTerms& ub = urey_terms;
  ub.urey_count = 1;
  ub.urey_list.assign(3, 1, 0);
  ub.urey_list(1, 1) = 1, ub.urey_list(2, 1) = 2, ub.urey_list(3, 1) = 3;
  const double d13 = std::sqrt(1.69 + 1.21 - 2.0 * 1.3 * 1.1 * std::cos(rad(100.0)));
  ub.urey_k.assign(1, 30.0);
  ub.urey_distance.assign(1, d13 - 0.1);
  active_atoms.atom_active(1) = active_atoms.atom_active(3) = false;
  eurey1();
  EXPECT_EQ(energy_components.energy_urey, 0.0);
  active_atoms.atom_active(3) = true;
  active_atoms.atom_active(2) = false;
  eurey1();
  EXPECT_NEAR(energy_components.energy_urey, 30.0 * 0.01, 1e-12);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(energy_gradient.gradient_urey(k, 2), 0.0);
}

TEST(ValenceHand, AngleAngleAtALinearAngle) {
  // First angle 1-2-3 at 100 degrees (ideal 95), second angle 4-2-5 linear
  // (ideal 170): the energy routine adds u k dt1 dt2, the gradient routine
  // skips the term, whose bending plane is undefined.
  reset_valence_term_state();
  angle_geometry(100.0, 2);
  atom_table.x(4) = 0.0, atom_table.y(4) = 0.0, atom_table.z(4) = 1.2;
  atom_table.x(5) = 0.0, atom_table.y(5) = 0.0, atom_table.z(5) = -1.4;
  add_angle(1, 2, 3, 0, "HARMONIC", 1.0, 95.0);
  add_angle(4, 2, 5, 0, "HARMONIC", 1.0, 170.0);
  AngangTerms& aa = angang_terms;
  aa.angang_count = 1;
  aa.angang_list.assign(2, 1, 0);
  aa.angang_list(1, 1) = 1, aa.angang_list(2, 1) = 2;
  aa.angang_k.assign(1, 8.0);
  eangang();
  EXPECT_NEAR(energy_components.energy_angang, 0.00030461741978670857 * 8.0 * 5.0 * 10.0, 1e-12);
  eangang1();
  EXPECT_EQ(energy_components.energy_angang, 0.0);
}

TEST(ValenceHand, OutOfPlaneBend) {
  // Trivalent centre b = 2 at the origin with a, c in the xy-plane and d
  // lifted by h: the bend angle is atan(h / planar distance) of d.
  for (const char* convention : {"W-D-C", "ALLINGER", "NONE"}) {
    for (double lift : {0.0, 0.5, -0.5}) {
      SCOPED_TRACE(std::string(convention) + " lift=" + std::to_string(lift));
      reset_valence_term_state();
      const double xyz[4][3] = {{1.2, 0.3, 0.0}, {0.0, 0.0, 0.0}, {-0.5, 1.1, 0.0}, {-0.7, -1.0, lift}};
      set_atoms(4, xyz);
      add_angle(1, 2, 3, 4, "IN-PLANE", 1.0, 120.0);
      OpbendTerms& ob = opbend_terms;
      ob.opbend_count = 1;
      ob.opbend_list.assign(1, 1);
      ob.opbend_k.assign(1, 20.0);
      angle_units.opbendtype = convention;
      eopbend1();
      const double e = energy_components.energy_opbend;
      if (lift == 0.0 || std::string(convention) == "NONE") {
        EXPECT_EQ(e, 0.0);
        for (int i = 1; i <= 4; ++i)
          for (int k = 1; k <= 3; ++k) EXPECT_EQ(energy_gradient.gradient_opbend(k, i), 0.0);
        continue;
      }
      double chi;
      if (std::string(convention) == "W-D-C") {
        chi = std::atan(0.5 / std::sqrt(0.49 + 1.0)) * 180.0 / kPi;
      } else {
        // Angle of b-d against the plane through a, c, d.
        const double n[3] = {(xyz[0][1] - xyz[3][1]) * (xyz[2][2] - xyz[3][2]) - (xyz[0][2] - xyz[3][2]) * (xyz[2][1] - xyz[3][1]),
                             (xyz[0][2] - xyz[3][2]) * (xyz[2][0] - xyz[3][0]) - (xyz[0][0] - xyz[3][0]) * (xyz[2][2] - xyz[3][2]),
                             (xyz[0][0] - xyz[3][0]) * (xyz[2][1] - xyz[3][1]) - (xyz[0][1] - xyz[3][1]) * (xyz[2][0] - xyz[3][0])};
        const double db[3] = {xyz[3][0], xyz[3][1], xyz[3][2]};
        const double s = (n[0] * db[0] + n[1] * db[1] + n[2] * db[2]) /
                         std::sqrt((n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * (db[0] * db[0] + db[1] * db[1] + db[2] * db[2]));
        chi = std::asin(std::fabs(s)) * 180.0 / kPi;
      }
      EXPECT_NEAR(e, 0.00030461741978670857 * 20.0 * chi * chi, 1e-10);
    }
  }
}

TEST(ValenceHand, OutOfPlaneDistanceIsEvenInTheSide) {
  // Centre a = 1 at height h above the plane of b, c, d (z = 0), with odd
  // coefficients on: the energy is the same on both sides.
  for (double h : {0.3, -0.3}) {
    reset_valence_term_state();
    const double xyz[4][3] = {{0.1, 0.2, h}, {1.0, 0.0, 0.0}, {-0.5, 0.9, 0.0}, {-0.5, -0.9, 0.0}};
    set_atoms(4, xyz);
    OpdistTerms& od = opdist_terms;
    od.opdist_count = 1;
    od.opdist_list.assign(4, 1, 0);
    for (int m = 1; m <= 4; ++m) od.opdist_list(m, 1) = m;
    od.opdist_k.assign(1, 40.0);
    angle_units.opdist_cubic = -0.4, angle_units.opdist_pentic = 0.2;
    eopdist();
    const double d = 0.3;
    EXPECT_NEAR(energy_components.energy_opdist, 40.0 * d * d * (1.0 - 0.4 * d + 0.2 * d * d * d), 1e-12);
  }
}

TEST(ValenceHand, ImproperDihedralFolding) {
  struct Case {
    double phi, ideal, dt_degrees;
  };
  const Case cases[] = {
      {30.0, 30.0, 0.0},   {-30.0, 30.0, 0.0},   {25.0, 0.0, 25.0},    {-25.0, 0.0, -25.0},
      {-170.0, 180.0, 10.0}, {170.0, 180.0, -10.0}, {40.0, -30.0, 10.0}, {0.0, 60.0, -60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("phi=" + std::to_string(c.phi) + " ideal=" + std::to_string(c.ideal));
    reset_valence_term_state();
    dihedral_geometry(c.phi);
    ImpropTerms& ip = improp_terms;
    ip.improp_count = 1;
    ip.improp_list.assign(4, 1, 0);
    for (int m = 1; m <= 4; ++m) ip.improp_list(m, 1) = m;
    ip.improp_k.assign(1, 25.0);
    ip.improp_ideal.assign(1, c.ideal);
    valence_units.impropunit = 1.3;
    eimprop1();
    const double dt = rad(c.dt_degrees);
    EXPECT_NEAR(energy_components.energy_improp, 1.3 * 25.0 * dt * dt, 1e-10);
  }
}

TEST(ValenceHand, ImproperTorsionTwoFold) {
  // Only V2 with phase 180: V2 (1 - cos 2 phi).
  for (double phi : {0.0, 45.0, 90.0, -90.0, 180.0}) {
    reset_valence_term_state();
    dihedral_geometry(phi);
    ImptorTerms& it = imptor_terms;
    it.imptor_count = 1;
    it.imptor_list.assign(4, 1, 0);
    for (int m = 1; m <= 4; ++m) it.imptor_list(m, 1) = m;
    for (int n = 1; n <= 3; ++n) it.fold(n).assign(4, 1, 0.0);
    set_fold(it.imptor_fold2, 1, 1.5, 180.0);
    eimptor();
    EXPECT_NEAR(energy_components.energy_imptor, 1.5 * (1.0 - std::cos(rad(2.0 * phi))), 1e-12) << phi;
  }
}

TEST(ValenceHand, TorsionDampingFactors) {
  PotentialSmoothing& ps = potential_smoothing;
  struct Case {
    const char* method;
    double deform, diffuse;
    double expected[7];
  };
  const double s = std::sin(0.6);
  const Case cases[] = {
      {"DEM", 1.0, 0.01, {0, std::exp(-0.01), std::exp(-0.04), std::exp(-0.09), std::exp(-0.16), std::exp(-0.25), std::exp(-0.36)}},
      {"TOPHAT", 0.6, 1.0, {0, s / 0.6, std::sin(1.2) / 1.2, std::sin(1.8) / 1.8, std::sin(2.4) / 2.4, std::sin(3.0) / 3.0, 0.0}},
      {"STOPHAT", kPi / 2.0, 1.0, {0, 2.0 / kPi, 0.0, 0.0, 0.0, 0.0, 0.0}},
      {"TOPHAT", 4.0, 1.0, {0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
      {"OTHER", 1.0, 0.01, {0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
      {"DEM", 0.0, 0.01, {0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " w=" + std::to_string(c.deform * c.diffuse));
    ps = PotentialSmoothing{};
    ps.use_smoothing = true;
    ps.use_dem = std::string(c.method) == "DEM";
    ps.use_tophat = std::string(c.method) == "TOPHAT";
    ps.use_stophat = std::string(c.method) == "STOPHAT";
    ps.deform = c.deform;
    ps.diffuse_torsion = c.diffuse;
    const TorsionDamping d = torsion_damping();
    EXPECT_FALSE(d.per_torsion);
    for (int n = 1; n <= 6; ++n) EXPECT_NEAR(d.factor[n], c.expected[n], 1e-15) << n;
  }

  // GDA: widths 2, 2, 4, 4 with DIFFUSE-TORSION 0.0225 give w_t = 0.0225.
  ps = PotentialSmoothing{};
  ps.use_smoothing = ps.use_gda = true;
  ps.deform = 200.0;
  ps.m2.assign(4, 0.0);
  ps.m2(1) = ps.m2(2) = 2.0;
  ps.m2(3) = ps.m2(4) = 4.0;
  TorsionDamping d = torsion_damping();
  ASSERT_TRUE(d.per_torsion);
  d.for_torsion(1, 2, 3, 4);
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(d.factor[n], std::exp(-n * n * 0.0225), 1e-15) << n;
  // Doubling DIFFUSE-TORSION acts like doubling every width.
  ps.diffuse_torsion = 0.045;
  d = torsion_damping();
  d.for_torsion(1, 2, 3, 4);
  EXPECT_NEAR(d.factor[2], std::exp(-4.0 * 0.045), 1e-15);
  // Without a positive DEFORM the factors stay 1, whatever the widths.
  ps.deform = 0.0;
  d = torsion_damping();
  d.for_torsion(1, 2, 3, 4);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(d.factor[n], 1.0);
}

TEST(ValenceHand, SmoothedTorsionEnergy) {
  // Folds 1 and 2 at phi = 50 degrees under TOPHAT with w = pi/2: fold 1 is
  // damped by 2/pi and fold 2 switched off; with w = 0 the smoothed and the
  // plain energies and gradients agree.
  reset_valence_term_state();
  dihedral_geometry(50.0);
  add_torsion(1, 2, 3, 4, {0.8, -1.3, 0.0, 0.0, 0.0, 0.0});
  valence_units.torsionunit = 1.2;
  etors1();
  const double plain = energy_components.energy_tors;
  const Array2<double> gplain = energy_gradient.gradient_tors;
  EXPECT_NEAR(plain, 1.2 * (0.8 * (1.0 + std::cos(rad(50.0))) - 1.3 * (1.0 - std::cos(rad(100.0)))), 1e-12);

  PotentialSmoothing& ps = potential_smoothing;
  ps.use_smoothing = ps.use_tophat = true;
  ps.diffuse_torsion = 1.0;
  ps.deform = kPi / 2.0;
  etors();
  EXPECT_NEAR(energy_components.energy_tors, 1.2 * 0.8 * (1.0 + std::cos(rad(50.0))) * 2.0 / kPi, 1e-12);

  ps.deform = 0.0;
  etors1();
  EXPECT_EQ(energy_components.energy_tors, plain);
  EXPECT_LT(gradient_deviation(energy_gradient.gradient_tors, gplain), 1e-15);
}

TEST(ValenceHand, PiOrbitalTorsion) {
  // Bond c-d along x; a, b on c and e, g on d.  Planar: no energy; the
  // second pair turned by 90 degrees: 2 k pitorsunit.
  for (double twist : {0.0, 90.0}) {
    reset_valence_term_state();
    const double cz = std::cos(rad(twist)), sz = std::sin(rad(twist));
    const double xyz[6][3] = {{-0.7, 1.2, 0.0},      {-0.7, -1.2, 0.0},      {0.0, 0.0, 0.0},
                              {1.4, 0.0, 0.0},       {2.1, 1.2 * cz, 1.2 * sz}, {2.1, -1.2 * cz, -1.2 * sz}};
    set_atoms(6, xyz);
    PitorsTerms& pt = pitors_terms;
    pt.pitors_count = 1;
    pt.pitors_list.assign(6, 1, 0);
    for (int m = 1; m <= 6; ++m) pt.pitors_list(m, 1) = m;
    pt.pitors_k.assign(1, 6.0);
    valence_units.pitorsunit = 0.9;
    epitors1();
    EXPECT_NEAR(energy_components.energy_pitors, twist == 0.0 ? 0.0 : 2.0 * 6.0 * 0.9, 1e-12);
    for (int i = 1; i <= 6; ++i)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(energy_gradient.gradient_pitors(k, i), 0.0, 1e-12);
  }
}

TEST(ValenceHand, StretchTorsionAtIdealLength) {
  // Central bond at its ideal length: no energy, and only the stretch force
  // strtorunit F along the bond, F = sum k_n (1 + cos n phi) with phases 0.
  reset_valence_term_state();
  dihedral_geometry(40.0);
  add_torsion(1, 2, 3, 4, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  for (int n = 1; n <= 3; ++n) set_fold(torsion_params.fold(n), 1, 0.0, 0.0);
  add_bond(2, 3, 300.0, 1.5);
  StrtorTerms& st = strtor_terms;
  st.strtor_count = 1;
  st.strtor_list.assign(2, 1, 0);
  st.strtor_list(1, 1) = 1, st.strtor_list(2, 1) = 1;
  st.strtor_k.assign(3, 1, 0.0);
  st.strtor_k(1, 1) = 2.0, st.strtor_k(2, 1) = -1.0, st.strtor_k(3, 1) = 0.5;
  valence_units.strtorunit = 1.1;
  estrtor1();
  EXPECT_EQ(energy_components.energy_strtor, 0.0);
  const double f = 2.0 * (1.0 + std::cos(rad(40.0))) - (1.0 + std::cos(rad(80.0))) + 0.5 * (1.0 + std::cos(rad(120.0)));
  const Array2<double>& g = energy_gradient.gradient_strtor;
  EXPECT_NEAR(g(3, 3), 1.1 * f, 1e-12);
  EXPECT_NEAR(g(3, 2), -1.1 * f, 1e-12);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(g(k, 1), 0.0, 1e-12);
    EXPECT_NEAR(g(k, 4), 0.0, 1e-12);
  }
}

// ---------------------------------------------------------------------------
// Torsion-torsion: grid values, orientation and chirality.

// Chain 1-2-3-4-5 with dihedrals phi1 over 1-2-3-4 and phi2 over 2-3-4-5;
// atom 3 gets two more neighbours 6 and 7 on opposite sides of the chain.
void tortor_chain(double phi1, double phi2, int z6, int z7) {
  reset_valence_term_state();
  // Zig-zag in the xy-plane for 2, 3, 4; atoms 1 and 5 placed by dihedral.
  const double b2[3] = {0.0, 0.0, 0.0}, b3[3] = {1.5, 0.0, 0.0}, b4[3] = {2.0, 1.4, 0.0};
  // a point at distance 1.5 from `at`, making 110 degrees with `from`-`at`, at dihedral phi about prev-from-at.
  auto place = [](const double* prev, const double* from, const double* at, double phi, double* out) {
    double bc[3], ab[3];
    for (int k = 0; k < 3; ++k) bc[k] = at[k] - from[k], ab[k] = from[k] - prev[k];
    const double lbc = std::sqrt(bc[0] * bc[0] + bc[1] * bc[1] + bc[2] * bc[2]);
    double e1[3] = {bc[0] / lbc, bc[1] / lbc, bc[2] / lbc};
    double n[3] = {ab[1] * e1[2] - ab[2] * e1[1], ab[2] * e1[0] - ab[0] * e1[2], ab[0] * e1[1] - ab[1] * e1[0]};
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& v : n) v /= ln;
    const double m[3] = {n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2], n[0] * e1[1] - n[1] * e1[0]};
    const double th = rad(110.0), p = rad(phi);
    for (int k = 0; k < 3; ++k)
      out[k] = at[k] + 1.5 * (-std::cos(th) * e1[k] + std::sin(th) * std::cos(p) * m[k] + std::sin(th) * std::sin(p) * n[k]);
  };
  double a5[3], a1[3];
  place(b2, b3, b4, phi2, a5);
  place(b4, b3, b2, phi1, a1);
  const double xyz[7][3] = {{a1[0], a1[1], a1[2]}, {b2[0], b2[1], b2[2]}, {b3[0], b3[1], b3[2]}, {b4[0], b4[1], b4[2]},
                            {a5[0], a5[1], a5[2]}, {1.9, -0.6, 1.1}, {1.9, -0.6, -1.1}};
  set_atoms(7, xyz);
  add_bond(1, 2, 1.0, 1.5);
  add_bond(2, 3, 1.0, 1.5);
  add_bond(3, 4, 1.0, 1.5);
  add_bond(3, 6, 1.0, 1.5);
  add_bond(3, 7, 1.0, 1.5);
  add_bond(4, 5, 1.0, 1.5);
  connect_from_bonds();
  atom_properties.atomic_number(6) = z6;
  atom_properties.atomic_number(7) = z7;
  atom_table.atom_type(6) = atom_table.atom_type(7) = 5;
  add_bitorsion(1, 2, 3, 4, 5);
  load_tortor_grid();
  TortorTerms& tt = tortor_terms;
  tt.tortor_count = 1;
  tt.tortor_list.assign(3, 1, 0);
  tt.tortor_list(1, 1) = 1, tt.tortor_list(2, 1) = 1, tt.tortor_list(3, 1) = 1;
  valence_units.tortorunit = 2.5;
}

TEST(ValenceHand, TorsionTorsionGridValues) {
  struct Case {
    double phi1, phi2;
    int z6, z7;
    double sign;  // chirality sign the chain takes
  };
  // Atom 6 lies on the side that makes the signed volume negative.
  const Case cases[] = {
      {60.0, -90.0, 1, 1, 1.0}, {-120.0, 150.0, 1, 1, 1.0}, {60.0, -90.0, 8, 1, -1.0}, {60.0, -90.0, 1, 8, 1.0},
      {180.0, 30.0, 1, 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("phi1=" + std::to_string(c.phi1) + " phi2=" + std::to_string(c.phi2) + " z6=" + std::to_string(c.z6));
    tortor_chain(c.phi1, c.phi2, c.z6, c.z7);
    double sign, a1 = c.phi1, a2 = c.phi2;
    tortorchiral(2, 3, 4, sign, a1, a2);
    EXPECT_EQ(sign, c.sign);
    const double x = c.sign * c.phi1, y = c.sign * c.phi2;
    etortor();
    EXPECT_NEAR(energy_components.energy_tortor, 2.5 * GridFunction::f(x, y), 1e-9);
    etortor1();
    EXPECT_NEAR(energy_components.energy_tortor, 2.5 * GridFunction::f(x, y), 1e-9);
    // The gradient against differences (away from 180 degrees, where the
    // inverse cosine makes differencing itself inaccurate).
    if (std::fabs(c.phi1) > 170.0 || std::fabs(c.phi2) > 170.0) continue;
    const Array2<double> fd = numerical_gradient([] {
      etortor();
      return energy_components.energy_tortor;
    });
    EXPECT_LT(gradient_deviation(energy_gradient.gradient_tortor, fd), 1e-6);
  }
}

TEST(ValenceHand, TorsionTorsionMirrorAndOrientation) {
  // With a picked neighbour, mirroring the whole molecule leaves the energy;
  // with two equal neighbours it takes the mirrored angles.
  tortor_chain(-70.0, 40.0, 1, 1);
  etortor();
  const double mirrored = energy_components.energy_tortor;
  for (int z6 : {8, 1}) {
    SCOPED_TRACE(z6);
    tortor_chain(70.0, -40.0, z6, 1);
    etortor();
    const double e = energy_components.energy_tortor;
    // The picked neighbour (oxygen) gives a negative volume: mirrored angles.
    if (z6 == 8) {
      EXPECT_NEAR(e, mirrored, 1e-10);
    }
    for (int i = 1; i <= atom_table.atom_count; ++i) atom_table.z(i) = -atom_table.z(i);
    etortor();
    EXPECT_NEAR(energy_components.energy_tortor, z6 == 8 ? e : mirrored, 1e-10);
  }
  // Orientation -1 reads the chain backwards: the same as listing it reversed.
  tortor_chain(70.0, -40.0, 1, 1);
  tortor_terms.tortor_list(3, 1) = -1;
  etortor();
  const double reversed = energy_components.energy_tortor;
  for (int m = 1; m <= 5; ++m) bitorsion_list.bitorsion_atoms(m, 1) = 6 - m;
  tortor_terms.tortor_list(3, 1) = 1;
  etortor();
  EXPECT_EQ(energy_components.energy_tortor, reversed);
  tortor_chain(-40.0, 70.0, 1, 1);
  etortor();
  EXPECT_NEAR(reversed, energy_components.energy_tortor, 1e-10);
}

TEST(ValenceHand, TorsionTorsionCellLookUp) {
  reset_valence_term_state();
  load_tortor_grid();
  struct Case {
    double x, y, x1, y1;
  };
  const Case cases[] = {{0.0, 0.0, 0.0, 0.0},       {29.9, -0.1, 0.0, -30.0}, {180.0, -180.0, 150.0, -180.0},
                        {-185.0, 200.0, -180.0, 150.0}, {-150.0, 150.0, -150.0, 150.0}};
  for (const Case& c : cases) {
    TortorCell cell;
    ASSERT_TRUE(tortor_cell(1, c.x, c.y, cell));
    EXPECT_EQ(cell.x1, c.x1) << c.x;
    EXPECT_EQ(cell.y1, c.y1) << c.y;
    EXPECT_EQ(cell.x2, c.x1 + 30.0);
    EXPECT_EQ(cell.f[0], GridFunction::f(c.x1, c.y1));
    EXPECT_EQ(cell.fxy[2], GridFunction::fxy(c.x1 + 30.0, c.y1 + 30.0));
  }
  // A grid with a single value along an axis defines no cell.
  prm_tortor.prm_tortor_ny(1) = 1;
  TortorCell cell;
  EXPECT_FALSE(tortor_cell(1, 0.0, 0.0, cell));
}

TEST(ValenceHand, BicubicReproducesBicubicPolynomials) {
  // p(x, y) of degree 3 in each variable is interpolated exactly, with its
  // derivatives, inside and beyond the cell.
  auto p = [](double x, double y) { return 1.0 + 2.0 * x - y + 0.5 * x * x * y - 0.3 * x * x * x * y * y + 0.1 * y * y * y * x; };
  auto px = [](double x, double y) { return 2.0 + x * y - 0.9 * x * x * y * y + 0.1 * y * y * y; };
  auto py = [](double x, double y) { return -1.0 + 0.5 * x * x - 0.6 * x * x * x * y + 0.3 * y * y * x; };
  auto pxy = [](double x, double y) { return x - 1.8 * x * x * y + 0.3 * y * y; };
  auto pxx = [](double x, double y) { return y - 1.8 * x * y * y; };
  auto pyy = [](double x, double y) { return -0.6 * x * x * x + 0.6 * y * x; };
  const double x1 = 0.5, x2 = 1.25, y1 = -0.75, y2 = 0.25;
  const double cx[4] = {x1, x2, x2, x1}, cy[4] = {y1, y1, y2, y2};
  double f[4], fx[4], fy[4], fxy[4];
  for (int k = 0; k < 4; ++k) {
    f[k] = p(cx[k], cy[k]);
    fx[k] = px(cx[k], cy[k]);
    fy[k] = py(cx[k], cy[k]);
    fxy[k] = pxy(cx[k], cy[k]);
  }
  for (const auto& pt : {std::pair{0.7, -0.2}, std::pair{1.25, 0.25}, std::pair{1.6, -1.0}}) {
    const double x = pt.first, y = pt.second;
    double v0, v, dx, dy, dxy, dxx, dyy, w, wx, wy;
    bicubic0(f, fx, fy, fxy, x1, x2, y1, y2, x, y, v0);
    bicubic1(f, fx, fy, fxy, x1, x2, y1, y2, x, y, w, wx, wy);
    bicubic2(f, fx, fy, fxy, x1, x2, y1, y2, x, y, v, dx, dy, dxy, dxx, dyy);
    EXPECT_NEAR(v0, p(x, y), 1e-12);
    EXPECT_EQ(w, v0);
    EXPECT_NEAR(v, p(x, y), 1e-12);
    EXPECT_NEAR(dx, px(x, y), 1e-11);
    EXPECT_NEAR(dy, py(x, y), 1e-11);
    EXPECT_EQ(wx, dx);
    EXPECT_EQ(wy, dy);
    EXPECT_NEAR(dxy, pxy(x, y), 1e-10);
    EXPECT_NEAR(dxx, pxx(x, y), 1e-10);
    EXPECT_NEAR(dyy, pyy(x, y), 1e-10);
  }
}

// ---------------------------------------------------------------------------
// Active atoms and groups.

TEST(ValenceHand, ActiveAtomsAndGroupWeights) {
  // Two bonds 1-2 and 3-4; atoms 1 and 2 inactive.
  reset_valence_term_state();
  const double xyz[4][3] = {{0.0, 0.0, 0.0}, {1.7, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 4.7, 0.0}};
  set_atoms(4, xyz);
  add_bond(1, 2, 100.0, 1.5);
  add_bond(3, 4, 100.0, 1.5);
  active_atoms.atom_active(1) = active_atoms.atom_active(2) = active_atoms.atom_active(4) = false;
  ebond1();
  EXPECT_NEAR(energy_components.energy_bond, 4.0, 1e-12);
  EXPECT_EQ(energy_gradient.gradient_bond(1, 1), 0.0);
  EXPECT_NEAR(energy_gradient.gradient_bond(2, 4), 40.0, 1e-12);  // inactive 4 still moves

  // Groups: 1, 2 in group 1, 3 in group 2, 4 in group 3; weights (1,1) 0,
  // (2,3) 0.5.
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  AtomGroups& g = atom_groups;
  g.use_groups = true;
  g.group_count = 3;
  g.atom_group.assign(4, 1);
  g.atom_group(3) = 2, g.atom_group(4) = 3;
  g.group_weight.allocate(0, 3, 0, 3);
  g.group_weight(1, 1) = 0.0;
  g.group_weight(2, 3) = g.group_weight(3, 2) = 0.5;
  ebond1();
  EXPECT_NEAR(energy_components.energy_bond, 2.0, 1e-12);
  EXPECT_EQ(energy_gradient.gradient_bond(1, 2), 0.0);
  EXPECT_NEAR(energy_gradient.gradient_bond(2, 4), 20.0, 1e-12);
}

// ---------------------------------------------------------------------------
// Degenerate geometries contribute nothing and never produce a non-number.

TEST(ValenceHand, DegenerateGeometriesAreSkipped) {
  // In-plane angle whose a, c, d lie on one line; out-of-plane distance with
  // b, c, d on one line; torsions with coinciding atoms or a straight chain.
  reset_valence_term_state();
  const double xyz[6][3] = {{1.0, 0.0, 0.0}, {0.0, 0.5, 0.3}, {-1.0, 0.0, 0.0}, {2.0, 0.0, 0.0},
                            {0.0, 0.5, 0.3}, {3.0, 0.0, 0.0}};
  set_atoms(6, xyz);
  add_angle(1, 2, 3, 4, "IN-PLANE", 50.0, 120.0);
  OpdistTerms& od = opdist_terms;
  od.opdist_count = 1;
  od.opdist_list.assign(4, 1, 0);
  od.opdist_list(1, 1) = 2, od.opdist_list(2, 1) = 1, od.opdist_list(3, 1) = 3, od.opdist_list(4, 1) = 4;
  od.opdist_k.assign(1, 30.0);
  add_torsion(1, 2, 5, 3, {1.0, 1.0, 1.0, 0.0, 0.0, 0.0});  // 2 and 5 coincide
  add_torsion(3, 1, 4, 6, {1.0, 1.0, 1.0, 0.0, 0.0, 0.0});  // straight chain
  add_bond(2, 5, 100.0, 1.5);
  StrtorTerms& st = strtor_terms;
  st.strtor_count = 1;
  st.strtor_list.assign(2, 1, 0);
  st.strtor_list(1, 1) = 1, st.strtor_list(2, 1) = 1;
  st.strtor_k.assign(3, 1, 1.0);
  ImpropTerms& ip = improp_terms;
  ip.improp_count = 1;
  ip.improp_list.assign(4, 1, 0);
  ip.improp_list(1, 1) = 3, ip.improp_list(2, 1) = 1, ip.improp_list(3, 1) = 4, ip.improp_list(4, 1) = 2;
  ip.improp_k.assign(1, 10.0);
  ip.improp_ideal.assign(1, 0.0);
  for (void (*routine)() : {eangle, eangle1, eopdist, eopdist1, etors, etors1, estrtor, estrtor1, eimprop, eimprop1}) {
    energy_gradient.virial = Fixed2<double, 3, 3>{};
    routine();
    for (int k = 1; k <= ENERGY_SLOTS; ++k) {
      EXPECT_EQ(energy_components.slot(k), 0.0) << k;
      for (int i = 1; i <= 6; ++i)
        for (int a = 1; a <= 3; ++a) EXPECT_EQ(energy_gradient.slot(k)(a, i), 0.0);
    }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) EXPECT_EQ(energy_gradient.virial(a, b), 0.0);
  }
}

// One out-of-plane bend (k = 10) of the bond b-d at b against the plane of
// a, b and c, for the atoms a, b, c, d at xyz, with its energy and gradient.
void single_opbend(const double (&xyz)[4][3]) {
  reset_valence_term_state();
  set_atoms(4, xyz);
  add_angle(1, 2, 3, 4, "IN-PLANE", 1.0, 90.0);
  OpbendTerms& ob = opbend_terms;
  ob.opbend_count = 1;
  ob.opbend_list.assign(1, 1);
  ob.opbend_k.assign(1, 10.0);
  eopbend1();
}

TEST(ValenceHand, OutOfPlaneBendPerpendicularStaysFinite) {
  // d exactly along the normal of the plane of a, b, c: 90 degrees, a kink of
  // the angle; the energy is taken there and the gradient is finite.
  single_opbend({{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.2}});
  EXPECT_NEAR(energy_components.energy_opbend, 0.00030461741978670857 * 10.0 * 8100.0, 1e-10);
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(energy_gradient.gradient_opbend(k, i)));
}

TEST(ValenceHand, OutOfPlaneBendWithThePlaneAtomsOnALineIsSkipped) {
  // a, b and c on one line span no plane.  With c = -0.6 a the determinant
  // |ab|^2 |cb|^2 - (ab.cb)^2 of these coordinates rounds to -8.9e-16, not 0.
  single_opbend({{0.9, 1.5, 0.9}, {0.0, 0.0, 0.0}, {-0.6 * 0.9, -0.6 * 1.5, -0.6 * 0.9}, {0.3, -0.2, 1.0}});
  EXPECT_EQ(energy_components.energy_opbend, 0.0);
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(energy_gradient.gradient_opbend(k, i), 0.0);
}

}  // namespace
}  // namespace varnos::testing::valence_fixture
