// Packing the partners of a chunk within the far distance and spreading
// their values back: every version the processor runs (plain C++, AVX2,
// AVX-512) keeps the partners within in their order, with their widths,
// factors and depths, counts those at infinite or undefined distance as
// within, and gives the partners beyond +0.0, for every chunk length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/vector_clones.h"
#include "vdw/vdw_smoothed_near.h"

namespace varnos::vdw {
namespace {

std::vector<VectorPath> paths_of_this_processor() {
  std::vector<VectorPath> paths{VectorPath::plain};
  if (__builtin_cpu_supports("avx2")) paths.push_back(VectorPath::avx2);
  if (__builtin_cpu_supports("avx512f")) paths.push_back(VectorPath::avx512);
  return paths;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SmoothedNearPartners, PackingKeepsThePartnersWithinInOrderAndUnpackingGivesTheRestPlusZero) {
  constexpr int kChunk = packed::kChunk;
  constexpr double cut2 = 100.0;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  // Squared distances around the cut: within, at it (within), just beyond,
  // far beyond, infinite and undefined (both within), and zero.
  const double pattern[] = {50.0, 100.0, std::nextafter(100.0, 200.0), 1.0e6, 99.0, 400.0, inf, 101.0, nan, 0.0, 2.0e3,
                            7.0,  150.0};
  // The tail of the arrays after the chunk is filled with values that would
  // show if read as partners.
  std::vector<double> r2(kChunk + 16, 1.0), m2(kChunk + 16, -7.0), inv(kChunk + 16, -8.0), eps(kChunk + 16, -9.0);
  for (const VectorPath path : paths_of_this_processor())
    for (const int m : {1, 3, 4, 5, 7, 8, 9, 12, 13, 63, 64, 65, 100, 127, 128})
      for (int inputs = 0; inputs < 3; ++inputs) {
        SCOPED_TRACE(std::string(vector_path_name(path)) + ", " + std::to_string(m) + " partners, inputs " +
                     std::to_string(inputs));
        for (int q = 0; q < m; ++q) {
          r2[q] = pattern[(q * 5 + m) % 13];
          m2[q] = 0.5 + q;
          inv[q] = 0.25 * q;
          eps[q] = -1.0 - q;
        }
        const double* with_m2 = inputs >= 1 ? m2.data() : nullptr;
        const double* with_inv = inputs >= 2 ? inv.data() : nullptr;
        NearPartners n;
        const int k = pack_near(path, m, r2.data(), with_m2, with_inv, eps.data(), cut2, n);
        std::vector<int> expected;
        for (int q = 0; q < m; ++q)
          if (!(r2[q] > cut2) || std::isnan(r2[q]) || std::isinf(r2[q])) expected.push_back(q);
        ASSERT_EQ(k, static_cast<int>(expected.size()));
        for (int j = 0; j < k; ++j) {
          const int q = expected[j];
          EXPECT_TRUE(same_bits(n.r2[j], r2[q])) << "packed " << j;
          if (with_m2) {
            EXPECT_EQ(n.m2[j], m2[q]) << "packed " << j;
          }
          if (with_inv) {
            EXPECT_EQ(n.inv_rv2[j], inv[q]) << "packed " << j;
            EXPECT_EQ(n.eps[j], eps[q]) << "packed " << j;
          }
        }
        // Values of the packed partners, and leftovers after them that must
        // not be read as partners.
        for (int j = 0; j < NearPartners::kRoom; ++j) {
          n.e[j] = j < k ? 1000.0 + j : 5.0;
          n.g[j] = j < k ? -2000.0 - j : 5.0;
          n.v[j] = j < k ? 3000.0 + j : 5.0;
        }
        std::vector<double> e(kChunk, -1.0), g(kChunk, -1.0), v(kChunk, -1.0);
        unpack_near(path, m, n, e.data(), g.data(), v.data());
        int j = 0;
        for (int q = 0; q < m; ++q) {
          const bool in = j < k && expected[j] == q;
          EXPECT_TRUE(same_bits(e[q], in ? 1000.0 + j : 0.0)) << "partner " << q;
          EXPECT_TRUE(same_bits(g[q], in ? -2000.0 - j : 0.0)) << "partner " << q;
          EXPECT_TRUE(same_bits(v[q], in ? 3000.0 + j : 0.0)) << "partner " << q;
          j += in;
        }
      }
}

}  // namespace
}  // namespace varnos::vdw
