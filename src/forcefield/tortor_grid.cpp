#include "forcefield/tortor_grid.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/param_tables.h"
#include "frame/sizes.h"
#include "frame/sorting.h"

namespace varnos {

namespace {

// Grid sizes within the table: at most MAXTGRD distinct angles along each
// torsion, which keeps the points within MAXTGRD2.
static_assert(MAXTGRD * MAXTGRD <= MAXTGRD2);
ValueRange grid_sizes() { return values_between(1, MAXTGRD).named("Grid Sizes"); }

// The distinct values of a list, ascending.
std::vector<double> distinct(std::vector<double> v) {
  int n = static_cast<int>(v.size());
  if (n > 0) sortrealuniq(n, v.data());
  v.resize(static_cast<std::size_t>(n));
  return v;
}

// An angle as the shortest decimal that reads back to it ("-180", "7.5").
std::string angle_text(double a) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, a);
  return std::string(text, result.ptr);
}

// What grid line k (1-based) of an nx by ny grid should hold, given the
// distinct angles of all its lines.
std::string expected_point(int k, const TortorGrid& g, const std::vector<double>& xs, const std::vector<double>& ys) {
  const int i = (k - 1) % g.nx, j = (k - 1) / g.nx;
  const std::string point = "Point " + std::to_string(i + 1) + ", " + std::to_string(j + 1) + " of the " +
                            std::to_string(g.nx) + " by " + std::to_string(g.ny) + " Grid";
  if (i >= static_cast<int>(xs.size()) || j >= static_cast<int>(ys.size())) {
    const bool first = i >= static_cast<int>(xs.size());
    return "Expected " + point + ", but Its Lines Give Only " + std::to_string(first ? xs.size() : ys.size()) +
           " Distinct " + (first ? "First" : "Second") + " Angles";
  }
  return "Expected Angles " + angle_text(xs[static_cast<std::size_t>(i)]) + " and " +
         angle_text(ys[static_cast<std::size_t>(j)]) + ", " + point + " with the First Angle Running Fastest";
}

}  // namespace

bool read_tortor_grid(const RecordLines& lines, int first, TortorGrid& g) {
  g = TortorGrid{};
  g.last_line = first;
  // After a refusal the grid lines that the sizes ask for, and the lines of
  // numbers that follow them, are taken as the record's.
  auto refused = [&lines, first, &g] {
    lines.pass_over("TORTORS", first + 1, g.last_line);
    return false;
  };
  LineValues head = lines.first(first);
  for (int& c : g.c)
    if (!head.integer(c, atom_class_numbers(), Presence::required)) break;
  if (!head.refused() && head.integer(g.nx, grid_sizes(), Presence::required))
    head.integer(g.ny, grid_sizes(), Presence::required);
  head.end();
  if (head.refused()) return refused();
  const int n = g.nx * g.ny;
  g.last_line = std::min(first + n, lines.count);
  if (first + n > lines.count) {
    head.refuse("", "Record Cut Off by the End of the File",
                "Only " + std::to_string(lines.count - first) + " of Its " + std::to_string(n) +
                    " Grid Lines Follow It");
    return refused();
  }

  std::vector<double> tx(static_cast<std::size_t>(n)), ty(tx);
  g.energy.assign(static_cast<std::size_t>(n), 0.0);
  for (int k = 1; k <= n; ++k) {
    LineValues values = lines.continuation("TORTORS", first + k);
    const std::size_t p = static_cast<std::size_t>(k - 1);
    if (values.real(tx[p], {}, Presence::required) && values.real(ty[p], {}, Presence::required) &&
        values.real(g.energy[p], {}, Presence::required))
      values.end();
    if (values.refused()) return refused();
  }

  const std::vector<double> xs = distinct(tx), ys = distinct(ty);
  for (int k = 1; k <= n; ++k) {
    const std::size_t i = static_cast<std::size_t>((k - 1) % g.nx), j = static_cast<std::size_t>((k - 1) / g.nx);
    const std::size_t p = static_cast<std::size_t>(k - 1);
    if (i < xs.size() && j < ys.size() && tx[p] == xs[i] && ty[p] == ys[j]) continue;
    LineValues values = lines.continuation("TORTORS", first + k);
    values.refuse(values.values_text(), "is out of Place", expected_point(k, g, xs, ys));
    return refused();
  }
  g.x = xs;
  g.y = ys;
  return true;
}

void store_tortor_grid(const TortorGrid& g, int entry) {
  PrmTortor& t = prm_tortor;
  t.prm_tortor_nx(entry) = g.nx;
  t.prm_tortor_ny(entry) = g.ny;
  for (int k = 1; k <= MAXTGRD; ++k) {
    t.prm_tortor_x(k, entry) = k <= g.nx ? g.x[static_cast<std::size_t>(k - 1)] : 0.0;
    t.prm_tortor_y(k, entry) = k <= g.ny ? g.y[static_cast<std::size_t>(k - 1)] : 0.0;
  }
  const int n = g.nx * g.ny;
  for (int k = 1; k <= MAXTGRD2; ++k) {
    t.prm_tortor_energy(k, entry) = k <= n ? g.energy[static_cast<std::size_t>(k - 1)] : 0.0;
    t.prm_tortor_dx(k, entry) = t.prm_tortor_dy(k, entry) = t.prm_tortor_dxy(k, entry) = 0.0;
  }
}

}  // namespace varnos
