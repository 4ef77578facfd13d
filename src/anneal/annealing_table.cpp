/*
 * Loads one annealing state from its flat vector into the shared atom and width tables, then
 * reports on it. The tables must be filled before energy() and radgyr() run, since neither is
 * passed the state.
 */
#include "anneal/annealing_table.h"

#include <cmath>

#include "anneal/optsave.h"
#include "energy/energy.h"
#include "frame/format.h"
#include "frame/io.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/smoothing.h"

namespace varnos {

namespace {
// Turns a natural logarithm into a decimal one: ln(100) = 4.60517 times this gives 2.
constexpr double kLog10e = 0.43429448190325176;
}

void print_annealing_header() {
  write_line("");
  write_line("");
  write_line(" Gaussian Density Annealing Global Optimization :");
  write_line("");
  write_line(" BS Step     Log(Beta)      Energy         Rg        Log(M2)       Status");
  write_line("");
}

void gdastatus(int step, double beta, const Array1<double>& y, const std::string& status) {
  AtomTable& at = atom_table;
  const int n = at.atom_count;
  Array1<double>& m2 = potential_smoothing.m2;
  for (int i = 1; i <= n; ++i) {
    at.x(i) = y(3 * i - 2);
    at.y(i) = y(3 * i - 1);
    at.z(i) = y(3 * i);
    // The widths follow the 3n coordinates in y: with n = 2, atom 2 has y(4) to y(6) and width
    // y(8). The absolute value keeps a negative entry from spoiling the logarithm of the mean.
    m2(i) = std::fabs(y(3 * n + i));
  }
  const double e = energy();
  const double rg = radgyr();
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += m2(i);
  const double mean = sum / n;
  write_line(fmt::I(step, 6) + fmt::X(2) + fmt::column(std::log(beta) * kLog10e, 13, 4) + fmt::column(e, 13, 4) +
             fmt::column(rg, 13, 4) + fmt::column(std::log(mean) * kLog10e, 13, 4) + fmt::X(6) +
             fmt::pad(status, 7));
  optsave(step, e, y);
}

double radgyr() {
  const ActiveAtoms& act = active_atoms;
  const AtomTable& at = atom_table;
  const int count = act.active_count;
  // With no active atoms the centroid would divide by zero.
  if (count <= 0) return 0.0;
  double xc = 0.0, yc = 0.0, zc = 0.0;
  for (int k = 1; k <= count; ++k) {
    const int i = act.active_list(k);
    xc += at.x(i);
    yc += at.y(i);
    zc += at.z(i);
  }
  xc /= count;
  yc /= count;
  zc /= count;
  double sum = 0.0;
  // A second pass, because the distances need the finished centroid: two atoms 2 apart give
  // sqrt((1 + 1) / 2) = 1.
  for (int k = 1; k <= count; ++k) {
    const int i = act.active_list(k);
    const double dx = at.x(i) - xc, dy = at.y(i) - yc, dz = at.z(i) - zc;
    sum += dx * dx + dy * dy + dz * dz;
  }
  return std::sqrt(sum / count);
}

}  // namespace varnos
