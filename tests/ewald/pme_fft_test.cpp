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
  for (int extra : {1, 7, 11, 13, 14, 49, 77}) lengths.push_back(extra);
  for (int k : lengths) {
    const ComplexFft fft(k);
    const std::vector<double> in = random_values(2 * static_cast<std::size_t>(k), 17u + k);
    for (int sign : {-1, +1}) {
      std::vector<double> out(in.size());
      fft.transform(in.data(), 1, out.data(), sign);
      const std::vector<double> want = plain_dft(in, k, sign);
      double worst = 0.0;
      for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - want[i]));
      EXPECT_LT(worst, 1e-13 * k) << "length " << k << " sign " << sign;
    }
  }
}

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
    packed[2 * i] = spread[2 * i * stride];
    packed[2 * i + 1] = spread[2 * i * stride + 1];
  }
  const ComplexFft fft(k);
  std::vector<double> a(2 * k), b(2 * k);
  fft.transform(spread.data(), stride, a.data(), -1);
  fft.transform(packed.data(), 1, b.data(), -1);
  EXPECT_EQ(a, b);
}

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
    ours_fft.setup(ours.values.data(), k[0], k[1], k[2], false, 1);
    fftw_fft.setup(fftw.values.data(), k[0], k[1], k[2], true, 2, FFTW_ESTIMATE);
    ASSERT_FALSE(ours_fft.uses_fftw());
    ASSERT_TRUE(fftw_fft.uses_fftw());
    ours.values = random_values(ours.values.size(), 99);
    fftw.values = ours.values;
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
    fft.setup(g.values.data(), g.ka, g.kb, g.kc, use_fftw, 1, FFTW_ESTIMATE);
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

// Measured planning runs on scratch memory, and grids of one shape share the
// plans: a grid keeps its values through set-up, and a second grid's
// transform is that of the first, bit for bit, after the first is gone.
TEST(GridFft, MeasuredPlansLeaveTheGridAndAreSharedByGridsOfOneShape) {
  const std::size_t n = 2 * 8 * 6 * 10;
  const std::vector<double> start = random_values(n, 21);
  // Two grids of the same (SIMD) alignment, as fftw_malloc gives.
  struct Free {
    void operator()(double* p) const { fftw_free(p); }
  };
  std::unique_ptr<double[], Free> a(fftw_alloc_real(n)), b(fftw_alloc_real(n));
  std::copy(start.begin(), start.end(), a.get());
  std::copy(start.begin(), start.end(), b.get());
  auto first = std::make_unique<GridFft>();
  first->setup(a.get(), 8, 6, 10, true, 3, FFTW_MEASURE);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), a.get()));
  GridFft second;
  second.setup(b.get(), 8, 6, 10, true, 3, FFTW_MEASURE);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), b.get()));
  ASSERT_TRUE(second.uses_fftw());
  EXPECT_EQ(first->fftw_plans(), second.fftw_plans());
  first->forward(a.get());
  first.reset();
  second.forward(b.get());
  EXPECT_TRUE(std::equal(a.get(), a.get() + n, b.get()));
}

TEST(GridFft, AFailedFftwPlanStopsWithAMessage) {
  Grid3 g(10, 10, 10);
  fftw_forget_wisdom();
  GridFft fft;
  testing::ConsoleCapture console;
  EXPECT_THROW(fft.setup(g.values.data(), 10, 10, 10, true, 1, FFTW_WISDOM_ONLY | FFTW_EXHAUSTIVE), FatalStop);
  EXPECT_NE(console.text().find("\n FFTSETUP  --  FFTW could not Plan the Transforms of the Charge Grid\n"),
            std::string::npos)
      << console.text();
  EXPECT_FALSE(fft.uses_fftw());
}

}  // namespace
}  // namespace varnos
