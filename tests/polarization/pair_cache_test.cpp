// The pair cache of the mutual induced field: in use only with polarisable
// sites, the "MUTUAL" solver and the multipole list; sized from the list's
// pair count, grown keeping what it holds, freed at the start of a set-up.
#include <gtest/gtest.h>

#include "frame/run_control.h"
#include "polarization/pair_cache.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

void polarisable_run(int sites, const char* solver, bool mpole_list) {
  reset_run_state();
  polar_solver_settings = PolarSolverSettings{};
  polar_solver_settings.polarization_type = solver;
  term_switches.polarizeterm = sites > 0;
  polar_sites.polar_count = sites;
  cutoff_settings = CutoffSettings{};
  cutoff_settings.use_mpole_list = mpole_list;
}

TEST(UdirectPairCache, InUseOnlyForPolarisableSitesUnderMutualWithTheList) {
  struct Case {
    int sites;
    const char* solver;
    bool list;
    bool in_use;
  };
  const Case cases[] = {
      {3, "MUTUAL", true, true},
      {0, "MUTUAL", true, false},
      {3, "DIRECT", true, false},
      {3, "MUTUAL", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sites << ' ' << c.solver << ' ' << c.list);
    polarisable_run(c.sites, c.solver, c.list);
    setup_udirect_pair_cache();
    EXPECT_EQ(udirect_pair_cache.in_use, c.in_use);
    // Nothing is allocated before the list gives its pair count.
    EXPECT_FALSE(udirect_pair_cache.upair_list.allocated());
    reserve_udirect_pairs(10);
    EXPECT_EQ(udirect_pair_cache.upair_list.allocated(), c.in_use);
  }
  polar_sites = PolarSites{};
  term_switches = TermSwitches{};
}

TEST(UdirectPairCache, SizedFromTheListAndGrownKeepingItsPairs) {
  polarisable_run(4, "MUTUAL", true);
  setup_udirect_pair_cache();
  NeighborLists& nl = neighbor_lists;
  nl.mpole_list_count.assign(4, 0);
  nl.mpole_list_count(1) = 3;
  nl.mpole_list_count(2) = 2;
  nl.mpole_list_count(3) = 1;
  reserve_udirect_pairs_for_list();
  UdirectPairCache& c = udirect_pair_cache;
  EXPECT_EQ(c.upair_list.size1(), 2);
  EXPECT_EQ(c.upair_list.size2(), 6);
  EXPECT_EQ(c.upair_tensor.size1(), 6);
  EXPECT_EQ(c.upair_tensor.size2(), 6);
  c.upair_list(1, 6) = 2;
  c.upair_tensor(6, 6) = 0.5;
  // A smaller need keeps the storage; a larger one grows it by half at least.
  reserve_udirect_pairs(4);
  EXPECT_EQ(c.upair_list.size2(), 6);
  reserve_udirect_pairs(7);
  EXPECT_EQ(c.upair_list.size2(), 9);
  EXPECT_EQ(c.upair_list(1, 6), 2);
  EXPECT_EQ(c.upair_tensor(6, 6), 0.5);
  // A new set-up starts empty.
  setup_udirect_pair_cache();
  EXPECT_FALSE(c.upair_list.allocated());
  polar_sites = PolarSites{};
  term_switches = TermSwitches{};
  reset_run_state();
}

}  // namespace
}  // namespace varnos
