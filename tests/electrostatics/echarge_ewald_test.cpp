// Ewald charge-charge term: Madelung energies of rock salt and caesium
// chloride, independence of the Ewald coefficient, one charge in a cube,
// the non-periodic sum, gradients of every search against differences, the
// three searches agreeing, thread counts, the virial as the strain
// derivative and the real-space Hessian rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "electrostatics/charge_test_support.h"
#include "electrostatics/echarge_ewald_pairs.h"
#include "frame/special_functions.h"
#include "ewald/pme_charges.h"
#include "support/many_blocks.h"

namespace varnos {
namespace {

using testing::Positions;

constexpr double kElectric = 332.063714;

// Cubic cells of edge a repeated cells times along each axis, with the
// given fractional positions and charges of one cell.
void crystal(double a, int cells, const std::vector<std::array<double, 3>>& basis, const std::vector<double>& charge) {
  Positions xyz;
  std::vector<double> q;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      for (int k = 0; k < cells; ++k)
        for (std::size_t b = 0; b < basis.size(); ++b) {
          xyz.push_back({(i + basis[b][0]) * a, (j + basis[b][1]) * a, (k + basis[b][2]) * a});
          q.push_back(charge[b]);
        }
  testing::charge_atoms(xyz, q);
}

void rock_salt(int cells = 3) {
  crystal(5.64, cells,
          {{0, 0, 0}, {0, .5, .5}, {.5, 0, .5}, {.5, .5, 0}, {.5, 0, 0}, {0, .5, 0}, {0, 0, .5}, {.5, .5, .5}},
          {1, 1, 1, 1, -1, -1, -1, -1});
}

TEST(EwaldCharge, MadelungEnergies) {
  rock_salt();
  testing::charge_keys({"A-AXIS 16.92", "EWALD", "EWALD-CUTOFF 7", "PME-GRID 24", "PME-ORDER 5"});
  const double salt = -108.0 * kElectric * 1.747564594633 / (5.64 / 2.0);
  EXPECT_NEAR(salt, -22224.362, 1e-3);
  const double ewald = testing::charge_energy(echarge);
  EXPECT_NEAR(ewald, salt, 1e-4 * std::fabs(salt));
  // The same cell by a plain Coulomb sum of one conventional cell with the
  // whole (neutral, dipole-free) cells of a cube of 17^3 cells.
  const double basis[8][4] = {{0, 0, 0, 1},   {0, .5, .5, 1},  {.5, 0, .5, 1},  {.5, .5, 0, 1},
                              {.5, 0, 0, -1}, {0, .5, 0, -1},  {0, 0, .5, -1},  {.5, .5, .5, -1}};
  double plain = 0.0;
  for (int i = -8; i <= 8; ++i)
    for (int j = -8; j <= 8; ++j)
      for (int k = -8; k <= 8; ++k)
        for (const auto& p : basis)
          for (const auto& o : basis) {
            const double dx = (p[0] - o[0] - i) * 5.64, dy = (p[1] - o[1] - j) * 5.64, dz = (p[2] - o[2] - k) * 5.64;
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (r2 > 0.0) plain += 0.5 * kElectric * p[3] * o[3] / std::sqrt(r2);
          }
  EXPECT_NEAR(27.0 * plain, salt, 1e-6 * std::fabs(salt));
  EXPECT_NEAR(27.0 * plain, ewald, 1e-4 * std::fabs(ewald));

  crystal(4.11, 4, {{0, 0, 0}, {.5, .5, .5}}, {1, -1});
  testing::charge_keys({"A-AXIS 16.44", "EWALD", "EWALD-CUTOFF 7", "PME-GRID 20", "PME-ORDER 5"});
  const double cscl = -64.0 * kElectric * 1.762674773071 / (4.11 * std::sqrt(3.0) / 2.0);
  EXPECT_NEAR(cscl, -10524.492, 1e-3);
  EXPECT_NEAR(testing::charge_energy(echarge), cscl, 1e-4 * std::fabs(cscl));
}

TEST(EwaldCharge, TotalIndependentOfTheCoefficient) {
  rock_salt();
  const double salt = -108.0 * kElectric * 1.747564594633 / (5.64 / 2.0);
  for (const char* alpha : {"EWALD-ALPHA 0.30", "EWALD-ALPHA 0.35", "EWALD-ALPHA 0.45"}) {
    testing::charge_keys({"A-AXIS 16.92", "EWALD", "EWALD-CUTOFF 12", "PME-GRID 48", "PME-ORDER 8", alpha});
    EXPECT_NEAR(testing::charge_energy(echarge0d), salt, 2e-6 * std::fabs(salt)) << alpha;
  }
}

// Without a neutralising background the energy of one charge q in a cube of
// edge L is f q^2 (xi / (2L) + pi / (2 L^3 alpha^2)).
TEST(EwaldCharge, OneChargeInACube) {
  testing::charge_atoms({{3, 4, 5}}, {0.8});
  testing::charge_keys({"A-AXIS 20", "EWALD", "EWALD-CUTOFF 9", "EWALD-ALPHA 0.35", "PME-GRID 40", "PME-ORDER 8"});
  const double L = 20.0, alpha = 0.35, xi = -2.837297479;
  const double expected = kElectric * 0.64 * (xi / (2 * L) + M_PI / (2 * L * L * L * alpha * alpha));
  EXPECT_NEAR(testing::charge_energy(echarge), expected, 1e-6 * std::fabs(expected));
}

TEST(EwaldCharge, NonPeriodicSystemGivesTheCoulombSum) {
  Positions xyz;
  std::vector<double> q;
  testing::jittered_ions(2, 2.8, 0.3, 3, xyz, q);
  testing::charge_atoms(xyz, q);
  testing::charge_keys({"EWALD", "PME-GRID 32"});
  double direct = 0.0;
  for (int i = 1; i <= 8; ++i)
    for (int k = i + 1; k <= 8; ++k) {
      const double dx = xyz[i - 1][0] - xyz[k - 1][0], dy = xyz[i - 1][1] - xyz[k - 1][1],
                   dz = xyz[i - 1][2] - xyz[k - 1][2];
      direct += kElectric * q[i - 1] * q[k - 1] / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  EXPECT_NEAR(testing::charge_energy(echarge), direct, 1e-4 * std::fabs(direct));
}

// 27 ions on a jittered grid in a cell of the given edge, atoms 1-2-3 and
// 4-5 bonded (scaled pairs), one inactive atom.
void ewald_system(const char* edge, std::initializer_list<std::string> extra) {
  Positions xyz;
  std::vector<double> q;
  testing::jittered_ions(3, 2.6, 0.4, 17, xyz, q);
  testing::charge_atoms(xyz, q);
  testing::charge_bonds({{1, 2}, {2, 3}, {4, 5}});
  charge_settings.chg_13_scale = 0.3;
  active_atoms.atom_active(9) = false;
  std::vector<std::string> lines = {edge, "EWALD", "EWALD-CUTOFF 6", "PME-GRID 24"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  testing::charge_keys(lines);
}

struct SearchCase {
  const char* name;
  const char* key;
  void (*energy)();
  void (*gradient)();
};
const SearchCase kSearches[] = {
    {"double loop", "", echarge0d, echarge1d},
    {"lights", "LIGHTS", echarge0e, echarge1e},
    {"list", "CHG-LIST", echarge0f, echarge1f},
};

// Gradients against differences and the searches agreeing, without replicas
// (cell 17) and with them (cell 10; not for the list), with the boundary
// term and with a buffer.
TEST(EwaldCharge, GradientsMatchDifferencesAndSearchesAgree) {
  for (const char* edge : {"A-AXIS 17", "A-AXIS 10"}) {
    for (const char* option : {"", "EWALD-BOUNDARY VACUUM", "CHG-BUFFER 0.3"}) {
      double reference = 0.0, inter = 0.0;
      for (const SearchCase& c : kSearches) {
        if (std::string(edge) == "A-AXIS 10" && c.energy == echarge0f) continue;
        ewald_system(edge, {c.key, option});
        if (std::string(option) == "CHG-BUFFER 0.3") charge_settings.chg_buffer = 0.3;
        const std::string label = std::string(c.name) + " " + edge + " " + option;
        EXPECT_LT(testing::charge_fd_deviation(c.energy, c.gradient), 1e-6) << label;
        const testing::ChargeResult r = testing::run_charge(c.gradient);
        EXPECT_NEAR(r.energy, testing::charge_energy(c.energy), 1e-12 * std::fabs(r.energy)) << label;
        if (c.energy == echarge0d) {
          reference = r.energy;
          inter = r.inter;
        }
        EXPECT_NEAR(r.energy, reference, 1e-10 * std::fabs(reference)) << label;
        // With replicas the lights count image pairs of one molecule as
        // inter-molecular, the double loop does not.
        if (std::string(edge) == "A-AXIS 17") {
          EXPECT_NEAR(r.inter, inter, 1e-9 * std::fabs(inter)) << label;
        }
      }
    }
  }
}

// The vector loop of full pairs gives each pair the bits of the single-pair
// form at every alpha r, inside the range of the one-exponential erfc and
// below and above it, with and without a buffer; and the energy and its
// derivative are the screened Coulomb pair f q (erfc(alpha r)) / (r + b).
TEST(EwaldCharge, BlockOfFullPairsHasTheSinglePairValues) {
  const double alpha = 0.4, fi = 332.0 * 0.8;
  std::vector<double> r2, q;
  for (double r = 0.05; r < 26.0; r *= 1.07) {
    r2.push_back(r * r);
    q.push_back(r2.size() % 2 == 0 ? -0.7 : 0.4);
  }
  const int n = static_cast<int>(r2.size());
  for (const double buffer : {0.0, 0.3}) {
    std::vector<double> e(n), g(n), bare(n);
    if (buffer == 0.0)
      chg::ewald_full_pairs<true, false>(n, r2.data(), q.data(), fi, alpha, buffer, e.data(), g.data(), bare.data());
    else
      chg::ewald_full_pairs<true, true>(n, r2.data(), q.data(), fi, alpha, buffer, e.data(), g.data(), bare.data());
    for (int j = 0; j < n; ++j) {
      const double r = std::sqrt(r2[j]), inv_r = 1.0 / r;
      double erfc_value, exp_value, e1, g1, bare1;
      erfc_and_exp_minus_square(alpha * r, erfc_value, exp_value);
      EXPECT_EQ(erfc_value, erfc(alpha * r)) << r;
      chg::ewald_pair_value(inv_r, chg::buffered_inverse(r, inv_r, buffer), fi * q[j], erfc_value, exp_value,
                            chg::ewald_slope(alpha), 0.0, e1, g1, bare1);
      EXPECT_EQ(e[j], e1) << r << " buffer " << buffer;
      EXPECT_EQ(g[j], g1) << r << " buffer " << buffer;
      EXPECT_EQ(bare[j], bare1) << r << " buffer " << buffer;
      const auto energy = [&](double d) { return fi * q[j] * std::erfc(alpha * d) / (d + buffer); };
      const double h = 1e-6 * r;
      EXPECT_NEAR(e[j], energy(r), 1e-14 * std::fabs(fi * q[j] / (r + buffer))) << r;
      EXPECT_NEAR(g[j] * r, (energy(r + h) - energy(r - h)) / (2.0 * h), 1e-7 * std::fabs(fi / (r * r))) << r;
    }
  }
}

// With every atom active and no groups the list takes its vector rows: every
// pair within the cut-off as a full pair, the scaled and excluded pairs
// corrected afterwards.  They agree with the general pairs of the double
// loop and, at the default coefficient, with differences of their energy;
// small and large Ewald coefficients put pairs below and above the range of
// the one-exponential erfc (alpha r from 0.3 to 4.8).
TEST(EwaldCharge, ListRowsAgreeWithTheGeneralPairs) {
  for (const char* alpha : {"", "EWALD-ALPHA 0.15", "EWALD-ALPHA 0.8"}) {
    for (const char* option : {"", "CHG-BUFFER 0.3", "CHG-12-SCALE 0.5"}) {
      const std::string label = std::string(alpha) + " " + option;
      const auto set_up = [&](const char* search) {
        ewald_system("A-AXIS 17", {alpha, search});
        active_atoms.atom_active(9) = true;
        charge_settings.chg_buffer = std::string(option) == "CHG-BUFFER 0.3" ? 0.3 : 0.0;
        if (std::string(option) == "CHG-12-SCALE 0.5") charge_settings.chg_12_scale = 0.5;
      };
      set_up("");
      const testing::ChargeResult loop = testing::run_charge(echarge1d);
      set_up("CHG-LIST");
      const testing::ChargeResult list = testing::run_charge(echarge1f);
      // The self and reciprocal energies are the same bits in both; the real
      // space is a few hundred kcal/mol.
      EXPECT_NEAR(list.energy, loop.energy, 1e-12 * 500.0) << label;
      EXPECT_NEAR(list.inter, loop.inter, 1e-12 * 500.0) << label;
      EXPECT_LT(testing::gradient_deviation(list.gradient, loop.gradient), 1e-12) << label;
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) EXPECT_NEAR(list.virial(a, b), loop.virial(a, b), 1e-12 * 500.0) << label;
      EXPECT_NEAR(testing::charge_energy(echarge0f), list.energy, 1e-12 * 500.0) << label;
      if (std::string(alpha).empty()) {
        EXPECT_LT(testing::charge_fd_deviation(echarge0f, echarge1f), 1e-6) << label;
      }
      // In blocks of a few rows, the same bits on every run and every thread
      // count.
      const testing::ManyBlocks blocks;
      openmp_settings.thread_count = 1;
      const testing::ChargeResult one = testing::run_charge(echarge1f);
      EXPECT_LT(testing::gradient_deviation(one.gradient, list.gradient), 1e-12) << label;
      for (int threads : {1, 3, 8}) {
        openmp_settings.thread_count = threads;
        const testing::ChargeResult again = testing::run_charge(echarge1f);
        EXPECT_EQ(again.energy, one.energy) << label << threads;
        EXPECT_EQ(again.inter, one.inter) << label << threads;
        EXPECT_EQ(testing::gradient_deviation(again.gradient, one.gradient), 0.0) << label << threads;
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) EXPECT_EQ(again.virial(a, b), one.virial(a, b)) << label << threads;
      }
      openmp_settings.thread_count = 1;
    }
  }
}

// With the general pairs of the list (an inactive atom), in blocks of a few
// rows: the same bits on every thread count.
TEST(EwaldCharge, SameEnergyOnEveryThreadCount) {
  const testing::ManyBlocks blocks;
  ewald_system("A-AXIS 17", {"CHG-LIST"});
  const double one = testing::charge_energy(echarge0f);
  const testing::ChargeResult g1 = testing::run_charge(echarge1f);
  for (int threads : {2, 8}) {
    openmp_settings.thread_count = threads;
    EXPECT_EQ(testing::charge_energy(echarge0f), one) << threads;
    const testing::ChargeResult g = testing::run_charge(echarge1f);
    EXPECT_EQ(g.energy, g1.energy) << threads;
    EXPECT_EQ(testing::gradient_deviation(g.gradient, g1.gradient), 0.0) << threads;
  }
  openmp_settings.thread_count = 1;
}

TEST(EwaldCharge, VirialIsTheStrainDerivative) {
  ewald_system("A-AXIS 17", {"CHG-LIST"});
  const testing::ChargeResult r = testing::run_charge(echarge1f);
  const double h = 1e-6;
  for (int a = 1; a <= 3; ++a) {
    auto strained = [&](double eps) {
      const int n = atom_table.atom_count;
      Array1<double> saved(n);
      for (int i = 1; i <= n; ++i) saved(i) = testing::coordinate(a, i), testing::coordinate(a, i) *= 1.0 + eps;
      const double edge = periodic_box.box_length(a);
      periodic_box.box_length(a) = edge * (1.0 + eps);
      cellsetup();
      const double e = testing::charge_energy(echarge0f);
      periodic_box.box_length(a) = edge;
      cellsetup();
      for (int i = 1; i <= n; ++i) testing::coordinate(a, i) = saved(i);
      return e;
    };
    const double diff = (strained(h) - strained(-h)) / (2 * h);
    EXPECT_NEAR(r.virial(a, a), diff, 1e-5 * (1.0 + std::fabs(diff))) << a;
  }
}

// The real-space gradient: the whole gradient less the reciprocal part.
void real_space_gradient(Array2<double>& g) {
  echarge1d();
  g = energy_gradient.gradient_charge;
  energy_gradient.gradient_charge.fill(0.0);
  echargepme1();
  for (int i = 1; i <= atom_table.atom_count; ++i)
    for (int a = 1; a <= 3; ++a) g(a, i) -= energy_gradient.gradient_charge(a, i);
}

// Rows of unscaled pairs are the exact second derivatives of the real-space
// energy, and do not depend on the replicas another term selected before.
TEST(EwaldCharge, HessianRowsMatchDifferencedRealSpaceGradient) {
  for (const char* edge : {"A-AXIS 17", "A-AXIS 10"}) {
    ewald_system(edge, {});
    connectivity.count_12.fill(0);
    attach();
    active_atoms.atom_active(9) = true;
    const Array2<double> rows = testing::charge_rows(echarge2d);
    const Array2<double> numeric = testing::numerical_hessian(real_space_gradient);
    EXPECT_LT(testing::matrix_deviation(rows, numeric), 1e-6) << edge;
    replica(100.0);
    EXPECT_EQ(testing::matrix_deviation(testing::charge_rows(echarge2d), rows), 0.0) << edge;
  }
}

}  // namespace
}  // namespace varnos
