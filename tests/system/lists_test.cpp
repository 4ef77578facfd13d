// Pairwise neighbour lists against a plain one-site-at-a-time reference, with
// random sites and random moves, on one and several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/cell_test_support.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/images.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

using testing::fresh_state;
using testing::make_cell;
using testing::set_keys;
using testing::stopped_output;

double separation2(double x, double y, double z) {
  listimage(x, y, z);
  return x * x + y * y + z * z;
}

// The lists as the plain rules make them, taking the sites one at a time in
// increasing order against all others.
struct ReferenceList {
  double radius2, reach2, move2;
  std::vector<std::array<double, 3>> saved;
  std::vector<std::vector<int>> rows;

  void build(const std::vector<std::array<double, 3>>& p) {
    const int n = static_cast<int>(p.size()) - 1;
    saved = p;
    rows.assign(static_cast<std::size_t>(n) + 1, {});
    for (int i = 1; i <= n; ++i)
      for (int k = i + 1; k <= n; ++k)
        if (sep(p[i], p[k]) <= radius2) rows[i].push_back(k);
  }
  void update(const std::vector<std::array<double, 3>>& p) {
    const int n = static_cast<int>(p.size()) - 1;
    for (int i = 1; i <= n; ++i) {
      if (sep(p[i], saved[i]) < move2) continue;
      saved[i] = p[i];
      rows[i].clear();
      for (int k = i + 1; k <= n; ++k)
        if (sep(p[i], saved[k]) <= radius2) rows[i].push_back(k);
      for (int k = 1; k < i; ++k) {
        const double r2 = sep(p[i], saved[k]);
        auto at = std::find(rows[k].begin(), rows[k].end(), i);
        if (r2 <= radius2) {
          if (at == rows[k].end()) rows[k].push_back(i);
        } else if (r2 <= reach2 && at != rows[k].end()) {
          *at = rows[k].back();
          rows[k].pop_back();
        }
      }
    }
  }
  static double sep(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return separation2(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  }
};

struct Cell {
  const char* name;
  double a, b, c, alpha, beta, gamma;
  bool octahedron;
};

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_state();
    polar_solver_settings = PolarSolverSettings{};
    term_switches = TermSwitches{};
  }
  void TearDown() override { openmp_settings.thread_count = 1; }

  // n atoms, each its own van der Waals, charged and multipole site.
  void make_sites(int n) {
    atom_table.resize(n);
    atom_table.atom_count = n;
    VdwSites& v = vdw_sites;
    v.vdw_count = n;
    v.vdw_atom.assign(n, 0);
    v.vdw_reduction_atom.assign(n, 0);
    v.vdw_reduction_factor.assign(n, 0.0);
    for (int i = 1; i <= n; ++i) v.vdw_atom(i) = v.vdw_reduction_atom(i) = i;
    charge_sites.charge_count = n;
    charge_sites.charge_neutral_atom.assign(n, 0);
    mpole_sites.mpole_count = n;
    mpole_sites.mpole_atom.assign(n, 0);
    for (int i = 1; i <= n; ++i) charge_sites.charge_neutral_atom(i) = mpole_sites.mpole_atom(i) = i;
  }
  void set_cell(const Cell& cell) {
    if (cell.a == 0) return;
    if (cell.octahedron)
      make_cell(cell.a, cell.b, cell.c, 90, 90, 90, {"OCTAHEDRON"});
    else
      make_cell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
  }
  public:
  std::vector<std::array<double, 3>> positions() const {
    std::vector<std::array<double, 3>> p(static_cast<std::size_t>(atom_table.atom_count) + 1);
    for (int i = 1; i <= atom_table.atom_count; ++i) p[i] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
    return p;
  }
  static std::vector<std::vector<int>> rows(const Array1<int>& count, const Array2<int>& entries, int n) {
    std::vector<std::vector<int>> r(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= count(i); ++j) r[i].push_back(entries(j, i));
    return r;
  }
  static std::set<std::pair<int, int>> pairs(const std::vector<std::vector<int>>& rows) {
    std::set<std::pair<int, int>> s;
    for (std::size_t i = 1; i < rows.size(); ++i)
      for (int k : rows[i]) s.insert({static_cast<int>(i), k});
    return s;
  }
};

// Runs the van der Waals list through a complete build and a series of
// updates with random moves, on the given number of threads, and checks each
// state against the reference: every pair within the cut-off listed once
// under its lower site, the very same entries in the same order (the serial
// build by the method of lights too), and a new stamp of the contents at the
// build and at every update that moved a site, the old one otherwise.
// Returns the final rows.
std::vector<std::vector<int>> run_moves(ListsTest& test, const Cell& cell, int threads, unsigned seed) {
  (void)test;
  std::mt19937 rng(seed);
  const int n = 300;
  std::uniform_real_distribution<double> place(-10.0, 10.0), unit(-1.0, 1.0), chance(0.0, 1.0);
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = place(rng);
    atom_table.y(i) = place(rng);
    atom_table.z(i) = place(rng);
  }
  set_keys({"VDW-LIST", "VDW-CUTOFF 4.5", "LIST-BUFFER 1.5"});
  cutoffkeys();
  openmp_settings.thread_count = threads;
  const NeighborLists& nl = neighbor_lists;
  ReferenceList ref{nl.vdw_list_radius_squared, nl.vdw_list_reach_squared, nl.list_move_squared, {}, {}};
  const double cutoff2 = cutoff_settings.vdw_cutoff * cutoff_settings.vdw_cutoff;

  std::vector<std::vector<int>> got;
  std::set<unsigned long long> stamps = {0};
  for (int step = 0; step <= 6; ++step) {
    if (step > 0) {
      for (int i = 1; i <= n; ++i) {
        const double u = chance(rng);
        const double size = u < 0.5 ? 0.0 : u < 0.8 ? 0.5 : u < 0.95 ? 1.2 : 6.0;
        atom_table.x(i) += size * unit(rng);
        atom_table.y(i) += size * unit(rng);
        atom_table.z(i) += size * unit(rng);
      }
    }
    const auto p = [&] {
      std::vector<std::array<double, 3>> q(static_cast<std::size_t>(n) + 1);
      for (int i = 1; i <= n; ++i) q[i] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
      return q;
    }();
    listupdate();
    if (step == 0)
      ref.build(p);
    else
      ref.update(p);
    got = ListsTest::rows(nl.vdw_list_count, nl.vdw_list, n);
    EXPECT_TRUE(stamps.insert(nl.list_stamp(1)).second) << cell.name << " step " << step;
    const unsigned long long stamp = nl.list_stamp(1);
    listupdate();
    EXPECT_EQ(nl.list_stamp(1), stamp) << cell.name << " step " << step << ": no site moved";

    int near = 0;
    for (int i = 1; i <= n; ++i) {
      std::set<int> seen;
      for (int k : got[i]) {
        EXPECT_GT(k, i);
        EXPECT_LE(k, n);
        EXPECT_TRUE(seen.insert(k).second) << "site " << k << " twice in the list of " << i;
      }
      for (int k = i + 1; k <= n; ++k) {
        if (ReferenceList::sep(p[i], p[k]) > cutoff2) continue;
        ++near;
        EXPECT_TRUE(seen.count(k)) << cell.name << " step " << step << ": pair " << i << "-" << k << " missing";
      }
    }
    EXPECT_GT(near, n) << cell.name;
    EXPECT_EQ(got, ref.rows) << cell.name << " step " << step << " threads " << threads;
  }
  return got;
}

const Cell kCells[] = {{"open space", 0, 0, 0, 0, 0, 0, false},
                       {"cube", 20, 20, 20, 90, 90, 90, false},
                       {"monoclinic", 18, 20, 22, 90, 105, 90, false},
                       {"triclinic", 19, 21, 23, 80, 100, 110, false},
                       {"octahedron", 26, 26, 26, 90, 90, 90, true}};

TEST_F(ListsTest, RandomMovesMatchTheReferenceOnOneAndEightThreads) {
  for (const Cell& cell : kCells) {
    std::vector<std::vector<int>> by_threads[3];
    const int threads[3] = {1, 8, 3};
    for (int t = 0; t < 3; ++t) {
      fresh_state();
      make_sites(300);
      set_cell(cell);
      by_threads[t] = run_moves(*this, cell, threads[t], 77);
    }
    EXPECT_EQ(by_threads[0], by_threads[1]) << cell.name << ": entry order depends on the thread count";
    EXPECT_EQ(by_threads[1], by_threads[2]) << cell.name << ": entry order depends on the thread count";
  }
}

TEST_F(ListsTest, ChargeAndMultipoleListsKeepTheirOwnSites) {
  make_sites(40);
  make_cell(20, 20, 20);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> place(-10.0, 10.0);
  for (int i = 1; i <= 40; ++i) atom_table.x(i) = place(rng), atom_table.y(i) = place(rng), atom_table.z(i) = place(rng);
  // Charged sites: the odd atoms; multipole sites: the first 25 atoms.
  charge_sites.charge_count = 20;
  for (int k = 1; k <= 20; ++k) charge_sites.charge_neutral_atom(k) = 2 * k - 1;
  mpole_sites.mpole_count = 25;
  set_keys({"CHG-LIST", "MPOLE-LIST", "CUTOFF 5", "LIST-BUFFER 1"});
  cutoffkeys();
  openmp_settings.thread_count = 4;
  listupdate();
  const NeighborLists& nl = neighbor_lists;
  auto check = [&](const Array1<int>& count, const Array2<int>& entries, int nsite, auto atom_of) {
    std::set<std::pair<int, int>> expected;
    for (int i = 1; i <= nsite; ++i)
      for (int k = i + 1; k <= nsite; ++k) {
        const int a = atom_of(i), b = atom_of(k);
        if (separation2(atom_table.x(a) - atom_table.x(b), atom_table.y(a) - atom_table.y(b),
                        atom_table.z(a) - atom_table.z(b)) <= 36.0)
          expected.insert({i, k});
      }
    EXPECT_EQ(pairs(rows(count, entries, nsite)), expected);
    EXPECT_FALSE(expected.empty());
  };
  check(nl.charge_list_count, nl.charge_list, 20, [](int k) { return 2 * k - 1; });
  check(nl.mpole_list_count, nl.mpole_list, 25, [](int k) { return k; });
  EXPECT_TRUE(nl.usolve_list_count.allocated());
}

TEST_F(ListsTest, BoundariesOfTheListRadius) {
  // Two sites in a cube of 10 with a list radius of 4.5 (cut-off 2.5, buffer
  // 2): a pair exactly at the radius is listed by the one-site builds; the
  // single shift of the list image leaves sites 16 apart at 6, not 4.
  struct Case {
    double x2;
    bool listed;
    bool exact;  // exactly at the radius: the method of lights keeps only closer pairs
  };
  const Case cases[] = {{4.5, true, true}, {4.6, false, false}, {5.5, true, true}, {16.0, false, false},
                        {-14.0, true, false}, {3.0, true, false}};
  for (const Case& c : cases) {
    for (int threads : {1, 4}) {
      if (threads == 1 && c.exact) continue;
      fresh_state();
      make_sites(2);
      make_cell(10, 10, 10);
      atom_table.x(1) = atom_table.y(1) = atom_table.z(1) = 0;
      atom_table.x(2) = c.x2, atom_table.y(2) = atom_table.z(2) = 0;
      set_keys({"VDW-LIST", "VDW-CUTOFF 2.5"});
      cutoffkeys();
      openmp_settings.thread_count = threads;
      listupdate();
      EXPECT_EQ(neighbor_lists.vdw_list_count(1), c.listed ? 1 : 0) << c.x2 << " threads " << threads;
      EXPECT_EQ(neighbor_lists.vdw_list_count(2), 0);  // the highest site lists nothing
    }
  }
  // A site that moves exactly half the buffer is listed again; one that moves
  // less keeps its saved position.
  atom_table.x(2) += 1.0;
  atom_table.x(1) = 0.1;
  listupdate();
  EXPECT_EQ(neighbor_lists.vdw_list_saved_xyz(1, 2), 4.0);
  EXPECT_EQ(neighbor_lists.vdw_list_saved_xyz(1, 1), 0.0);
}

TEST_F(ListsTest, ReducedPositionsFollowTheReductionAtom) {
  // Site 2 lies 0.9 of the way from atom 1 to atom 2; moving only atom 1
  // moves the site.
  make_sites(3);
  make_cell(20, 20, 20);
  vdw_sites.vdw_reduction_atom(2) = 1;
  vdw_sites.vdw_reduction_factor(2) = 0.5;
  const double xs[3] = {0.0, 8.0, 7.5};
  for (int i = 1; i <= 3; ++i) atom_table.x(i) = xs[i - 1], atom_table.y(i) = 0, atom_table.z(i) = 0;
  set_keys({"VDW-LIST", "VDW-CUTOFF 2", "LIST-BUFFER 1"});
  cutoffkeys();
  openmp_settings.thread_count = 2;
  listupdate();  // site 2 at x = 4: 3.5 from site 3, beyond the radius 3
  EXPECT_EQ(neighbor_lists.vdw_list_count(2), 0);
  EXPECT_EQ(neighbor_lists.vdw_list_saved_xyz(1, 2), 4.0);
  atom_table.x(1) = 6.0;  // site 2 now at 7
  listupdate();
  EXPECT_EQ(neighbor_lists.vdw_list_count(2), 1);
  EXPECT_EQ(neighbor_lists.vdw_list(1, 2), 3);
}

TEST_F(ListsTest, ListsNeedingReplicasAreRefused) {
  make_sites(2);
  make_cell(20, 20, 20);
  set_keys({"VDW-LIST"});  // cut-off 9 plus buffer 2 exceeds half the cube
  cutoffkeys();
  EXPECT_NE(stopped_output([] { listupdate(); })
                .find("\n VLIST  --  Pairwise Neighbor List cannot be used with Replicas\n"),
            std::string::npos);
}

// A cluster of capacity + 1 sites gives the lowest site its capacity-th entry,
// in the serial build, the parallel build and the update, for every list.
TEST_F(ListsTest, CapacityMessages) {
  struct Kind {
    const char* key;
    int capacity;
    const char* serial;
    const char* parallel;
    const char* update;
    const char* increase;
  };
  const Kind kinds[] = {
      {"VDW-LIST", 1800, "VFULL", "VBUILD", "VLIST", "MAXVLST"},
      {"CHG-LIST", 1200, "CFULL", "CBUILD", "CLIST", "MAXELST"},
      {"MPOLE-LIST", 1200, "MFULL", "MBUILD", "MLIST", "MAXELST"},
      {"MPOLE-LIST", 100, "UFULL", "UBUILD", "ULIST", "MAXULST"},
  };
  for (const Kind& kind : kinds) {
    const bool usolve = kind.capacity == 100;
    for (int scenario = 0; scenario < 3; ++scenario) {
      fresh_state();
      const int n = kind.capacity + 1;
      make_sites(n);
      term_switches.mpoleterm = !usolve;  // the multipole list stays off for the preconditioner case
      term_switches.polarizeterm = usolve;
      std::mt19937 rng(1);
      std::uniform_real_distribution<double> tiny(-0.5, 0.5);
      for (int i = 1; i <= n; ++i) atom_table.x(i) = tiny(rng), atom_table.y(i) = tiny(rng), atom_table.z(i) = tiny(rng);
      if (scenario == 2) atom_table.x(n) = 100.0;  // the last site joins the cluster later
      set_keys({kind.key, "CUTOFF 3", "USOLVE-CUTOFF 3"});
      cutoffkeys();
      if (usolve) cutoff_settings.use_mpole_list = false;
      openmp_settings.thread_count = scenario == 0 ? 1 : 4;
      const char* routine = scenario == 0 ? kind.serial : scenario == 1 ? kind.parallel : kind.update;
      if (scenario == 2) {
        listupdate();
        atom_table.x(n) = 0.0;
      }
      const std::string text = stopped_output([] { listupdate(); });
      const std::string message =
          "\n " + std::string(routine) + "  --  Too many Neighbors; Increase " + kind.increase + "\n";
      EXPECT_NE(text.find(message), std::string::npos) << routine << ": " << text;
    }
  }
}

TEST_F(ListsTest, ZeroBufferRelistsEverySiteAtEveryUpdate) {
  make_sites(60);
  make_cell(20, 20, 20);
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> place(-10.0, 10.0);
  for (int i = 1; i <= 60; ++i) atom_table.x(i) = place(rng), atom_table.y(i) = place(rng), atom_table.z(i) = place(rng);
  set_keys({"VDW-LIST", "VDW-CUTOFF 6", "LIST-BUFFER 0"});
  cutoffkeys();
  openmp_settings.thread_count = 3;
  listupdate();
  const auto before = rows(neighbor_lists.vdw_list_count, neighbor_lists.vdw_list, 60);
  listupdate();  // nothing moved, but every site counts as moved: same sorted lists
  EXPECT_EQ(rows(neighbor_lists.vdw_list_count, neighbor_lists.vdw_list, 60), before);
}

}  // namespace
}  // namespace varnos
