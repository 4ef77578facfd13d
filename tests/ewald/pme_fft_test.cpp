// Our complex transforms against a plain discrete Fourier transform and
// against FFTW, on single lines and on the three-dimensional grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ewald/ewald_setup.h"
#include "ewald/pme_fft.h"
#include "frame/fatal.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

// Compares the library's own complex transform with a directly summed Fourier transform on single
// lines, and then with FFTW on three-dimensional grids. Complex values lie interleaved, real part
// at 2i and imaginary part at 2i + 1, and sign -1 or +1 picks the direction of a line transform.
// Neither direction of the grid transform divides by the number of points, so a round trip
// multiplies the data by it. Later tests require identical bits across thread counts and memory
// offsets, and a clean stop when FFTW cannot plan.
std::vector<double> random_values(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

// The O(K^2) transform with the sign written out, in long double.
std::vector<double> plain_dft(const std::vector<double>& in, int k, int sign) {
  std::vector<double> out(2 * static_cast<std::size_t>(k));
  for (int p = 0; p < k; ++p) {
    long double re = 0, im = 0;
    for (int u = 0; u < k; ++u) {
      // Reducing p * u modulo k keeps the angle within one turn, where sine and cosine lose the
      // least accuracy: for k 12, p 5 and u 7 the product 35 becomes 11. The cast to long widens
      // the product before it is formed.
      const long double angle = sign * 2.0L * std::numbers::pi_v<long double> * ((static_cast<long>(p) * u) % k) / k;
      re += in[2 * u] * std::cos(angle) - in[2 * u + 1] * std::sin(angle);
      im += in[2 * u] * std::sin(angle) + in[2 * u + 1] * std::cos(angle);
    }
    out[2 * p] = static_cast<double>(re);
    out[2 * p + 1] = static_cast<double>(im);
  }
  return out;
}

TEST(ComplexFft, MatchesThePlainTransformForEveryGridSizeAndOtherPrimes) {
  std::vector<int> lengths = pme_allowed_sizes(MAXFFT);
  // These lengths add the trivial one-point transform, the primes 7, 11 and 13, a repeated prime
  // in 49 and a product of two in 77.
  for (int extra : {1, 7, 11, 13, 14, 49, 77}) lengths.push_back(extra);
  for (int k : lengths) {
    // One object serves both signs, so the direction belongs to the call and not to the setup.
    const ComplexFft fft(k);
    const std::vector<double> in = random_values(2 * static_cast<std::size_t>(k), 17u + k);
    for (int sign : {-1, +1}) {
      std::vector<double> out(in.size());
      fft.transform(in.data(), 1, out.data(), sign);
      const std::vector<double> want = plain_dft(in, k, sign);
      double worst = 0.0;
      for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - want[i]));
      // The bound grows with the length, since more terms add more rounding: 1e-11 for 100 points.
      EXPECT_LT(worst, 1e-13 * k) << "length " << k << " sign " << sign;
    }
  }
}

// The order of the factors matters as well as their product. Fours are taken out first, so 240
// gives 4, 4, 3, 5, and a two appears only when a single one is left, as in 250 = 2 * 5 * 5 * 5.
TEST(ComplexFft, FactorsUseRadicesFourTwoThreeFiveThenThePrimes) {
  EXPECT_EQ(ComplexFft(240).factors(), (std::vector<int>{4, 4, 3, 5}));
  EXPECT_EQ(ComplexFft(250).factors(), (std::vector<int>{2, 5, 5, 5}));
  EXPECT_EQ(ComplexFft(26).factors(), (std::vector<int>{2, 13}));
}

TEST(ComplexFft, ReadsStridedInput) {
  const int k = 12, stride = 3;
  const std::vector<double> spread = random_values(2 * static_cast<std::size_t>(k * stride), 5);
  std::vector<double> packed(2 * k);
  for (int i = 0; i < k; ++i) {
    // The stride counts complex points, not doubles: with stride 3, point 2 is read from elements
    // 12 and 13.
    packed[2 * i] = spread[2 * i * stride];
    packed[2 * i + 1] = spread[2 * i * stride + 1];
  }
  const ComplexFft fft(k);
  std::vector<double> a(2 * k), b(2 * k);
  fft.transform(spread.data(), stride, a.data(), -1);
  fft.transform(packed.data(), 1, b.data(), -1);
  // The stride changes only where input is read, never the arithmetic, so the results must be
  // equal bit for bit. The output is packed in both cases.
  EXPECT_EQ(a, b);
}

// Interleaved complex grid, two doubles per point. Widening the first factor makes the whole size
// product run in std::size_t.
struct Grid3 {
  int ka, kb, kc;
  std::vector<double> values;
  Grid3(int a, int b, int c) : ka(a), kb(b), kc(c), values(2 * static_cast<std::size_t>(a) * b * c, 0.0) {}
};

TEST(GridFft, OurTransformAgreesWithFftwOnTheGrid) {
  const int sizes[][3] = {{12, 10, 8}, {6, 30, 16}, {2, 2, 2}, {24, 24, 24}};
  for (const auto& k : sizes) {
    Grid3 ours(k[0], k[1], k[2]), fftw(k[0], k[1], k[2]);
    GridFft ours_fft, fftw_fft;
    ours_fft.setup(k[0], k[1], k[2], false, 1);
    fftw_fft.setup(k[0], k[1], k[2], true, 2);
    ASSERT_FALSE(ours_fft.uses_fftw());
    ASSERT_TRUE(fftw_fft.uses_fftw());
    ours.values = random_values(ours.values.size(), 99);
    fftw.values = ours.values;
    // The second pass transforms back what each package produced in the first, so it carries the
    // earlier rounding along and gets twice the tolerance. For 12 x 10 x 8 the array has 1920
    // doubles, and the bounds are about 4.4e-10 and 8.8e-10.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0) {
        ours_fft.forward(ours.values.data());
        fftw_fft.forward(fftw.values.data());
      } else {
        ours_fft.backward(ours.values.data());
        fftw_fft.backward(fftw.values.data());
      }
      double worst = 0.0;
      for (std::size_t i = 0; i < ours.values.size(); ++i)
        worst = std::max(worst, std::abs(ours.values[i] - fftw.values[i]));
      EXPECT_LT(worst, 1e-12 * std::sqrt(static_cast<double>(ours.values.size())) * (pass + 1) * 10)
          << k[0] << " " << k[1] << " " << k[2] << " pass " << pass;
    }
  }
}

TEST(GridFft, DeltaGivesOnesAndTheRoundTripScalesByThePointCount) {
  for (bool use_fftw : {false, true}) {
    Grid3 g(8, 6, 10);
    GridFft fft;
    fft.setup(g.ka, g.kb, g.kc, use_fftw, 1);
    // A single 1 at the origin has the same phase in every frequency, so the forward transform is
    // 1 everywhere. Going back sums 8 * 6 * 10 = 480 ones at the origin and cancels at the other
    // points.
    g.values[0] = 1.0;
    fft.forward(g.values.data());
    for (std::size_t i = 0; i < g.values.size(); i += 2) {
      EXPECT_NEAR(g.values[i], 1.0, 1e-14);
      EXPECT_NEAR(g.values[i + 1], 0.0, 1e-14);
    }
    fft.backward(g.values.data());
    EXPECT_NEAR(g.values[0], 480.0, 1e-11);
    for (std::size_t i = 1; i < g.values.size(); ++i) EXPECT_NEAR(g.values[i], 0.0, 1e-11);

    const std::vector<double> start = random_values(g.values.size(), 3);
    g.values = start;
    fft.forward(g.values.data());
    fft.backward(g.values.data());
    for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(g.values[i], 480.0 * start[i], 1e-11);
  }
}

// A transformed grid has the same bits whatever the thread count and
// wherever the grid lies in memory (offsets of whole points from an array of
// fftw_malloc change its vector alignment), with either package; grids of
// one shape share FFTW's plans.  The shapes include (a, b) planes that FFTW's
// column blocks of 24 points divide, leave a shorter last block, or fill only
// in part (3 x 5).
TEST(GridFft, EveryThreadCountAndGridAlignmentGiveTheSameBits) {
  struct Package {
    bool fftw;
    unsigned flags;
  };
  const Package packages[] = {{false, 0}, {true, 0}, {true, FFTW_NO_SIMD}};
  const int shapes[][3] = {{8, 6, 10}, {48, 48, 48}, {15, 9, 7}, {2, 30, 4}, {3, 5, 12}};
  // Memory from fftw_alloc_real has to go back through fftw_free, so the default deleter would be
  // wrong.
  struct Free {
    void operator()(double* p) const { fftw_free(p); }
  };
  for (const Package& package : packages) {
    for (const auto& k : shapes) {
      const std::size_t n = 2 * static_cast<std::size_t>(k[0]) * k[1] * k[2];
      const std::vector<double> start = random_values(n, 21);
      std::vector<double> first_forward, first_back;
      const GridPlans* first_plans = nullptr;
      for (int threads : {1, 2, 3, 8}) {
        for (int offset : {0, 1, 2, 3}) {
          // The largest offset is 3 points, or 6 doubles, which fits in the 8 spare ones.
          std::unique_ptr<double[], Free> block(fftw_alloc_real(n + 8));
          double* g = block.get() + 2 * offset;
          std::copy(start.begin(), start.end(), g);
          GridFft fft;
          fft.setup(k[0], k[1], k[2], package.fftw, threads, package.flags);
          ASSERT_EQ(fft.uses_fftw(), package.fftw);
          fft.forward(g);
          std::vector<double> forward(g, g + n);
          fft.backward(g);
          std::vector<double> back(g, g + n);
          // The run with one thread and offset 0 becomes the reference for the other fifteen
          // combinations of its package and shape.
          if (first_forward.empty()) {
            first_forward = forward;
            first_back = back;
            first_plans = fft.fftw_plans();
            continue;
          }
          const std::string what = std::to_string(k[0]) + " " + std::to_string(k[1]) + " " + std::to_string(k[2]) +
                                   " fftw " + std::to_string(package.fftw) + " flags " +
                                   std::to_string(package.flags) + " threads " + std::to_string(threads) +
                                   " offset " + std::to_string(offset);
          EXPECT_TRUE(forward == first_forward) << what;
          EXPECT_TRUE(back == first_back) << what;
          // Each GridFft ends with its pass through the loop, so equal pointers mean that a later
          // setup finds the plans already made for the shape, whatever its thread count.
          EXPECT_EQ(fft.fftw_plans(), first_plans) << what;
        }
      }
    }
  }
}

TEST(GridFft, AFailedFftwPlanStopsWithAMessage) {
  Grid3 g(10, 10, 10);
  // With FFTW_WISDOM_ONLY the planner returns no plan unless it has stored wisdom for the problem.
  // Plans made by earlier tests leave such wisdom behind, so it must be cleared for the failure to
  // be certain.
  fftw_forget_wisdom();
  GridFft fft;
  // The capture has to exist before setup runs, because the message is written before the
  // exception reaches the test.
  testing::ConsoleCapture console;
  EXPECT_THROW(fft.setup(10, 10, 10, true, 1, FFTW_WISDOM_ONLY), FatalStop);
  EXPECT_NE(console.text().find("\n FFTSETUP  --  FFTW could not Plan the Transforms of the Charge Grid\n"),
            std::string::npos)
      << console.text();
  // After the failed setup the object must not report FFTW as its package.
  EXPECT_FALSE(fft.uses_fftw());
}

}  // namespace
}  // namespace varnos
