#include "ewald/pme_fft.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

#include <omp.h>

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

// The process-wide FFTW plans, by grid shape and the flags added to the
// estimate.
struct PlanKind {
  int ka, kb, kc;
  unsigned flags;
  auto operator<=>(const PlanKind&) const = default;
};

// Points of a column block: the c lines of this many consecutive points of
// the (a, b) plane are transformed together (24 points, 384 bytes: every
// copied run is whole cache lines, and a block with its transform stays in
// the second-level cache).
constexpr int kBlock = 24;

long column_blocks(int ka, int kb) { return (static_cast<long>(ka) * kb + kBlock - 1) / kBlock; }

// Doubles of each half of a thread's scratch piece: a plane of ka kb points
// or a column block of kBlock kc points, rounded up to 64 bytes, so that
// every half has the alignment of the scratch array the plans were made on.
long half_doubles(int ka, int kb, int kc) {
  const long points = std::max(static_cast<long>(ka) * kb, static_cast<long>(kBlock) * kc);
  return (2 * points + 7) / 8 * 8;
}

}  // namespace

// The plans of one grid shape (index 0: forward, 1: backward), each a batch
// of one-dimensional transforms from one half of a thread's scratch piece
// into the other (FFTW's estimate picks faster algorithms for transforms out
// of place): along a, the kb contiguous lines of an (a, b) plane, from the
// first half into the second; along b, the ka lines of the plane, a apart,
// back into the first; along c, from the first half into the second, the
// lines of a column block, held as kc runs of kBlock points (c slower), and
// of the last, shorter block when kBlock does not divide ka kb.
struct GridPlans {
  fftw_plan along_a[2] = {nullptr, nullptr};
  fftw_plan along_b[2] = {nullptr, nullptr};
  fftw_plan along_c[2] = {nullptr, nullptr};
  fftw_plan along_c_last[2] = {nullptr, nullptr};
  ~GridPlans() {
    for (int d = 0; d < 2; ++d)
      for (fftw_plan p : {along_a[d], along_b[d], along_c[d], along_c_last[d]})
        if (p) fftw_destroy_plan(p);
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

// Plans of one kind, made on first request on a scratch piece of two halves
// from fftw_malloc; null when FFTW cannot make them (nothing is kept then, so
// a later request tries again).
const GridPlans* shared_plans(const PlanKind& kind) {
  std::lock_guard<std::mutex> lock(plan_mutex());
  auto found = plan_set().find(kind);
  if (found != plan_set().end()) return found->second.get();
  auto plans = std::make_unique<GridPlans>();
  const long half = half_doubles(kind.ka, kind.kb, kind.kc);
  double* scratch = fftw_alloc_real(2 * static_cast<std::size_t>(half));
  bool made = scratch != nullptr;
  if (made) {
    auto* g = reinterpret_cast<fftw_complex*>(scratch);
    auto* h = reinterpret_cast<fftw_complex*>(scratch + half);
    const int signs[2] = {FFTW_FORWARD, FFTW_BACKWARD};
    const unsigned flags = FFTW_ESTIMATE | kind.flags;
    // howmany lines of n points, stride apart, neighbouring lines dist apart,
    // from `in` to `out`.
    auto lines = [&](int n, int howmany, int stride, int dist, fftw_complex* in, fftw_complex* out, int sign) {
      return fftw_plan_many_dft(1, &n, howmany, in, nullptr, stride, dist, out, nullptr, stride, dist, sign, flags);
    };
    const int last = static_cast<int>(static_cast<long>(kind.ka) * kind.kb % kBlock);
    for (int d = 0; d < 2; ++d) {
      plans->along_a[d] = lines(kind.ka, kind.kb, 1, kind.ka, g, h, signs[d]);
      plans->along_b[d] = lines(kind.kb, kind.ka, kind.ka, 1, h, g, signs[d]);
      plans->along_c[d] = lines(kind.kc, kBlock, kBlock, 1, g, h, signs[d]);
      if (last > 0) plans->along_c_last[d] = lines(kind.kc, last, last, 1, g, h, signs[d]);
      made = made && plans->along_a[d] && plans->along_b[d] && plans->along_c[d] &&
             (last == 0 || plans->along_c_last[d]);
    }
    fftw_free(scratch);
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
    threads_ = std::exchange(other.threads_, 1);
    piece_ = std::exchange(other.piece_, 0);
    scratch_ = std::exchange(other.scratch_, nullptr);
  }
  return *this;
}

void GridFft::release() {
  plans_ = nullptr;
  for (int a = 0; a < 3; ++a) {
    axis_fft[a] = ComplexFft();
    k_[a] = 0;
  }
  if (scratch_) fftw_free(scratch_);
  scratch_ = nullptr;
  piece_ = 0;
  threads_ = 1;
}

void GridFft::setup(int ka, int kb, int kc, bool use_fftw, int threads, unsigned extra_flags) {
  release();
  if (ka <= 0 || kb <= 0 || kc <= 0) return;
  if (use_fftw) {
    plans_ = shared_plans(PlanKind{ka, kb, kc, extra_flags});
    if (!plans_) {
      release();
      write_message(" FFTSETUP  --  FFTW could not Plan the Transforms of the Charge Grid");
      fatalstop();
    }
  } else {
    axis_fft[0] = ComplexFft(ka);
    axis_fft[1] = ComplexFft(kb);
    axis_fft[2] = ComplexFft(kc);
  }
  k_[0] = ka;
  k_[1] = kb;
  k_[2] = kc;
  // No more threads than planes or pieces of the c pass.
  threads_ = std::clamp(threads, 1, std::max(kc, use_fftw ? static_cast<int>(column_blocks(ka, kb)) : kb));
  piece_ = 2 * half_doubles(ka, kb, kc);
  scratch_ = fftw_alloc_real(static_cast<std::size_t>(piece_) * threads_);
  if (!scratch_) {
    release();
    write_message(" FFTSETUP  --  Unable to Allocate the Work Space of the Grid Transforms");
    fatalstop();
  }
}

// Our transforms of one (a, b) plane: its a lines, then its b lines, each
// line transformed into the work piece and copied back.
void GridFft::plane_ours(double* plane, double* work, int sign) const {
  const int ka = k_[0], kb = k_[1];
  for (int b = 0; b < kb; ++b) {
    double* line = plane + 2L * b * ka;
    axis_fft[0].transform(line, 1, work, sign);
    std::copy(work, work + 2 * ka, line);
  }
  for (int a = 0; a < ka; ++a) {
    double* line = plane + 2L * a;
    axis_fft[1].transform(line, ka, work, sign);
    for (int b = 0; b < kb; ++b) {
      line[2L * b * ka] = work[2 * b];
      line[2L * b * ka + 1] = work[2 * b + 1];
    }
  }
}

// Our transforms of the c lines of one b row (row points to its a = 0, c = 0
// point).
void GridFft::row_ours(double* row, double* work, int sign) const {
  const int ka = k_[0], kc = k_[2];
  const long plane = static_cast<long>(ka) * k_[1];
  for (int a = 0; a < ka; ++a) {
    double* line = row + 2L * a;
    axis_fft[2].transform(line, plane, work, sign);
    for (int c = 0; c < kc; ++c) {
      line[2 * c * plane] = work[2 * c];
      line[2 * c * plane + 1] = work[2 * c + 1];
    }
  }
}

void GridFft::apply(double* grid, int sign) {
  const int ka = k_[0], kb = k_[1], kc = k_[2];
  if (ka <= 0 || kb <= 0 || kc <= 0) return;
  const long plane = static_cast<long>(ka) * kb;
  const int d = sign < 0 ? 0 : 1;
  const long blocks = column_blocks(ka, kb);
  // The planes, then the b rows (ours) or the column blocks (FFTW); a thread
  // works in its own scratch piece.
#pragma omp parallel num_threads(threads_)
  {
    double* work = scratch_ + piece_ * omp_get_thread_num();
    double* other = work + piece_ / 2;
    auto* w = reinterpret_cast<fftw_complex*>(work);
    auto* o = reinterpret_cast<fftw_complex*>(other);
#pragma omp for schedule(static)
    for (int c = 0; c < kc; ++c) {
      double* at = grid + 2 * c * plane;
      if (plans_) {
        std::copy(at, at + 2 * plane, work);
        fftw_execute_dft(plans_->along_a[d], w, o);
        fftw_execute_dft(plans_->along_b[d], o, w);
        std::copy(work, work + 2 * plane, at);
      } else {
        plane_ours(at, work, sign);
      }
    }
    if (plans_) {
#pragma omp for schedule(static)
      for (long block = 0; block < blocks; ++block) {
        double* at = grid + 2 * block * kBlock;
        const long run = std::min<long>(kBlock, plane - block * kBlock);
        for (int c = 0; c < kc; ++c) std::copy(at + 2 * c * plane, at + 2 * (c * plane + run), work + 2 * c * run);
        fftw_execute_dft(run == kBlock ? plans_->along_c[d] : plans_->along_c_last[d], w, o);
        for (int c = 0; c < kc; ++c) std::copy(other + 2 * c * run, other + 2 * (c + 1) * run, at + 2 * c * plane);
      }
    } else {
#pragma omp for schedule(static)
      for (int b = 0; b < kb; ++b) row_ours(grid + 2L * b * ka, work, sign);
    }
  }
}

}  // namespace varnos
