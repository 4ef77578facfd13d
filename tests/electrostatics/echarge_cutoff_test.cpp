// Cut-off charge-charge term: gradients against central differences in the
// taper range with neutral groups, the three pair searches agreeing, the
// virial as the strain derivative, Hessian rows against differenced
// gradients, the double loop on threads, and the vector rows of a cluster
// that no cut-off reaches against the general pair loop.
#include <gtest/gtest.h>

#include <cmath>

#include "electrostatics/charge_cluster.h"
#include "electrostatics/charge_pairs.h"
#include "electrostatics/charge_test_support.h"
#include "system/cutoffs.h"

namespace varnos {
namespace {

using testing::Positions;

// 27 ions of alternating sign on a jittered grid in a 17 A cell, cut-off 6
// with the taper from 4, so that many pairs lie in the taper range; atoms
// 1-2-3 and 4-5 bonded, the charge of atom 1 grouped with atom 2 (per_axis
// ions along each axis, the cell line given, other keyword lines after).
void cutoff_system(std::initializer_list<std::string> extra, bool groups = true, int per_axis = 3,
                   const char* cell = "A-AXIS 17") {
  Positions xyz;
  std::vector<double> q;
  testing::jittered_ions(per_axis, 2.6, 0.4, 11, xyz, q);
  testing::charge_atoms(xyz, q);
  testing::charge_bonds({{1, 2}, {2, 3}, {4, 5}});
  charge_settings.chg_14_scale = 0.5;
  if (groups) {
    charge_sites.charge_neighbor_atom(1) = 2;
    charge_sites.charge_neutral_atom(1) = 2;
    charge_sites.charge_neutral_atom(3) = 2;
  }
  active_atoms.atom_active(7) = false;
  std::vector<std::string> lines = {cell, "CHG-CUTOFF 6", "CHG-TAPER 4"};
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
    {"double loop", "", echarge0a, echarge1a},
    {"lights", "LIGHTS", echarge0b, echarge1b},
    {"list", "CHG-LIST", echarge0c, echarge1c},
};

TEST(CutoffCharge, GradientMatchesDifferencesAndSearchesAgree) {
  double reference = 0.0, inter = 0.0;
  for (const SearchCase& c : kSearches) {
    for (double buffer : {0.0, 0.5}) {
      cutoff_system({c.key});
      charge_settings.chg_buffer = buffer;
      EXPECT_LT(testing::charge_fd_deviation(c.energy, c.gradient, 1e-4), 1e-6) << c.name << " buffer " << buffer;
      const testing::ChargeResult r = testing::run_charge(c.gradient);
      EXPECT_DOUBLE_EQ(r.energy, testing::charge_energy(c.energy)) << c.name;
      if (buffer != 0.0) continue;
      if (c.energy == echarge0a) {
        reference = r.energy;
        inter = r.inter;
      }
      EXPECT_NEAR(r.energy, reference, 1e-9 * std::fabs(reference)) << c.name;
      EXPECT_NEAR(r.inter, inter, 1e-9 * std::fabs(inter)) << c.name;
    }
  }
}

// Under x -> (1 + eps) x along one axis (cell and positions) the energy
// changes by eps times the virial's diagonal element.
TEST(CutoffCharge, VirialIsTheStrainDerivative) {
  cutoff_system({"CHG-LIST"});
  const testing::ChargeResult r = testing::run_charge(echarge1c);
  const double h = 1e-6;
  for (int a = 1; a <= 3; ++a) {
    auto strained = [&](double eps) {
      const int n = atom_table.atom_count;
      Array1<double> saved(n);
      for (int i = 1; i <= n; ++i) saved(i) = testing::coordinate(a, i), testing::coordinate(a, i) *= 1.0 + eps;
      const double edge = periodic_box.box_length(a);
      periodic_box.box_length(a) = edge * (1.0 + eps);
      cellsetup();
      const double e = testing::charge_energy(echarge0c);
      periodic_box.box_length(a) = edge;
      cellsetup();
      for (int i = 1; i <= n; ++i) testing::coordinate(a, i) = saved(i);
      return e;
    };
    const double diff = (strained(h) - strained(-h)) / (2 * h);
    EXPECT_NEAR(r.virial(a, a), diff, 1e-5 * (1.0 + std::fabs(diff))) << a;
  }
}

// The rows use the charged atoms' own distances, so they are compared
// without neutral groups; each row of a pair term sums to zero.
TEST(CutoffCharge, HessianRowsMatchDifferencedGradients) {
  for (const char* cell : {"A-AXIS 17", "A-AXIS 9"}) {
    cutoff_system({}, false);
    key_file.key_lines(1) = cell;
    periodic_box = PeriodicBox{};
    unitcell();
    cellsetup();
    cutoffkeys();
    active_atoms.atom_active(7) = true;
    const Array2<double> rows = testing::charge_rows(echarge2a);
    const Array2<double> numeric = testing::numerical_hessian([](Array2<double>& g) {
      echarge1a();
      g = energy_gradient.gradient_charge;
    });
    EXPECT_LT(testing::matrix_deviation(rows, numeric), 1e-6) << cell;
    double worst = 0.0;
    for (long i = 1; i <= rows.size1(); ++i) {
      for (int b = 1; b <= 3; ++b) {
        double sum = 0.0;
        for (int k = 1; k <= atom_table.atom_count; ++k) sum += rows(i, 3 * (k - 1) + b);
        worst = std::max(worst, std::fabs(sum));
      }
    }
    EXPECT_LT(worst, 1e-9) << cell;
  }
}

TEST(CutoffCharge, NoSitesGiveZeroEnergyAndClearedGradient) {
  cutoff_system({});
  energy_gradient.gradient_charge.assign(3, atom_table.atom_count, 1.0);
  charge_sites.charge_count = 0;
  const testing::ChargeResult r = testing::run_charge(echarge1a);
  EXPECT_EQ(r.energy, 0.0);
  for (int i = 1; i <= atom_table.atom_count; ++i) EXPECT_EQ(r.gradient(1, i), 0.0);
}

// The double loop on threads: 216 ions with bonds, neutral groups and an
// inactive atom, as a cluster and in a cell small enough for replica images
// (those run after the threads): four threads give the energy, forces and
// virial of one to rounding, and the same bits on a second run.
TEST(CutoffCharge, DoubleLoopOnThreads) {
  for (const bool replicas : {false, true}) {
    SCOPED_TRACE(replicas ? "cell with replicas" : "cluster");
    cutoff_system({"CHG-CUTOFF 9", "CHG-TAPER 7"}, true, 6, replicas ? "A-AXIS 15.6" : "");
    const testing::ChargeResult one = testing::run_charge(echarge1a);
    EXPECT_EQ(periodic_box.use_replicas, replicas);
    openmp_settings.thread_count = 4;
    const testing::ChargeResult four = testing::run_charge(echarge1a), again = testing::run_charge(echarge1a);
    EXPECT_NEAR(testing::charge_energy(echarge0a), one.energy, 1e-12 * std::fabs(one.energy));
    openmp_settings.thread_count = 1;
    EXPECT_NEAR(four.energy, one.energy, 1e-12 * std::fabs(one.energy));
    EXPECT_NEAR(four.inter, one.inter, 1e-12 * std::fabs(one.inter));
    EXPECT_LT(testing::gradient_deviation(four.gradient, one.gradient), 1e-12);
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) EXPECT_NEAR(four.virial(a, b), one.virial(a, b), 1e-12 * std::fabs(one.energy));
    EXPECT_EQ(again.energy, four.energy);
    EXPECT_EQ(testing::gradient_deviation(again.gradient, four.gradient), 0.0);
  }
}

// A cluster of 216 ions that no cut-off reaches (no cut-off keyword): bonds
// whose 1-2 and 1-3 pairs are excluded and 1-4 pairs scaled, site 5 taking
// the exclusions of its neighbour atom 4, several molecules.
void cluster_system(double buffer) {
  Positions xyz;
  std::vector<double> q;
  testing::jittered_ions(6, 2.6, 0.4, 5, xyz, q);
  testing::charge_atoms(xyz, q);
  testing::charge_bonds({{1, 2}, {2, 3}, {3, 4}, {40, 41}, {41, 42}, {100, 101}});
  charge_settings.chg_14_scale = 0.5;
  charge_settings.chg_buffer = buffer;
  charge_sites.charge_neighbor_atom(5) = 4;
  testing::charge_keys({});
}

// Whether the double loop takes the cluster rows for the system as it stands.
bool takes_cluster_rows() {
  chg::load_charge_tables();
  cuttaper("CHARGE");
  const CutoffState& s = cutoff_state;
  pairs::PairSums scratch;
  return chg::cluster_pairs(false, chg::charge_site_set(true, false), 0.0, 0.0, s.current_taper_start_squared,
                            s.current_cutoff_squared, 1, scratch);
}

TEST(CutoffCharge, ClusterRowsOnlyWhereNoPairNeedsATest) {
  struct Case {
    const char* name;
    void (*change)();
    bool rows;
  };
  const Case cases[] = {
      {"no cut-off", [] {}, true},
      {"cut-off beyond the cluster", [] { testing::charge_keys({"CHG-CUTOFF 40", "CHG-TAPER 30"}); }, true},
      {"taper start within the cluster", [] { testing::charge_keys({"CHG-CUTOFF 40", "CHG-TAPER 12"}); }, false},
      {"truncated within the cluster", [] { testing::charge_keys({"CHG-CUTOFF 12", "TRUNCATE"}); }, false},
      {"cell", [] { testing::charge_keys({"A-AXIS 60"}); }, false},
      {"inactive atom", [] { active_atoms.atom_active(7) = false; }, false},
      {"neutral group", [] { charge_sites.charge_neutral_atom(3) = 2; }, false},
      {"atom groups", [] { testing::set_groups(std::vector<int>(216, 1), 1); }, false},
  };
  for (const Case& c : cases) {
    cluster_system(0.0);
    c.change();
    EXPECT_EQ(takes_cluster_rows(), c.rows) << c.name;
  }
}

// The rows give the bits of the general pair loop, which takes the same
// pairs when one atom is inactive (a pair is left out only when both of its
// atoms are), on one thread and on several; and the gradient is the
// derivative of the energy.
TEST(CutoffCharge, ClusterRowsGiveTheBitsOfThePairLoop) {
  cluster_system(0.5);
  EXPECT_LT(testing::charge_fd_deviation(echarge0a, echarge1a, 1e-4), 1e-7);
  for (const double buffer : {0.0, 0.5}) {
    for (const int threads : {1, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << "buffer " << buffer << ", " << threads << " threads");
      cluster_system(buffer);
      openmp_settings.thread_count = threads;
      const testing::ChargeResult rows = testing::run_charge(echarge1a);
      const double energy = testing::charge_energy(echarge0a);
      active_atoms.atom_active(7) = false;
      const testing::ChargeResult loop = testing::run_charge(echarge1a);
      EXPECT_EQ(rows.energy, loop.energy);
      EXPECT_EQ(energy, loop.energy);
      EXPECT_EQ(rows.inter, loop.inter);
      EXPECT_NE(rows.inter, rows.energy);
      for (int i = 1; i <= atom_table.atom_count; ++i)
        for (int a = 1; a <= 3; ++a) ASSERT_EQ(rows.gradient(a, i), loop.gradient(a, i)) << i << " " << a;
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(rows.virial(a, b), loop.virial(a, b)) << a << " " << b;
    }
  }
  openmp_settings.thread_count = 1;
}

}  // namespace
}  // namespace varnos
