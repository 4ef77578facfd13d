#include "system/active.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "system/atoms.h"

namespace varnos {

ActiveAtoms active_atoms;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  active_atoms = ActiveAtoms{};
});

// What the end of a run closes and frees.
const RunEnd kRunEnd([] {
  active_atoms.active_list.release();
  active_atoms.atom_active.release();
});

}  // namespace

namespace {

// Reads the atom numbers of one ACTIVE or INACTIVE line into the work list
// after the entries it holds (at most n entries in all); the new entries up to
// the first 0 are then held, so a later line of the keyword continues there.
// Numbers after that 0 are cleared again: they are not used.  An atom is named
// by its number, a range by the negated first atom and the last (either
// sign), so every number lies within -n .. n.
void collect(int line, Array1<int>& list, int& held, int n) {
  LineValues values("ACTIVEATOMS", line, OnRefusal::stop_after_setup);
  const ValueRange atoms = signed_atom_numbers();
  int last = held;
  while (last < n && values.integer(list(last + 1), atoms)) ++last;
  if (last == n) values.end();
  while (held < last && list(held + 1) != 0) ++held;
  for (int k = held + 1; k <= last; ++k) list(k) = 0;
}

// Applies a list of atom numbers and ranges ("-a b" is a to |b|): set_flag(k)
// is called for every atom listed.  Returns the number of entries and ranges
// taken.
template <class SetFlag>
int apply(const Array1<int>& list, int held, SetFlag&& set_flag) {
  int taken = 0;
  int k = 1;
  while (k <= held) {
    const int v = list(k);
    if (v > 0) {
      set_flag(v);
      ++taken;
      ++k;
      continue;
    }
    if (k == held) break;  // a range start without its end selects nothing
    for (int j = -v; j <= std::abs(list(k + 1)); ++j) set_flag(j);
    ++taken;
    k += 2;
  }
  return taken;
}

}  // namespace

void activeatoms() {
  ActiveAtoms& aa = active_atoms;
  const AtomTable& at = atom_table;
  const int n = at.atom_count;

  aa.active_list.allocate(1, n);
  aa.atom_active.allocate(0, n);
  aa.atom_active.fill(true);
  aa.atom_active(0) = false;
  aa.active_count = n;
  Array1<int> active_numbers(n, 0), inactive_numbers(n, 0);
  int active_held = 0, inactive_held = 0;
  bool sphere_seen = false;

  for (const KeyRecord& r : key_records({"ACTIVE", "INACTIVE", "SPHERE"})) {
    const int line = r.line;
    if (r.keyword == "ACTIVE") {
      collect(line, active_numbers, active_held, n);
    } else if (r.keyword == "INACTIVE") {
      collect(line, inactive_numbers, inactive_held, n);
    } else if (r.keyword == "SPHERE") {
      double xcenter = 0.0, ycenter = 0.0, zcenter = 0.0, radius = 0.0;
      int center = 0;
      // A centre and a radius, or an atom and a radius.
      LineValues coordinates("ACTIVEATOMS", line, OnRefusal::stop_after_setup);
      if (coordinates.real(xcenter) && coordinates.real(ycenter) && coordinates.real(zcenter))
        coordinates.real(radius);
      coordinates.end();
      if (coordinates.refused()) continue;
      if (radius == 0.0) {
        // Without a radius the line names no sphere.
        LineValues atom("ACTIVEATOMS", line, OnRefusal::stop_after_setup);
        if (atom.integer(center, atom_numbers(), Presence::required))
          atom.real(radius, {}, Presence::required);
        atom.end();
        if (atom.refused()) continue;
        xcenter = at.x(center);
        ycenter = at.y(center);
        zcenter = at.z(center);
      }
      if (!sphere_seen) {
        sphere_seen = true;
        aa.active_count = 0;
        for (int i = 1; i <= n; ++i) aa.atom_active(i) = false;
        if (output_control.verbose) {
          write_message(" Active Site Spheres used to Select Active Atoms :");
          write_message(fmt::X(3) + "Atom Center" + fmt::X(11) + "Coordinates" + fmt::X(12) + "Radius" + fmt::X(6) +
                        "# Active Atoms");
        }
      }
      const double radius2 = radius * radius;
      for (int j = 1; j <= n; ++j) {
        if (aa.atom_active(j)) continue;
        const double dx = at.x(j) - xcenter, dy = at.y(j) - ycenter, dz = at.z(j) - zcenter;
        if (dx * dx + dy * dy + dz * dz <= radius2) {
          aa.atom_active(j) = true;
          ++aa.active_count;
        }
      }
      if (output_control.verbose) {
        write_line(fmt::X(2) + fmt::I(center, 8) + fmt::X(6) + fmt::F(xcenter, 9, 2) + fmt::F(ycenter, 9, 2) +
                   fmt::F(zcenter, 9, 2) + fmt::X(2) + fmt::F(radius, 9, 2) + fmt::X(7) + fmt::I(aa.active_count, 8));
      }
    }
  }

  apply(inactive_numbers, inactive_held, [&aa](int k) {
    if (aa.atom_active(k)) --aa.active_count;
    aa.atom_active(k) = false;
  });

  // The ACTIVE list, when it names any atom of the system, replaces the selection.
  if (active_held > 0) {
    std::vector<int> chosen;
    if (apply(active_numbers, active_held, [&chosen](int k) { chosen.push_back(k); }) > 0) {
      for (int i = 1; i <= n; ++i) aa.atom_active(i) = false;
      aa.active_count = 0;
      for (int k : chosen) {
        if (!aa.atom_active(k)) ++aa.active_count;
        aa.atom_active(k) = true;
      }
    }
  }

  int m = 0;
  for (int i = 1; i <= n; ++i)
    if (aa.atom_active(i)) aa.active_list(++m) = i;

  if (output_control.debug && aa.active_count > 0 && aa.active_count < n) {
    write_message(" List of Active Atoms for Energy Calculations :");
    write_line("");
    std::string line;
    for (int k = 1; k <= aa.active_count; ++k) {
      line += fmt::I(aa.active_list(k), 7);
      if (k % 10 == 0 || k == aa.active_count) {
        write_line(fmt::X(3) + line);
        line.clear();
      }
    }
  }
}

}  // namespace varnos
