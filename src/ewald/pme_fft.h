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
// either FFTW 3 (with its threads) or ComplexFft along every axis of a
// three-dimensional complex grid stored with the a index fastest.
//
// FFTW plans are made once per process for each grid shape, thread count,
// planner flags and memory alignment, on a scratch array (so planning never
// touches the caller's grid), and shared by every GridFft of that kind, so
// that grids of one kind get the same operations, hence the same bits.  The
// plans are single-threaded: with T threads the grid is cut into T slabs of
// (a, b) planes and T groups of c lines, each with a plan of its own, and our
// threads run one slab, then one group, each.  A measured multi-threaded
// FFTW plan would time its candidates with thousands of thread wake-ups,
// which cost seconds of system time on a loaded machine.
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

  // Prepares the transforms of the grid of ka x kb x kc complex values at
  // `grid` (whose alignment the arrays given to forward() and backward()
  // must share).  With use_fftw the FFTW plans for `threads` threads and the
  // given planner flags are taken from the process-wide set, made there on
  // first use (the grid is left as it was); plans that FFTW cannot make stop
  // the run with a message.  Otherwise each axis gets its own ComplexFft,
  // and the object a work line as long as the longest axis, which every
  // transform reuses (so one object transforms one grid at a time).
  void setup(double* grid, int ka, int kb, int kc, bool use_fftw, int threads, unsigned flags = FFTW_MEASURE);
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
  const GridPlans* plans_ = nullptr;
  int k_[3] = {0, 0, 0};
  std::vector<double> work_;  // one line of our transforms, 2 max(ka, kb, kc)
};

}  // namespace varnos
