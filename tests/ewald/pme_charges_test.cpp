// The reciprocal-space charge sum by particle-mesh Ewald: against the sum
// over explicit wave vectors, gradient against central differences, virial
// against a homogeneous strain of cell and positions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "energy/energy.h"
#include "ewald/pme_charges.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "support/shared_tables.h"
#include "system/atoms.h"
#include "ewald/pme_test_support.h"
#include "frame/run_control.h"

namespace varnos {
namespace {

// Holds the mesh energy, gradient and virial of a set of charges to independent references: an
// explicit sum over wave vectors, central differences in the positions, and central differences
// under strain. Most tests pass a mesh, a cell and explicit arrays to the routines; the last one
// fills the global tables and expects the system routines to add exactly the same numbers. The
// energy tests come first in the chain, since the gradient and virial tests take their differences
// from the energy routine. Tests that change global settings or tables set up what they need
// themselves.
constexpr double kElectric = 332.063714;

// The layout and the transform must be set up for the same k, as they work on one grid. The thread
// argument reaches only the layout; the transform runs with one thread and without FFTW.
struct Mesh {
  PmeState state;
  GridFft fft;
  Mesh(int k, int atoms, int threads = 1) : state(testing::make_layout(k, k, k, 5, threads, atoms)) {
    fft.setup(k, k, k, false, 1);
  }
};

// The first count is of atoms and the second of charged sites; here each atom is its own site, so
// both are n.
PmeCharges view(const testing::RandomCharges& c) { return {c.n, c.x, c.y, c.z, c.n, c.atom, c.q}; }

// A truncated octahedron fills half of its enclosing cube, for edge 12 a volume of 864 out of
// 1728. The reciprocal vectors stay those of the cube, which is why the reference sum has to drop
// the wave vectors with odd a + b + c.
PeriodicBox octahedron(double edge) {
  PeriodicBox box = testing::make_cell(edge, edge, edge);
  box.box_orthogonal = false;
  box.box_octahedron = true;
  box.box_volume *= 0.5;
  return box;
}

PeriodicBox nonperiodic_cube(double edge) {
  PeriodicBox box = testing::make_cell(edge, edge, edge);
  box.use_periodic = false;
  return box;
}

TEST(PmeCharges, ApproachesTheSumOverWaveVectorsAsTheGridIsRefined) {
  const double alpha = 0.4;
  const struct {
    std::string name;
    PeriodicBox box;
    bool neutral;
    // Factor on each wave vector of the reference sum. Without a periodic cell it is 1 - cos(12 pi
    // h), which cuts the Coulomb interaction off at half the edge. Divided by h squared this tends
    // to 72 pi squared as h goes to zero, so the zero vector keeps a finite share, given as
    // zero_term. That share scales with the squared total charge, and a neutral set would not test
    // it.
    std::function<double(int, int, int, double)> weight;
    double zero_term;
  } cases[] = {
      {"triclinic", testing::make_cell(11.0, 12.0, 13.0, 80.0, 95.0, 105.0), true,
       [](int, int, int, double) { return 1.0; }, 0.0},
      {"octahedron", octahedron(12.0), true,
       [](int a, int b, int c, double) { return (a + b + c) % 2 == 0 ? 1.0 : 0.0; }, 0.0},
      {"no periodic cell", nonperiodic_cube(12.0), false,
       [](int, int, int, double h) { return 1.0 - std::cos(std::numbers::pi * 12.0 * h); },
       std::numbers::pi / 2.0 / 12.0},
  };
  for (const auto& c : cases) {
    const testing::RandomCharges q(10, 12.0, 31, c.neutral);
    const double direct = testing::direct_reciprocal_sum(c.box, q, alpha, kElectric, 14, c.weight, c.zero_term);
    // The huge starting value lets the coarsest grid pass with any finite error; from then on each
    // refinement must lower the error.
    double last_error = 1e300;
    for (int k : {16, 24, 32, 48}) {
      Mesh mesh(k, q.n);
      const double e = pme_charge_energy(mesh.state, mesh.fft, alpha, c.box, view(q), kElectric);
      const double error = std::abs(e - direct);
      EXPECT_LT(error, last_error) << c.name << " grid " << k;
      last_error = error;
    }
    EXPECT_LT(last_error, 1e-6 * std::abs(direct)) << c.name << " direct " << direct;
  }
}

TEST(PmeCharges, GradientMatchesCentralDifferences) {
  const PeriodicBox box = testing::make_cell(11.0, 12.0, 13.0, 80.0, 95.0, 105.0);
  testing::RandomCharges q(6, 12.0, 41);
  Mesh mesh(24, q.n);
  Array2<double> gradient(3, q.n);
  Fixed2<double, 3, 3> virial;
  const double e = pme_charge_gradient(mesh.state, mesh.fft, 0.4, box, view(q), kElectric, gradient, virial);
  // Both routines must give identical bits, not merely close values.
  EXPECT_EQ(e, pme_charge_energy(mesh.state, mesh.fft, 0.4, box, view(q), kElectric));
  const double h = 1e-5;
  for (int i = 1; i <= q.n; ++i) {
    for (int axis = 1; axis <= 3; ++axis) {
      // The reference changes q itself, so the coordinate is put back before the next one is
      // moved. The mesh is reused for all these energies, and each call must therefore be
      // independent of what the previous one left on the grid.
      Array1<double>& coord = axis == 1 ? q.x : axis == 2 ? q.y : q.z;
      const double saved = coord(i);
      coord(i) = saved + h;
      const double up = pme_charge_energy(mesh.state, mesh.fft, 0.4, box, view(q), kElectric);
      coord(i) = saved - h;
      const double down = pme_charge_energy(mesh.state, mesh.fft, 0.4, box, view(q), kElectric);
      coord(i) = saved;
      EXPECT_NEAR(gradient(axis, i), (up - down) / (2 * h), 1e-6 * (1.0 + std::abs(gradient(axis, i))))
          << "atom " << i << " axis " << axis;
    }
  }
}

// Under the strain x -> (1 + eps) x of cell and positions the fractional
// coordinates stay, the reciprocal vectors become (1 + eps)^-T R and the
// volume det(1 + eps) V; the virial is dE/d eps.
TEST(PmeCharges, VirialIsTheStrainDerivative) {
  const PeriodicBox box = testing::make_cell(11.0, 12.0, 13.0, 80.0, 95.0, 105.0);
  const testing::RandomCharges q(6, 12.0, 43);
  Mesh mesh(24, q.n);
  Array2<double> gradient(3, q.n);
  Fixed2<double, 3, 3> virial;
  pme_charge_gradient(mesh.state, mesh.fft, 0.4, box, view(q), kElectric, gradient, virial);

  auto strained_energy = [&](int a, int b, double eps) {
    // (1 + eps e_ab)^-1 = 1 - eps e_ab / (1 + eps delta_ab).
    const double d = a == b ? eps / (1.0 + eps) : eps;
    PeriodicBox s = box;
    // Strain element (a, b) moves x_a by eps x_b, and this change to the reciprocal vectors
    // cancels it in the fractional coordinates. On the diagonal the vector shrinks by 1 / (1 +
    // eps), as 1 - eps / (1 + eps) shows; off the diagonal d is eps itself.
    for (int k = 1; k <= 3; ++k) s.reciprocal_vectors(b, k) -= d * box.reciprocal_vectors(a, k);
    // A shear has determinant 1 and keeps the volume; only diagonal strain changes it.
    s.box_volume *= a == b ? 1.0 + eps : 1.0;
    testing::RandomCharges moved = q;
    Array1<double>* coord[3] = {&moved.x, &moved.y, &moved.z};
    const Array1<double>* orig[3] = {&q.x, &q.y, &q.z};
    for (int i = 1; i <= q.n; ++i) (*coord[a - 1])(i) += eps * (*orig[b - 1])(i);
    return pme_charge_energy(mesh.state, mesh.fft, 0.4, s, view(moved), kElectric);
  };
  const double h = 1e-6;
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      const double diff = (strained_energy(a, b, h) - strained_energy(a, b, -h)) / (2 * h);
      EXPECT_NEAR(virial(a, b), diff, 1e-5 * (1.0 + std::abs(diff))) << a << " " << b;
      EXPECT_NEAR(virial(a, b), virial(b, a), 1e-12 * (1.0 + std::abs(virial(a, b))));
    }
  }
}

TEST(PmeCharges, SameEnergyAndGradientForEveryThreadCount) {
  const int saved = openmp_settings.thread_count;
  const PeriodicBox box = testing::make_cell(11.0, 12.0, 13.0, 80.0, 95.0, 105.0);
  const testing::RandomCharges q(30, 12.0, 47);
  double first = 0.0;
  Array2<double> first_gradient;
  // One thread has to come first, because its result is the reference for the others. The
  // comparisons are exact, so the order in which chunks are summed must not show in the last bit.
  for (int threads : {1, 3, 8}) {
    openmp_settings.thread_count = threads;
    Mesh mesh(24, q.n, threads);
    Array2<double> gradient(3, q.n);
    Fixed2<double, 3, 3> virial;
    const double e = pme_charge_gradient(mesh.state, mesh.fft, 0.4, box, view(q), kElectric, gradient, virial);
    if (threads == 1) {
      first = e;
      first_gradient = gradient;
    } else {
      EXPECT_EQ(e, first) << threads;
      for (int i = 1; i <= q.n; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(gradient(j, i), first_gradient(j, i)) << threads;
    }
  }
  // The thread count is global and would otherwise carry over into later tests. The checks above
  // do not abort the test, so a mismatch still gets here.
  openmp_settings.thread_count = saved;
}

// The routines on the system tables add what the sums on explicit arrays
// give for the atoms and charged sites of the run, with electric / dielectric.
TEST(PmeCharges, SystemRoutinesAddTheSumsOfTheChargedSites) {
  testing::reset_shared_tables();
  const PeriodicBox box = testing::make_cell(11.0, 12.0, 13.0, 80.0, 95.0, 105.0);
  const testing::RandomCharges q(5, 12.0, 53);
  atom_table = AtomTable{};
  atom_table.resize(6);
  atom_table.atom_count = 6;
  for (int i = 1; i <= 5; ++i) {  // atom 3 carries no charge: sites 1..4 sit on atoms 1, 2, 4, 5
    // Maps points 1..5 to atoms 1, 2, 4, 5, 6. Atom 6 has a position but, like atom 3, no site, so
    // site s sits on the atom that took point s.
    const int a = i < 3 ? i : i + 1;
    atom_table.x(a) = q.x(i);
    atom_table.y(a) = q.y(i);
    atom_table.z(a) = q.z(i);
  }
  charge_sites = ChargeSites{};
  charge_sites.charge_count = 4;
  charge_sites.charge_atom.assign(4, 0);
  charge_sites.charge_value.assign(4, 0.0);
  // Only the coordinates are used, and they are overwritten below; the charges come from
  // site_charge.
  testing::RandomCharges expected(6, 12.0, 1);
  for (int i = 1; i <= 6; ++i) {
    expected.x(i) = atom_table.x(i);
    expected.y(i) = atom_table.y(i);
    expected.z(i) = atom_table.z(i);
  }
  const int atoms[4] = {1, 2, 4, 5};
  Array1<int> site_atom(4);
  Array1<double> site_charge(4);
  for (int s = 1; s <= 4; ++s) {
    charge_sites.charge_atom(s) = site_atom(s) = atoms[s - 1];
    charge_sites.charge_value(s) = site_charge(s) = q.q(s);
  }
  charge_settings = ChargeSettings{};
  charge_settings.dielectric = 2.0;
  pme_state = testing::make_layout(24, 24, 24, 5, 1, 6);
  ewald_settings = EwaldSettings{};
  ewald_settings.ewald_alpha = 0.4;
  ewald_settings.pme_fft.setup(24, 24, 24, false, 1);

  Mesh mesh(24, 6);
  const PmeCharges explicit_sites{6, expected.x, expected.y, expected.z, 4, site_atom, site_charge};
  Array2<double> gradient(3, 6);
  Fixed2<double, 3, 3> virial;
  // Dividing by 2 matches the dielectric of 2 set above.
  const double e = pme_charge_gradient(mesh.state, mesh.fft, 0.4, box, explicit_sites, kElectric / 2, gradient, virial);

  // Starting from 1 instead of 0 shows that the routine adds to the total rather than replacing
  // it.
  energy_components.energy_charge = 1.0;
  echargepme();
  EXPECT_EQ(energy_components.energy_charge, 1.0 + e);
  // The gradient routine also accumulates, so energy and virial are cleared before its results are
  // compared with the bare sums.
  energy_components.energy_charge = 0.0;
  energy_gradient.resize(6);
  energy_gradient.virial.fill(0.0);
  echargepme1();
  EXPECT_EQ(energy_components.energy_charge, e);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(energy_gradient.gradient_charge(j, i), gradient(j, i)) << i;
  // An atom without a site must receive no force at all, which catches site numbers used as atom
  // numbers.
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(energy_gradient.gradient_charge(j, 3), 0.0);
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(energy_gradient.virial(a, b), virial(a, b));
}

}  // namespace
}  // namespace varnos
