#include "ewald/pme_fft.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

namespace {

// (x + iy) times i.
inline void times_i(double& x, double& y) {
  const double t = x;
  x = -y;
  y = t;
}

// The process-wide FFTW plans, by grid shape, thread count, planner flags
// and alignment of the grid (FFTW executes a plan on another array only when
// that array has the alignment of the one it was planned on).
struct PlanKind {
  int ka, kb, kc, threads;
  unsigned flags;
  int alignment;
  auto operator<=>(const PlanKind&) const = default;
};

}  // namespace

// The slabs and line groups of a grid kind: slab s holds planes
// plane_first[s] .. plane_first[s + 1] - 1, group g lines (a + ka b)
// line_first[g] .. line_first[g + 1] - 1; one plan per slab or group and
// direction (index 0: forward, 1: backward).
struct GridPlans {
  std::vector<long> plane_first, line_first;
  std::vector<fftw_plan> slab[2], lines[2];
  ~GridPlans() {
    for (int d = 0; d < 2; ++d) {
      for (fftw_plan p : slab[d])
        if (p) fftw_destroy_plan(p);
      for (fftw_plan p : lines[d])
        if (p) fftw_destroy_plan(p);
    }
  }
};

namespace {

std::mutex& plan_mutex() {
  static std::mutex m;
  return m;
}
std::map<PlanKind, std::unique_ptr<GridPlans>>& plan_set() {
  static std::map<PlanKind, std::unique_ptr<GridPlans>> plans;
  return plans;
}

// Boundaries of `parts` nearly equal runs of `count` items.
std::vector<long> split(long count, int parts) {
  std::vector<long> first(static_cast<std::size_t>(parts) + 1);
  for (int p = 0; p <= parts; ++p) first[p] = count * p / parts;
  return first;
}

// Plans of one kind, made on first request; null when FFTW cannot make them
// (nothing is kept then, so a later request tries again).
const GridPlans* shared_plans(const PlanKind& kind) {
  std::lock_guard<std::mutex> lock(plan_mutex());
  auto found = plan_set().find(kind);
  if (found != plan_set().end()) return found->second.get();
  const long plane = static_cast<long>(kind.ka) * kind.kb;
  const int slabs = std::max(1, std::min(kind.threads, kind.kc));
  const int groups = static_cast<int>(std::max(1L, std::min<long>(kind.threads, plane)));
  auto plans = std::make_unique<GridPlans>();
  plans->plane_first = split(kind.kc, slabs);
  plans->line_first = split(plane, groups);
  // Scratch grid with the grid's alignment: fftw_malloc returns memory
  // aligned for every SIMD width, so the grid's offset reproduces its
  // alignment, and a slab or group has the alignment it has in the grid.
  // Measurement overwrites the scratch grid only.
  const std::size_t points = static_cast<std::size_t>(plane) * kind.kc;
  char* base = static_cast<char*>(fftw_malloc(points * sizeof(fftw_complex) + 64));
  bool made = base != nullptr;
  if (made) {
    static const bool threads_ready = fftw_init_threads() != 0;
    (void)threads_ready;
    fftw_plan_with_nthreads(1);
    auto* g = reinterpret_cast<fftw_complex*>(base + kind.alignment);
    const int dims[2] = {kind.kb, kind.ka};  // row-major: b is the slower index of a plane
    const int signs[2] = {FFTW_FORWARD, FFTW_BACKWARD};
    for (int d = 0; d < 2; ++d) {
      for (int s = 0; s < slabs; ++s) {
        fftw_complex* at = g + plans->plane_first[s] * plane;
        const int count = static_cast<int>(plans->plane_first[s + 1] - plans->plane_first[s]);
        plans->slab[d].push_back(fftw_plan_many_dft(2, dims, count, at, nullptr, 1, static_cast<int>(plane), at,
                                                    nullptr, 1, static_cast<int>(plane), signs[d], kind.flags));
        made = made && plans->slab[d].back();
      }
      for (int l = 0; l < groups; ++l) {
        fftw_complex* at = g + plans->line_first[l];
        const int count = static_cast<int>(plans->line_first[l + 1] - plans->line_first[l]);
        plans->lines[d].push_back(fftw_plan_many_dft(1, &kind.kc, count, at, nullptr, static_cast<int>(plane), 1, at,
                                                     nullptr, static_cast<int>(plane), 1, signs[d], kind.flags));
        made = made && plans->lines[d].back();
      }
    }
    fftw_free(base);
  }
  if (!made) return nullptr;
  return plan_set().emplace(kind, std::move(plans)).first->second.get();
}

}  // namespace

ComplexFft::ComplexFft(int length) : n_(length) {
  // Radix 4 first (fewest operations), then 2, 3, 5, then any other prime.
  int rest = length;
  for (int p : {4, 2, 3, 5}) {
    while (rest % p == 0 && rest > 1) {
      factors_.push_back(p);
      rest /= p;
    }
  }
  for (int p = 7; rest > 1; p += 2) {
    while (rest % p == 0) {
      factors_.push_back(p);
      rest /= p;
    }
  }
  twiddle_.resize(2 * static_cast<std::size_t>(std::max(length, 0)));
  for (int j = 0; j < length; ++j) {
    const double angle = 2.0 * std::numbers::pi * j / length;
    twiddle_[2 * j] = std::cos(angle);
    twiddle_[2 * j + 1] = std::sin(angle);
  }
}

void ComplexFft::transform(const double* in, long stride, double* out, int sign) const {
  if (n_ <= 0) return;
  recurse(in, stride, out, n_, 0, sign);
}

// Decimation in time: the n values split into p interleaved sequences of
// length m = n / p, whose transforms land in blocks q = 0 .. p-1 of out; the
// butterfly then combines them into the transform of length n.
void ComplexFft::recurse(const double* in, long stride, double* out, int n, int level, int sign) const {
  if (n == 1) {
    out[0] = in[0];
    out[1] = in[1];
    return;
  }
  const int p = factors_[level];
  const int m = n / p;
  for (int q = 0; q < p; ++q) recurse(in + 2 * q * stride, stride * p, out + 2 * q * m, m, level + 1, sign);
  butterfly(out, m, p, n, sign);
}

// X(k + m s) = sum_q w_n^(q k) Y_q(k) w_p^(q s), for k < m and s < p, where
// Y_q is block q of out and w_L = exp(sign 2 pi i / L).
void ComplexFft::butterfly(double* out, int m, int p, int n, int sign) const {
  const int step = n_ / n;  // w_n^j is entry j * step of the table
  const double* w = twiddle_.data();
  constexpr int kStackRadix = 64;
  double stack_t[2 * kStackRadix], stack_r[2 * kStackRadix];
  std::vector<double> heap_t, heap_r;
  double* t = stack_t;
  double* r = stack_r;
  if (p > kStackRadix) {
    heap_t.resize(2 * static_cast<std::size_t>(p));
    heap_r.resize(2 * static_cast<std::size_t>(p));
    t = heap_t.data();
    r = heap_r.data();
  }
  const double s = sign;
  for (int k = 0; k < m; ++k) {
    // Twiddled inputs t_q = w_n^(q k) Y_q(k).
    t[0] = out[2 * k];
    t[1] = out[2 * k + 1];
    for (int q = 1; q < p; ++q) {
      const long j = static_cast<long>(q) * k * step;
      const double c = w[2 * j], sn = s * w[2 * j + 1];
      const double x = out[2 * (q * m + k)], y = out[2 * (q * m + k) + 1];
      t[2 * q] = x * c - y * sn;
      t[2 * q + 1] = x * sn + y * c;
    }
    double* o0 = out + 2 * k;
    const long blk = 2L * m;
    switch (p) {
      case 2: {
        o0[0] = t[0] + t[2];
        o0[1] = t[1] + t[3];
        o0[blk] = t[0] - t[2];
        o0[blk + 1] = t[1] - t[3];
        break;
      }
      case 4: {
        const double ar = t[0] + t[4], ai = t[1] + t[5];  // t0 + t2
        const double br = t[0] - t[4], bi = t[1] - t[5];  // t0 - t2
        const double cr = t[2] + t[6], ci = t[3] + t[7];  // t1 + t3
        double dr = s * (t[2] - t[6]), di = s * (t[3] - t[7]);
        times_i(dr, di);  // w_4 (t1 - t3), w_4 = sign i
        o0[0] = ar + cr;
        o0[1] = ai + ci;
        o0[blk] = br + dr;
        o0[blk + 1] = bi + di;
        o0[2 * blk] = ar - cr;
        o0[2 * blk + 1] = ai - ci;
        o0[3 * blk] = br - dr;
        o0[3 * blk + 1] = bi - di;
        break;
      }
      case 3: {
        const double c3 = -0.5, s3 = s * 0.86602540378443864676;
        const double sr = t[2] + t[4], si = t[3] + t[5];
        double dr = s3 * (t[2] - t[4]), di = s3 * (t[3] - t[5]);
        times_i(dr, di);
        const double mr = t[0] + c3 * sr, mi = t[1] + c3 * si;
        o0[0] = t[0] + sr;
        o0[1] = t[1] + si;
        o0[blk] = mr + dr;
        o0[blk + 1] = mi + di;
        o0[2 * blk] = mr - dr;
        o0[2 * blk + 1] = mi - di;
        break;
      }
      case 5: {
        const double c1 = 0.30901699437494742410, c2 = -0.80901699437494742410;
        const double s1 = s * 0.95105651629515357212, s2 = s * 0.58778525229247312917;
        const double a1r = t[2] + t[8], a1i = t[3] + t[9], b1r = t[2] - t[8], b1i = t[3] - t[9];
        const double a2r = t[4] + t[6], a2i = t[5] + t[7], b2r = t[4] - t[6], b2i = t[5] - t[7];
        const double m1r = t[0] + c1 * a1r + c2 * a2r, m1i = t[1] + c1 * a1i + c2 * a2i;
        const double m2r = t[0] + c2 * a1r + c1 * a2r, m2i = t[1] + c2 * a1i + c1 * a2i;
        double e1r = s1 * b1r + s2 * b2r, e1i = s1 * b1i + s2 * b2i;
        double e2r = s2 * b1r - s1 * b2r, e2i = s2 * b1i - s1 * b2i;
        times_i(e1r, e1i);
        times_i(e2r, e2i);
        o0[0] = t[0] + a1r + a2r;
        o0[1] = t[1] + a1i + a2i;
        o0[blk] = m1r + e1r;
        o0[blk + 1] = m1i + e1i;
        o0[4 * blk] = m1r - e1r;
        o0[4 * blk + 1] = m1i - e1i;
        o0[2 * blk] = m2r + e2r;
        o0[2 * blk + 1] = m2i + e2i;
        o0[3 * blk] = m2r - e2r;
        o0[3 * blk + 1] = m2i - e2i;
        break;
      }
      default: {
        // Any other prime: the direct sum over the p inputs, w_p^j being
        // entry j * (n_ / p) of the table.
        const int pstep = n_ / p;
        for (int so = 0; so < p; ++so) {
          double xr = t[0], xi = t[1];
          for (int q = 1; q < p; ++q) {
            const long j = static_cast<long>((q * so) % p) * pstep;
            const double c = w[2 * j], sn = s * w[2 * j + 1];
            xr += t[2 * q] * c - t[2 * q + 1] * sn;
            xi += t[2 * q] * sn + t[2 * q + 1] * c;
          }
          r[2 * so] = xr;
          r[2 * so + 1] = xi;
        }
        for (int so = 0; so < p; ++so) {
          o0[so * blk] = r[2 * so];
          o0[so * blk + 1] = r[2 * so + 1];
        }
        break;
      }
    }
  }
}

GridFft::~GridFft() { release(); }

GridFft::GridFft(GridFft&& other) noexcept { *this = std::move(other); }

GridFft& GridFft::operator=(GridFft&& other) noexcept {
  if (this != &other) {
    release();
    plans_ = std::exchange(other.plans_, nullptr);
    for (int a = 0; a < 3; ++a) {
      axis_fft[a] = std::move(other.axis_fft[a]);
      k_[a] = std::exchange(other.k_[a], 0);
    }
    work_ = std::move(other.work_);
    other.work_.clear();
  }
  return *this;
}

void GridFft::release() {
  plans_ = nullptr;
  for (int a = 0; a < 3; ++a) {
    axis_fft[a] = ComplexFft();
    k_[a] = 0;
  }
  work_.clear();
  work_.shrink_to_fit();
}

void GridFft::setup(double* grid, int ka, int kb, int kc, bool use_fftw, int threads, unsigned flags) {
  release();
  k_[0] = ka;
  k_[1] = kb;
  k_[2] = kc;
  if (use_fftw) {
    const PlanKind kind{ka, kb, kc, std::max(1, threads), flags, fftw_alignment_of(grid)};
    plans_ = shared_plans(kind);
    if (!plans_) {
      release();
      write_message(" FFTSETUP  --  FFTW could not Plan the Transforms of the Charge Grid");
      fatalstop();
    }
    return;
  }
  for (int a = 0; a < 3; ++a) axis_fft[a] = ComplexFft(k_[a]);
  work_.assign(2 * static_cast<std::size_t>(std::max({ka, kb, kc, 0})), 0.0);
}

void GridFft::apply(double* grid, int sign) {
  if (plans_) {
    // The (a, b) planes slab by slab, then the c lines group by group; every
    // slab and group has its own plan, so the bits do not depend on which
    // thread runs it.
    auto* g = reinterpret_cast<fftw_complex*>(grid);
    const GridPlans& p = *plans_;
    const int d = sign < 0 ? 0 : 1;
    const long plane = static_cast<long>(k_[0]) * k_[1];
    const int slabs = static_cast<int>(p.slab[d].size()), groups = static_cast<int>(p.lines[d].size());
#pragma omp parallel for schedule(static) num_threads(slabs)
    for (int s = 0; s < slabs; ++s) {
      fftw_complex* at = g + p.plane_first[s] * plane;
      fftw_execute_dft(p.slab[d][s], at, at);
    }
#pragma omp parallel for schedule(static) num_threads(groups)
    for (int l = 0; l < groups; ++l) {
      fftw_complex* at = g + p.line_first[l];
      fftw_execute_dft(p.lines[d][l], at, at);
    }
    return;
  }
  const int ka = k_[0], kb = k_[1], kc = k_[2];
  if (ka <= 0 || kb <= 0 || kc <= 0) return;
  std::vector<double>& work = work_;
  const long sb = ka, sc = static_cast<long>(ka) * kb;
  // Axis a: the lines are contiguous.
  for (int c = 0; c < kc; ++c) {
    for (int b = 0; b < kb; ++b) {
      double* g = grid + 2 * (b * sb + c * sc);
      axis_fft[0].transform(g, 1, work.data(), sign);
      std::copy(work.begin(), work.begin() + 2 * ka, g);
    }
  }
  // Axes b and c: each line is read with its stride and written back.
  auto along = [&](const ComplexFft& f, long stride, int n, long base) {
    double* g = grid + 2 * base;
    f.transform(g, stride, work.data(), sign);
    for (int i = 0; i < n; ++i) {
      g[2 * i * stride] = work[2 * i];
      g[2 * i * stride + 1] = work[2 * i + 1];
    }
  };
  for (int c = 0; c < kc; ++c)
    for (int a = 0; a < ka; ++a) along(axis_fft[1], sb, kb, a + c * sc);
  for (int b = 0; b < kb; ++b)
    for (int a = 0; a < ka; ++a) along(axis_fft[2], sc, kc, a + b * sb);
}

}  // namespace varnos
