#include "anneal/gda_equations.h"

#include <cmath>

#include "energy/energy.h"
#include "energy/hessian.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/recoverable_stop.h"
#include "system/atoms.h"
#include "system/smoothing.h"

namespace varnos {

namespace {

constexpr double kThird = 0.3333333333333333;

void copy_centres(const Array1<double>& xx) {
  AtomTable& at = atom_table;
  for (int i = 1; i <= at.atom_count; ++i) {
    at.x(i) = xx(3 * i - 2);
    at.y(i) = xx(3 * i - 1);
    at.z(i) = xx(3 * i);
  }
}

// Work arrays of the annealing equations and the value routine, kept from call
// to call: every call overwrites them completely (the gradient dispatcher
// sizes the gradient array for the atom count).
Array2<double> gda_gradient;
Array1<double> gda_diagonal;

}  // namespace

void gda1(double, const Array1<double>& y, Array1<double>& dydb) {
  const int n = atom_table.atom_count;
  Array1<double>& m2 = potential_smoothing.m2;
  copy_centres(y);
  for (int i = 1; i <= n; ++i) {
    const double width = y(3 * n + i);
    m2(i) = width;
    if (width < 0.0) {
      write_line(" GDA1  --  Warning, Negative M2 at Atom" + fmt::I(i, 6) + " with Value" + fmt::D(width, 12, 4));
      m2(i) = -width;
    }
  }

  // The widths need only the diagonal of the Hessian.
  double e = 0.0;
  gradient_and_diagonal(e, gda_gradient, gda_diagonal);
  for (int i = 1; i <= n; ++i) {
    const double factor = -m2(i) * kThird;
    for (int a = 1; a <= 3; ++a) dydb(3 * i - 3 + a) = factor * gda_gradient(a, i);
  }
  for (int i = 1; i <= n; ++i) {
    const double factor = m2(i) * kThird;
    const double trace = gda_diagonal(3 * i - 2) + gda_diagonal(3 * i - 1) + gda_diagonal(3 * i);
    dydb(3 * n + i) = -(factor * factor) * trace;
  }
  // A gradient or diagonal element that is not finite (or a derivative that
  // overflows) leaves the integrator nothing to extrapolate: the attempt that
  // reached this state is rejected.
  for (int k = 1; k <= 4 * n; ++k)
    if (!std::isfinite(dydb(k))) recoverable_stop(" GDA1  --  Illegal Value for the Gradient or Hessian Diagonal");
}

Array1<double> gda_scale_floor(int n) {
  constexpr double kCentreFloor = 1.0e-6;
  Array1<double> floor(4 * n, 0.0);
  for (int k = 1; k <= 3 * n; ++k) floor(k) = kCentreFloor;
  return floor;
}

double gdavalue(const Array1<double>& xx, Array1<double>& g) {
  const int n = atom_table.atom_count;
  copy_centres(xx);
  double e = 0.0;
  gradient(e, gda_gradient);
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 3; ++a) g(3 * i - 3 + a) = gda_gradient(a, i);
  return e;
}

void gdahess(const std::string& mode, const Array1<double>& xx, SparseHessian& h) {
  if (mode == "NONE") return;
  copy_centres(xx);
  hessian(h);
}

}  // namespace varnos
