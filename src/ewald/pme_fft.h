// Complex discrete Fourier transforms of the particle-mesh grid.
//
// Two packages serve the same unnormalised transforms
//   forward:  G(p) = sum_u g(u) exp(-2 pi i p u / K)
//   backward: the same with exp(+2 pi i p u / K)
// so that a forward transform followed by a backward one multiplies the data
// by the number of points.  ComplexFft is our own mixed-radix transform of one
// length (radices 4, 2, 3 and 5, any other prime factor by a direct sum); all
// it needs is made once for its length and held by the object, so objects of
// different lengths live side by side and nothing is global.  GridFft applies
// either FFTW 3 or ComplexFft along every axis of a three-dimensional complex
// grid stored with the a index fastest.
//
// Every value of a transformed grid has the same bits on every run and every
// thread count.  The grid is cut into pieces fixed by its shape alone: its
// (a, b) planes, transformed along a and b, then (FFTW) its column blocks,
// the c lines of 24 consecutive points of the (a, b) plane, or (ours) its b
// rows, the c lines of one b index, transformed along c.  Each piece goes
// through one fixed sequence of operations whichever thread takes it.  Our
// transforms are fixed by their lengths.  FFTW's plans are batches of
// one-dimensional transforms made by its estimate, never by timing
// candidates (timing picks other algorithms from run to run), without its
// threads and without wisdom, once per process for each grid shape; a piece
// is copied into a scratch array of the thread, where the plans run from one
// half of it into the other, so that the operations do not depend on the
// alignment of the caller's grid either.
#pragma once

#include <fftw3.h>

#include <vector>

namespace varnos {

class ComplexFft {
 public:
  ComplexFft() = default;
  explicit ComplexFft(int length);

  int length() const { return n_; }
  // Radices in the order the passes apply them (their product is the length).
  const std::vector<int>& factors() const { return factors_; }

  // Transforms n complex values (real, imaginary interleaved) read with a
  // stride of `stride` complex values from `in` into the contiguous `out`;
  // in and out must not overlap.  sign is -1 (forward) or +1 (backward).
  void transform(const double* in, long stride, double* out, int sign) const;

 private:
  void recurse(const double* in, long stride, double* out, int n, int level, int sign) const;
  void butterfly(double* out, int m, int p, int n, int sign) const;

  int n_ = 0;
  std::vector<int> factors_;
  std::vector<double> twiddle_;  // cos and sin of 2 pi j / n, j = 0 .. n-1, interleaved
};

// Plans of one grid kind (defined in pme_fft.cpp).
struct GridPlans;

class GridFft {
 public:
  GridFft() = default;
  ~GridFft();
  GridFft(const GridFft&) = delete;
  GridFft& operator=(const GridFft&) = delete;
  GridFft(GridFft&& other) noexcept;
  GridFft& operator=(GridFft&& other) noexcept;

  // Prepares the transforms of grids of ka x kb x kc complex values on up to
  // `threads` threads.  With use_fftw the FFTW plans of the shape are taken
  // from the process-wide set, made there on first use by FFTW's estimate
  // with `extra_flags` added (FFTW_NO_SIMD: plans without vector
  // instructions; FFTW_WISDOM_ONLY: a plan that cannot be made); plans that
  // FFTW cannot make stop the run with a message.  Otherwise each axis gets
  // its own ComplexFft.  The object keeps a scratch piece per thread, which
  // every transform reuses (so one object transforms one grid at a time).
  void setup(int ka, int kb, int kc, bool use_fftw, int threads, unsigned extra_flags = 0);
  // Lets go of the plans (the process-wide set keeps them); the object then
  // transforms nothing.
  void release();

  bool uses_fftw() const { return plans_ != nullptr; }
  // The FFTW plans in use (shared by every grid of the same kind), or null.
  const GridPlans* fftw_plans() const { return plans_; }
  void forward(double* grid) { apply(grid, -1); }
  void backward(double* grid) { apply(grid, +1); }

  // Our transforms of the lengths of axes a, b, c.
  ComplexFft axis_fft[3];

 private:
  void apply(double* grid, int sign);
  void plane_ours(double* plane, double* work, int sign) const;
  void row_ours(double* row, double* work, int sign) const;
  const GridPlans* plans_ = nullptr;
  int k_[3] = {0, 0, 0};
  int threads_ = 1;
  long piece_ = 0;                 // doubles of scratch per thread: two halves, each a multiple of 8
  double* scratch_ = nullptr;      // threads_ pieces, from fftw_malloc
};

}  // namespace varnos
