// Periodic cell set-up, reciprocal vectors, image routines and replicas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "system/atoms.h"
#include "system/cell.h"
#include "system/cell_test_support.h"
#include "system/images.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {
namespace {

using testing::fresh_state;
using testing::make_cell;
using testing::refused_output;
using testing::set_keys;
using testing::stopped_output;

constexpr double kDeg = 0.017453292519943295;

void lattice_vectors(double m[3][3]) {  // m[k] is lattice vector k
  const PeriodicBox& b = periodic_box;
  const auto& t = b.box_angle_terms;
  const double a = b.box_length(1), bb = b.box_length(2), c = b.box_length(3);
  double v[3][3] = {{a, 0, 0}, {bb * t(4), bb * t(3), 0}, {c * t(2), c * t(5), c * t(6)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = v[i][j];
}

class CellTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_state(); }
};

TEST_F(CellTest, KeywordsCompleteAndClassifyTheCell) {
  struct Case {
    std::initializer_list<std::string> keys;
    double a, b, c;
    int shape;  // 1 orthogonal, 2 monoclinic, 3 triclinic
  };
  const Case cases[] = {
      {{"X-AXIS 20"}, 20, 20, 20, 1},
      {{"Y-AXIS 15"}, 15, 15, 15, 1},
      {{"X-AXIS 10", "Z-AXIS 30"}, 10, 10, 30, 1},
      {{"A-AXIS 10", "A-AXIS 12"}, 10, 10, 10, 1},  // the first line that reads wins
      {{"X-AXIS 10", "BETA 100"}, 10, 10, 10, 2},
      {{"X-AXIS 10", "GAMMA 120"}, 10, 10, 10, 3},
      {{"X-AXIS 10", "ALPHA 80"}, 10, 10, 10, 3},
      {{"X-AXIS 10", "NO-SYMMETRY"}, 10, 10, 10, 3},
  };
  for (const Case& c : cases) {
    fresh_state();
    set_keys(c.keys);
    unitcell();
    cellsetup();
    const PeriodicBox& b = periodic_box;
    EXPECT_TRUE(b.use_periodic);
    EXPECT_EQ(b.box_length(1), c.a);
    EXPECT_EQ(b.box_length(2), c.b);
    EXPECT_EQ(b.box_length(3), c.c);
    EXPECT_EQ(b.box_orthogonal, c.shape == 1);
    EXPECT_EQ(b.box_monoclinic, c.shape == 2);
    EXPECT_EQ(b.box_triclinic, c.shape == 3);
  }

  fresh_state();
  set_keys({"X-AXIS 20"});
  unitcell();
  cellsetup();
  EXPECT_DOUBLE_EQ(periodic_box.box_volume, 8000.0);
  EXPECT_DOUBLE_EQ(periodic_box.reciprocal_vectors(1, 1), 0.05);
  EXPECT_DOUBLE_EQ(periodic_box.reciprocal_vectors(2, 2), 0.05);
  EXPECT_DOUBLE_EQ(periodic_box.reciprocal_vectors(3, 3), 0.05);

  // A cell from the coordinate file keeps its values against the keywords.
  fresh_state();
  periodic_box.box_length(1) = periodic_box.box_length(2) = periodic_box.box_length(3) = 18.0;
  for (int k = 1; k <= 3; ++k) periodic_box.box_angle(k) = 90.0;
  set_keys({"X-AXIS 25"});
  unitcell();
  EXPECT_EQ(periodic_box.box_length(1), 18.0);
}

TEST_F(CellTest, MonoclinicTermsAndNoSymmetryCube) {
  make_cell(10, 12, 14, 90, 100, 90);
  const auto& t = periodic_box.box_angle_terms;
  EXPECT_DOUBLE_EQ(t(1), std::sin(100 * kDeg));
  EXPECT_DOUBLE_EQ(t(2), std::cos(100 * kDeg));
  EXPECT_EQ(t(3), 1.0);
  EXPECT_EQ(t(4), 0.0);
  EXPECT_EQ(t(5), 0.0);
  EXPECT_DOUBLE_EQ(t(6), t(1));
  EXPECT_DOUBLE_EQ(periodic_box.box_volume, std::sin(100 * kDeg) * 10 * 12 * 14);

  make_cell(10, 10, 10, 90, 90, 90, {"NO-SYMMETRY"});
  EXPECT_TRUE(periodic_box.box_triclinic);
  const double expected[6] = {1, 0, 1, 0, 0, 1};
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(t(k), expected[k - 1], 1e-15);
}

TEST_F(CellTest, TruncatedOctahedron) {
  make_cell(30, 30, 30, 90, 90, 90, {"OCTAHEDRON"});
  const PeriodicBox& b = periodic_box;
  EXPECT_TRUE(b.box_octahedron);
  EXPECT_FALSE(b.box_orthogonal || b.box_monoclinic || b.box_triclinic);
  EXPECT_EQ(b.octahedron_limit, 22.5);
  EXPECT_EQ(b.box_volume, 13500.0);
  EXPECT_DOUBLE_EQ(b.reciprocal_vectors(1, 1), 1.0 / 30.0);

  const char* message = "\n UNITCELL  --  Truncated Octahedron Incompatible with Defined Cell\n";
  EXPECT_NE(stopped_output([] { make_cell(30, 29, 30, 90, 90, 90, {"OCTAHEDRON"}); }).find(message), std::string::npos);
  fresh_state();
  set_keys({"OCTAHEDRON"});
  EXPECT_NE(stopped_output([] { unitcell(); }).find(message), std::string::npos);
}

TEST_F(CellTest, DegenerateCellsAreRefused) {
  // Angles that each open a cell but together span no volume: the keyword
  // line that gave the last of them is named, with the other two as written
  // and their lines (or their preset).  The set-up goes on without the cell.
  const std::string allowed =
      "; Only Angles Each below the Sum of the Other Two and Together below 360 Degrees are Allowed";
  const struct {
    std::initializer_list<std::string> keys;
    std::string message;
  } cases[] = {
      // The three angles lie in one plane.
      {{"A-AXIS 10", "ALPHA 60", "BETA 60.0", "GAMMA 120"},
       " UNITCELL  --  GAMMA 120 Defines No Cell with ALPHA 60 (Keyword Line 2) and BETA 60.0 (Keyword Line 3) at "
       "Keyword Line 4" + allowed},
      // No real height of the c axis; the lines in another order.
      {{"gamma 1.5e2", "A-AXIS 10", "alpha 30"},
       " UNITCELL  --  ALPHA 30 Defines No Cell with BETA 90 (Preset) and GAMMA 1.5e2 (Keyword Line 1) at Keyword "
       "Line 3" + allowed},
      {{"BETA 100", "ALPHA 100", "GAMMA 170", "X-AXIS 10"},
       " UNITCELL  --  GAMMA 170 Defines No Cell with ALPHA 100 (Keyword Line 2) and BETA 100 (Keyword Line 1) at "
       "Keyword Line 3" + allowed},
  };
  for (const auto& c : cases) {
    fresh_state();
    set_keys(c.keys);
    EXPECT_EQ(refused_output([] { unitcell(); }), "\n" + c.message + "\n");
    EXPECT_FALSE(periodic_box.use_periodic);
    EXPECT_TRUE(cell_refused());
  }
  // Angles close to a flat cell that still open one.
  for (const double gamma : {119.9, 60.1}) {
    fresh_state();
    make_cell(10, 10, 10, 60, 60, gamma);
    EXPECT_TRUE(periodic_box.box_triclinic) << gamma;
  }
}

TEST_F(CellTest, EdgesAndAnglesOutsideTheirRangeAreRefusedWhereRead) {
  // One negative edge, the others left to follow it, is never a non-periodic
  // system; an angle must open a cell; a switch has no value.  Each is named
  // with its line, and the set-up goes on without the keywords' cell, to stop
  // at its end.
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"A-AXIS -20", " UNITCELL  --  A-AXIS -20 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 "
                     "Angstroms are Allowed"},
      {"B-AXIS -5", " UNITCELL  --  B-AXIS -5 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 "
                    "Angstroms are Allowed"},
      {"C-AXIS -1e-3", " UNITCELL  --  C-AXIS -1e-3 out of Range at Keyword Line 1; Only Edges above 0 through "
                       "1000000 Angstroms are Allowed"},
      {"A-AXIS abc", " UNITCELL  --  A-AXIS abc is not a Finite Number at Keyword Line 1"},
      {"GAMMA 180", " UNITCELL  --  GAMMA 180 out of Range at Keyword Line 1; Only Angles above 0 below 180 Degrees "
                    "are Allowed"},
      {"BETA 200", " UNITCELL  --  BETA 200 out of Range at Keyword Line 1; Only Angles above 0 below 180 Degrees "
                   "are Allowed"},
      // The two switches take no value (the edge of the octahedron is A-AXIS).
      {"OCTAHEDRON 30", " UNITCELL  --  OCTAHEDRON 30 is an Extra Value at Keyword Line 1"},
      {"no-symmetry yes", " UNITCELL  --  NO-SYMMETRY yes is an Extra Value at Keyword Line 1"},
  };
  for (const auto& c : cases) {
    fresh_state();
    set_keys({c.key});
    EXPECT_EQ(refused_output([] { unitcell(); }), "\n" + std::string(c.message) + "\n");
    EXPECT_FALSE(periodic_box.use_periodic || periodic_box.box_octahedron || periodic_box.box_triclinic) << c.key;
  }
}

// Every refused value of the cell keywords is named, in line order, and the
// cell is the coordinate file's (or none): no edge, angle or switch of the
// keywords is used, so that no later step judges a cell that was not given.
TEST_F(CellTest, EveryRefusedCellValueIsNamedAndTheGivenCellKept) {
  const struct {
    std::initializer_list<std::string> keys;
    double given;  // the coordinate file's cube edge, 0 for none
    const char* messages;
  } cases[] = {
      {{"A-AXIS abc", "B-AXIS 20", "GAMMA 180", "OCTAHEDRON 30"}, 0,
       "\n UNITCELL  --  A-AXIS abc is not a Finite Number at Keyword Line 1\n"
       "\n UNITCELL  --  GAMMA 180 out of Range at Keyword Line 3; Only Angles above 0 below 180 Degrees are Allowed\n"
       "\n UNITCELL  --  OCTAHEDRON 30 is an Extra Value at Keyword Line 4\n"},
      // An octahedron whose edge was refused is not judged against the cell
      // that the other edges would give.
      {{"A-AXIS 2000000.0", "B-AXIS 29", "OCTAHEDRON"}, 0,
       "\n UNITCELL  --  A-AXIS 2000000.0 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 "
       "Angstroms are Allowed\n"},
      {{"alpha 60", "beta 60", "gamma 120", "c-axis 5,5"}, 0,
       "\n UNITCELL  --  C-AXIS 5,5 has a Decimal Comma at Keyword Line 4\n"},
      {{"A-AXIS 25", "NO-SYMMETRY 1"}, 30, "\n UNITCELL  --  NO-SYMMETRY 1 is an Extra Value at Keyword Line 2\n"},
  };
  for (const auto& c : cases) {
    fresh_state();
    for (int k = 1; k <= 3; ++k) periodic_box.box_length(k) = c.given, periodic_box.box_angle(k) = c.given ? 90 : 0;
    set_keys(c.keys);
    EXPECT_EQ(refused_output([] { unitcell(); }), c.messages);
    const PeriodicBox& b = periodic_box;
    EXPECT_TRUE(cell_refused());
    EXPECT_EQ(b.use_periodic, c.given != 0);
    EXPECT_EQ(b.box_orthogonal, c.given != 0);
    EXPECT_FALSE(b.box_octahedron || b.box_triclinic || b.box_monoclinic);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(b.box_length(k), c.given);
  }
  fresh_state();
  make_cell(20, 20, 20);
  EXPECT_FALSE(cell_refused());
}

// An edge beyond 1e6 Angstroms is refused where it is read, the keyword and
// its line named.  An edge of exactly 1e6 is a cell.
TEST_F(CellTest, AbsurdlyLongEdgesAreRefused) {
  const struct {
    std::vector<std::string> keys;
    const char* message;
  } cases[] = {
      {{"A-AXIS 1e300"},
       " UNITCELL  --  A-AXIS 1e300 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 Angstroms are "
       "Allowed"},
      {{"A-AXIS 20", "c-axis 1000000.5"},
       " UNITCELL  --  C-AXIS 1000000.5 out of Range at Keyword Line 2; Only Edges above 0 through 1000000 "
       "Angstroms are Allowed"},
  };
  for (const auto& c : cases) {
    fresh_state();
    key_file.key_lines.assign(static_cast<long>(c.keys.size()), "");
    for (std::size_t k = 0; k < c.keys.size(); ++k) key_file.key_lines(static_cast<long>(k) + 1) = c.keys[k];
    key_file.key_line_count = static_cast<int>(c.keys.size());
    EXPECT_EQ(refused_output([] { unitcell(); }), "\n" + std::string(c.message) + "\n");
    EXPECT_FALSE(periodic_box.use_periodic);
  }
  fresh_state();
  make_cell(1.0e6, 1.0e6, 1.0e6);
  EXPECT_TRUE(periodic_box.use_periodic);
}

// Reciprocal vectors are the inverse of the lattice vectors, and the volume is
// the triple product, for random triclinic cells.
TEST_F(CellTest, ReciprocalVectorsAndVolumesOfRandomTriclinicCells) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> edge(8.0, 40.0), angle(60.0, 120.0);
  int cells = 0;
  while (cells < 25) {
    const double a = edge(rng), b = edge(rng), c = edge(rng);
    const double al = angle(rng), be = angle(rng), ga = angle(rng);
    const double ca = std::cos(al * kDeg), cb = std::cos(be * kDeg), cg = std::cos(ga * kDeg);
    const double factor = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    if (factor < 0.05) continue;  // keep clear of flat cells
    ++cells;
    make_cell(a, b, c, al, be, ga);
    ASSERT_TRUE(periodic_box.box_triclinic);
    const PeriodicBox& box = periodic_box;
    // Edge lengths and angles of the lattice vectors are those asked for.
    double m[3][3];
    lattice_vectors(m);
    auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    EXPECT_NEAR(std::sqrt(dot(m[1], m[1])), box.box_length(2), 1e-10);
    EXPECT_NEAR(std::sqrt(dot(m[2], m[2])), box.box_length(3), 1e-10);
    EXPECT_NEAR(dot(m[1], m[2]) / (box.box_length(2) * box.box_length(3)), std::cos(box.box_angle(1) * kDeg), 1e-12);
    EXPECT_NEAR(dot(m[0], m[2]) / (box.box_length(1) * box.box_length(3)), std::cos(box.box_angle(2) * kDeg), 1e-12);
    // Volume from the metric, independent of the construction.
    const double volume = box.box_length(1) * box.box_length(2) * box.box_length(3) *
                          std::sqrt(1 - std::pow(std::cos(box.box_angle(1) * kDeg), 2) -
                                    std::pow(std::cos(box.box_angle(2) * kDeg), 2) -
                                    std::pow(std::cos(box.box_angle(3) * kDeg), 2) +
                                    2 * std::cos(box.box_angle(1) * kDeg) * std::cos(box.box_angle(2) * kDeg) *
                                        std::cos(box.box_angle(3) * kDeg));
    EXPECT_NEAR(box.box_volume, volume, 1e-9 * volume);
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) {
        double s = 0;
        for (int j = 1; j <= 3; ++j) s += box.reciprocal_vectors(j, k) * m[i - 1][j - 1];
        EXPECT_NEAR(s, i == k ? 1.0 : 0.0, 1e-12);
      }
  }
}

TEST_F(CellTest, MinimumImageEdgeCases) {
  struct Case {
    double in, out;
  };
  make_cell(10, 10, 10);
  const Case cube[] = {{6, -4}, {15, 5}, {-15, -5}, {5, 5}, {-5, -5}, {26, -4}};
  for (const Case& c : cube) {
    double x = c.in, y = 0, z = 0;
    minimage(x, y, z);
    EXPECT_NEAR(x, c.out, 1e-9) << c.in;
  }
  double x = 1e30, y = 0, z = 0;
  minimage(x, y, z);  // a far vector ends in the cell without endless subtraction
  EXPECT_LE(std::fabs(x), 5.0);
  x = INFINITY;
  minimage(x, y, z);
  EXPECT_TRUE(std::isnan(x));

  make_cell(10, 10, 10, 90, 90, 90, {"OCTAHEDRON"});
  x = 4, y = 4, z = 0;
  minimage(x, y, z);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(z, -5);
  x = 4, y = 3, z = 0;
  minimage(x, y, z);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);

  make_cell(10, 10, 10);
  const Case list[] = {{-6, 4}, {-3, 3}};  // magnitudes: only the squared length counts
  for (const Case& c : list) {
    x = c.in, y = 0, z = 0;
    listimage(x, y, z);
    EXPECT_EQ(std::fabs(x), std::fabs(c.out)) << c.in;
  }
  x = 0, y = 0, z = 26;
  listimage(x, y, z);
  EXPECT_EQ(z, 16);  // one shift only
}

// The minimum image of v plus any lattice vector is that of v; in the cube and
// the truncated octahedron it is never longer than v, and in every cell its
// lattice components lie within half an edge.
TEST_F(CellTest, MinimumImageIsInvariantUnderLatticeShifts) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> shift(-3, 3);
  struct Cell {
    double a, b, c, alpha, beta, gamma;
    bool octahedron;
  };
  const Cell cells[] = {{12, 15, 19, 90, 90, 90, false},  {14, 14, 14, 90, 90, 90, true},
                        {12, 13, 17, 90, 105, 90, false}, {12, 15, 19, 75, 98, 110, false},
                        {20, 20, 20, 60, 70, 80, false}};
  for (const Cell& cell : cells) {
    if (cell.octahedron)
      make_cell(cell.a, cell.b, cell.c, 90, 90, 90, {"OCTAHEDRON"});
    else
      make_cell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    double m[3][3];
    lattice_vectors(m);
    if (cell.octahedron) {  // the body-centre translation is a lattice vector too
      for (int j = 0; j < 3; ++j) m[2][j] = 0.5 * cell.a;
    }
    for (int trial = 0; trial < 300; ++trial) {
      double v[3] = {15 * unit(rng), 15 * unit(rng), 15 * unit(rng)};
      double x0 = v[0], y0 = v[1], z0 = v[2];
      minimage(x0, y0, z0);
      const int s[3] = {shift(rng), shift(rng), shift(rng)};
      double w[3];
      for (int j = 0; j < 3; ++j) w[j] = v[j] + s[0] * m[0][j] + s[1] * m[1][j] + s[2] * m[2][j];
      double x1 = w[0], y1 = w[1], z1 = w[2];
      minimage(x1, y1, z1);
      EXPECT_NEAR(x1, x0, 1e-9);
      EXPECT_NEAR(y1, y0, 1e-9);
      EXPECT_NEAR(z1, z0, 1e-9);
      const double before = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      const double after = x0 * x0 + y0 * y0 + z0 * z0;
      if (cell.octahedron || periodic_box.box_orthogonal) {
        EXPECT_LE(after, before + 1e-9);
      }
      double u[3];
      to_lattice(x0, y0, z0, u[0], u[1], u[2]);
      for (int k = 1; k <= 3; ++k) EXPECT_LE(std::fabs(u[k - 1]), periodic_box.half_box_length(k) + 1e-9);
    }
  }
}

TEST_F(CellTest, ReplicaCellsForLongCutoffs) {
  make_cell(20, 20, 20);
  replica(12.0);
  const ReplicaCells& r = replica_cells;
  EXPECT_TRUE(periodic_box.use_replicas);
  EXPECT_EQ(r.replica_count, 7);
  EXPECT_EQ(r.replica_length(1), 40.0);
  const int order[7][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (int i = 1; i <= 7; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.replica_offset(k, i), order[i - 1][k - 1]);

  // Replica images in the 40 Angstrom wrapping cell.
  double x = 3, y = 4, z = 5;
  replimage(x, y, z, 1);
  EXPECT_EQ(x, -17);
  EXPECT_EQ(y, 4);
  x = 3, y = 4, z = 5;
  replimage(x, y, z, 7);
  EXPECT_EQ(x, -17);
  EXPECT_EQ(y, -16);
  EXPECT_EQ(z, -15);
  x = 15, y = 4, z = 5;
  replimage(x, y, z, -1);
  EXPECT_EQ(x, -5);
  x = 15;
  replimage(x, y, z, 0);
  EXPECT_EQ(x, 15);

  replica(10.0);
  EXPECT_FALSE(periodic_box.use_replicas);
  EXPECT_EQ(r.replica_count, 0);
  EXPECT_EQ(r.replica_length(1), 20.0);

  make_cell(20, 30, 40);
  replica(25.0);
  EXPECT_EQ(r.replica_count, 11);
  EXPECT_EQ(r.replica_length(1), 60.0);
  EXPECT_EQ(r.replica_length(2), 60.0);
  EXPECT_EQ(r.replica_length(3), 80.0);
  const int first[6][3] = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 1}};
  for (int i = 1; i <= 6; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.replica_offset(k, i), first[i - 1][k - 1]);

  make_cell(10, 10, 10);
  replica(105.0);
  EXPECT_EQ(r.replica_count, 9260);
  const std::string text = stopped_output([] { replica(106.0); });
  EXPECT_EQ(r.replica_count, 10647);
  EXPECT_EQ(text.rfind("\n REPLICA  --  A-AXIS 10.000000 is too Short an Edge for the Cut-off of 106 Angstroms at "
                       "Keyword Line 1; Only Cut-offs through 105 Angstroms are Allowed in this Cell\n",
                       0),
            0u)
      << text;
  EXPECT_NE(stopped_output([] {
              make_cell(10, 10, 10, 90, 90, 90, {"OCTAHEDRON"});
              replica(5.0);
            }).find("\n REPLICA  --  Truncated Octahedron cannot be Replicated\n"),
            std::string::npos);
}

// A cut-off that needs more replica cells than the program holds is named
// with the keyword line that set it, and with the longest cut-off the cell
// allows; a preset cut-off is named with the cell edge's line, or alone.
TEST_F(CellTest, CutoffsBeyondTheReplicaCellsAreNamedWithTheirLine) {
  const std::string holds = "; Only Cut-offs through 105 Angstroms are Allowed in this Cell\n";
  const struct {
    std::initializer_list<std::string> keys;
    const char* mode;
    std::string message;
  } cases[] = {
      {{"CUTOFF 106"}, "VDW", "\n REPLICA  --  CUTOFF 106 Needs More than 10000 Replica Cells at Keyword Line 7" + holds},
      {{"VDW-CUTOFF 9", "CHG-CUTOFF 1.1D2"}, "CHARGE",
       "\n REPLICA  --  CHG-CUTOFF 1.1D2 Needs More than 10000 Replica Cells at Keyword Line 8" + holds},
      {{"CUTOFF 200", "EWALD", "EWALD-CUTOFF 120"}, "EWALD",
       "\n REPLICA  --  EWALD-CUTOFF 120 Needs More than 10000 Replica Cells at Keyword Line 9" + holds},
      {{"CUTOFF 200", "EWALD"}, "MPOLE",
       "\n REPLICA  --  CUTOFF 200 Needs More than 10000 Replica Cells at Keyword Line 7" + holds},
      {{"VDW-CUTOFF 300", "CUTOFF 250"}, "",
       "\n REPLICA  --  CUTOFF 250 Needs More than 10000 Replica Cells at Keyword Line 8" + holds},
  };
  for (const auto& c : cases) {
    make_cell(10, 10, 10, 90, 90, 90, c.keys);
    cutoffkeys();
    const std::string text = stopped_output([&] { cuttaper(c.mode); });
    EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
  }
  // A cell from the coordinate file and a preset cut-off: the cut-off alone.
  set_keys({});
  periodic_box = PeriodicBox{};
  for (int k = 1; k <= 3; ++k) periodic_box.box_length(k) = 0.5, periodic_box.box_angle(k) = 90.0;
  unitcell();
  cellsetup();
  cutoffkeys();
  const std::string text = stopped_output([] { cuttaper("VDW"); });
  EXPECT_EQ(text.rfind("\n REPLICA  --  Cut-off 9 Needs More than 10000 Replica Cells; Only Cut-offs through 5.25 "
                       "Angstroms are Allowed in this Cell\n",
                       0),
            0u)
      << text;
}

TEST_F(CellTest, InfinitePolymer) {
  // A chain of three atoms whose last bond crosses the boundary of a 10 Angstrom cube.
  auto chain = [](std::initializer_list<std::string> keys) {
    fresh_state();
    make_cell(10, 10, 10);
    set_keys(keys);
    atom_table.resize(3);
    atom_table.atom_count = 3;
    const double xs[3] = {3.0, 4.5, -4.0};
    for (int i = 1; i <= 3; ++i) atom_table.x(i) = xs[i - 1], atom_table.y(i) = 0, atom_table.z(i) = 0;
    bond_list.bond_count = 2;
    bond_list.bond_atoms.assign(2, 2, 0);
    bond_list.bond_atoms(1, 1) = 1, bond_list.bond_atoms(2, 1) = 2;
    bond_list.bond_atoms(1, 2) = 2, bond_list.bond_atoms(2, 2) = 3;
  };
  chain({});
  EXPECT_NE(stopped_output([] { polymer(); }).find("\n POLYMER  --  Image Conflicts for Infinite Polymer in Small Cell\n"),
            std::string::npos);
  EXPECT_TRUE(periodic_box.use_polymer);

  chain({"POLYMER-CUTOFF 4"});
  testing::ConsoleCapture console;
  polymer();
  EXPECT_NE(console.text().find("\n POLYMER  --  Warning, Infinite Polymer Cutoff may be Too Small\n"), std::string::npos);
  EXPECT_EQ(periodic_box.polymer_cutoff_squared, 16.0);

  fresh_state();
  polymer();  // no cell: only the cut-off
  EXPECT_FALSE(periodic_box.use_polymer);
  EXPECT_EQ(periodic_box.polymer_cutoff, 5.5);
  EXPECT_EQ(periodic_box.polymer_cutoff_squared, 30.25);

  // A refused cut-off is named and the one before it kept, and the cell is
  // not judged by it: the preset 5.5 would not fit this cell, a cut-off
  // written with a decimal comma might.
  const struct {
    std::initializer_list<std::string> keys;
    const char* message;
    double kept;
  } refused[] = {
      {{"POLYMER-CUTOFF 4,5"}, "\n POLYMER  --  POLYMER-CUTOFF 4,5 has a Decimal Comma at Keyword Line 1\n", 5.5},
      {{"POLYMER-CUTOFF 3", "polymer-cutoff -4"},
       "\n POLYMER  --  POLYMER-CUTOFF -4 out of Range at Keyword Line 2; Only Values above 0 are Allowed\n", 3.0},
      {{"POLYMER-CUTOFF 4 5"}, "\n POLYMER  --  POLYMER-CUTOFF 5 is an Extra Value at Keyword Line 1\n", 5.5},
  };
  for (const auto& c : refused) {
    chain(c.keys);
    EXPECT_EQ(refused_output([] { polymer(); }), c.message);
    EXPECT_TRUE(periodic_box.use_polymer);
    EXPECT_EQ(periodic_box.polymer_cutoff, c.kept);
  }
}

}  // namespace
}  // namespace varnos
