#include "ewald/ewald_setup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/special_functions.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

EwaldSettings ewald_settings;
PmeState pme_state;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  ewald_settings = EwaldSettings{};
  pme_state = PmeState{};
});

}  // namespace

double ewald_coefficient(double cutoff) {
  constexpr double tolerance = 1.0e-8;
  auto residual = [cutoff](double x) { return erfc(x * cutoff) / cutoff; };
  double x = 0.5;
  int doublings = 0;
  do {
    x *= 2.0;
    ++doublings;
  } while (residual(x) >= tolerance);
  double lo = 0.0, hi = x, mid = 0.0;
  for (int k = 0; k < doublings + 60; ++k) {
    mid = (lo + hi) * 0.5;
    if (residual(mid) >= tolerance)
      lo = mid;
    else
      hi = mid;
  }
  return mid;
}

std::vector<int> pme_allowed_sizes(int limit) {
  std::vector<int> sizes;
  for (int k = 2; k <= limit; k += 2) {
    int rest = k;
    for (int p : {2, 3, 5})
      while (rest % p == 0) rest /= p;
    if (rest == 1) sizes.push_back(k);
  }
  return sizes;
}

int pme_grid_target(double edge, double density) {
  // Targets beyond the largest grid all give that grid; capped first, an
  // enormous cell (a system without periodic boundaries whose atoms lie far
  // apart) still makes an integer.
  return static_cast<int>(std::trunc(std::min(edge * density - 1.0e-8, 1.0e9))) + 1;
}

int pme_size_for_target(int target) {
  // The candidates continue past MAXFFT to 576; those above it are skipped.
  static const std::vector<int> candidates = pme_allowed_sizes(576);
  for (int k : candidates)
    if (k <= MAXFFT && k >= target) return k;
  return MAXFFT;
}

void pme_chunk_walk(const Fixed1<int, 3>& sizes, int threads, int order, Fixed1<int, 3>& chunks) {
  chunks.fill(1);
  if (threads <= 1) return;
  // A step that would make chunks narrower than the order is skipped: such a
  // stencil could span three chunks, and two threads would write one point.
  for (int factor = 2; factor <= 6; ++factor) {
    for (int axis = 1; axis <= 3; ++axis) {
      if (sizes(axis) % factor != 0 || sizes(axis) / factor < order) continue;
      chunks(axis) = factor;
      if (chunks(1) * chunks(2) * chunks(3) >= threads) return;
    }
  }
}

std::vector<double> bspline_knots(int order) {
  std::vector<double> c(static_cast<std::size_t>(std::max(order, 2)) + 1, 0.0);  // c[1..order]
  c[1] = 1.0;
  c[2] = 0.0;
  for (int k = 3; k <= order; ++k) {
    c[k] = 0.0;
    for (int i = 1; i <= k - 2; ++i) c[k - i] = (i * c[k - i - 1] + (k - i) * c[k - i]) / (k - 1);
    c[1] = c[1] / (k - 1);
  }
  c.resize(static_cast<std::size_t>(order) + 1);
  return c;
}

void pmemoduli(double* moduli, const double* knots, int size, int order) {
  const int k = size;
  const double factor = 2.0 * std::numbers::pi / k;
  for (int i = 1; i <= k; ++i) {
    double sc = 0.0, ss = 0.0;
    // Knot j sits on grid offset j modulo the size: on a grid smaller than
    // the stencil several knots share a grid point, as they do in spreading.
    for (int j = 0; j <= order; ++j) {
      const double arg = factor * static_cast<double>(static_cast<long>(i - 1) * (j % k));
      sc += knots[j] * std::cos(arg);
      ss += knots[j] * std::sin(arg);
    }
    moduli[i - 1] = sc * sc + ss * ss;
  }
  constexpr double small = 1.0e-7;
  if (moduli[0] < small) moduli[0] = 0.5 * moduli[1];
  for (int i = 2; i <= k - 1; ++i)
    if (moduli[i - 1] < small) moduli[i - 1] = 0.5 * (moduli[i - 2] + moduli[i]);
  if (moduli[k - 1] < small) moduli[k - 1] = 0.5 * moduli[k - 2];
  // Aliasing correction of the interpolation (the zeta factor).
  for (int i = 1; i <= k; ++i) {
    const int m = i > k / 2 ? i - 1 - k : i - 1;
    if (m == 0) continue;
    const double f = std::numbers::pi * m / k;
    double s1 = 1.0, s2 = 0.0;
    for (int j = 1; j <= 50; ++j) {
      const double plus = f / (f + std::numbers::pi * j), minus = f / (f - std::numbers::pi * j);
      s1 += std::pow(plus, order) + std::pow(minus, order);
      s2 += std::pow(plus, 2 * order) + std::pow(minus, 2 * order);
    }
    const double zeta = (1.0 + s2) / s1;
    moduli[i - 1] *= zeta * zeta;
  }
}

void pme_layout(PmeState& s, const Fixed1<int, 3>& sizes, int order, int threads, int atoms) {
  s.pme_grid_size = sizes;
  s.pme_order = order;
  pme_chunk_walk(sizes, threads, order, s.pme_chunks_per_axis);
  s.pme_chunk_count = 1;
  for (int axis = 1; axis <= 3; ++axis) {
    s.pme_chunk_points(axis) = sizes(axis) / s.pme_chunks_per_axis(axis);
    s.pme_chunk_count *= s.pme_chunks_per_axis(axis);
  }
  s.pme_stencil_low = (order - 1) / 2;
  s.pme_stencil_high = order - s.pme_stencil_low - 1;
  s.pme_grid_offset = (order + 1) / 2 + 1;

  const long n = std::max(atoms, 0);
  s.bspline_theta_a.allocate(1, 4, 1, order, 1, n);
  s.bspline_theta_b.allocate(1, 4, 1, order, 1, n);
  s.bspline_theta_c.allocate(1, 4, 1, order, 1, n);
  s.pme_stencil_start.allocate(1, 3, 1, n);
  s.pme_chunk_touch.allocate(1, n, 1, s.pme_chunk_count);
  s.pme_grid.allocate(1, 2 * s.grid_points());
  s.pme_influence.allocate(1, s.grid_points());
  s.pme_influence_key.clear();

  const std::vector<double> c = bspline_knots(order);
  std::vector<double> knots(static_cast<std::size_t>(order) + 1, 0.0);
  for (int j = 1; j <= order; ++j) knots[j] = c[j];  // offset j holds c(j)
  for (int axis = 1; axis <= 3; ++axis) pmemoduli(&s.bspline_moduli(1, axis), knots.data(), sizes(axis), order);
}

int pme_stage_threads(long items, long per_thread) {
  const long most = std::max(1, openmp_settings.thread_count);
  return static_cast<int>(std::clamp(items / std::max(1L, per_thread), 1L, most));
}

void fftsetup() {
  PmeState& s = pme_state;
  ewald_settings.pme_fft.setup(s.pme_grid_size(1), s.pme_grid_size(2), s.pme_grid_size(3),
                               ewald_settings.fft_package == "FFTW", openmp_settings.thread_count);
}

void fftforward() { ewald_settings.pme_fft.forward(pme_state.pme_grid.data()); }
void fftbackward() { ewald_settings.pme_fft.backward(pme_state.pme_grid.data()); }

namespace {

// The largest Ewald coefficient a keyword may set, per Angstrom.  The
// screening Gaussians have a width of 1/alpha, and a charge grid resolves
// them only with a spacing below about half of that: with at most MAXFFT
// points per edge, a larger coefficient is resolved on no cell wide enough
// to hold a cut-off sphere of a few Angstroms.  A coefficient of 0 or below
// is no screening at all (the reciprocal sum divides by it, and erfc of a
// negative argument exceeds 1).
constexpr double kLargestEwaldAlpha = 10.0;

// Without periodic boundaries the Ewald sums get a cube of edge twice the
// real-space cut-off plus the largest interatomic distance.
void nonperiodic_cube() {
  double dmax = 0.0;
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) {
    for (int k = i + 1; k <= n; ++k) {
      const double dx = atom_table.x(i) - atom_table.x(k);
      const double dy = atom_table.y(i) - atom_table.y(k);
      const double dz = atom_table.z(i) - atom_table.z(k);
      dmax = std::max(dmax, dx * dx + dy * dy + dz * dz);
    }
  }
  const double edge = 2.0 * (cutoff_settings.ewald_cutoff + std::sqrt(dmax));
  for (int k = 1; k <= 3; ++k) {
    periodic_box.box_length(k) = edge;
    periodic_box.box_angle(k) = 90.0;
  }
  periodic_box.box_orthogonal = true;
  cellsetup();
}

void print_parameters() {
  const PmeState& s = pme_state;
  write_line("");
  write_line(" Smooth Particle Mesh Ewald Parameters :");
  write_line("");
  write_line("    Ewald Coefficient      Charge Grid Dimensions      B-Spline Order");
  write_line("");
  write_line(fmt::X(8) + fmt::F(ewald_settings.ewald_alpha, 8, 4) + fmt::X(11) + fmt::I(s.pme_grid_size(1), 6) +
             fmt::I(s.pme_grid_size(2), 6) + fmt::I(s.pme_grid_size(3), 6) + fmt::X(12) + fmt::I(s.pme_order, 6));
}

// The values the Ewald keywords set, each starting from its preset.
struct EwaldKeywordValues {
  std::string fft_package;
  double alpha;
  std::string boundary;
  Fixed1<int, 3> target;  // grid points along each axis, before sizing
  int order;
};

// Reads the Ewald keywords over the presets; a refused value keeps its preset
// and stops the set-up at its end.
void read_ewald_keywords(EwaldKeywordValues& v) {
  for (const KeyRecord& r : key_records({"FFT-PACKAGE", "EWALD-ALPHA", "EWALD-BOUNDARY", "PME-GRID", "PME-ORDER"})) {
    const int i = r.line;
    if (r.keyword == "FFT-PACKAGE") {
      // Without a word, the program's own transforms.
      LineValues values("KEWALD", i, OnRefusal::stop_after_setup);
      std::string package;
      values.word(package, {"FFTW", "FFTPACK"}, "FFT Package", Presence::optional);
      values.end();
      if (!values.refused()) v.fft_package = package;
    } else if (r.keyword == "EWALD-ALPHA") {
      LineValues values("KEWALD", i, OnRefusal::stop_after_setup);
      values.real(v.alpha, ValueRange(0.0, true, kLargestEwaldAlpha, false), Presence::required);
      values.end();
    } else if (r.keyword == "EWALD-BOUNDARY") {
      // The keyword selects the vacuum boundary; the word may name it, and
      // any other ("TINFOIL") would not be what the run does.
      LineValues values("KEWALD", i, OnRefusal::stop_after_setup);
      std::string boundary;
      values.word(boundary, {"VACUUM"}, "Ewald Boundary", Presence::optional);
      values.end();
      if (!values.refused()) v.boundary = "VACUUM";
    } else if (r.keyword == "PME-GRID") {
      // One size gives all three axes, two leave the third to the first.
      LineValues values("KEWALD", i, OnRefusal::stop_after_setup);
      Fixed1<int, 3> given;
      given.fill(0);
      if (values.integer(given(1), values_from(1), Presence::required) && values.integer(given(2), values_from(1)))
        values.integer(given(3), values_from(1));
      values.end();
      if (given(1) != 0 && !values.refused()) {
        v.target(1) = given(1);
        v.target(2) = given(2) != 0 ? given(2) : given(1);
        v.target(3) = given(3) != 0 ? given(3) : given(1);
      }
    } else if (r.keyword == "PME-ORDER") {
      // Below these orders the recursion never fills the derivative rows
      // that the spreading, the gradients and the multipole terms read;
      // the B-spline tables hold orders through MAXORDER.
      const bool multipoles = term_switches.mpoleterm || term_switches.polarizeterm;
      LineValues values("KEWALD", i, OnRefusal::stop_after_setup);
      values.integer(v.order, values_between(multipoles ? 5 : 3, MAXORDER), Presence::required);
      values.end();
    }
  }
}

}  // namespace

void kewald() {
  EwaldSettings& e = ewald_settings;
  // One package on every thread count: the two packages round differently,
  // and a run gives the same bits on any number of threads.
  e.fft_package = "FFTW";
  e.ewald_boundary = "TINFOIL";
  int order = 5;

  const double cutoff = cutoff_settings.ewald_cutoff;
  if (!(cutoff > 0.0)) {
    write_message(" KEWALD  --  Ewald Cutoff must be a Positive Distance");
    fatalstop();
  }
  e.ewald_alpha = ewald_coefficient(cutoff);

  double density = 1.2;
  if (!periodic_box.use_periodic) {
    nonperiodic_cube();
    // A cell whose keyword values were refused was not left out: it has
    // been named, and the set-up stops at its end.
    if (!cell_refused())
      write_message(" KEWALD  --  Warning, EWALD without a Periodic Cell; the Sums Span a Cube of Edge" +
                    fmt::F(periodic_box.box_length(1), 14, 4) + " Angstroms");
    e.ewald_boundary = "NONE";
    density = 0.75;
  }
  Fixed1<int, 3> target;
  for (int axis = 1; axis <= 3; ++axis)
    target(axis) = pme_grid_target(periodic_box.box_length(axis), density);

  EwaldKeywordValues given{e.fft_package, e.ewald_alpha, e.ewald_boundary, target, order};
  read_ewald_keywords(given);
  e.fft_package = given.fft_package;
  e.ewald_alpha = given.alpha;
  e.ewald_boundary = given.boundary;
  target = given.target;
  order = given.order;

  Fixed1<int, 3> sizes;
  for (int axis = 1; axis <= 3; ++axis) sizes(axis) = pme_size_for_target(target(axis));

  for (int axis = 1; axis <= 3; ++axis) {
    if (sizes(axis) < target(axis)) {
      auto points = [](const Fixed1<int, 3>& n) {
        return std::to_string(n(1)) + " x " + std::to_string(n(2)) + " x " + std::to_string(n(3));
      };
      write_message(" KEWALD  --  Warning, Charge Grid of " + points(target) + " Points Exceeds " +
                    std::to_string(MAXFFT) + " Points along an Axis; Using " + points(sizes) +
                    ", which may give Poor Accuracy");
      break;
    }
  }

  pme_layout(pme_state, sizes, order, openmp_settings.thread_count, atom_table.atom_count);
  fftsetup();
  if (output_control.verbose) print_parameters();
}

void ewald_setup_step() {
  if (cutoff_settings.use_ewald) {
    kewald();
    return;
  }
  Fixed1<int, 3> target;
  target.fill(0);
  EwaldKeywordValues unused{"", 0.0, "", target, 0};
  read_ewald_keywords(unused);
}

}  // namespace varnos
