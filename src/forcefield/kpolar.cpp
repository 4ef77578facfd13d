// Dipole polarizabilities and Thole damping values of the atoms, the
// reduction of the multipole arrays to the sites that carry a multipole or a
// polarizability, and the polarisation groups: each atom's own group and the
// groups one, two and three bonds away.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/mpole_frames.h"
#include "forcefield/param_tables.h"
#include "forcefield/type_or_atom.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// A POLARIZE record of the keyword file: the type (or minus the atom number)
// and the values after it.
struct PolarizeRecord {
  int number = 0;
  double alpha = 0.0, damp = 0.0;
  int groups[MAXPOLGRP] = {};
};

// Reads the POLARIZE records: a type record gives the polarizability, the
// damping value (preset -1) and up to MAXPOLGRP group types (0 ends them); a
// record of a specific atom the polarizability and the damping value (preset
// 0).  Records refused leave nothing.
std::vector<PolarizeRecord> read_polarize_records() {
  std::vector<PolarizeRecord> records;
  for (const KeyRecord& record : key_records({"POLARIZE"})) {
    LineValues values("KPOLAR", record.line, OnRefusal::stop_after_setup);
    PolarizeRecord p;
    if (read_type_or_atom(values, p.number)) {
      p.damp = p.number > 0 ? -1.0 : 0.0;
      values.real(p.alpha, {}, Presence::required);
      values.real(p.damp);
      if (p.number > 0)
        for (int& g : p.groups)
          if (!values.integer(g, values_between(0, MAXTYP).named("Atom Types"))) break;
    }
    values.end();
    if (!values.refused()) records.push_back(p);
  }
  return records;
}

// Type records into the per-type table.
void type_records(const std::vector<PolarizeRecord>& records) {
  PrmPolarize& prm = prm_polarize;
  AdditionalListing listing(" Additional Atomic Dipole Polarizability Parameters :",
                            fmt::X(5) + "Atom Type" + fmt::X(11) + "Alpha" + fmt::X(8) + "Damp" + fmt::X(5) +
                                "Group Atom Types");
  for (const PolarizeRecord& p : records) {
    if (p.number < 0) continue;
    const int t = p.number;
    prm.prm_polarize_alpha(t) = p.alpha;
    prm.prm_polarize_damp(t) = p.damp;
    std::string line = fmt::X(4) + fmt::I(t, 6) + fmt::X(10) + fmt::F(p.alpha, 10, 3) + fmt::X(2) +
                       fmt::F(p.damp, 10, 3) + fmt::X(7);
    for (int j = 1; j <= MAXPOLGRP; ++j) {
      const int g = p.groups[j - 1];
      prm.prm_polarize_group_types(j, t) = g;
      if (g == 0) break;
      line += fmt::I(g, 5);
    }
    listing.line(line);
  }
}

// Lists the records of specific atoms; the title stands even while
// parameter listings are suppressed.
void list_atom_records(const std::vector<PolarizeRecord>& records) {
  HeadingBlock listing(" Additional Dipole Polarizabilities for Specific Atoms :",
                       fmt::X(6) + "Atom" + fmt::X(15) + "Alpha" + fmt::X(8) + "Damp");
  for (const PolarizeRecord& p : records) {
    if (p.number > 0) continue;
    listing.start();
    if (!output_control.suppress_listings)
      listing.line(fmt::X(4) + fmt::I(-p.number, 6) + fmt::X(10) + fmt::F(p.alpha, 10, 3) + fmt::X(2) +
                   fmt::F(p.damp, 10, 3));
  }
}

// Sorted list without repeats.
void sort_unique(std::vector<int>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Packs per-atom lists into a table of counts and (member, atom) entries.
void pack_groups(const std::vector<std::vector<int>>& lists, const std::vector<int>& counts, Array1<int>& count,
                 Array2<int>& atoms) {
  const int n = static_cast<int>(counts.size()) - 1;
  int widest = 1;
  for (int i = 1; i <= n; ++i) widest = std::max(widest, counts[static_cast<std::size_t>(i)]);
  count.assign(n, 0);
  atoms.assign(widest, n, 0);
  for (int i = 1; i <= n; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    count(i) = counts[ui];
    for (int j = 1; j <= counts[ui]; ++j) atoms(j, i) = lists[ui][static_cast<std::size_t>(j - 1)];
  }
}

}  // namespace

void kpolar() {
  const std::vector<PolarizeRecord> records = read_polarize_records();
  type_records(records);
  list_atom_records(records);

  // The assignment, for the terms that use polarizabilities.
  if (!(term_switches.polarizeterm || term_switches.solvateterm)) return;

  const int n = atom_table.atom_count;
  PolarSites& p = polar_sites;
  const PrmPolarize& prm = prm_polarize;
  p.polar_alpha.assign(n, 0.0);
  p.polar_damp.assign(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int t = atom_table.atom_type(i);
    if (t < 1 || t > MAXTYP) continue;
    p.polar_alpha(i) = prm.prm_polarize_alpha(t);
    p.polar_damp(i) = prm.prm_polarize_damp(t);
  }
  // Specific atoms, over the values their types gave.
  for (const PolarizeRecord& r : records) {
    if (r.number > 0) continue;
    p.polar_alpha(-r.number) = r.alpha;
    p.polar_damp(-r.number) = r.damp;
  }

  reduce_multipole_sites(true);
  p.polar_alpha_root6.assign(n, 0.0);
  for (int k = 1; k <= mpole_sites.mpole_count; ++k)
    p.polar_alpha_root6(k) = p.polar_damp(k) == 0.0 ? 0.0 : std::pow(p.polar_alpha(k), 1.0 / 6.0);

  polargrp();
  mpolechiral();

  TermSwitches& t = term_switches;
  if (mpole_sites.mpole_count == 0) t.mpoleterm = false;
  if (p.polar_count == 0) t.polarizeterm = false;
}

void polargrp() {
  const int n = atom_table.atom_count;
  const Connectivity& c = connectivity;
  const Array1<int>& type = atom_table.atom_type;
  const std::size_t size = static_cast<std::size_t>(n) + 1;

  // Own groups while they are built.  The storage of an atom's group never
  // shrinks: a copy of a shorter group leaves the later positions as they
  // were, and the closure reads up to the count the group had before it.
  std::vector<std::vector<int>> own(size);
  std::vector<int> own_count(size, 0);

  // Direct groups: the atom and its bonded atoms of the group types of its
  // type (at most 1 + 8 x 8 members, within the capacity).
  for (int i = 1; i <= n; ++i) {
    std::vector<int>& g = own[static_cast<std::size_t>(i)];
    g.push_back(i);
    const int t = type(i);
    for (int k = 1; k <= c.count_12(i); ++k) {
      const int j = c.list_12(k, i);
      for (int s = 1; s <= MAXPOLGRP && t >= 1 && t <= MAXTYP; ++s) {
        const int gt = prm_polarize.prm_polarize_group_types(s, t);
        if (gt == 0) break;
        if (type(j) == gt) g.push_back(j);
      }
    }
    own_count[static_cast<std::size_t>(i)] = static_cast<int>(g.size());
  }

  // Closure: an atom whose group holds a lower-numbered atom takes that
  // atom's completed group; any other atom gathers the groups of its members
  // until nothing new joins.
  std::vector<int> mark(size, 0);
  for (int i = 1; i <= n; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    const int c0 = own_count[ui];
    bool done = false;
    for (int j = 0; j < c0; ++j) {
      const int m = own[ui][static_cast<std::size_t>(j)];
      if (m < i) {
        const std::vector<int>& from = own[static_cast<std::size_t>(m)];
        const int cm = own_count[static_cast<std::size_t>(m)];
        std::vector<int>& to = own[ui];
        if (static_cast<int>(to.size()) < cm) to.resize(static_cast<std::size_t>(cm));
        std::copy(from.begin(), from.begin() + cm, to.begin());
        own_count[ui] = cm;
        done = true;
      } else {
        mark[static_cast<std::size_t>(m)] = i;
      }
    }
    if (done) continue;
    bool overflow = false;
    for (int start = 0, end = c0; start < end && !overflow; start = end, end = own_count[ui]) {
      for (int j = start; j < end && !overflow; ++j) {
        const std::size_t member = static_cast<std::size_t>(own[ui][static_cast<std::size_t>(j)]);
        const int count = own_count[member];
        for (int q = 0; q < count; ++q) {
          const int k = own[member][static_cast<std::size_t>(q)];
          if (mark[static_cast<std::size_t>(k)] == i) continue;
          if (own_count[ui] == MAXPOLAR_GROUP) {
            overflow = true;
            break;
          }
          own[ui].push_back(k);
          ++own_count[ui];
          mark[static_cast<std::size_t>(k)] = i;
        }
      }
    }
    if (overflow) {
      table_full(" POLARGRP  --  Too many Atoms in Polarization Group");
      break;
    }
    std::sort(own[ui].begin(), own[ui].begin() + own_count[ui]);
  }
  pack_groups(own, own_count, polar_groups.polgroup_count, polar_groups.polgroup_atoms);

  // The groups one, two and three bonds away, each from the one before.
  std::vector<std::vector<int>> g12(size), g13(size), g14(size);
  std::vector<int> count12(size, 0), count13(size, 0), count14(size, 0);
  std::vector<int> list;
  auto mark_all = [&mark](const std::vector<int>& members, int count, int i) {
    for (int q = 0; q < count; ++q) mark[static_cast<std::size_t>(members[static_cast<std::size_t>(q)])] = i;
  };
  // Keeps the list as atom i's group of the stage, or reports and ends the stage.
  auto keep = [&list](std::vector<std::vector<int>>& groups, std::vector<int>& counts, int i,
                      const char* overflow) {
    sort_unique(list);
    if (static_cast<int>(list.size()) > MAXPOLAR_GROUP1X) {
      table_full(overflow);
      return false;
    }
    groups[static_cast<std::size_t>(i)] = list;
    counts[static_cast<std::size_t>(i)] = static_cast<int>(list.size());
    return true;
  };

  std::fill(mark.begin(), mark.end(), 0);
  std::vector<int> outside;
  for (int i = 1; i <= n; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    mark_all(own[ui], own_count[ui], i);
    outside.clear();
    for (int q = 0; q < own_count[ui]; ++q) {
      const int m = own[ui][static_cast<std::size_t>(q)];
      for (int k = 1; k <= c.count_12(m); ++k) {
        const int j = c.list_12(k, m);
        if (mark[static_cast<std::size_t>(j)] != i) outside.push_back(j);
      }
    }
    list.clear();
    for (int j : outside) {
      const std::size_t uj = static_cast<std::size_t>(j);
      list.insert(list.end(), own[uj].begin(), own[uj].begin() + own_count[uj]);
    }
    if (!keep(g12, count12, i, " POLARGRP  --  Too many Atoms in 1-2 Polarization Group")) break;
  }

  // Members of the 1-2 groups of the members of a group, except marked atoms.
  auto gather = [&](const std::vector<int>& from, int count, int i) {
    list.clear();
    for (int q = 0; q < count; ++q) {
      const std::size_t m = static_cast<std::size_t>(from[static_cast<std::size_t>(q)]);
      for (int r = 0; r < count12[m]; ++r) {
        const int k = g12[m][static_cast<std::size_t>(r)];
        if (mark[static_cast<std::size_t>(k)] != i) list.push_back(k);
      }
    }
  };
  std::fill(mark.begin(), mark.end(), 0);
  for (int i = 1; i <= n; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    mark_all(own[ui], own_count[ui], i);
    mark_all(g12[ui], count12[ui], i);
    gather(g12[ui], count12[ui], i);
    if (!keep(g13, count13, i, " POLARGRP  --  Too many Atoms in 1-3 Polarization Group")) break;
  }
  std::fill(mark.begin(), mark.end(), 0);
  for (int i = 1; i <= n; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    mark_all(own[ui], own_count[ui], i);
    mark_all(g12[ui], count12[ui], i);
    mark_all(g13[ui], count13[ui], i);
    gather(g13[ui], count13[ui], i);
    if (!keep(g14, count14, i, " POLARGRP  --  Too many Atoms in 1-4 Polarization Group")) break;
  }
  PolarGroups& pg = polar_groups;
  pack_groups(g12, count12, pg.polgroup12_count, pg.polgroup12_atoms);
  pack_groups(g13, count13, pg.polgroup13_count, pg.polgroup13_atoms);
  pack_groups(g14, count14, pg.polgroup14_count, pg.polgroup14_atoms);
}

}  // namespace varnos
