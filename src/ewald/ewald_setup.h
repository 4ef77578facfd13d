// Ewald and particle-mesh Ewald set-up: the Ewald coefficient, the boundary
// treatment, the grid, the B-spline order and moduli, the cutting of the grid
// into chunks for threaded spreading, and the transforms, fixed for the run.
#pragma once

#include <string>
#include <vector>

#include "ewald/pme_fft.h"
#include "frame/arrays.h"

namespace varnos {

constexpr int MAXFFT = 250;   // largest grid size along an axis
constexpr int MAXORDER = 10;  // largest B-spline order

struct EwaldSettings {
  double ewald_alpha = 0.0;               // Ewald coefficient, 1/Angstrom
  std::string ewald_boundary = "TINFOIL";  // "TINFOIL", "VACUUM" or "NONE"
  std::string fft_package;                // exactly "FFTW" selects FFTW, anything else our transforms
  GridFft pme_fft;                        // plans or per-axis tables of the grid transforms
};
extern EwaldSettings ewald_settings;

// Grid, B-spline and chunk tables of a particle-mesh evaluation.  The set-up
// fixes the sizes, order and chunks; each evaluation fills the stencil
// starts, coefficients, chunk flags and grid for its coordinates.
struct PmeState {
  Fixed1<int, 3> pme_grid_size;        // Ka, Kb, Kc
  int pme_order = 5;                   // B-spline order n
  int pme_chunk_count = 1;             // product of the three below
  Fixed1<int, 3> pme_chunks_per_axis;  // chunks along a, b, c
  Fixed1<int, 3> pme_chunk_points;     // grid points per chunk along a, b, c
  int pme_stencil_low = 2;             // stencil points below the reference point
  int pme_stencil_high = 2;            // stencil points above it
  int pme_grid_offset = 4;             // stencil start + offset = reference point
  Fixed2<double, MAXFFT, 3> bspline_moduli;  // (grid index, axis)
  // Per point and axis: B-spline value and first to third derivatives at the
  // n stencil points, (row 1..4, stencil point 1..n, atom).
  Array3<double> bspline_theta_a, bspline_theta_b, bspline_theta_c;
  Array2<int> pme_stencil_start;             // (axis, atom)
  Array2<unsigned char> pme_chunk_touch;     // (atom, chunk): 1 when the atom's stencil reaches the chunk
  Array1<double> pme_grid;                   // 2 Ka Kb Kc: real and imaginary part per point, a fastest
  Array1<double> pme_influence;              // Ka Kb Kc: reciprocal-space factor per point
  std::vector<double> pme_influence_key;     // cell, coefficient and grid of pme_influence (empty: not filled)
  std::vector<double> pme_site_work;         // per-site results of a threaded gather, kept between calls
  std::vector<double> pme_grid_copy;         // a transformed grid for a product with a later one, kept between calls

  long grid_points() const {
    return static_cast<long>(pme_grid_size(1)) * pme_grid_size(2) * pme_grid_size(3);
  }
};
extern PmeState pme_state;

// Threads for a particle-mesh stage over `items` independent items (sites,
// grid planes, grid points): the run's thread count, lowered so that every
// thread gets at least `per_thread` items, and 1 for a small job, where
// waking the threads costs more than the work.  Stages whose results do not
// depend on the thread count use it freely and hand out their items
// dynamically in small runs, so that on a loaded machine the threads that
// have a processor take over the work of those that wait for one.
int pme_stage_threads(long items, long per_thread);

// The Ewald and particle-mesh set-up of the run (called by mechanic()).
void kewald();
// The set-up step of Ewald summation that mechanic() runs in every run:
// kewald() under EWALD; without it the Ewald keywords are read and checked
// all the same, so that a value EWALD would refuse does not pass in silence.
void ewald_setup_step();
// Squared moduli of the discrete Fourier transform of the B-spline knot
// values for one axis of `size` points, with the aliasing correction.
// knots[j] (j = 0..order) is the knot value at grid offset j, which falls on
// offset j modulo the size; moduli[m - 1] (m = 1..size) is written.
void pmemoduli(double* moduli, const double* knots, int size, int order);
// The 3-D transforms of pme_grid with the package of the set-up.
void fftsetup();
void fftforward();
void fftbackward();

// Helpers of the set-up, each a step that depends only on its arguments.
// Ewald coefficient whose real-space term erfc(alpha c)/c falls below 1e-8
// at the cut-off c (c > 0).
double ewald_coefficient(double cutoff);
// The grid sizes the set-up may choose: even numbers up to `limit` whose
// prime factors are 2, 3 and 5.
std::vector<int> pme_allowed_sizes(int limit);
// Grid target of a cell edge: trunc(edge x density - 1e-8) + 1.
int pme_grid_target(double edge, double density);
// Smallest allowed size not below the target, MAXFFT above it.
int pme_size_for_target(int target);
// Chunks along each axis for the grid sizes, the thread count and the
// B-spline order: no axis with several chunks has chunks narrower than the
// order.
void pme_chunk_walk(const Fixed1<int, 3>& sizes, int threads, int order, Fixed1<int, 3>& chunks);
// Knot values c(1..n) of the B-spline of order n at offset 0.
std::vector<double> bspline_knots(int order);
// Sets the sizes, order, chunks and stencil reach of a state, allocates its
// arrays for `atoms` points and fills its B-spline moduli.
void pme_layout(PmeState& s, const Fixed1<int, 3>& sizes, int order, int threads, int atoms);

}  // namespace varnos
