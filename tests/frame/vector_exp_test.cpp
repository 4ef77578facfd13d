// The vectorisable exponentials (Horner's and Estrin's evaluation) against the
// C library's: within two units in the last place over the range they serve,
// within their bound of the exact value (extended precision), exact at 0, the
// same bits in vector loops of every width as one at a time, and the clamp at
// the ends of their range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "frame/vector_exp.h"

namespace varnos {
namespace {

using ExpFunction = double (*)(double);

struct ExpCase {
  const char* name;
  ExpFunction f;
  double bound;  // relative error against the exact value, in machine epsilons
};
const ExpCase kCases[] = {{"horner", [](double x) { return vector_exp(x); }, 0.83},
                          {"estrin", [](double x) { return vector_exp_estrin(x); }, 0.7}};

TEST(VectorExp, WithinTwoUnitsInTheLastPlace) {
  const double ulp = std::numeric_limits<double>::epsilon();
  for (const ExpCase& c : kCases) {
    SCOPED_TRACE(c.name);
    double worst = 0.0;
    // A dense sweep of [-708, 709] and a fine one near 0, where the pair
    // exponents of the smoothed forms mostly lie.
    for (int k = 0; k <= 200000; ++k) {
      for (double x : {-708.0 + 1417.0 * k / 200000.0, -50.0 * k / 200000.0, 1e-3 * (k - 100000) / 100000.0}) {
        const double want = std::exp(x);
        worst = std::max(worst, std::fabs(c.f(x) - want) / want);
      }
    }
    EXPECT_LE(worst, 2.0 * ulp);
    EXPECT_EQ(c.f(0.0), 1.0);
    EXPECT_NEAR(c.f(1.0), std::exp(1.0), 2.0 * ulp * std::exp(1.0));
  }
}

TEST(VectorExp, RelativeErrorAgainstExtendedPrecision) {
  if (std::numeric_limits<long double>::digits <= std::numeric_limits<double>::digits) {
    GTEST_SKIP() << "long double is no wider than double here";
  }
  for (const ExpCase& c : kCases) {
    SCOPED_TRACE(c.name);
    double worst = 0.0;
    for (int k = 0; k <= 400000; ++k) {
      for (double x : {-708.0 + 1417.0 * k / 400000.0, -50.0 * k / 400000.0, 0.35 * (k - 200000) / 200000.0}) {
        const long double want = std::exp(static_cast<long double>(x));
        worst = std::max(worst, static_cast<double>(std::fabs(c.f(x) - want) / want));
      }
    }
    EXPECT_LE(worst, c.bound * std::numeric_limits<double>::epsilon());
  }
}

// The same loops compiled for each vector width the pair kernels are cloned for.
template <bool Estrin>
void exp_loop(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = Estrin ? vector_exp_estrin(x[i]) : vector_exp(x[i]);
}
#if defined(__x86_64__) && defined(__GNUC__)
template <bool Estrin>
[[gnu::target("avx2")]] void exp_loop_avx2(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = Estrin ? vector_exp_estrin(x[i]) : vector_exp(x[i]);
}
template <bool Estrin>
[[gnu::target("avx512f")]] void exp_loop_avx512(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = Estrin ? vector_exp_estrin(x[i]) : vector_exp(x[i]);
}
#endif

template <bool Estrin>
void expect_same_bits_at_every_width() {
  const int n = 20003;
  std::vector<double> x(n), one(n), wide(n);
  for (int i = 0; i < n; ++i) x[i] = -720.0 + 1440.0 * i / (n - 1) + 1e-7 * (i % 7);
  for (int i = 0; i < n; ++i) {
    const double xi = *static_cast<volatile double*>(&x[i]);
    one[i] = Estrin ? vector_exp_estrin(xi) : vector_exp(xi);
  }
  exp_loop<Estrin>(x.data(), wide.data(), n);
  EXPECT_EQ(std::memcmp(one.data(), wide.data(), n * sizeof(double)), 0);
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) {
    exp_loop_avx2<Estrin>(x.data(), wide.data(), n);
    EXPECT_EQ(std::memcmp(one.data(), wide.data(), n * sizeof(double)), 0);
  }
  if (__builtin_cpu_supports("avx512f")) {
    exp_loop_avx512<Estrin>(x.data(), wide.data(), n);
    EXPECT_EQ(std::memcmp(one.data(), wide.data(), n * sizeof(double)), 0);
  }
#endif
}

TEST(VectorExp, SameBitsAtEveryVectorWidth) {
  expect_same_bits_at_every_width<false>();
  expect_same_bits_at_every_width<true>();
}

TEST(VectorExp, ArgumentsBeyondTheRangeAreClamped) {
  for (const ExpCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.f(-1.0e6), c.f(-708.0));
    EXPECT_EQ(c.f(1.0e6), c.f(709.0));
    EXPECT_TRUE(std::isfinite(c.f(1.0e6)));
  }
}

}  // namespace
}  // namespace varnos
