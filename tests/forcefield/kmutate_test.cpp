// Free-energy set-up: coupling values, mutated atoms from MUTATE and LIGAND
// records, the electrostatic scaling of mutated atoms, the report, and bad
// records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// A structure of n atoms of type 3 (class 3) in a chain.
void set_up(ConsoleCapture& console, int n, const std::vector<std::string>& keys) {
  // Vector positions start at 0 but atom numbers start at 1, so types[k] belongs to atom k + 1,
  // while the bond pairs below already hold atom numbers. With n = 1 the loop adds no bond.
  std::vector<int> types(static_cast<std::size_t>(n), 3);
  std::vector<std::pair<int, int>> bonds;
  for (int i = 1; i < n; ++i) bonds.push_back({i, i + 1});
  testing::set_up_force_field(console, testing::structure_xyz(types, bonds), testing::generic_atom_types(), keys);
}

// Reads the result from the per-atom flags rather than from the list of mutations. Scanning the
// atoms in ascending order gives a sorted list with each atom once, even if two records named it.
// Only the lowest bit of the flag is tested.
std::vector<int> mutated_atoms() {
  std::vector<int> atoms;
  for (int i = 1; i <= atom_table.atom_count; ++i)
    if (free_energy.mutated(i) & 1) atoms.push_back(i);
  return atoms;
}

TEST(KmutateTest, WithoutKeywordsNothingIsMutatedOrPrinted) {
  ConsoleCapture console;
  set_up(console, 3, {});
  kmutate();
  const FreeEnergy& f = free_energy;
  // The defaults are compared exactly because no arithmetic is expected to touch them. A later
  // test relies on the same vdw_lambda of 1 after a refused record.
  EXPECT_EQ(f.lambda, 1.0);
  EXPECT_EQ(f.vdw_lambda, 1.0);
  EXPECT_EQ(f.ele_lambda, 1.0);
  EXPECT_EQ(f.softcore_power, 5.0);
  EXPECT_EQ(f.softcore_alpha, 0.7);
  EXPECT_EQ(f.mutate_count, 0);
  EXPECT_TRUE(mutated_atoms().empty());
  EXPECT_EQ(console.text(), "");
}

TEST(KmutateTest, LigandLinesNameAtomsAndRangesUpToTheFirstZero) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<int> atoms;
    std::string console;
  };
  // In "-10 14 20 0 25" the negative number opens a range closed by the next number, giving atoms
  // 10 to 14. Then 20 is a single atom, and the zero ends the list before 25. A backward range
  // selects nothing and prints nothing. A refused line is dropped whole: "ligand 2 31" does not
  // mutate atom 2, yet the following line still counts. An unfinished range is milder, since atom
  // 2 before it is kept.
  const Case cases[] = {
      {"range, atom, zero", {"ligand -10 14 20 0 25"}, {10, 11, 12, 13, 14, 20}, ""},
      {"backward range", {"LIGAND -14 10"}, {}, ""},
      {"each line its own numbers", {"ligand 3 4 5", "ligand 7"}, {3, 4, 5, 7}, ""},
      {"unfinished range", {"ligand 2 -5"}, {2},
       "\n KMUTATE  --  Warning, Unfinished Atom Range -5 in LIGAND Record at Keyword Line 1; Range Ignored\n"},
      {"atom beyond the structure", {"ligand 2 31", "ligand 6"}, {6},
       "\n KMUTATE  --  LIGAND 31 out of Range at Keyword Line 1; Only Atom Numbers from -30 through 30 are "
       "Allowed\n"},
      {"numbers after the zero are read", {"ligand 2 0 abc"}, {},
       "\n KMUTATE  --  LIGAND abc is not an Integer at Keyword Line 1\n"},
      {"twenty numbers at most", {"ligand 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21"}, {},
       "\n KMUTATE  --  LIGAND 21 is an Extra Value at Keyword Line 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    set_up(console, 30, c.keys);
    kmutate();
    EXPECT_EQ(mutated_atoms(), c.atoms);
    const FreeEnergy& f = free_energy;
    ASSERT_EQ(f.mutate_count, static_cast<int>(c.atoms.size()));
    // LIGAND gives no types, so the starting type and class are 0 and the final ones are the
    // atom's own, here 3 throughout.
    for (int k = 1; k <= f.mutate_count; ++k) {
      EXPECT_EQ(f.mutate_type0(k), 0);
      EXPECT_EQ(f.mutate_class0(k), 0);
      EXPECT_EQ(f.mutate_type1(k), 3);
      EXPECT_EQ(f.mutate_class1(k), 3);
    }
    // The lambda report depends on at least one mutated atom. Without any, the console holds just
    // the message, if there is one.
    const std::string report = c.atoms.empty() ? ""
                                               : "\n Free Energy Perturbation :          1.000 Lambda for van der Waals\n"
                                                 " Free Energy Perturbation :          1.000 Lambda for Electrostatics\n";
    EXPECT_EQ(console.text(), c.console + report);
    // Refusal is expected exactly when a message other than a warning was printed. The unfinished
    // range therefore leaves the flag clear.
    EXPECT_EQ(output_control.input_refused, c.console.find("Warning") == std::string::npos && !c.console.empty());
    // The flag is global, so it is cleared here to keep one case's refusal out of whatever runs
    // next.
    output_control.input_refused = false;
  }
}

TEST(KmutateTest, MutateRecordsTakeBothTypesAndBadOnesStopTheRun) {
  ConsoleCapture console;
  set_up(console, 4,
         {"mutate 2 5 7", "mutate 3 5", "mutate 9 1 1", "mutate 1 1 6000", "mutate 2 1 2", "vdw-lambda 0.25",
          "ele-lambda 2.5", "lambda 0.4"});
  kmutate();
  const FreeEnergy& f = free_energy;
  ASSERT_EQ(f.mutate_count, 2);
  EXPECT_EQ(f.mutate_atom(1), 2);
  EXPECT_EQ(f.mutate_type0(1), 5);
  EXPECT_EQ(f.mutate_class0(1), 5);
  EXPECT_EQ(f.mutate_type1(1), 7);
  EXPECT_EQ(f.mutate_class1(1), 7);
  EXPECT_EQ(f.mutate_atom(2), 2);  // a second entry for the same atom
  // The list has two entries for atom 2, but the flag scan reports the atom once, so mutate_count
  // is not a count of distinct atoms.
  EXPECT_EQ(mutated_atoms(), std::vector<int>({2}));
  EXPECT_EQ(f.lambda, 0.4);
  EXPECT_EQ(f.vdw_lambda, 0.25);
  EXPECT_EQ(f.ele_lambda, 2.5);
  // Messages come in keyword order and the report still follows them, so a refused record does not
  // end the stage early. The report shows the two specific couplings, with 2.5 unchanged; the
  // LAMBDA value of 0.4 is not printed.
  EXPECT_EQ(console.text(),
            "\n KMUTATE  --  MUTATE 3 5 Lacks a Required Value at Keyword Line 2\n"
            "\n KMUTATE  --  MUTATE 9 out of Range at Keyword Line 3; Only Atom Numbers from 1 through 4 are Allowed\n"
            "\n KMUTATE  --  MUTATE 6000 out of Range at Keyword Line 4; Only Atom Types from 1 through 5000 are "
            "Allowed\n"
            "\n Free Energy Perturbation :          0.250 Lambda for van der Waals\n"
            " Free Energy Perturbation :          2.500 Lambda for Electrostatics\n");
  EXPECT_TRUE(output_control.input_refused);
}

// The van der Waals coupling lies in 0..1 (outside, the soft-core depth
// changes sign or the core hardens); a refused line is named and the value
// stays 1.  LAMBDA is only stored, and an ELE-LAMBDA outside 0..1 scales
// nothing: both are taken as they are.
TEST(KmutateTest, VanDerWaalsLambdaOutsideZeroToOneStopsTheRun) {
  // One value lies below the interval, one well above, and one only just above, which shows that
  // the upper bound has no tolerance. The message must repeat the text as written, not a rounded
  // number.
  for (const char* value : {"-1", "2", "1.0000001"}) {
    ConsoleCapture console;
    set_up(console, 3, {"LAMBDA 0.5", std::string("vdw-lambda ") + value});
    kmutate();
    EXPECT_EQ(console.text(), std::string("\n KMUTATE  --  VDW-LAMBDA ") + value +
                                  " out of Range at Keyword Line 2; Only Values from 0 through 1 are Allowed\n");
    EXPECT_TRUE(output_control.input_refused) << value;
    EXPECT_EQ(free_energy.vdw_lambda, 1.0) << value;
  }
  // The lower bound itself is accepted. The console stays empty because no atom is mutated, so not
  // even the report appears.
  ConsoleCapture console;
  set_up(console, 3, {"VDW-LAMBDA 0", "LAMBDA 7", "ELE-LAMBDA -1"});
  kmutate();
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(output_control.abort_flag);
  EXPECT_EQ(free_energy.vdw_lambda, 0.0);
  EXPECT_EQ(free_energy.lambda, 7.0);
  EXPECT_EQ(free_energy.ele_lambda, -1.0);
}

TEST(KmutateTest, ElectrostaticLambdaScalesTheChargeMultipoleAndPolarizabilityOfMutatedAtomsOnly) {
  struct Case {
    const char* lambda;
    double factor;
  };
  // The factor is what the values should be multiplied by, not the keyword value: -0.5 lies
  // outside 0..1 and so leaves everything at factor 1, while 0 is inside and removes the
  // electrostatics entirely.
  const Case cases[] = {{"0.5", 0.5}, {"0", 0.0}, {"1", 1.0}, {"-0.5", 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lambda);
    ConsoleCapture console;
    set_up(console, 3, {"mutate 2 3 3", std::string("ele-lambda ") + c.lambda});
    // Sites on atoms 1 and 2 with charges, multipoles and polarizabilities.
    ChargeSites& q = charge_sites;
    // The sites are filled by hand through references to the globals, and this must happen before
    // kmutate(), which scales what it finds there. Site k sits on atom k, so site 2 is the mutated
    // one and site 1 the control.
    q.charge_count = 2;
    q.charge_atom.assign(2, 0);
    q.charge_value.assign(2, 0.0);
    MpoleSites& m = mpole_sites;
    m.mpole_count = 2;
    m.mpole_atom.assign(2, 0);
    m.mpole_local.assign(MPOLE_VALUES, 2, 0.0);
    polar_sites.polar_alpha.assign(2, 0.0);
    for (int k = 1; k <= 2; ++k) {
      q.charge_atom(k) = m.mpole_atom(k) = k;
      q.charge_value(k) = 0.4 * k;
      // Each component gets its own value, so a skipped or misplaced one shows up. For v = 1 on
      // site 2 the value is 2.1, which a factor of 0.5 turns into 1.05.
      for (int v = 1; v <= MPOLE_VALUES; ++v) m.mpole_local(v, k) = 0.1 * v + k;
      polar_sites.polar_alpha(k) = 1.2 * k;
    }
    kmutate();
    EXPECT_EQ(q.charge_value(1), 0.4);
    // Exact comparison works because the factors 0, 0.5 and 1 add no rounding of their own.
    EXPECT_EQ(q.charge_value(2), 0.8 * c.factor);
    EXPECT_EQ(polar_sites.polar_alpha(1), 1.2);
    EXPECT_EQ(polar_sites.polar_alpha(2), 2.4 * c.factor);
    for (int v = 1; v <= MPOLE_VALUES; ++v) {
      EXPECT_EQ(m.mpole_local(v, 1), 0.1 * v + 1) << v;
      EXPECT_EQ(m.mpole_local(v, 2), (0.1 * v + 2) * c.factor) << v;
    }
  }
}

TEST(KmutateTest, ElectrostaticLambdaScalesTheAssignedChargeOfAMutatedAtom) {
  ConsoleCapture console;
  std::vector<int> types = {3, 3, 3};
  testing::set_up_force_field(console, testing::structure_xyz(types, {{1, 2}, {2, 3}}),
                              testing::generic_atom_types() + "charge 3 0.4\n", {"mutate 2 3 3", "ele-lambda 0.5"});
  // Charges have to be assigned before kmutate(), since the scaling acts on the stored site
  // values.
  kcharge();
  mpole_sites = MpoleSites{};  // this system has no multipole sites
  kmutate();
  const ChargeSites& q = charge_sites;
  ASSERT_EQ(q.charge_count, 3);
  // The mutated site is found through its atom number, so the check does not depend on the order
  // of the sites: 0.4 becomes 0.2 on atom 2 alone.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q.charge_value(k), q.charge_atom(k) == 2 ? 0.2 : 0.4) << k;
}

}  // namespace
}  // namespace varnos
