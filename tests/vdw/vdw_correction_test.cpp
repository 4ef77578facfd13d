// The long-range van der Waals correction: the midpoint sum of the tail,
// close to the analytic tail integral, the class census with mutated atoms,
// counts whose products exceed 32 bits, and the dispatchers that add it.
#include <gtest/gtest.h>

#include <cmath>

#include "energy/terms.h"
#include "vdw/vdw_pair_functions.h"
#include "vdw/vdw_terms.h"
#include "vdw_test_support.h"

namespace varnos {
namespace {

using namespace varnos::testing;

constexpr double kPi = 3.141592653589793;

// n argon atoms (positions do not matter) in a cubic cell of edge a.
void argon_box(int n, double a, std::initializer_list<std::string> more = {}) {
  Positions p(static_cast<std::size_t>(n), {0.0, 0.0, 0.0});
  vdw_atoms(p);
  set_pair_tables({1.91}, {0.238});
  std::vector<std::string> lines = {"A-AXIS " + std::to_string(a)};
  key_file.key_lines.assign(static_cast<long>(lines.size() + more.size()), "");
  int k = 0;
  for (const std::string& l : lines) key_file.key_lines(++k) = l;
  for (const std::string& l : more) key_file.key_lines(++k) = l;
  key_file.key_line_count = k;
  periodic_box = PeriodicBox{};
  unitcell();
  cellsetup();
  cutoffkeys();
}

// Lennard-Jones tail from the taper start t on, without taper: the midpoint
// rule of the correction against an independent sum and against the
// integral 2 pi n^2 / V eps (rv^12 / (9 t^9) - 2 rv^6 / (3 t^3)) (minus the
// part beyond 100 Angstrom, negligible), and the virial likewise.
TEST(VdwCorrection, LennardJonesTailMatchesTheIntegral) {
  const int n = 500;
  const double a = 30.0, rv = 3.82, eps = 0.238;
  argon_box(n, a, {"VDW-CUTOFF 9", "VDW-TAPER 9"});
  double e = 0.0, v = 0.0;
  evcorr1(e, v);
  double e0 = 0.0;
  evcorr(e0);
  EXPECT_EQ(e, e0);
  // The midpoint sum, 182 steps of 0.5 Angstrom from 9.
  double sum = 0.0, vsum = 0.0;
  for (int j = 1; j <= 182; ++j) {
    const double r = 9.0 + (j - 0.5) * 0.5, p6 = std::pow(rv / r, 6);
    sum += r * r * 0.5 * eps * (p6 * p6 - 2.0 * p6);
    vsum += r * r * r * 0.5 * (-(12.0 / r) * eps * (p6 * p6 - p6));
  }
  const double volume = a * a * a, w = 2.0 * kPi * n * n;
  EXPECT_NEAR(e, w * sum / volume, 1e-12 * std::fabs(e));
  EXPECT_NEAR(v, w * vsum / (3.0 * volume), 1e-12 * std::fabs(v));
  const double t = 9.0;
  const double tail = w / volume * eps * (std::pow(rv, 12) / (9.0 * std::pow(t, 9)) - 2.0 * std::pow(rv, 6) / (3.0 * std::pow(t, 3)));
  EXPECT_NEAR(e, tail, 5e-3 * std::fabs(tail));
  // r^3 dE/dr integrates to 12 eps (rv^6/(3 t^3) - rv^12/(9 t^9)) per unit weight.
  const double vtail = w / (3.0 * volume) * 12.0 * eps * (std::pow(rv, 6) / (3.0 * std::pow(t, 3)) - std::pow(rv, 12) / (9.0 * std::pow(t, 9)));
  EXPECT_NEAR(v, vtail, 5e-3 * std::fabs(vtail));
  EXPECT_LT(e, 0.0);
}

TEST(VdwCorrection, GridCensusAndSwitches) {
  // Taper start 8.1 of the default cut-off 9: 183 steps of 91.9/183.
  argon_box(10, 25.0);
  double e = 0.0, v = 0.0;
  evcorr1(e, v);
  double sum = 0.0;
  const double width = 91.9 / 183.0;
  const vdw::Taper taper(cutoff_state);
  for (int j = 1; j <= 183; ++j) {
    const double r = 8.1 + (j - 0.5) * width;
    double x = vdw::LennardJonesPair::energy(r * r, 3.82, 0.238);
    if (r < 9.0) x *= 1.0 - taper.value(r);
    sum += r * r * width * x;
  }
  EXPECT_NEAR(e, 2.0 * kPi * 100.0 * sum / (25.0 * 25.0 * 25.0), 1e-12 * std::fabs(e));

  // Counts whose product exceeds 32 bits: the energy grows as n squared.
  argon_box(33000, 25.0);
  double e1 = 0.0, e2 = 0.0;
  evcorr(e1);
  argon_box(66000, 25.0);
  evcorr(e2);
  EXPECT_NEAR(e2 / e1, 4.0, 1e-12);

  // All atoms mutated at lambda 0: nothing; half of them at lambda 0.5.
  argon_box(10, 25.0);
  free_energy.mutated.assign(10, 1);
  free_energy.vdw_lambda = 0.0;
  evcorr(e1);
  EXPECT_EQ(e1, 0.0);
  for (int i = 6; i <= 10; ++i) free_energy.mutated(i) = 0;
  free_energy.vdw_lambda = 0.5;
  evcorr(e2);
  // Five of ten mutated: weight n^2 - (m n + m (n - m)) (1 - lambda) = 100 - 75 / 2.
  EXPECT_NEAR(e2, e * (100.0 - 37.5) / 100.0, 1e-12 * std::fabs(e));

  // No cell, or a taper start at 10^12: nothing.
  argon_box(10, 25.0, {"TRUNCATE"});
  evcorr1(e1, v);
  EXPECT_EQ(e1, 0.0);
  EXPECT_EQ(v, 0.0);
  vdw_atoms({{0, 0, 0}, {4, 0, 0}});
  set_pair_tables({1.91}, {0.238});
  vdw_keys({"VDW-CUTOFF 9"});
  evcorr1(e1, v);
  EXPECT_EQ(e1, 0.0);
}

// The dispatchers of four forms add the correction (its virial value on the
// diagonal); the Gaussian form never does.
TEST(VdwCorrection, DispatchersAddIt) {
  struct Dispatch {
    const char* form;
    void (*energy)();
    void (*gradient)();
  };
  const Dispatch dispatchers[] = {{"LENNARD-JONES", elj, elj1},
                                  {"BUCKINGHAM", ebuck, ebuck1},
                                  {"MM3-HBOND", emm3hb, emm3hb1},
                                  {"BUFFERED-14-7", ehal, ehal1},
                                  {"GAUSSIAN", egauss, egauss1}};
  const Positions p = jittered_grid(4.0, 0.3, 9, 3);
  for (const Dispatch& d : dispatchers) {
    const std::string form = d.form;
    SCOPED_TRACE(form);
    vdw_atoms(p);
    set_pair_tables({1.91}, {0.238});
    VdwSettings& s = vdw_settings;
    EXPECT_TRUE(set_vdw_form(form));
    s.a_expterm = 184000.0, s.b_expterm = 12.0, s.c_expterm = 2.25;
    s.gauss_term_count = 1;
    s.gauss_terms(1, 1) = 1.0, s.gauss_terms(2, 1) = 2.0;
    vdw_keys({"A-AXIS 24"});
    void (*e0)() = d.energy;
    void (*e1)() = d.gradient;
    const double plain = run_energy(e0);
    const VdwResult plain1 = run_variant(e1);
    s.vdw_correction = true;
    double c = 0.0, cv = 0.0;
    evcorr1(c, cv);
    const bool gauss = form == "GAUSSIAN";
    EXPECT_EQ(c != 0.0, !gauss);
    const double with = run_energy(e0);
    const VdwResult with1 = run_variant(e1);
    EXPECT_NEAR(with, plain + (gauss ? 0.0 : c), 1e-12);
    EXPECT_NEAR(with1.energy, plain1.energy + (gauss ? 0.0 : c), 1e-12);
    EXPECT_NEAR(with1.virial(1, 1), plain1.virial(1, 1) + (gauss ? 0.0 : cv), 1e-12);
    EXPECT_NEAR(with1.virial(2, 1), plain1.virial(2, 1), 1e-12);
  }
}

}  // namespace
}  // namespace varnos
