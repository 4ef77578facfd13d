// The threaded particle-mesh stages on sets large enough to run threaded:
// B-spline tables, chunk flags, the charge sums, the potential gathers and
// the influence factors give the same bits for 1, 3 and 8 threads, the
// single-pass gather of the two dipole grids equals separate gathers, and
// the kept influence factors follow every change of cell and coefficient.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ewald/pme_bsplines.h"
#include "ewald/pme_charges.h"
#include "ewald/pme_influence.h"
#include "ewald/pme_potential.h"
#include "ewald/pme_test_support.h"
#include "frame/run_control.h"

namespace varnos {
namespace {

// Runs the mesh stages at several thread counts and compares the results bit for bit. The
// one-thread pass of a loop stores its arrays as the reference, and the later passes are held
// against them. The gather test then refills the real half of its grid from a saved copy to
// isolate each dipole set, while the influence test carries one state through a series of changes
// and checks it against a new state each time.
constexpr double kElectric = 332.063714;
// The count 1 must stay first: the loops store their reference in that pass, and any pass before
// it would be compared with empty vectors.
constexpr int kThreadCounts[] = {1, 3, 8};

// Restores the setting at scope exit, also when a test returns early.
struct ThreadCount {
  int saved = openmp_settings.thread_count;
  ~ThreadCount() { openmp_settings.thread_count = saved; }
};

// The count appears twice, once with the coordinates and once with the charges, because here every
// atom carries one charge.
PmeCharges view(const testing::RandomCharges& c) { return {c.n, c.x, c.y, c.z, c.n, c.atom, c.q}; }

// Flattens an array in storage order, first index fastest, into a copy that outlives the arrays
// made anew in each pass.
template <class Array>
std::vector<double> values(const Array& a) {
  return {a.data(), a.data() + a.size()};
}

TEST(PmeThreads, ChargeSumsGiveTheSameBitsOnEveryThreadCount) {
  ThreadCount restore;
  const PeriodicBox box = testing::make_cell(30.0, 31.0, 32.0, 85.0, 95.0, 100.0);
  const testing::RandomCharges q(4000, 30.0, 11);
  std::vector<double> theta, gradient, virial;
  double energy = 0.0;
  for (int threads : kThreadCounts) {
    openmp_settings.thread_count = threads;
    // A new state per pass keeps tables of an earlier thread count from being reused.
    PmeState s = testing::make_layout(32, 32, 32, 5, threads, q.n);
    GridFft fft;
    fft.setup(32, 32, 32, false, 1);
    Array2<double> g(3, q.n, 0.0);
    Fixed2<double, 3, 3> v;
    v.fill(0.0);
    // This call also builds the spline tables, which is why bspline_theta_b can be read afterwards
    // without a call to pme_bsplines.
    const double e = pme_charge_gradient(s, fft, 0.35, box, view(q), kElectric, g, v);
    if (threads == 1) {
      theta = values(s.bspline_theta_b);
      energy = e;
      gradient = values(g);
      virial.assign(v.v, v.v + 9);
      continue;
    }
    EXPECT_GT(s.pme_chunk_count, 1);
    EXPECT_EQ(values(s.bspline_theta_b), theta) << threads;
    EXPECT_EQ(e, energy) << threads;
    EXPECT_EQ(values(g), gradient) << threads;
    EXPECT_EQ(std::vector<double>(v.v, v.v + 9), virial) << threads;
  }
}

TEST(PmeThreads, GathersGiveTheSameBitsAndOnePassEqualsSeparateGrids) {
  ThreadCount restore;
  const PeriodicBox box = testing::make_cell(20.0, 21.0, 22.0, 88.0, 92.0, 95.0);
  const testing::RandomCharges p(1500, 20.0, 17);
  // Laid out once for one thread; the loop below varies only the run's thread count, and the
  // gathers work without chunk flags.
  PmeState s = testing::make_layout(24, 24, 24, 5, 1, p.n);
  pme_bsplines(s, box.reciprocal_vectors, p.n, p.x, p.y, p.z, true);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (double& g : s.pme_grid) g = d(gen);
  // Kept because the later gathers overwrite the real half of the grid.
  const std::vector<double> complex_grid = values(s.pme_grid);
  const int n = p.n;

  std::vector<double> first_d, first_p, first_sum;
  for (int threads : kThreadCounts) {
    openmp_settings.thread_count = threads;
    // Zero fills give terms that a gather does not write, such as row 1 of phi_d, the same value
    // in every pass.
    Array2<double> phi_d(10, n, 0.0), phi_p(10, n, 0.0), phi_sum(20, n, 0.0);
    fphi_uind(s, n, p.atom, phi_d, phi_p, phi_sum);
    if (threads == 1) {
      first_d = values(phi_d);
      first_p = values(phi_p);
      first_sum = values(phi_sum);
      continue;
    }
    EXPECT_EQ(values(phi_d), first_d) << threads;
    EXPECT_EQ(values(phi_p), first_p) << threads;
    EXPECT_EQ(values(phi_sum), first_sum) << threads;
  }

  // Each set of the single pass against the real-part gather of a grid that
  // holds that set alone.
  const auto real_part_gather = [&](auto pick) {
    double* grid = s.pme_grid.data();
    // Both inputs come from the saved copy, so the three gathers do not depend on their order. The
    // raw pointer counts from 0, which puts the real part at 2t, and the imaginary half stays
    // filled with values fphi_mpole must ignore.
    for (long t = 0; t < s.grid_points(); ++t) grid[2 * t] = pick(complex_grid[2 * t], complex_grid[2 * t + 1]);
    Array2<double> phi(20, n, 0.0);
    fphi_mpole(s, n, p.atom, phi);
    return phi;
  };
  const Array2<double> re = real_part_gather([](double a, double) { return a; });
  const Array2<double> im = real_part_gather([](double, double b) { return b; });
  // Adds the halves at each grid point before gathering; adding two gathered potentials would
  // round differently and fail the exact comparison.
  const Array2<double> sum = real_part_gather([](double a, double b) { return a + b; });
  for (int i = 1; i <= n; ++i) {
    for (int t = 2; t <= 10; ++t) {
      // Term t of site i lies at (t - 1) + 10 (i - 1), so term 2 of site 3 is element 21. Term 1
      // is left out because fphi_uind does not write it for the separate sets.
      EXPECT_EQ(first_d[(t - 1) + 10 * (i - 1)], re(t, i));
      EXPECT_EQ(first_p[(t - 1) + 10 * (i - 1)], im(t, i));
    }
    for (int t = 1; t <= 20; ++t) EXPECT_EQ(first_sum[(t - 1) + 20 * (i - 1)], sum(t, i));
  }
}

TEST(PmeThreads, KeptInfluenceFactorsFollowTheCellAndTheCoefficient) {
  ThreadCount restore;
  openmp_settings.thread_count = 3;
  // Three different sizes make a mix-up of axes visible.
  PmeState kept = testing::make_layout(20, 24, 30, 5, 3, 1);
  struct Case {
    PeriodicBox box;
    double alpha;
  };
  // Each case changes one thing from the case before: the angles, then the coefficient, then the
  // first edge. Factors kept by mistake would therefore show at that step.
  const Case cases[] = {{testing::make_cell(20.0, 22.0, 25.0), 0.4},
                        {testing::make_cell(20.0, 22.0, 25.0, 80.0, 95.0, 100.0), 0.4},
                        {testing::make_cell(20.0, 22.0, 25.0, 80.0, 95.0, 100.0), 0.45},
                        {testing::make_cell(21.0, 22.0, 25.0, 80.0, 95.0, 100.0), 0.45}};
  for (const Case& c : cases) {
    pme_influence(kept, c.box, c.alpha);
    // With no earlier factors to reuse, this state has to compute them for the current case.
    PmeState fresh = testing::make_layout(20, 24, 30, 5, 1, 1);
    openmp_settings.thread_count = 1;
    pme_influence(fresh, c.box, c.alpha);
    // The next case must update the kept state on three threads again.
    openmp_settings.thread_count = 3;
    EXPECT_EQ(values(kept.pme_influence), values(fresh.pme_influence)) << c.alpha;
  }
}

}  // namespace
}  // namespace varnos
