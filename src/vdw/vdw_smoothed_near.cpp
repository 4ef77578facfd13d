#include "vdw/vdw_smoothed_near.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace varnos::vdw {

namespace {

// Whether a partner at squared distance r counts as within cut2 (an infinite
// or undefined distance does); without a branch, as the partners within come
// in no pattern.
inline unsigned within(double r, double cut2) { return !((r > cut2) & (r < HUGE_VAL)); }

// pack<Widths, Classes>() for the arrays that are given (Widths: m2,
// Classes: inv_rv2 and eps), so that the packing loops test neither.
template <class Pack>
int by_arrays(const double* m2, const double* inv_rv2, const Pack& pack) {
  if (m2) return inv_rv2 ? pack.template operator()<true, true>() : pack.template operator()<true, false>();
  return inv_rv2 ? pack.template operator()<false, true>() : pack.template operator()<false, false>();
}

// ---- Plain C++ -------------------------------------------------------------
// Each partner is written at the packed count, which then advances by the
// partner's mask bit; the values are spread back by masking their bits, so
// that no step depends on a branch.

template <bool Widths, bool Classes>
int pack_plain_of(int m, const double* r2, const double* m2, const double* inv_rv2, const double* eps, double cut2,
                  NearPartners& n) {
  int k = 0;
  for (int q = 0, group = 0; q < m; q += 8, ++group) {
    n.offset[group] = k;
    unsigned mask = 0;
    const int end = std::min(m, q + 8);
    for (int l = q; l < end; ++l) {
      const unsigned in = within(r2[l], cut2);
      n.r2[k] = r2[l];
      if constexpr (Widths) n.m2[k] = m2[l];
      if constexpr (Classes) {
        n.inv_rv2[k] = inv_rv2[l];
        n.eps[k] = eps[l];
      }
      mask |= in << (l - q);
      k += static_cast<int>(in);
    }
    n.mask[group] = static_cast<unsigned char>(mask);
  }
  return k;
}

int pack_plain(int m, const double* r2, const double* m2, const double* inv_rv2, const double* eps, double cut2,
               NearPartners& n) {
  return by_arrays(m2, inv_rv2, [&]<bool Widths, bool Classes>() {
    return pack_plain_of<Widths, Classes>(m, r2, m2, inv_rv2, eps, cut2, n);
  });
}

// a where keep has every bit set, +0.0 where it is zero.
inline double kept(double a, std::uint64_t keep) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & keep); }

void unpack_plain(int m, const NearPartners& n, double* e, double* g, double* v) {
  for (int q = 0, group = 0; q < m; q += 8, ++group) {
    const unsigned mask = n.mask[group];
    int k = n.offset[group];
    const int end = std::min(m, q + 8);
    for (int l = q; l < end; ++l) {
      const unsigned in = (mask >> (l - q)) & 1u;
      const std::uint64_t keep = 0 - static_cast<std::uint64_t>(in);
      e[l] = kept(n.e[k], keep);
      g[l] = kept(n.g[k], keep);
      v[l] = kept(n.v[k], keep);
      k += static_cast<int>(in);
    }
  }
}

// ---- AVX2 ------------------------------------------------------------------

// For each mask of four lanes: the 32-bit lane indices of the permutation that
// moves the lanes of the mask to the front in their order (compress), the
// one that moves the front lanes to the lanes of the mask (expand), and the
// mask as four 64-bit lanes of ones or zeros.
struct LaneTables {
  alignas(32) std::int32_t compress[16][8];
  alignas(32) std::int32_t expand[16][8];
  alignas(32) std::int64_t lanes[16][4];
};

constexpr LaneTables make_lane_tables() {
  LaneTables t{};
  for (int mask = 0; mask < 16; ++mask) {
    int front = 0;
    for (int l = 0; l < 4; ++l) {
      const bool in = (mask >> l) & 1;
      t.lanes[mask][l] = in ? -1 : 0;
      if (!in) continue;
      t.compress[mask][2 * front] = 2 * l;
      t.compress[mask][2 * front + 1] = 2 * l + 1;
      t.expand[mask][2 * l] = 2 * front;
      t.expand[mask][2 * l + 1] = 2 * front + 1;
      ++front;
    }
  }
  return t;
}

constexpr LaneTables kLaneTables = make_lane_tables();

[[gnu::target("avx2")]] inline __m256d permute(__m256d a, const std::int32_t* indices) {
  const __m256i p = _mm256_load_si256(reinterpret_cast<const __m256i*>(indices));
  return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(a), p));
}

[[gnu::target("avx2")]] inline __m256i lane_mask(unsigned mask) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneTables.lanes[mask]));
}

// Four values from a (under the lane mask load at the chunk's end).
template <bool Tail>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d load_four(const double* a, __m256i load) {
  return Tail ? _mm256_maskload_pd(a, load) : _mm256_loadu_pd(a);
}

// Packs the four partners from q on (those of valid; Tail: loaded under
// that mask, for the end of the chunk) after the k packed so far; returns
// their mask.
template <bool Widths, bool Classes, bool Tail>
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned pack_four_avx2(const double* r2, const double* m2,
                                                                          const double* inv_rv2, const double* eps,
                                                                          int q, unsigned valid, __m256d cut,
                                                                          NearPartners& n, int& k) {
  const __m256i load = lane_mask(valid);
  const __m256d r = load_four<Tail>(r2 + q, load);
  const __m256d beyond =
      _mm256_and_pd(_mm256_cmp_pd(r, cut, _CMP_GT_OQ), _mm256_cmp_pd(r, _mm256_set1_pd(HUGE_VAL), _CMP_LT_OQ));
  const unsigned in = valid & ~static_cast<unsigned>(_mm256_movemask_pd(beyond));
  const std::int32_t* order = kLaneTables.compress[in];
  _mm256_storeu_pd(n.r2 + k, permute(r, order));
  if constexpr (Widths) _mm256_storeu_pd(n.m2 + k, permute(load_four<Tail>(m2 + q, load), order));
  if constexpr (Classes) {
    _mm256_storeu_pd(n.inv_rv2 + k, permute(load_four<Tail>(inv_rv2 + q, load), order));
    _mm256_storeu_pd(n.eps + k, permute(load_four<Tail>(eps + q, load), order));
  }
  k += __builtin_popcount(in);
  return in;
}

template <bool Widths, bool Classes>
[[gnu::target("avx2")]] int pack_avx2_of(int m, const double* r2, const double* m2, const double* inv_rv2,
                                         const double* eps, double cut2, NearPartners& n) {
  const __m256d cut = _mm256_set1_pd(cut2);
  int k = 0, q = 0, group = 0;
  for (; q + 8 <= m; q += 8, ++group) {
    n.offset[group] = k;
    const unsigned low = pack_four_avx2<Widths, Classes, false>(r2, m2, inv_rv2, eps, q, 15u, cut, n, k);
    const unsigned high = pack_four_avx2<Widths, Classes, false>(r2, m2, inv_rv2, eps, q + 4, 15u, cut, n, k);
    n.mask[group] = static_cast<unsigned char>(low | high << 4);
  }
  if (q < m) {
    n.offset[group] = k;
    unsigned mask = 0;
    for (int h = q; h < m; h += 4) {
      const unsigned valid = m - h >= 4 ? 15u : (1u << (m - h)) - 1u;
      mask |= pack_four_avx2<Widths, Classes, true>(r2, m2, inv_rv2, eps, h, valid, cut, n, k) << (h - q);
    }
    n.mask[group] = static_cast<unsigned char>(mask);
  }
  return k;
}

int pack_avx2(int m, const double* r2, const double* m2, const double* inv_rv2, const double* eps, double cut2,
              NearPartners& n) {
  return by_arrays(m2, inv_rv2, [&]<bool Widths, bool Classes>() {
    return pack_avx2_of<Widths, Classes>(m, r2, m2, inv_rv2, eps, cut2, n);
  });
}

// Whole groups of eight partners, with the mask bits after the chunk's end
// zero.
[[gnu::target("avx2")]] void unpack_avx2(int m, const NearPartners& n, double* e, double* g, double* v) {
  for (int q = 0, group = 0; q < m; q += 8, ++group) {
    int k = n.offset[group];
    for (int h = 0; h < 8; h += 4) {
      const unsigned in = (n.mask[group] >> h) & 15u;
      const std::int32_t* order = kLaneTables.expand[in];
      const __m256d keep = _mm256_castsi256_pd(lane_mask(in));
      _mm256_storeu_pd(e + q + h, _mm256_and_pd(permute(_mm256_loadu_pd(n.e + k), order), keep));
      _mm256_storeu_pd(g + q + h, _mm256_and_pd(permute(_mm256_loadu_pd(n.g + k), order), keep));
      _mm256_storeu_pd(v + q + h, _mm256_and_pd(permute(_mm256_loadu_pd(n.v + k), order), keep));
      k += __builtin_popcount(in);
    }
  }
}

// ---- AVX-512 ---------------------------------------------------------------
// Kept out of interprocedural analysis: GCC 12 takes the unpacking for a
// function without effects otherwise, and drops its calls.

[[gnu::target("avx512f"), gnu::noipa]] int pack_avx512(int m, const double* r2, const double* m2, const double* inv_rv2,
                                           const double* eps, double cut2, NearPartners& n) {
  const __m512d cut = _mm512_set1_pd(cut2), infinity = _mm512_set1_pd(HUGE_VAL);
  int k = 0;
  for (int q = 0, group = 0; q < m; q += 8, ++group) {
    const __mmask8 valid = m - q >= 8 ? 0xff : static_cast<__mmask8>((1u << (m - q)) - 1);
    const __m512d r = _mm512_maskz_loadu_pd(valid, r2 + q);
    const __mmask8 beyond = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(r, cut, _CMP_GT_OQ), r, infinity, _CMP_LT_OQ);
    const __mmask8 in = valid & static_cast<__mmask8>(~beyond);
    n.mask[group] = in;
    n.offset[group] = k;
    _mm512_storeu_pd(n.r2 + k, _mm512_maskz_compress_pd(in, r));
    if (m2) _mm512_storeu_pd(n.m2 + k, _mm512_maskz_compress_pd(in, _mm512_maskz_loadu_pd(in, m2 + q)));
    if (inv_rv2) {
      _mm512_storeu_pd(n.inv_rv2 + k, _mm512_maskz_compress_pd(in, _mm512_maskz_loadu_pd(in, inv_rv2 + q)));
      _mm512_storeu_pd(n.eps + k, _mm512_maskz_compress_pd(in, _mm512_maskz_loadu_pd(in, eps + q)));
    }
    k += __builtin_popcount(in);
  }
  return k;
}

[[gnu::target("avx512f"), gnu::noipa]] void unpack_avx512(int m, const NearPartners& n, double* e, double* g, double* v) {
  for (int q = 0, group = 0; q < m; q += 8, ++group) {
    const __mmask8 in = n.mask[group];
    const int k = n.offset[group];
    _mm512_storeu_pd(e + q, _mm512_maskz_expand_pd(in, _mm512_loadu_pd(n.e + k)));
    _mm512_storeu_pd(g + q, _mm512_maskz_expand_pd(in, _mm512_loadu_pd(n.g + k)));
    _mm512_storeu_pd(v + q, _mm512_maskz_expand_pd(in, _mm512_loadu_pd(n.v + k)));
  }
}

}  // namespace

int pack_near(VectorPath path, int m, const double* r2, const double* m2, const double* inv_rv2, const double* eps,
              double cut2, NearPartners& n) {
  switch (path) {
    case VectorPath::avx512:
      return pack_avx512(m, r2, m2, inv_rv2, eps, cut2, n);
    case VectorPath::avx2:
      return pack_avx2(m, r2, m2, inv_rv2, eps, cut2, n);
    case VectorPath::plain:
      break;
  }
  return pack_plain(m, r2, m2, inv_rv2, eps, cut2, n);
}

void unpack_near(VectorPath path, int m, const NearPartners& n, double* e, double* g, double* v) {
  switch (path) {
    case VectorPath::avx512:
      unpack_avx512(m, n, e, g, v);
      return;
    case VectorPath::avx2:
      unpack_avx2(m, n, e, g, v);
      return;
    case VectorPath::plain:
      break;
  }
  unpack_plain(m, n, e, g, v);
}

}  // namespace varnos::vdw
