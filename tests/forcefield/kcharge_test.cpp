// Partial charges and charge sites: per-type and per-atom records, the MMFF94
// formal charges with bond charge increments and their fallback, and the
// neighbour and neutral groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

class Kcharge : public ::testing::Test {
 protected:
  void set_up(const std::vector<int>& types, const std::vector<std::pair<int, int>>& bonds, const std::string& prm,
              const std::vector<std::string>& keywords = {}) {
    testing::set_up_force_field(console, testing::structure_xyz(types, bonds), prm, keywords);
    charge_settings = ChargeSettings{};
  }
  void TearDown() override { testing::reset_valence_state(); }
  // Charge of an atom from the site list (0 when it is no site).
  double charge(int atom) const {
    const int k = charge_sites.charge_site_of_atom(atom);
    return k == 0 ? 0.0 : charge_sites.charge_value(k);
  }
  testing::ConsoleCapture console;
};

// MMFF94 types of ours: C (1), H (5), an amide-like N (183, class 34), an
// oxide O (124, class 32), a type-162 atom (class 62) and a cation (123, class 23).
const char* const kMmffCharges =
    "forcefield mmff94\n"
    "atom 1 1 C \"C\" 6 12.0 4\natom 5 5 H \"H\" 1 1.0 1\natom 183 34 N \"N\" 7 14.0 2\n"
    "atom 124 32 O \"O\" 8 16.0 1\natom 162 62 C \"C\" 6 12.0 1\natom 123 23 N \"N\" 7 14.0 1\n"
    "atom 87 87 C \"C\" 6 12.0 1\n"
    "mmffprop 1 6 4 4 0 0 0 0 0\nmmffprop 5 1 1 1 0 0 0 0 0\nmmffprop 34 7 2 2 0 0 0 0 0\n"
    "mmffprop 32 8 1 1 0 0 0 0 0\nmmffprop 62 6 1 1 0 0 0 0 0\nmmffprop 23 7 1 4 0 0 0 0 0\n"
    "mmffbci 1 5 0.0 0\nmmffbci 1 34 0.3 0\nmmffbci 34 5 0.35 0\nmmffbci 5 23 -0.2 0\n"
    "mmffpbci 1 0.0 0.1\nmmffpbci 5 0.05 0.0\nmmffpbci 34 -0.1 0.25\nmmffpbci 32 -0.4 0.5\n"
    "mmffpbci 62 0.15 0.2\nmmffpbci 23 0.3 0.4\n"
    "charge 1 0.7\n";

TEST_F(Kcharge, MmffChargesConserveTheFormalCharges) {
  // C1 with N2(-), H3, H4 and O6(-); H5 on N2; a type-162 atom 7 with H8.  The
  // crd of every class equals its atom's neighbour count; C1 and O6 and the
  // pair 7-8 have no increment and take the partial increments.
  set_up({1, 183, 5, 5, 5, 124, 162, 5}, {{1, 2}, {1, 3}, {1, 4}, {1, 6}, {2, 5}, {7, 8}}, kMmffCharges);
  kcharge();
  double sum = 0.0;
  for (int i = 1; i <= 8; ++i) sum += charge(i);
  EXPECT_NEAR(sum, -1.0 - 1.0 + 1.0 / 3.0, 1e-14);
  // N2: increments defined, shares its charge: -1 (1 - 2 0.25) + 0.3 - 0.35.
  EXPECT_NEAR(charge(2), -0.55, 1e-14);
  // C1: one increment missing: the neighbours' shares -0.25 - 0.5, the
  // increments -0.3, 0, 0 and the partial increments 0.0 - (-0.4).
  EXPECT_NEAR(charge(1), -0.65, 1e-14);
  // The per-type CHARGE record of type 1 plays no part under MMFF94: the
  // hydrogens on C1 stay uncharged and are no sites.
  EXPECT_EQ(charge_sites.charge_count, 6);
  EXPECT_EQ(charge_sites.charge_site_of_atom(3), 0);
}

TEST_F(Kcharge, MmffFormalChargeCases) {
  struct Case {
    const char* what;
    std::vector<int> types;
    std::vector<std::pair<int, int>> bonds;
    double q1;
  };
  const Case cases[] = {
      {"type 183 without neighbours", {183}, {}, -1.0 * (1.0 - 2 * 0.25)},
      {"type 183 next to type 87", {183, 87}, {{1, 2}}, -0.5 * (1.0 - 2 * 0.25) + (-0.1 - 0.0)},
      {"positive with defined increments keeps its formal charge", {123, 5}, {{1, 2}}, 1.0 - 0.2},
      {"positive with an undefined increment is scaled", {123, 1}, {{1, 2}}, 1.0 * (1.0 - 1 * 0.4) + (0.3 - 0.0)},
  };
  for (const Case& c : cases) {
    set_up(c.types, c.bonds, kMmffCharges);
    kcharge();
    EXPECT_NEAR(charge(1), c.q1, 1e-14) << c.what;
  }
  // Formal charges of type 183: -1 alone, -0.5 next to type 87.
  set_up({183}, {}, kMmffCharges);
  EXPECT_EQ(mmff_formal_charge(1), -1.0);
  set_up({183, 87}, {{1, 2}}, kMmffCharges);
  EXPECT_EQ(mmff_formal_charge(1), -0.5);
}

TEST_F(Kcharge, MmffAtomsOutsideTheTablesReadNoTable) {
  set_up({183, 1}, {{1, 2}}, kMmffCharges);
  atom_properties.atom_class(1) = 150;
  kcharge();
  EXPECT_EQ(charge_sites.charge_site_of_atom(1), 0);
  // Its neighbour falls back on the partial increments: p(1) = 0 less the 0
  // of the unknown class, and no share of the formal charge (factor 0).
  EXPECT_EQ(charge_sites.charge_count, 0);
}

TEST_F(Kcharge, AtomRecordsOverrideEveryOtherCharge) {
  set_up({1, 183, 5, 5, 5, 124}, {{1, 2}, {1, 3}, {1, 4}, {1, 6}, {2, 5}}, kMmffCharges,
         {"charge -5 -0.42", "charge -6 0.0", "charge -7 1.0", "charge 0 1.0"});
  kcharge();
  EXPECT_EQ(charge(5), -0.42);
  EXPECT_EQ(charge_sites.charge_site_of_atom(6), 0);  // a zero charge removes the site
  EXPECT_EQ(charge_sites.charge_count, 3);
  // An atom beyond the structure and a type of 0 name nothing to charge.
  EXPECT_EQ(console.text(),
            "\n KCHARGE  --  CHARGE -7 out of Range at Keyword Line 3; Only Atom Types from 1 through 5000 and "
            "Negative Atom Numbers from -6 through -1 are Allowed\n"
            "\n KCHARGE  --  CHARGE 0 out of Range at Keyword Line 4; Only Atom Types from 1 through 5000 and "
            "Negative Atom Numbers from -6 through -1 are Allowed\n"
            "\n Additional Partial Charges for Specific Atoms :\n\n      Atom              Charge\n\n"
            "         5             -0.4200\n"
            "         6              0.0000\n");
  EXPECT_TRUE(output_control.input_refused);
}

TEST_F(Kcharge, TypeRecordsListingsAndTheirRange) {
  set_up({7, 7, 8}, {{1, 2}, {2, 3}},
         "atom 7 7 C \"C\" 6 12.0 4\natom 8 8 H \"H\" 1 1.0 1\ncharge 8 0.1\n",
         {"charge 7 0.25", "charge 6000 1.0", "charge -2 -0.5", "charge 8"});
  kcharge();
  EXPECT_EQ(console.text(),
            "\n Additional Atomic Partial Charge Parameters :\n\n     Atom Type          Charge\n\n"
            "         7              0.2500\n"
            "\n KCHARGE  --  CHARGE 6000 out of Range at Keyword Line 2; Only Atom Types from 1 through 5000 and "
            "Negative Atom Numbers from -3 through -1 are Allowed\n"
            "\n KCHARGE  --  CHARGE 8 Lacks a Required Value at Keyword Line 4\n"
            "\n Additional Partial Charges for Specific Atoms :\n\n      Atom              Charge\n\n"
            "         2             -0.5000\n");
  EXPECT_TRUE(output_control.input_refused);
  EXPECT_FALSE(output_control.abort_flag);
  ASSERT_EQ(charge_sites.charge_count, 3);
  EXPECT_EQ(charge_sites.charge_value(1), 0.25);
  EXPECT_EQ(charge_sites.charge_value(2), -0.5);
  EXPECT_EQ(charge_sites.charge_value(3), 0.1);  // the incomplete record changed nothing
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(charge_sites.charge_atom(k), k);
    EXPECT_EQ(charge_sites.charge_neighbor_atom(k), k);
    EXPECT_EQ(charge_sites.charge_neutral_atom(k), k);
  }
}

TEST_F(Kcharge, AtomOfTypeZeroIsUncharged) {
  set_up({7, 7}, {{1, 2}}, "atom 7 7 C \"C\" 6 12.0 4\ncharge 7 0.1\n");
  atom_table.atom_type(1) = 0;
  kcharge();
  EXPECT_EQ(charge_sites.charge_count, 1);
  EXPECT_EQ(charge_sites.charge_atom(1), 2);
}

TEST_F(Kcharge, NeighborAndNeutralGroups) {
  // An ammonium-like group (atoms 1 to 5) and a charged atom 6 bonded to the
  // uncharged atom 7.
  const std::string prm = "atom 3 3 N \"N\" 7 14.0 4\natom 9 9 H \"H\" 1 1.0 1\natom 2 2 C \"C\" 6 12.0 4\n"
                          "atom 4 4 X \"X\" 9 19.0 1\ncharge 3 -0.2\ncharge 9 0.3\ncharge 4 -0.4\n";
  const std::vector<int> types{3, 9, 9, 9, 9, 4, 2};
  const std::vector<std::pair<int, int>> bonds{{1, 2}, {1, 3}, {1, 4}, {1, 5}, {6, 7}};
  for (const bool neighbor : {true, false}) {
    set_up(types, bonds, prm);
    charge_settings.neighbor_groups = neighbor;
    charge_settings.neutral_groups = !neighbor;
    kcharge();
    const ChargeSites& c = charge_sites;
    ASSERT_EQ(c.charge_count, 6);
    for (int k = 1; k <= 6; ++k) {
      const int grouped = k >= 2 && k <= 5 ? 1 : k;
      EXPECT_EQ(c.charge_neighbor_atom(k), neighbor ? grouped : k) << k;
      EXPECT_EQ(c.charge_neutral_atom(k), neighbor ? k : grouped) << k;
    }
  }
}

TEST_F(Kcharge, NoChargesSwitchOffTheChargeTerms) {
  set_up({7, 7}, {{1, 2}}, "atom 7 7 C \"C\" 6 12.0 4\n");
  kcharge();
  EXPECT_EQ(charge_sites.charge_count, 0);
  EXPECT_FALSE(term_switches.chargeterm);
  EXPECT_FALSE(term_switches.chgdplterm);
}

}  // namespace
}  // namespace varnos
