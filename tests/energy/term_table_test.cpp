// The table of the energy terms: one row per slot, every switch, component
// and gradient array its own, the dispatch orders, and the set-up stop for
// terms whose energy this version does not evaluate.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "energy/term_table.h"
#include "forcefield/valence_params.h"
#include "frame/fatal.h"
#include "small_system.h"
#include "system/term_switches.h"

namespace varnos {
namespace {

TEST(TermTable, EverySlotHasItsOwnSwitchComponentAndArray) {
  std::set<bool*> switches;
  std::set<double*> components;
  std::set<Array2<double>*> arrays;
  std::set<std::string> names;
  TermSwitches s;
  EnergyComponents c;
  EnergyGradient g;
  for (int k = 1; k <= ENERGY_SLOTS; ++k) {
    SCOPED_TRACE(k);
    const TermRow& row = term_row(k);
    switches.insert(&s.slot(k));
    components.insert(&(c.*row.component));
    arrays.insert(&(g.*row.gradient));
    names.insert(row.name);
    // The slot accessors of the components and arrays reach the row's members.
    EXPECT_EQ(&c.slot(k), &(c.*row.component));
    EXPECT_EQ(&g.slot(k), &(g.*row.gradient));
    // A slot is filled by its own routines or by those of a slot that has them.
    const TermRow& filler = term_row(row.filled_by);
    EXPECT_NE(filler.energy, nullptr);
    EXPECT_NE(filler.energy_gradient, nullptr);
    EXPECT_EQ(filler.filled_by, row.filled_by);
    // The van der Waals, charge, solvation and restraint slots evaluate
    // gradient and diagonal in one pass; such a slot has a one-pass diagonal
    // too, so that the fused path does not also build its rows.
    const std::string name = row.name;
    EXPECT_EQ(row.gradient_diagonal != nullptr,
              name == "VanDerWaals" || name == "Charge" || name == "Solvation" || name == "Restraint");
    EXPECT_TRUE(row.gradient_diagonal == nullptr || row.diagonal != nullptr);
  }
  EXPECT_EQ(switches.size(), 24u);
  EXPECT_EQ(components.size(), 24u);
  EXPECT_EQ(arrays.size(), 24u);
  EXPECT_EQ(names.size(), 24u);
  EXPECT_FALSE(components.contains(&c.energy_total));
  EXPECT_FALSE(arrays.contains(&g.gradient_total));
}

TEST(TermTable, OrdersVisitEverySlotOnceAndEnergyTakesRestraintsBeforeCopper) {
  for (const int* order : {energy_order, gradient_order, hessian_order}) {
    std::set<int> seen(order, order + ENERGY_SLOTS);
    EXPECT_EQ(seen.size(), 24u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 24);
  }
  auto position = [](const int* order, int slot) { return std::find(order, order + ENERGY_SLOTS, slot) - order; };
  EXPECT_LT(position(energy_order, 23), position(energy_order, 22));
  EXPECT_LT(position(gradient_order, 22), position(gradient_order, 23));
  EXPECT_LT(position(hessian_order, 22), position(hessian_order, 23));
}

TEST(TermTable, MultipoleRoutinesRunForEitherSwitchAndFillThePolarizationSlot) {
  struct Case {
    bool mpole, polar;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    testing::clean_energy_state();
    term_switches.mpoleterm = c.mpole;
    term_switches.polarizeterm = c.polar;
    const bool on = c.mpole || c.polar;
    EXPECT_EQ(routines_run(18), on);
    EXPECT_FALSE(routines_run(19));
    EXPECT_EQ(slot_runs(18), on);
    EXPECT_EQ(slot_runs(19), on);
  }
}

TEST(TermTable, SlotsWithoutWorkAreNotCalled) {
  // The pi-orbital torsions and the extra term stay switched on for a system
  // without such terms (plain argon); their routines would only clear.
  struct Case {
    int pitors;
    bool pitors_runs;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    testing::clean_energy_state();
    term_switches.pitorsterm = term_switches.extraterm = true;
    pitors_terms.pitors_count = c.pitors;
    EXPECT_EQ(routines_run(11), c.pitors_runs) << c.pitors;
    EXPECT_EQ(slot_runs(11), c.pitors_runs) << c.pitors;
    EXPECT_FALSE(routines_run(24));
    EXPECT_FALSE(slot_runs(24));
  }
  pitors_terms.pitors_count = 0;
}

}  // namespace
}  // namespace varnos
