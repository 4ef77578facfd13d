// The vectorisable logarithm against the C library's and against extended
// precision (below one unit in the last place over the whole range of
// normal numbers), exact at 1 and at powers of two, and the same bits in
// vector loops of every width as one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/vector_log.h"

namespace varnos {
namespace {

// Arguments: a sweep of (0, 1] (the ratios of distances the pair loops
// take), random mantissas at every exponent, and the neighbourhood of 1.
std::vector<double> arguments() {
  std::vector<double> x;
  for (int k = 1; k <= 200000; ++k) x.push_back(k / 200000.0);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int e = -1022; e <= 1023; ++e)
    for (int k = 0; k < 60; ++k) x.push_back(std::ldexp(mantissa(rng), e));
  for (int k = -20000; k <= 20000; ++k) x.push_back(1.0 + k * 1e-9);
  x.push_back(std::numeric_limits<double>::min());
  x.push_back(std::numeric_limits<double>::max());
  return x;
}

// |error| in units in the last place of the exact value.
double ulps(double got, long double exact) {
  if (exact == 0.0L) return got == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  const double e = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(e), std::numeric_limits<double>::infinity()) - std::fabs(e);
  return static_cast<double>(std::fabs(got - exact)) / ulp;
}

TEST(VectorLog, WithinOneUnitInTheLastPlace) {
  double worst_libm = 0.0, worst_exact = 0.0;
  const bool extended = std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits;
  for (const double x : arguments()) {
    const double got = vector_log(x);
    worst_libm = std::max(worst_libm, ulps(got, std::log(x)));
    if (extended) worst_exact = std::max(worst_exact, ulps(got, std::log(static_cast<long double>(x))));
  }
  EXPECT_LE(worst_libm, 1.0);
  if (extended) {
    EXPECT_LT(worst_exact, 0.9);
  }
  EXPECT_EQ(vector_log(1.0), 0.0);
  for (int e = -1022; e <= 1023; e += 7) EXPECT_EQ(vector_log(std::ldexp(1.0, e)), std::log(std::ldexp(1.0, e)));
}

// The same loop compiled for each vector width the pair kernels are cloned for.
void log_loop(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = vector_log(x[i]);
}
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void log_loop_avx2(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = vector_log(x[i]);
}
[[gnu::target("avx512f")]] void log_loop_avx512(const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = vector_log(x[i]);
}
#endif

TEST(VectorLog, SameBitsAtEveryVectorWidth) {
  const std::vector<double> x = arguments();
  const int n = static_cast<int>(x.size());
  std::vector<double> one(n), wide(n);
  for (int i = 0; i < n; ++i) one[i] = vector_log(*static_cast<const volatile double*>(&x[i]));
  log_loop(x.data(), wide.data(), n);
  EXPECT_EQ(std::memcmp(one.data(), wide.data(), n * sizeof(double)), 0);
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) {
    log_loop_avx2(x.data(), wide.data(), n);
    EXPECT_EQ(std::memcmp(one.data(), wide.data(), n * sizeof(double)), 0);
  }
  if (__builtin_cpu_supports("avx512f")) {
    log_loop_avx512(x.data(), wide.data(), n);
    EXPECT_EQ(std::memcmp(one.data(), wide.data(), n * sizeof(double)), 0);
  }
#endif
}

}  // namespace
}  // namespace varnos
