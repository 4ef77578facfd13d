// Molecules, folding into the cell, atom groups and group weights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/cell_test_support.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/topology.h"

namespace varnos {
namespace {

using testing::fresh_state;
using testing::make_cell;
using testing::refused_output;
using testing::set_keys;

// n atoms with the given bonds (both directions listed) and masses.
void make_atoms(int n, std::initializer_list<std::pair<int, int>> bonds, double mass = 0.0) {
  // Callers start from default masses of 0, which molecules_setup later replaces, or pass a mass
  // to be used as it stands. The neighbour table has eight places for each atom, so a test may not
  // give one atom more than eight bonds.
  atom_table.resize(n);
  atom_table.atom_count = n;
  atom_properties.atom_mass.assign(n, mass);
  connectivity.count_12.assign(n, 0);
  connectivity.list_12.assign(8, n, 0);
  for (auto [a, b] : bonds) {
    // The tables count from 1, so the counter is raised first and its new value is the free place.
    // Each bond is entered under both of its atoms; a list holding one direction would leave the
    // bond unknown from the other end.
    connectivity.list_12(++connectivity.count_12(a), a) = b;
    connectivity.list_12(++connectivity.count_12(b), b) = a;
  }
}

// The tables are globals shared by the tests, so each test begins from a fresh state, and tests
// that loop over cases call fresh_state again themselves.
class MoleculesTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_state(); }
};

TEST_F(MoleculesTest, ComponentsNumberedByTheirLowestAtom) {
  struct Case {
    int n;
    std::initializer_list<std::pair<int, int>> bonds;
    std::vector<int> molecule_of;
  };
  // In the second case the bonds 1-4 and 2-3 start two separate pieces that the last bond, 3-4,
  // joins into one molecule. In the fourth, atoms 2, 5 and 6 form molecule 2 because their lowest
  // atom is 2, and the unbonded atom 4 becomes molecule 3, although atoms 5 and 6 come after it.
  const Case cases[] = {
      {1, {}, {1}},
      {4, {{1, 4}, {2, 3}, {3, 4}}, {1, 1, 1, 1}},
      {5, {{1, 3}, {2, 5}, {4, 5}}, {1, 2, 1, 2, 2}},
      {6, {{5, 6}, {2, 6}, {1, 3}}, {1, 2, 1, 3, 2, 2}},
  };
  for (const Case& c : cases) {
    fresh_state();
    make_atoms(c.n, c.bonds);
    molecules_setup();
    const Molecules& m = molecules;
    std::vector<int> got;
    for (int i = 1; i <= c.n; ++i) got.push_back(m.atom_molecule(i));
    EXPECT_EQ(got, c.molecule_of);
    // Ranges partition the positions; atoms ascend within each molecule.
    int position = 0;
    // The variable position holds the last place used by the molecule before. Each range must
    // start one place later, and the final one must end at the atom count, so the ranges have
    // neither gaps nor overlaps.
    for (int k = 1; k <= m.molecule_count; ++k) {
      EXPECT_EQ(m.molecule_range(1, k), position + 1);
      for (int j = m.molecule_range(1, k); j <= m.molecule_range(2, k); ++j) {
        EXPECT_EQ(m.atom_molecule(m.molecule_atoms(j)), k);
        if (j > m.molecule_range(1, k)) {
          EXPECT_LT(m.molecule_atoms(j - 1), m.molecule_atoms(j));
        }
      }
      position = m.molecule_range(2, k);
    }
    EXPECT_EQ(position, c.n);
    // Without masses every atom weighs 1.
    EXPECT_EQ(m.total_mass, c.n);
    // The default weight is written into the mass table itself and not just added to the total, so
    // later code that reads atom_mass sees 1 as well.
    EXPECT_EQ(atom_properties.atom_mass(1), 1.0);
  }
}

TEST_F(MoleculesTest, FoldingMovesWholeMoleculesByTheirCentre) {
  make_cell(10, 10, 10);
  make_atoms(4, {{1, 2}, {3, 4}}, 12.0);
  // With equal masses the first molecule has its centre at 6.0, beyond the half edge of 5, so both
  // atoms move by -10, to -4.5 and -3.5. The second has its centre at 4.9 and must keep its
  // coordinates bit for bit, hence the exact comparison for atoms 3 and 4.
  const double xs[4] = {5.5, 6.5, 4.4, 5.4};
  for (int i = 1; i <= 4; ++i) atom_table.x(i) = xs[i - 1], atom_table.y(i) = 0, atom_table.z(i) = 0;
  molecules_setup();
  foldmols();
  EXPECT_DOUBLE_EQ(atom_table.x(1), -4.5);
  EXPECT_DOUBLE_EQ(atom_table.x(2), -3.5);
  EXPECT_EQ(atom_table.x(3), 4.4);  // centre 4.9 stays, though one atom is beyond 5
  EXPECT_EQ(atom_table.x(4), 5.4);
}

// Folding keeps every intramolecular distance and puts every molecule's centre
// in the central cell, for each cell shape.
TEST_F(MoleculesTest, FoldingKeepsIntramolecularDistances) {
  struct Cell {
    double a, b, c, alpha, beta, gamma;
    bool octahedron;
  };
  const Cell cells[] = {{15, 17, 19, 90, 90, 90, false},
                        {15, 17, 19, 90, 110, 90, false},
                        {15, 17, 19, 75, 100, 112, false},
                        {18, 18, 18, 90, 90, 90, true}};
  std::mt19937 rng(4);
  // Centres up to 40 away in cells with edges of 15 to 19 can need a shift of more than one cell
  // length. The unequal masses set the centre of mass apart from the plain mean of the positions,
  // so folding by the wrong centre would show.
  std::uniform_real_distribution<double> far(-40.0, 40.0), near(-1.5, 1.5), mass(1.0, 16.0);
  for (const Cell& cell : cells) {
    fresh_state();
    if (cell.octahedron)
      make_cell(cell.a, cell.b, cell.c, 90, 90, 90, {"OCTAHEDRON"});
    else
      make_cell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    // Twenty triatomic molecules scattered far outside the cell.
    const int n = 60;
    // The bonds depend on the loop index and cannot be written as an initializer list, so the
    // tables are sized without bonds here and filled by hand below.
    make_atoms(n, {});
    for (int k = 0; k < 20; ++k) {
      const int a = 3 * k + 1;
      // Atoms a, a + 1 and a + 2 form a chain with a = 3k + 1, so molecule k = 1 holds atoms 4, 5
      // and 6. Both directions are entered, as make_atoms does.
      for (auto [p, q] : {std::pair{a, a + 1}, std::pair{a + 1, a + 2}}) {
        connectivity.list_12(++connectivity.count_12(p), p) = q;
        connectivity.list_12(++connectivity.count_12(q), q) = p;
      }
      const double cx = far(rng), cy = far(rng), cz = far(rng);
      for (int j = 0; j < 3; ++j) {
        atom_table.x(a + j) = cx + near(rng);
        atom_table.y(a + j) = cy + near(rng);
        atom_table.z(a + j) = cz + near(rng);
        atom_properties.atom_mass(a + j) = mass(rng);
      }
    }
    molecules_setup();
    ASSERT_EQ(molecules.molecule_count, 20);
    // These copies are taken before foldmols overwrites the coordinates. They are plain vectors
    // counted from 0, so atom i is found at x0[i - 1].
    const std::vector<double> x0(atom_table.x.begin(), atom_table.x.end()),
        y0(atom_table.y.begin(), atom_table.y.end()), z0(atom_table.z.begin(), atom_table.z.end());
    foldmols();
    for (int k = 0; k < 20; ++k) {
      const int a = 3 * k + 1;
      double cx = 0, cy = 0, cz = 0, total = 0;
      for (int j = 0; j < 3; ++j) {
        const int i = a + j;
        const double w = atom_properties.atom_mass(i);
        cx += w * atom_table.x(i), cy += w * atom_table.y(i), cz += w * atom_table.z(i), total += w;
        for (int l = j + 1; l < 3; ++l) {
          const int q = a + l;
          auto d = [](double dx, double dy, double dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); };
          EXPECT_NEAR(d(atom_table.x(i) - atom_table.x(q), atom_table.y(i) - atom_table.y(q),
                        atom_table.z(i) - atom_table.z(q)),
                      d(x0[i - 1] - x0[q - 1], y0[i - 1] - y0[q - 1], z0[i - 1] - z0[q - 1]), 1e-10);
        }
      }
      // The centre moved by a lattice vector: its minimum image is itself.
      cx /= total, cy /= total, cz /= total;
      // minimage changes its arguments in place, so it is given copies and the centre stays
      // available for the comparison.
      double mx = cx, my = cy, mz = cz;
      minimage(mx, my, mz);
      EXPECT_NEAR(mx, cx, 1e-9);
      EXPECT_NEAR(my, cy, 1e-9);
      EXPECT_NEAR(mz, cz, 1e-9);
    }
  }
}

class GroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_state();
    // The bonds give molecules 1-2-3 and 4-5 and leave atoms 6 to 10 single. The molecules must be
    // set up before cluster, because GROUP-MOLECULE forms its groups from them.
    make_atoms(10, {{1, 2}, {2, 3}, {4, 5}}, 2.0);
    molecules_setup();
  }
};

TEST_F(GroupsTest, GroupLinesAndWeights) {
  // The first number on a GROUP line is the group and the rest are atoms, so group 2 holds atoms 4
  // and 5. With masses of 2.0 its mass is 4.0.
  set_keys({"GROUP 1 1 2 3", "GROUP 2,4,5"});
  cluster();
  const AtomGroups& g = atom_groups;
  EXPECT_TRUE(g.use_groups);
  EXPECT_EQ(g.group_count, 2);
  EXPECT_EQ(g.atom_group(6), 0);
  EXPECT_EQ(g.group_range(1, 1), 6);  // group 0 holds atoms 6 .. 10 at positions 1 .. 5
  EXPECT_EQ(g.group_atoms(6), 1);
  EXPECT_EQ(g.group_mass(2), 4.0);
  bool proceed = false;
  double weight = 0;
  groupweight(proceed, weight, 1, 4);
  EXPECT_TRUE(proceed);
  EXPECT_EQ(weight, 1.0);

  // Atom places that a case does not use are filled with 0, which stands for no atom.
  struct Case {
    std::initializer_list<std::string> keys;
    int a1, a2, a3, a4;
    double weight;
  };
  // A negative atom number opens a range that the next number closes, so -1 3 means atoms 1 to 3.
  // A negative selection weight counts as 1. Atoms 6 and 7 are in no named group, yet GROUP-INTER
  // gives them 0 because both belong to group 0. Atoms 1, 4, 5 and 2 span just groups 1 and 2 and
  // take that pair's 0.25, while atoms from three groups get 0.
  const Case cases[] = {
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-SELECT 1 2 0.5"}, 1, 4, 0, 0, 0.5},
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-SELECT 1 2 0"}, 1, 4, 0, 0, 0.0},
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-SELECT 1 2 -3"}, 1, 4, 0, 0, 1.0},
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-INTER"}, 1, 2, 0, 0, 0.0},
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-INTER"}, 6, 7, 0, 0, 0.0},
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-INTER"}, 3, 4, 0, 0, 1.0},
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP 3 6", "GROUP-SELECT 1 2 0.25"}, 1, 4, 6, 0, 0.0},  // three groups
      {{"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-SELECT 1 2 0.25"}, 1, 4, 5, 2, 0.25},
      {{"GROUP 1 1", "GROUP 3 2"}, 1, 2, 0, 0, 1.0},
      {{"GROUP-MOLECULE"}, 1, 3, 0, 0, 0.0},
      {{"GROUP-MOLECULE"}, 3, 4, 0, 0, 1.0},
      {{"GROUP 1 -5"}, 5, 6, 0, 0, 1.0},  // a range without its end names no atom
  };
  for (const Case& c : cases) {
    fresh_state();
    make_atoms(10, {{1, 2}, {2, 3}, {4, 5}}, 2.0);
    molecules_setup();
    set_keys(c.keys);
    cluster();
    groupweight(proceed, weight, c.a1, c.a2, c.a3, c.a4);
    // The weights compare exactly because 0.25, 0.5 and 1 have exact binary forms.
    EXPECT_EQ(weight, c.weight) << *c.keys.begin() << " atoms " << c.a1 << " " << c.a2 << " " << c.a3;
    EXPECT_EQ(proceed, c.weight != 0.0);
  }
  // An empty group between two used ones: its row and column are 0.
  fresh_state();
  make_atoms(10, {}, 1.0);
  molecules_setup();
  set_keys({"GROUP 1 1", "GROUP 3 2"});
  cluster();
  // Group 2 lies within the range of group numbers but holds no atoms. One entry is read from its
  // row and one from its column, and then the pair of used groups on either side of it.
  EXPECT_EQ(atom_groups.group_weight(2, 1), 0.0);
  EXPECT_EQ(atom_groups.group_weight(3, 2), 0.0);
  EXPECT_EQ(atom_groups.group_weight(1, 3), 1.0);
}

// A group number is read as written: with a sign, or with the atoms after it
// separated by commas alone; each line gives the groups of the clean line.
TEST_F(GroupsTest, SignedAndCommaSeparatedGroupLinesNameTheirGroups) {
  const struct {
    const char* line;
    const char* clean;
  } cases[] = {
      {"GROUP +2 1 2 3", "GROUP 2 1 2 3"},
      {"GROUP 3,6,7", "GROUP 3 6 7"},
      {"group +4,-1,+3", "GROUP 4 -1 3"},
      {"GROUP 2 , 1 , 2", "GROUP 2 1 2"},
  };
  // The state is not refreshed between calls, so the comparison relies on cluster placing the
  // atoms anew from the current key lines.
  auto groups_of = [](const std::string& line) {
    set_keys({line, "GROUP-INTER"});
    cluster();
    std::vector<int> of;
    for (int i = 1; i <= 10; ++i) of.push_back(atom_groups.atom_group(i));
    return of;
  };
  for (const auto& c : cases) {
    const std::vector<int> clean = groups_of(c.clean);
    EXPECT_EQ(groups_of(c.line), clean) << c.line;
    // Two runs that placed no atoms would also agree, so the clean line must put at least one atom
    // into a group other than 0.
    EXPECT_NE(clean, std::vector<int>(10, 0)) << c.clean;
  }
  // Under GROUP-INTER the atoms of group 2 meet those of group 0 only.
  set_keys({"GROUP +2 1 2 3", "GROUP-INTER"});
  cluster();
  bool proceed = false;
  double weight = 0;
  groupweight(proceed, weight, 1, 2);
  EXPECT_EQ(weight, 0.0);
  groupweight(proceed, weight, 1, 4);
  EXPECT_EQ(weight, 1.0);
}

TEST_F(GroupsTest, IntraGroupsDropThePeriodicCell) {
  // The cell has to exist before cluster runs, since the test is that GROUP-INTRA switches
  // periodicity off again and raises the cut-off to a practically unlimited 1.0e12.
  make_cell(30, 30, 30);
  set_keys({"GROUP 1 1 2", "GROUP-INTRA"});
  cluster();
  EXPECT_FALSE(periodic_box.use_periodic);
  EXPECT_EQ(cutoff_settings.vdw_cutoff, 1.0e12);
  // The starting values are the opposite of what the first call must return, so a groupweight that
  // left them untouched would fail. Atom 3 is in group 0 and atom 1 in group 1, which makes the
  // pair intergroup.
  bool proceed = true;
  double weight = 1;
  groupweight(proceed, weight, 1, 3);
  EXPECT_FALSE(proceed);
  groupweight(proceed, weight, 1, 2);
  EXPECT_EQ(weight, 1.0);
}

TEST_F(GroupsTest, NumbersOutsideTheTablesAreRefused) {
  struct Case {
    std::initializer_list<std::string> keys;
    const char* message;
  };
  // The atom limits of -10 and 10 follow from the fixture's ten atoms. In the long GROUP line the
  // numbers 1 to 10 and five ranges of two numbers fill the 20 places, so the closing 7 is the
  // extra one. Messages give the keyword in capitals but the value as it was typed.
  const Case cases[] = {
      // Group and atom numbers are named with the numbers that hold.
      {{"GROUP 1001 1"},
       "\n CLUSTER  --  GROUP 1001 out of Range at Keyword Line 1; Only Group Numbers from 0 through 1000 are "
       "Allowed\n"},
      {{"GROUP -2 1"},
       "\n CLUSTER  --  GROUP -2 out of Range at Keyword Line 1; Only Group Numbers from 0 through 1000 are Allowed\n"},
      {{"GROUP 1 11"},
       "\n CLUSTER  --  GROUP 11 out of Range at Keyword Line 1; Only Atom Numbers from -10 through 10 are Allowed\n"},
      {{"GROUP 1 -4 12"},
       "\n CLUSTER  --  GROUP 12 out of Range at Keyword Line 1; Only Atom Numbers from -10 through 10 are Allowed\n"},
      {{"GROUP-SELECT 1 1001"},
       "\n CLUSTER  --  GROUP-SELECT 1001 out of Range at Keyword Line 1; Only Group Numbers from 0 through 1000 are "
       "Allowed\n"},
      {{"GROUP-SELECT -1 2 0.5"},
       "\n CLUSTER  --  GROUP-SELECT -1 out of Range at Keyword Line 1; Only Group Numbers from 0 through 1000 are "
       "Allowed\n"},
      // A group line and a selection name their groups.
      {{"GROUP"}, "\n CLUSTER  --  GROUP Lacks a Required Value at Keyword Line 1\n"},
      {{"GROUP-SELECT 1"}, "\n CLUSTER  --  GROUP-SELECT 1 Lacks a Required Value at Keyword Line 1\n"},
      {{"GROUP 1 1 2 3 4 5 6 7 8 9 10 -1 2 -1 3 -1 4 -1 5 -1 6 7"},
       "\n CLUSTER  --  GROUP 7 is an Extra Value at Keyword Line 1; Only 20 Atom Numbers are Read from a GROUP "
       "Line\n"},
      // The switches take no value.
      {{"GROUP 1 1", "GROUP-INTER 2"}, "\n CLUSTER  --  GROUP-INTER 2 is an Extra Value at Keyword Line 2\n"},
      {{"group-intra yes"}, "\n CLUSTER  --  GROUP-INTRA yes is an Extra Value at Keyword Line 1\n"},
      {{"GROUP-MOLECULE 1 2"}, "\n CLUSTER  --  GROUP-MOLECULE 1 is an Extra Value at Keyword Line 1\n"},
  };
  for (const Case& c : cases) {
    set_keys(c.keys);
    const std::string text = refused_output([] { cluster(); });
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

// Every refused group line is named, and the set-up goes on as if the line
// were not there: it places no atom, selects no pair of groups and sets no
// switch, and the set-up stops at its end.
TEST_F(GroupsTest, RefusedLinesAreNamedAndDoNothing) {
  set_keys({"GROUP 1 1 2", "GROUP 2 3 99", "GROUP-SELECT 1 2 abc", "GROUP-INTRA yes", "GROUP 3 -4 5,6",
            "GROUP-SELECT 1 1 0.5"});
  // The whole output is compared, so the valid lines must draw no message and the refused ones
  // must appear in keyword order.
  EXPECT_EQ(refused_output([] { cluster(); }),
            "\n CLUSTER  --  GROUP 99 out of Range at Keyword Line 2; Only Atom Numbers from -10 through 10 are "
            "Allowed\n"
            "\n CLUSTER  --  GROUP-SELECT abc is not a Finite Number at Keyword Line 3\n"
            "\n CLUSTER  --  GROUP-INTRA yes is an Extra Value at Keyword Line 4\n"
            "\n CLUSTER  --  GROUP 5,6 has a Decimal Comma at Keyword Line 5\n");
  const AtomGroups& g = atom_groups;
  EXPECT_TRUE(g.use_groups);
  EXPECT_FALSE(g.use_intra_groups || g.use_inter_groups);
  // Groups 2 and 3 appear just on refused lines, so they do not raise the count.
  EXPECT_EQ(g.group_count, 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(g.atom_group(i), i <= 2 ? 1 : 0) << i;
  // The selection of group 1 with itself still takes effect, and the pair of groups 1 and 0, which
  // it does not name, keeps the weight 1.
  EXPECT_EQ(g.group_weight(1, 1), 0.5);
  EXPECT_EQ(g.group_weight(1, 0), 1.0);

  // A file whose only group line is refused uses no groups.
  set_keys({"GROUP 1 11"});
  // The run before left use_groups set, so cluster must clear it when no group line is accepted.
  refused_output([] { cluster(); });
  EXPECT_FALSE(atom_groups.use_groups);
}

TEST_F(GroupsTest, DebugListing) {
  output_control.debug = true;
  // The first run is refused because its range ends at atom 11 of ten. The listing of the second
  // run must then show nothing left over from it.
  set_keys({"GROUP 1 -1 11", "GROUP 2 4 5"});
  EXPECT_NE(refused_output([] { cluster(); }).find("GROUP 11 out of Range"), std::string::npos);
  set_keys({"GROUP 1 -1 3", "GROUP 2 4 5", "GROUP-SELECT 1 2 0.5"});
  // The capture begins after the refused run, so the text holds the second run's output alone.
  // Group 0 is left out of both the atom lists and the table of pairs, although atoms 6 to 10
  // belong to it.
  testing::ConsoleCapture console;
  cluster();
  EXPECT_EQ(console.text(),
            "\n List of Atoms in Group  1 :\n\n"
            "         1      2      3\n"
            "\n List of Atoms in Group  2 :\n\n"
            "         4      5\n"
            "\n Active Sets of Intra- and InterGroup Interactions :\n\n"
            "           Groups               Type              Weight\n\n"
            "          1     1            IntraGroup           1.0000\n"
            "          1     2            InterGroup           0.5000\n"
            "          2     2            IntraGroup           1.0000\n");
}

}  // namespace
}  // namespace varnos
