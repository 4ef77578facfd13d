// Physical checks of every valence term on a small perturbed molecule: the
// energy-only and energy-and-gradient routines agree, the analytic gradient
// matches central differences of the energy, sums to zero over the atoms,
// turns with the molecule, and the virial is the sum of r outer g.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "energy/valence_fixture.h"
#include "support/finite_difference.h"

namespace varnos::testing::valence_fixture {
namespace {

struct Setting {
  const char* name;
  ValenceOptions options;
};

const Setting kSettings[] = {
    {"plain", {}},
    {"anharmonic", {.anharmonic = true}},
    {"anharmonic+groups", {.anharmonic = true, .groups = true}},
    {"one inactive atom", {.anharmonic = true, .inactive_atom = 3}},
    {"allinger+gda", {.smoothing = TorsionSmoothing::gda, .allinger = true}},
    {"dem", {.smoothing = TorsionSmoothing::dem}},
    {"tophat+groups", {.groups = true, .smoothing = TorsionSmoothing::tophat}},
};

double component_energy(const ValenceTermCase& t) {
  t.energy_only();
  return energy_components.*t.component;
}

// Runs the energy-and-gradient routine on a cleared virial and returns its energy.
double evaluate_gradient(const ValenceTermCase& t) {
  energy_gradient.virial = Fixed2<double, 3, 3>{};
  t.energy_gradient();
  return energy_components.*t.component;
}

double max_abs(const Array2<double>& g) {
  double m = 0.0;
  for (int i = 1; i <= g.size2(); ++i)
    for (int k = 1; k <= 3; ++k) m = std::max(m, std::fabs(g(k, i)));
  return m;
}

TEST(ValenceTerms, VariantsAgreeAndGradientsAreExact) {
  for (const Setting& s : kSettings) {
    for (const ValenceTermCase& t : kValenceTerms) {
      SCOPED_TRACE(std::string(s.name) + " / " + t.name);
      build_valence_fixture(s.options);
      const double e0 = component_energy(t);
      // A stale gradient must not survive the routine.
      (energy_gradient.*t.gradient).fill(7.0);
      const double e1 = evaluate_gradient(t);
      EXPECT_NEAR(e0, e1, 1e-12 * std::max(1.0, std::fabs(e0)));
      EXPECT_GT(std::fabs(e0), 1e-3) << "the fixture must exercise the term";

      const Array2<double> g = energy_gradient.*t.gradient;
      const Array2<double> fd = numerical_gradient([&] { return component_energy(t); });
      EXPECT_GT(max_abs(fd), 0.05);
      EXPECT_LT(gradient_deviation(g, fd), 1e-6);

      // Sum over atoms, and the virial as the sum of r outer g (symmetric).
      double sum[4] = {0.0, 0.0, 0.0, 0.0};
      double rg[4][4] = {};
      for (int i = 1; i <= atom_table.atom_count; ++i) {
        const double r[4] = {0.0, atom_table.x(i), atom_table.y(i), atom_table.z(i)};
        for (int a = 1; a <= 3; ++a) {
          sum[a] += g(a, i);
          for (int b = 1; b <= 3; ++b) rg[a][b] += r[a] * g(b, i);
        }
      }
      const double scale = std::max(1.0, max_abs(g));
      for (int a = 1; a <= 3; ++a) {
        EXPECT_NEAR(sum[a], 0.0, 1e-10 * scale);
        for (int b = 1; b <= 3; ++b) {
          EXPECT_NEAR(energy_gradient.virial(a, b), rg[a][b], 1e-9 * scale);
          EXPECT_EQ(energy_gradient.virial(a, b), energy_gradient.virial(b, a));
        }
      }
    }
  }
}

TEST(ValenceTerms, InvariantUnderRigidMotion) {
  // Rotation by 0.7 rad about the axis (1, 2, 2)/3, then a shift.
  const double ux = 1.0 / 3.0, uy = 2.0 / 3.0, uz = 2.0 / 3.0, th = 0.7;
  const double c = std::cos(th), s = std::sin(th), v = 1.0 - c;
  const double rot[3][3] = {{c + ux * ux * v, ux * uy * v - uz * s, ux * uz * v + uy * s},
                            {uy * ux * v + uz * s, c + uy * uy * v, uy * uz * v - ux * s},
                            {uz * ux * v - uy * s, uz * uy * v + ux * s, c + uz * uz * v}};
  for (const ValenceTermCase& t : kValenceTerms) {
    SCOPED_TRACE(t.name);
    build_valence_fixture({.anharmonic = true, .smoothing = TorsionSmoothing::gda});
    const double e = evaluate_gradient(t);
    const Array2<double> g = energy_gradient.*t.gradient;
    for (int i = 1; i <= atom_table.atom_count; ++i) {
      const double p[3] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
      atom_table.x(i) = rot[0][0] * p[0] + rot[0][1] * p[1] + rot[0][2] * p[2] + 3.1;
      atom_table.y(i) = rot[1][0] * p[0] + rot[1][1] * p[1] + rot[1][2] * p[2] - 1.7;
      atom_table.z(i) = rot[2][0] * p[0] + rot[2][1] * p[1] + rot[2][2] * p[2] + 0.4;
    }
    const double er = evaluate_gradient(t);
    const Array2<double>& gr = energy_gradient.*t.gradient;
    EXPECT_NEAR(er, e, 1e-10 * std::max(1.0, std::fabs(e)));
    const double scale = std::max(1.0, max_abs(g));
    for (int i = 1; i <= atom_table.atom_count; ++i)
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(gr(a + 1, i), rot[a][0] * g(1, i) + rot[a][1] * g(2, i) + rot[a][2] * g(3, i), 1e-9 * scale);
  }
}

// Under the polymer flag every difference vector is a minimum image: moving
// atoms by whole cell lengths changes neither energy nor gradient, and the
// gradient still matches the differenced energy.
TEST(ValenceTerms, PolymerImagesIgnoreWholeCellShifts) {
  for (const ValenceTermCase& t : kValenceTerms) {
    SCOPED_TRACE(t.name);
    build_valence_fixture({.anharmonic = true});
    PeriodicBox& box = periodic_box;
    box.use_periodic = box.use_polymer = box.box_orthogonal = true;
    for (int k = 1; k <= 3; ++k) {
      box.box_length(k) = replica_cells.replica_length(k) = 9.0;
      box.half_box_length(k) = replica_cells.replica_half_length(k) = 4.5;
    }
    const double e = evaluate_gradient(t);
    const Array2<double> g = energy_gradient.*t.gradient;
    // Atoms 4, 5, 9, 10, 11 one cell along x, 6 and 10 one cell back along z.
    for (int i : {4, 5, 9, 10, 11}) atom_table.x(i) += 9.0;
    for (int i : {6, 10}) atom_table.z(i) -= 9.0;
    const double es = evaluate_gradient(t);
    const Array2<double> gs = energy_gradient.*t.gradient;
    EXPECT_NEAR(es, e, 1e-10 * std::max(1.0, std::fabs(e)));
    EXPECT_LT(gradient_deviation(gs, g), 1e-9);
    const Array2<double> fd = numerical_gradient([&] { return component_energy(t); });
    EXPECT_LT(gradient_deviation(gs, fd), 1e-6);
  }
}

}  // namespace
}  // namespace varnos::testing::valence_fixture
