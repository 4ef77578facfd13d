// Local frames of multipole sites: orthonormal right-handed matrices for every
// frame kind, rotation covariance of the global multipoles, the chirality
// check and its mirror symmetry, degenerate geometries and the random draws
// of "Z-Only" frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "forcefield/mpole_frames.h"
#include "frame/random.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"

namespace varnos {
namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

// One site: atom 1 carries it; atoms 2, 3, 4 are the z-, x- and y-axis atoms.
struct Site {
  // The field order matters to the braces used below: {kind} leaves atoms 4 and 3 in place, {kind,
  // -4} changes only the y-axis entry, and {kind, 4, 0} takes the x-axis atom away.
  std::string kind;
  // The sign is not part of the atom number: it stores the hand that the local values belong to,
  // and mpolechiral() may turn it round. Zero means that the site has no y-axis atom.
  int yaxis = 4;
  int xaxis = 3;
};

// Atoms at the given positions, one site on atom 1 with the frame atoms 2, 3
// and 4, and local values that use every component.
void set_up(const std::vector<Vec>& r, const Site& s) {
  const int n = static_cast<int>(r.size());
  atom_table.atom_count = n;
  atom_table.resize(n);
  // The atom table counts from 1 and the vector from 0, hence the shift.
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = r[static_cast<std::size_t>(i - 1)][0];
    atom_table.y(i) = r[static_cast<std::size_t>(i - 1)][1];
    atom_table.z(i) = r[static_cast<std::size_t>(i - 1)][2];
  }
  MpoleSites& m = mpole_sites;
  // A fresh object drops the sites, signs and local values of an earlier call, so a test may call
  // set_up() several times and always start from the same values.
  m = MpoleSites{};
  m.mpole_count = 1;
  // The first argument is the length and the second the value, so the site list has one entry,
  // which names atom 1.
  m.mpole_atom.assign(1, 1);
  m.mpole_zaxis.assign(1, 2);
  m.mpole_xaxis.assign(1, s.xaxis);
  m.mpole_yaxis.assign(1, s.yaxis);
  m.mpole_frame.assign(1, s.kind);
  m.mpole_local.assign(MPOLE_VALUES, 1, 0.0);
  // Charge, dipole and a symmetric quadrupole (by columns).
  const double local[MPOLE_VALUES] = {0.3, 0.11, -0.27, 0.42, 0.5, 0.13, -0.21, 0.13, -0.7, 0.35, -0.21, 0.35, 0.2};
  // Row 1 is the charge, rows 2 to 4 are the dipole and rows 5 to 13 the quadrupole. The
  // quadrupole is symmetric and has zero trace, 0.5 - 0.7 + 0.2, and no component of the dipole is
  // zero, so a wrong axis or sign shows in the result.
  for (int v = 1; v <= MPOLE_VALUES; ++v) m.mpole_local(v, 1) = local[v - 1];
}

// Copies the matrix that rotframe() fills for site 1 into a value that can be returned. Columns
// are the local x, y and z axes, rows the global components, so a[i][2] is component i of the z
// axis.
Mat frame_of_site() {
  FrameMatrix a;
  rotframe(1, a);
  Mat m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = a[i][j];
  return m;
}

// Orthonormal columns alone would also pass for a reflection, whose determinant is -1; the
// determinant test at the end is what demands a right-handed frame.
void expect_rotation(const Mat& a) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0.0;
      // The sum runs over the rows k, so it multiplies two columns, that is, two local axes.
      for (int k = 0; k < 3; ++k) dot += a[k][i] * a[k][j];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << "columns " << i << " " << j;
    }
  }
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  EXPECT_NEAR(det, 1.0, 1e-12);
}

Vec times(const Mat& m, const Vec& v) {
  Vec r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
  return r;
}

// Dipole and quadrupole of the global values of site 1.
Vec global_dipole() {
  // These values are those of the latest mpolerotate() call, so that call must come first. The
  // result is a copy and outlives the next rotation.
  const Array2<double>& g = global_multipoles.mpole_global;
  return {g(2, 1), g(3, 1), g(4, 1)};
}
Mat global_quadrupole() {
  const Array2<double>& g = global_multipoles.mpole_global;
  Mat q;
  // The nine values lie column after column from row 5: element (1, 2), counted from 0, is row 5 +
  // 1 + 6 = 12.
  for (int m = 0; m < 3; ++m)
    for (int n = 0; n < 3; ++n) q[static_cast<std::size_t>(m)][static_cast<std::size_t>(n)] = g(5 + m + 3 * n, 1);
  return q;
}

// The global multipoles of a geometry transformed by m (a rotation or a
// reflection) equal m d and m Q m^T of the original's.
void expect_covariant(const Vec& d, const Mat& q, const Mat& m, double tolerance) {
  // d and q come from the first geometry, while the globals read here must already be those of the
  // transformed one.
  const Vec md = times(m, d);
  const Vec gd = global_dipole();
  const Mat gq = global_quadrupole();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(gd[i], md[i], tolerance) << "dipole " << i;
    for (std::size_t j = 0; j < 3; ++j) {
      // Element (i, j) of m Q m^T, written out as a double sum because a quadrupole takes the
      // matrix once for each of its two indices.
      double mqm = 0.0;
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t l = 0; l < 3; ++l) mqm += m[i][k] * q[k][l] * m[j][l];
      EXPECT_NEAR(gq[i][j], mqm, tolerance) << "quadrupole " << i << j;
    }
  }
}

// Matrix of a turn by angle, in radians, about an axis of any length but zero, by Rodrigues'
// formula. For the axis (0, 0, 1) and a quarter turn c = 0, s = 1 and t = 1, so the first column
// is (0, 1, 0): x goes to y.
Mat rotation(double ax, double ay, double az, double angle) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= n;
  ay /= n;
  az /= n;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  return Mat{Vec{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
             Vec{t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
             Vec{t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}};
}

const char* const kinds[] = {"Z-Only", "Z-then-X", "Bisector", "Z-Bisect", "3-Fold", "None"};

class MpoleFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    // The next draw then has to seed the generator first, whatever state an earlier test left
    // behind.
    random_state.random_unseeded = true;
  }
};

TEST_F(MpoleFramesTest, EveryKindGivesARightHandedOrthonormalFrameAndRotatesWithTheMolecule) {
  // The geometries come from this engine with a fixed seed, apart from the program's own random(),
  // so making them does not disturb the draws of the frames.
  std::mt19937 gen(20261216);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (const char* kind : kinds) {
    for (int trial = 0; trial < 5; ++trial) {
      SCOPED_TRACE(std::string(kind) + " trial " + std::to_string(trial));
      std::vector<Vec> r(4);
      for (Vec& p : r) p = {u(gen), u(gen), u(gen)};
      set_up(r, {kind});
      expect_rotation(frame_of_site());
      if (std::string(kind) == "Z-Only") continue;  // its x axis is drawn anew at every call
      mpolerotate();
      // Kept as copies before the second set_up() and mpolerotate(), which overwrite the global
      // values.
      const Vec d = global_dipole();
      const Mat q = global_quadrupole();
      const double charge = global_multipoles.mpole_global(1, 1);
      // Rotate and translate the molecule rigidly.
      const Mat rot = rotation(u(gen), u(gen), u(gen), u(gen));
      std::vector<Vec> moved(4);
      for (std::size_t i = 0; i < 4; ++i) {
        // The turn comes first and the shift after it, so the shift is not turned. Frames depend
        // on differences of positions only, so the shift must leave no trace in the multipoles.
        moved[i] = times(rot, r[i]);
        moved[i][0] += 3.0;
        moved[i][2] -= 1.5;
      }
      set_up(moved, {kind});
      mpolerotate();
      // The charge has no direction, so it is compared exactly and not within a tolerance.
      EXPECT_EQ(global_multipoles.mpole_global(1, 1), charge);
      // A "None" site keeps its values along the global axes however the molecule turns, so the
      // matrix expected for it is the identity.
      expect_covariant(d, q, std::string(kind) == "None" ? Mat{Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}} : rot,
                       1e-12);
    }
  }
}

TEST_F(MpoleFramesTest, ZThenXFrameOnTheAxesIsTheIdentityBitForBit) {
  // The z bond (0, 0, 1.3) divided by its length is exactly (0, 0, 1). Taking the z part 0.4 off
  // the x bond leaves (0.9, 0, 0), hence exactly (1, 0, 0), and y follows as (0, 1, 0). No step
  // rounds, which is why the comparisons can be exact.
  set_up({{0, 0, 0}, {0, 0, 1.3}, {0.9, 0, 0.4}, {0, 1, 0}}, {"Z-then-X"});
  const Mat a = frame_of_site();
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(a[i][j], i == j ? 1.0 : 0.0);
  mpolerotate();
  for (int v = 1; v <= MPOLE_VALUES; ++v)
    EXPECT_EQ(global_multipoles.mpole_global(v, 1), mpole_sites.mpole_local(v, 1)) << v;
}

TEST_F(MpoleFramesTest, NoneAndUnknownKindsCopyTheValuesAndDrawNothing) {
  for (const char* kind : {"None", "Sideways", ""}) {
    SCOPED_TRACE(kind);
    set_up({{0.1, 0.2, 0.3}, {1, 1, 1}, {2, 0, 1}, {0, 2, 0}}, {kind});
    // Marks the generator as seeded, so that a change of the two seeds would come from a draw and
    // not from a first seeding.
    random_state.random_unseeded = false;
    const RandomState before = random_state;
    mpolerotate();
    EXPECT_EQ(random_state.random_seed, before.random_seed);
    EXPECT_EQ(random_state.random_seed2, before.random_seed2);
    for (int v = 1; v <= MPOLE_VALUES; ++v)
      EXPECT_EQ(global_multipoles.mpole_global(v, 1), mpole_sites.mpole_local(v, 1)) << v;
  }
}

TEST_F(MpoleFramesTest, ZOnlySitesDrawThreeNumbersEachInSiteOrder) {
  // Three "Z-Only" sites on atoms 1, 2, 3 with z atoms 2, 3, 1.
  set_up({{0, 0, 0}, {0.3, 1.1, -0.2}, {1.5, 0.2, 0.9}}, {"Z-Only"});
  // set_up() made one site only, so the lists are sized again for three; the atoms stay as they
  // are.
  MpoleSites& m = mpole_sites;
  m.mpole_count = 3;
  m.mpole_atom.assign(3, 0);
  m.mpole_zaxis.assign(3, 0);
  m.mpole_xaxis.assign(3, 0);
  m.mpole_yaxis.assign(3, 0);
  m.mpole_frame.assign(3, "Z-Only");
  m.mpole_local.assign(MPOLE_VALUES, 3, 0.0);
  for (int k = 1; k <= 3; ++k) {
    m.mpole_atom(k) = k;
    // Gives z atoms 2, 3 and 1 for the sites 1, 2 and 3.
    m.mpole_zaxis(k) = k % 3 + 1;
    // With the other local values zero, the global dipole is 0.4 times the local x axis, which
    // makes the drawn axis readable from outside.
    m.mpole_local(2, k) = 0.4;  // an x dipole, so that the draws show
  }
  random();  // seeds the generator
  // Saved after the seeding draw, so that restoring it replays the very numbers mpolerotate() is
  // about to use.
  const RandomState start = random_state;
  mpolerotate();
  // This is the tenth number after the saved state if the three sites took three each.
  const double after_rotation = random();

  random_state = start;
  for (int k = 1; k <= 3; ++k) {
    // The x axis of site k from its own three draws.
    const int a = k, b = k % 3 + 1;
    Vec z = {atom_table.x(b) - atom_table.x(a), atom_table.y(b) - atom_table.y(a), atom_table.z(b) - atom_table.z(a)};
    const double zn = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (double& c : z) c /= zn;
    // A braced list is evaluated from left to right, so the three draws land in x, y and z in the
    // order drawn. Arguments of a function call would not promise that.
    Vec p = {random(), random(), random()};
    const double dot = p[0] * z[0] + p[1] * z[1] + p[2] * z[2];
    // Removes the part of the drawn vector along z, which leaves it at right angles to the z axis
    // before it is scaled to length 1.
    for (std::size_t i = 0; i < 3; ++i) p[i] -= dot * z[i];
    const double pn = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(global_multipoles.mpole_global(2 + static_cast<int>(i), k), 0.4 * p[i] / pn, 1e-14) << k;
  }
  // The replay has used nine draws, so equality here proves that mpolerotate() took nine as well,
  // no more and no fewer.
  EXPECT_EQ(random(), after_rotation);
}

TEST_F(MpoleFramesTest, DegenerateGeometriesFallBackToFiniteFrames) {
  struct Case {
    const char* name;
    const char* kind;
    std::vector<Vec> r;
    Vec z;  // expected z axis
    // Last in the struct, so that the cases may leave it out and keep atom 3.
    int xaxis = 3;
  };
  const double h = std::sqrt(0.5);
  // Where no z direction can be found, the global z axis is expected. The bonds (1, 0, 0) and (-2,
  // 0, 0) have unit vectors that sum to zero, so their bisector has no direction. Where only x is
  // lost, z stands: (0, h, h) has length 1 already. Without an x-axis atom a bisector keeps the
  // direction of the z bond, (0, 2, 0) giving (0, 1, 0).
  const Case cases[] = {
      {"z atom on the site", "Z-then-X", {{1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {0, 0, 0}}, {0, 0, 1}},
      {"x atom on the z axis", "Z-then-X", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}}, {0, 0, 1}},
      {"x atom on the site", "Z-then-X", {{0, 0, 0}, {0, h, h}, {0, 0, 0}, {0, 0, 0}}, {0, h, h}},
      {"opposite bisector bonds", "Bisector", {{0, 0, 0}, {1, 0, 0}, {-2, 0, 0}, {0, 0, 0}}, {0, 0, 1}},
      {"opposite x and y bonds", "Z-Bisect", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}}, {0, 0, 1}},
      {"opposite bonds, y atom on the site", "3-Fold", {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}}, {0, 0, 1}},
      {"all atoms together", "3-Fold", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 1}},
      {"z atom on the site", "Z-Only", {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 1}},
      {"no x-axis atom", "Bisector", {{0, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.name);
    set_up(c.r, {c.kind, 4, c.xaxis});
    const Mat a = frame_of_site();
    // Only the z axis has a fixed expected value here; x and y are held to a right-handed
    // orthonormal set by expect_rotation().
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i][2], c.z[i], 1e-15);
    expect_rotation(a);
  }
}

TEST_F(MpoleFramesTest, FallbackXAxisComesFromTheGlobalAxisLeastParallelToZ) {
  const double s = 1.0 / std::sqrt(3.0);
  struct Case {
    Vec z, x;
  };
  // On a tie the earlier axis is taken: (0, 0, 1) gives x and (1, 0, 0) gives y. For (s, s, s) the
  // x axis less its part along z is (2/3, -1/3, -1/3), and scaling to length 1 gives about (0.816,
  // -0.408, -0.408).
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}},
      {{0.6, 0, 0.8}, {0, 1, 0}},
      {{s, s, s}, {2 * s / std::sqrt(2.0), -s / std::sqrt(2.0), -s / std::sqrt(2.0)}},
  };
  for (const Case& c : cases) {
    double x[3];
    fallback_x_axis(c.z.data(), x);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-15);
  }
  // Neither vector has a direction: one has length zero and the other a length that is not a
  // number. The false result tells the caller so.
  double zero[3] = {0, 0, 0}, bad[3] = {NAN, 0, 1};
  EXPECT_FALSE(normalize_axis(zero));
  EXPECT_FALSE(normalize_axis(bad));
}

TEST_F(MpoleFramesTest, ChiralityCheckMakesTheYAxisSignFollowTheVolume) {
  // Site at the origin, z atom (0,0,1.2), x atom (1.1,0,0.3), y atom
  // (0.2,+-1,0.4): the signed volume is -+1.32.
  struct Case {
    double y;           // y coordinate of the y-axis atom
    int yaxis;          // stored sign
    const char* kind;
    bool flipped;
  };
  // A flip is expected where the volume and the stored sign disagree: y = 1 gives -1.32, which
  // clashes with 4 but fits -4. A zero volume has no hand, a site with yaxis 0 has no fourth atom,
  // and "Z-Bisect" and "3-Fold" sites are left alone.
  const Case cases[] = {
      {1.0, 4, "Z-then-X", true},    {1.0, -4, "Z-then-X", false}, {-1.0, 4, "Z-then-X", false},
      {-1.0, -4, "Z-then-X", true},  {0.0, 4, "Z-then-X", false},  {1.0, 0, "Z-then-X", false},
      {1.0, 4, "Z-Bisect", false},   {1.0, 4, "3-Fold", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " y " + std::to_string(c.y) + " yaxis " + std::to_string(c.yaxis));
    // With y = 0 the y-axis atom (0.2, 0, 0.4) lies in the plane of the other three.
    set_up({{0, 0, 0}, {0, 0, 1.2}, {1.1, 0, 0.3}, {0.2, c.y, 0.4}}, {c.kind, c.yaxis});
    // A copy, since mpolechiral() changes the local values in place.
    const Array2<double> before = mpole_sites.mpole_local;
    mpolechiral();
    EXPECT_EQ(mpole_sites.mpole_yaxis(1), c.flipped ? -c.yaxis : c.yaxis);
    for (int v = 1; v <= MPOLE_VALUES; ++v) {
      // The values with exactly one y index: the y dipole in row 3, and xy and yz of the
      // quadrupole, which fill rows 6 and 8 and rows 10 and 12 because both triangles are stored.
      // Row 9 is yy, where two sign changes cancel.
      const bool odd = v == 3 || v == 6 || v == 8 || v == 10 || v == 12;
      EXPECT_EQ(mpole_sites.mpole_local(v, 1), c.flipped && odd ? -before(v, 1) : before(v, 1)) << v;
    }
    // After a flip the stored sign agrees with the volume, so a second call must find nothing to
    // do. Repeated calls may not toggle the site back and forth.
    const Array2<double> once = mpole_sites.mpole_local;
    const int yaxis = mpole_sites.mpole_yaxis(1);
    mpolechiral();
    EXPECT_EQ(mpole_sites.mpole_yaxis(1), yaxis);
    for (int v = 1; v <= MPOLE_VALUES; ++v) EXPECT_EQ(mpole_sites.mpole_local(v, 1), once(v, 1));
  }
}

TEST_F(MpoleFramesTest, MirrorImageOfAChiralSiteHasTheMirroredMultipolesOnlyAfterTheCheck) {
  const std::vector<Vec> r = {{0.1, -0.2, 0.05}, {0.3, 0.1, 1.25}, {1.2, 0.15, 0.2}, {-0.4, -1.0, -0.3}};
  // Reflection in the plane x = 0; its determinant is -1, so no rotation can undo it for a chiral
  // site.
  const Mat mirror = {Vec{-1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}};
  std::vector<Vec> reflected(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) reflected[i] = times(mirror, r[i]);

  set_up(r, {"Z-then-X", 4});
  mpolechiral();
  ASSERT_EQ(mpole_sites.mpole_yaxis(1), 4);  // the local values belong to this hand
  mpolerotate();
  const Vec d = global_dipole();
  const Mat q = global_quadrupole();

  // Starts again from the unflipped local values and the sign 4, so the flip seen next is due to
  // the mirrored positions alone.
  set_up(reflected, {"Z-then-X", 4});
  mpolechiral();
  EXPECT_EQ(mpole_sites.mpole_yaxis(1), -4);
  mpolerotate();
  expect_covariant(d, q, mirror, 1e-12);

  // Without the check the mirrored site keeps the other hand's values.
  set_up(reflected, {"Z-then-X", 4});
  mpolerotate();
  const Vec wrong = global_dipole();
  const Vec expected = times(mirror, d);
  double deviation = 0.0;
  for (std::size_t i = 0; i < 3; ++i) deviation = std::max(deviation, std::fabs(wrong[i] - expected[i]));
  // The frame stays right-handed, so its y axis points against the mirrored one and the y dipole
  // of -0.27 comes out reversed. The error vector has length 2 * 0.27 = 0.54, and its largest
  // component is at least 0.54 / sqrt(3), about 0.31, well above the limit.
  EXPECT_GT(deviation, 0.1);
}

}  // namespace
}  // namespace varnos
