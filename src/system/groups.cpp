#include "system/groups.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/molecules.h"
#include "system/periodic_box.h"

namespace varnos {

AtomGroups atom_groups;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  atom_groups = AtomGroups{};
});

}  // namespace

namespace {

constexpr int kGroupLineEntries = 20;

struct GroupSelection {
  int first = 0, second = 0;
  double weight = 1.0;
};

[[noreturn]] void too_many_groups() {
  write_message(" CLUSTER  --  Too many Atom Groups; Increase MAXGRP");
  fatalstop();
}

// The numbers that name a group: group 0 holds the atoms of no GROUP line.
ValueRange group_numbers() { return values_between(0, MAXGRP).named("Group Numbers"); }

// One GROUP line: the group number, then up to 20 entries, where a positive
// entry names an atom and a negative entry with the next one names a range
// (from the magnitude of the first through that of the second), so every
// entry is a signed atom number.  A line with a refused value places no atom
// and returns false.
bool read_group_line(int line_number, int& group_count) {
  AtomGroups& g = atom_groups;
  LineValues values("CLUSTER", line_number, OnRefusal::stop_after_setup);
  int group = 0;
  values.integer(group, group_numbers(), Presence::required);

  int entries[kGroupLineEntries + 1] = {};
  const ValueRange atoms = signed_atom_numbers();
  for (int i = 1; i <= kGroupLineEntries; ++i)
    if (!values.integer(entries[i], atoms, i == 1 ? Presence::required : Presence::optional)) break;
  const std::string more = values.next_value();
  if (values.count() == 1 + kGroupLineEntries && !more.empty() && more != ",")
    values.refuse(more, "is an Extra Value",
                  "Only " + std::to_string(kGroupLineEntries) + " Atom Numbers are Read from a GROUP Line");
  values.end();
  if (values.refused()) return false;
  group_count = std::max(group_count, group);

  for (int i = 1; i <= kGroupLineEntries && entries[i] != 0; ++i) {
    if (entries[i] > 0) {
      g.atom_group(entries[i]) = group;
    } else {
      // A range start in the last place has no end on the line: like a range
      // whose end lies below its start, it names no atom.
      const int start = -entries[i];
      const int end = i < kGroupLineEntries ? std::abs(entries[i + 1]) : 0;
      for (int k = start; k <= end; ++k) g.atom_group(k) = group;
      ++i;
    }
  }
  return true;
}

}  // namespace

void cluster() {
  AtomGroups& g = atom_groups;
  const int n = atom_table.atom_count;
  g.use_groups = g.use_intra_groups = g.use_inter_groups = false;
  g.group_count = 0;
  g.atom_group.allocate(0, n);  // entry 0 stands for "no atom" and is in group 0
  g.group_atoms.assign(n, 0);

  std::vector<GroupSelection> selections;
  int largest = 0;  // largest group number named anywhere
  for (const KeyRecord& r : key_records({"GROUP", "GROUP-MOLECULE", "GROUP-SELECT", "GROUP-INTRA", "GROUP-INTER"})) {
    const int i = r.line;
    const std::string& keyword = r.keyword;
    // A line with a refused value does nothing: the set-up names it, goes
    // on and stops at its end.  The switches take no value.
    auto no_value = [i] {
      LineValues values("CLUSTER", i, OnRefusal::stop_after_setup);
      values.end();
      return !values.refused();
    };
    if (keyword == "GROUP") {
      if (read_group_line(i, largest)) g.use_groups = true;
    } else if (keyword == "GROUP-MOLECULE") {
      if (!no_value()) continue;
      g.use_groups = true;
      g.use_inter_groups = true;
      g.use_intra_groups = false;
      if (molecules.molecule_count > MAXGRP) too_many_groups();
      for (int k = 1; k <= n; ++k) g.atom_group(k) = molecules.atom_molecule(k);
      largest = std::max(largest, molecules.molecule_count);
    } else if (keyword == "GROUP-SELECT") {
      GroupSelection s;
      double w = -1.0;
      LineValues values("CLUSTER", i, OnRefusal::stop_after_setup);
      if (values.integer(s.first, group_numbers(), Presence::required) &&
          values.integer(s.second, group_numbers(), Presence::required))
        values.real(w);
      values.end();
      if (values.refused()) continue;
      s.weight = w < 0.0 ? 1.0 : w;
      selections.push_back(s);
      largest = std::max({largest, s.first, s.second});
      g.use_inter_groups = false;
    } else if (keyword == "GROUP-INTRA") {
      if (!no_value()) continue;
      g.use_intra_groups = true;
      g.use_inter_groups = false;
    } else if (keyword == "GROUP-INTER") {
      if (!no_value()) continue;
      g.use_inter_groups = true;
      g.use_intra_groups = false;
    }
  }

  // Tables over groups 0 .. the largest group named (at most MAXGRP): every
  // weight 1 and every range empty, then the selections in file order.
  g.group_weight.allocate(0, largest, 0, largest);
  g.group_weight.fill(1.0);
  g.group_range.allocate(1, 2, 0, largest);
  for (int k = 0; k <= largest; ++k) {
    g.group_range(1, k) = 1;
    g.group_range(2, k) = 0;
  }
  g.group_mass.allocate(0, largest);
  for (const GroupSelection& s : selections) {
    g.group_weight(s.first, s.second) = s.weight;
    g.group_weight(s.second, s.first) = s.weight;
  }

  if (g.use_groups) {
    // Atoms ordered by group, ascending within each group.
    std::vector<int> size(static_cast<std::size_t>(largest) + 1, 0);
    for (int i = 1; i <= n; ++i) {
      ++size[g.atom_group(i)];
      g.group_count = std::max(g.group_count, g.atom_group(i));
    }
    int position = 0;
    for (int k = 0; k <= largest; ++k) {
      if (size[k] == 0) continue;
      g.group_range(1, k) = position + 1;
      g.group_range(2, k) = position;
      position += size[k];
    }
    for (int i = 1; i <= n; ++i) g.group_atoms(++g.group_range(2, g.atom_group(i))) = i;
  }

  const int count = g.group_count;
  if (g.use_intra_groups || g.use_inter_groups) {
    const double same = g.use_intra_groups ? 1.0 : 0.0;
    for (int i = 0; i <= count; ++i)
      for (int k = 0; k <= count; ++k) g.group_weight(i, k) = i == k ? same : 1.0 - same;
  }
  for (int i = 0; i <= count; ++i) {
    if (g.group_range(2, i) >= g.group_range(1, i)) continue;
    for (int k = 0; k <= count; ++k) {
      g.group_weight(i, k) = 0.0;
      g.group_weight(k, i) = 0.0;
    }
  }

  if (g.use_intra_groups) {
    periodic_box.use_periodic = false;
    periodic_box.use_replicas = false;
    cutoffkeys();
  }

  for (int k = 1; k <= count; ++k) {
    double sum = 0.0;
    for (int j = g.group_range(1, k); j <= g.group_range(2, k); ++j)
      sum += atom_properties.atom_mass(g.group_atoms(j));
    g.group_mass(k) = sum;
  }

  if (output_control.debug && g.use_groups) {
    for (int k = 1; k <= count; ++k) {
      if (g.group_range(2, k) < g.group_range(1, k)) continue;
      write_message(" List of Atoms in Group" + fmt::I(k, 3) + " :");
      write_line("");
      std::string row;
      int in_row = 0;
      for (int j = g.group_range(1, k); j <= g.group_range(2, k); ++j) {
        if (in_row == 0) row = "   ";
        row += fmt::I(g.group_atoms(j), 7);
        if (++in_row == 10) {
          write_line(row);
          in_row = 0;
        }
      }
      if (in_row > 0) write_line(row);
    }
    bool header = false;
    for (int i = 1; i <= count; ++i) {
      for (int k = i; k <= count; ++k) {
        if (g.group_weight(i, k) == 0.0) continue;
        if (!header) {
          write_message(" Active Sets of Intra- and InterGroup Interactions :");
          write_line("");
          write_line(fmt::X(11) + "Groups" + fmt::X(15) + "Type" + fmt::X(14) + "Weight");
          write_line("");
          header = true;
        }
        write_line(fmt::X(5) + fmt::I(i, 6) + fmt::I(k, 6) + fmt::X(12) + (i == k ? "IntraGroup" : "InterGroup") +
                   fmt::X(5) + fmt::F(g.group_weight(i, k), 12, 4));
      }
    }
  }
}

void groupweight(bool& proceed, double& weight, int i1, int i2, int i3, int i4, int i5, int i6) {
  const AtomGroups& g = atom_groups;
  const int atoms[6] = {i1, i2, i3, i4, i5, i6};
  int count = 0;
  for (int k = 0; k < 6; ++k)
    if (atoms[k] != 0) count = k + 1;
  weight = 0.0;
  proceed = false;
  if (count == 0) return;
  int lo = g.atom_group(atoms[0]), hi = lo;
  for (int k = 1; k < count; ++k) {
    const int grp = g.atom_group(atoms[k]);
    lo = std::min(lo, grp);
    hi = std::max(hi, grp);
  }
  for (int k = 0; k < count; ++k) {
    const int grp = g.atom_group(atoms[k]);
    if (grp != lo && grp != hi) return;
  }
  weight = g.group_weight(lo, hi);
  proceed = weight != 0.0;
}

}  // namespace varnos
