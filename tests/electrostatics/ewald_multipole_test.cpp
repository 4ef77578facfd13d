// Ewald sums over atomic multipoles with the multipoles held in the global
// frame: the total does not depend on the Ewald coefficient, rock salt gives
// its Madelung energy, the list and double-loop forms and thread counts
// agree, gradients match central differences and torques match rotations of
// the global multipoles, and the vacuum boundary adds the net-dipole term.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "electrostatics/ewald_multipole_support.h"
#include "support/finite_difference.h"

namespace varnos {
namespace {

// Each test first fills the program's global tables through set_up_multipole_box, adjusts them
// where needed, then runs the energy or gradient routines and reads the results from
// energy_components, energy_gradient and the recorded torque arrays. Those results accumulate in
// globals, so the helpers reset them before each run, and settings that the set-up overwrites must
// be changed after it. A recording callback takes the torques instead of turning them into forces,
// which leaves gradients at fixed global multipoles, the quantity that finite differences of the
// energy can check. The constant below must equal the electric value the set-up stores.
constexpr double kElectric = 332.063714;

// Sums reciprocal, real-space, self and boundary parts into freshly zeroed components. Only the
// total of the four is independent of the Ewald coefficient, so none can be left out.
double total_energy(bool list) {
  energy_components = EnergyComponents{};
  empolepme();
  if (list)
    ereal0d();
  else
    ereal0c();
  ewald_self_energy();
  ewald_boundary_energy();
  return energy_components.energy_mpole + energy_components.energy_polar;
}

// Torques recorded by site (permanent and polarisation), no forces.
Array2<double> recorded_mpole_torque, recorded_polar_torque;
// Leaves the frame-atom gradients untouched, so no torque reaches the gradient arrays as a force.
// The additions are guarded because the threads share both arrays and several pairs can contribute
// to the same site.
void record_torque(int site, const double tm[3], const double tp[3], FrameAtomGradients&, double*, double*) {
  // The threaded list loop calls this from every thread.
#pragma omp critical(record_torque)
  for (int j = 0; j < 3; ++j) {
    recorded_mpole_torque(j + 1, site) += tm[j];
    recorded_polar_torque(j + 1, site) += tp[j];
  }
}

// Must run before record_torque is handed to a routine: it gives both arrays their size, one
// column per site, as well as zeroing them.
void clear_records() {
  recorded_mpole_torque.assign(3, mpole_sites.mpole_count, 0.0);
  recorded_polar_torque.assign(3, mpole_sites.mpole_count, 0.0);
}

// Rotates the global dipole and quadrupole of a site by angle t about axis a.
void rotate_site(int site, int axis, double t) {
  double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Taking the other two axes in cyclic order makes the rotation right-handed about each axis. For
  // axis 2, p is 0 and q is 1, so a positive angle turns x towards y.
  const int p = (axis + 1) % 3, q = (axis + 2) % 3;
  rot[p][p] = rot[q][q] = std::cos(t);
  rot[q][p] = std::sin(t);
  rot[p][q] = -std::sin(t);
  Array2<double>& g = global_multipoles.mpole_global;
  // The old values are copied first, since each new component mixes several old ones and the table
  // is overwritten in place.
  double d[3], qd[3][3];
  for (int a = 0; a < 3; ++a) d[a] = g(2 + a, site);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) qd[a][b] = g(5 + a + 3 * b, site);
  for (int a = 0; a < 3; ++a) {
    g(2 + a, site) = rot[a][0] * d[0] + rot[a][1] * d[1] + rot[a][2] * d[2];
    for (int b = 0; b < 3; ++b) {
      double s = 0.0;
      // The quadrupole transforms as R Q R^T, which keeps it symmetric and leaves its trace
      // unchanged.
      for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n) s += rot[a][m] * qd[m][n] * rot[b][n];
      g(5 + a + 3 * b, site) = s;
    }
  }
}

TEST(EwaldMultipoles, TotalEnergyDoesNotDependOnTheEwaldCoefficient) {
  for (const bool polar : {false, true})
    for (const double dielectric : {1.0, 2.0}) {
      std::vector<double> totals;
      for (const double alpha : {0.30, 0.40, 0.50}) {
        testing::MultipoleBox b;
        b.alpha = alpha;
        // The cutoff exceeds the box edge of 10, so pairs beyond the nearest image count. It is
        // needed for the smallest coefficient: erfc(0.30 * 16) is about 1e-11, while the default
        // cutoff of 4.9 would leave erfc(1.47), about 0.04, and the truncation would swamp the
        // tolerance.
        b.cutoff = 16.0;
        b.polar = polar;
        testing::set_up_multipole_box(b);
        // Set after the box, because the set-up puts the dielectric back to 1.
        charge_settings.dielectric = dielectric;
        totals.push_back(total_energy(false));
      }
      EXPECT_NEAR(totals[0], totals[1], 1e-6 * std::abs(totals[1])) << dielectric << " " << polar;
      EXPECT_NEAR(totals[2], totals[1], 1e-6 * std::abs(totals[1])) << dielectric << " " << polar;
    }
}

TEST(EwaldMultipoles, RockSaltGivesTheMadelungEnergy) {
  // The conventional cell of edge 5.64: four cations and four anions, nearest
  // neighbours 2.82 apart.
  testing::MultipoleBox b;
  b.n = 8;
  b.edge = 5.64;
  b.cutoff = 9.0;
  b.alpha = 0.45;
  b.grid = 24;
  testing::set_up_multipole_box(b);
  const double cation[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
  Array2<double>& g = global_multipoles.mpole_global;
  // Clears the random multipoles of the set-up, so that only the unit charges assigned below
  // remain.
  g.fill(0.0);
  for (int i = 0; i < 8; ++i) {
    // Moving the four cation positions half an edge along x gives the anion positions. Some x
    // values then pass the cell edge, which periodicity makes equivalent to a place inside it.
    const double shift = i < 4 ? 0.0 : 0.5;
    // The common offset does not change the energy but moves the ions off the mesh points. With a
    // spacing of 5.64 / 24 = 0.235, half an edge is exactly 12 spacings, so without it every ion
    // would sit on a mesh point.
    atom_table.x(i + 1) = 5.64 * (cation[i % 4][0] + shift) + 0.3;
    atom_table.y(i + 1) = 5.64 * cation[i % 4][1] + 0.2;
    atom_table.z(i + 1) = 5.64 * cation[i % 4][2] + 0.1;
    g(1, i + 1) = i < 4 ? 1.0 : -1.0;
  }
  const double madelung = 1.747564594633;
  // The cell holds four ion pairs, each worth -k M / 2.82, in all about -823.12.
  EXPECT_NEAR(total_energy(false), -4.0 * kElectric * madelung / 2.82, 1e-5);
}

TEST(EwaldMultipoles, ListAndDoubleLoopAgreeAtAnyThreadCount) {
  testing::MultipoleBox b;
  b.polar = true;
  testing::set_up_multipole_box(b);
  // The default cutoff of 4.9 is below half the edge, so one nearest image per pair is enough and
  // a list naming each pair once can match the double loop.
  const double loop = total_energy(false);
  for (const int threads : {1, 3, 8}) {
    openmp_settings.thread_count = threads;
    EXPECT_NEAR(total_energy(true), loop, 1e-10 * std::abs(loop)) << threads;
  }
  // The thread count is global and would otherwise carry over into later tests.
  openmp_settings.thread_count = 1;
  // Gradient forms: energies, gradients, torques and virial.
  const auto gradient_run = [](bool list, int threads) {
    energy_components = EnergyComponents{};
    energy_gradient.resize(atom_table.atom_count);
    energy_gradient.virial = Fixed2<double, 3, 3>{};
    clear_records();
    double intra = 0.0;
    ereal1_with(list, threads, record_torque, intra);
    return std::vector<double>{energy_components.energy_mpole,       energy_components.energy_polar,
                               energy_gradient.gradient_mpole(1, 2), energy_gradient.gradient_polar(3, 5),
                               recorded_mpole_torque(2, 3),          recorded_polar_torque(1, 6),
                               energy_gradient.virial(2, 1),         energy_gradient.virial(3, 3)};
  };
  const std::vector<double> serial = gradient_run(false, 1);
  for (const int threads : {1, 8}) {
    const std::vector<double> listed = gradient_run(true, threads);
    // Threads may add contributions in another order, so agreement is to rounding, not bit for
    // bit. The added 1 keeps the tolerance from vanishing for values near zero.
    for (std::size_t q = 0; q < serial.size(); ++q)
      EXPECT_NEAR(listed[q], serial[q], 1e-12 * (1.0 + std::abs(serial[q])));
  }
}

TEST(EwaldMultipoles, VacuumBoundaryAddsTheNetDipoleTerm) {
  testing::MultipoleBox b;
  b.polar = true;
  testing::set_up_multipole_box(b);
  const double tinfoil = total_energy(false);
  // Only the boundary setting changes between the two runs, so the other three parts cancel in the
  // difference.
  ewald_settings.ewald_boundary = "VACUUM";
  const double vacuum = total_energy(false);
  double m[3] = {0.0, 0.0, 0.0}, u[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= b.n; ++i) {
    const double r[3] = {atom_table.x(i), atom_table.y(i), atom_table.z(i)};
    for (int j = 0; j < 3; ++j) {
      // The net dipole includes charge times position. It does not depend on the origin because
      // the set-up makes the box neutral.
      m[j] += global_multipoles.mpole_global(2 + j, i) + global_multipoles.mpole_global(1, i) * r[j];
      u[j] += induced_dipoles.induced_d(1 + j, i);
    }
  }
  // For the box of edge 10 the volume is 1000 and this factor is about 0.695. The permanent energy
  // takes M.M and the polarisation energy M.U, which together give M.(M + U).
  const double t = kElectric * 2.0 * std::numbers::pi / (3.0 * periodic_box.box_volume);
  EXPECT_NEAR(vacuum - tinfoil, t * (m[0] * (m[0] + u[0]) + m[1] * (m[1] + u[1]) + m[2] * (m[2] + u[2])), 1e-9);
}

// Energy and gradient of the real-space, reciprocal and self parts at fixed
// global multipoles.
struct Parts {
  // The self energy is added whichever flags are set. It does not change when sites move or turn,
  // so it drops out of the differences.
  bool real = true, reciprocal = true;
};

double parts_energy(const Parts& p) {
  energy_components = EnergyComponents{};
  if (p.reciprocal) empolepme();
  if (p.real) ereal0c();
  ewald_self_energy();
  return energy_components.energy_mpole + energy_components.energy_polar;
}

void parts_gradient(const Parts& p) {
  energy_components = EnergyComponents{};
  energy_gradient.resize(atom_table.atom_count);
  energy_gradient.virial = Fixed2<double, 3, 3>{};
  clear_records();
  if (p.reciprocal) empolepme1_with(record_torque);
  double intra = 0.0;
  if (p.real) ereal1_with(false, 1, record_torque, intra);
  ewald_self_energy();
}

TEST(EwaldMultipoles, PermanentGradientAndTorquesMatchDifferences) {
  // Real and reciprocal parts are tested one at a time, so an error in one cannot be hidden by the
  // other.
  for (const Parts p : {Parts{true, false}, Parts{false, true}}) {
    testing::MultipoleBox b;
    // A pair crossing the cutoff during a displacement makes the energy jump, and the jump is
    // divided by the tiny step. At 12 the factor erfc(0.4 * 12) is about 1e-11; at the default 4.9
    // it would be about 0.006.
    b.cutoff = 12.0;
    testing::set_up_multipole_box(b);
    parts_gradient(p);
    const double energy = energy_components.energy_mpole;
    EXPECT_NEAR(energy, parts_energy(p), 1e-9 * std::abs(energy));
    parts_gradient(p);
    const Array2<double> analytic = energy_gradient.gradient_mpole;
    const Array2<double> torque = recorded_mpole_torque;
    const Array2<double> numeric = testing::numerical_gradient([&] { return parts_energy(p); }, 1e-5);
    EXPECT_LT(testing::gradient_deviation(analytic, numeric), 1e-6) << p.real;
    for (int site = 1; site <= b.n; ++site) {
      for (int axis = 0; axis < 3; ++axis) {
        const double h = 1e-5;
        // The turns of +h, -2h and +h add up to zero, so the site is back in its starting
        // orientation, up to rounding, before the next axis.
        rotate_site(site, axis, h);
        const double ep = parts_energy(p);
        rotate_site(site, axis, -2.0 * h);
        const double em = parts_energy(p);
        rotate_site(site, axis, h);
        EXPECT_NEAR(torque(axis + 1, site), -(ep - em) / (2.0 * h), 1e-6 * (1.0 + std::abs(torque(axis + 1, site))))
            << "real " << p.real << " site " << site << " axis " << axis;
      }
    }
  }
}

}  // namespace
}  // namespace varnos
