// Test support for the energy terms: a small molecular system built directly
// in the shared tables (coordinates, types, elements, masses, bonds, molecules,
// groups) without reading files, and a clean state of the energy tables.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "energy/energy.h"
#include "forcefield/param_tables.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos::testing {

// Every shared table at start-up, every term switch off.
inline void clean_energy_state() {
  reset_shared_tables();
  for (int k = 1; k <= ENERGY_SLOTS; ++k) term_switches.slot(k) = false;
}

// Atoms at the given positions, all active, each its own molecule, type 1,
// atomic number 6, mass 12; no bonds and no groups.
inline void place_atoms(const std::vector<std::array<double, 3>>& xyz) {
  const int n = static_cast<int>(xyz.size());
  atom_table.atom_count = n;
  atom_table.resize(n);
  atom_properties.resize(n);
  connectivity.resize(n);
  for (int i = 1; i <= n; ++i) {
    atom_table.x(i) = xyz[i - 1][0];
    atom_table.y(i) = xyz[i - 1][1];
    atom_table.z(i) = xyz[i - 1][2];
    atom_table.atom_type(i) = 1;
    atom_properties.atomic_number(i) = 6;
    atom_properties.atom_mass(i) = 12.0;
    atom_properties.atom_class(i) = 1;
    connectivity.count_12(i) = 0;
  }
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  active_atoms.atom_active(0) = false;
  active_atoms.active_count = n;
  molecules.atom_molecule.assign(n, 0);
  for (int i = 1; i <= n; ++i) molecules.atom_molecule(i) = i;
  molecules.molecule_count = n;
  atom_groups.use_groups = false;
}

// Bonds between the given pairs (1-2 lists kept ascending); atoms joined by
// bonds share the molecule of the lowest atom.
inline void bond_atoms(std::initializer_list<std::pair<int, int>> bonds) {
  Connectivity& c = connectivity;
  for (auto [a, b] : bonds) {
    for (auto [i, j] : {std::pair{a, b}, std::pair{b, a}}) {
      int& count = c.count_12(i);
      int pos = ++count;
      while (pos > 1 && c.list_12(pos - 1, i) > j) {
        c.list_12(pos, i) = c.list_12(pos - 1, i);
        --pos;
      }
      c.list_12(pos, i) = j;
    }
  }
  // Molecules as connected components, numbered by their lowest atom.
  Array1<int>& mol = molecules.atom_molecule;
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) mol(i) = i;
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= c.count_12(i); ++k) {
        const int j = c.list_12(k, i);
        if (mol(j) < mol(i)) {
          mol(i) = mol(j);
          changed = true;
        }
      }
    }
  }
}

// Atom groups: group of each atom (0 for none) and a symmetric weight table
// (all 1 unless set); ranges, members and masses as the group set-up makes them.
inline void set_groups(const std::vector<int>& group_of_atom, int group_count) {
  AtomGroups& g = atom_groups;
  const int n = atom_table.atom_count;
  g.use_groups = true;
  g.group_count = group_count;
  g.atom_group.assign(n, 0);
  g.group_mass.allocate(0, MAXGRP);
  g.group_mass.fill(0.0);
  g.group_weight.allocate(0, MAXGRP, 0, MAXGRP);
  g.group_weight.fill(1.0);
  g.group_range.allocate(1, 2, 0, MAXGRP);
  for (int k = 0; k <= MAXGRP; ++k) {
    g.group_range(1, k) = 1;
    g.group_range(2, k) = 0;
  }
  g.group_atoms.assign(n, 0);
  int pos = 0;
  for (int k = 0; k <= group_count; ++k) {
    const int first = pos + 1;
    for (int i = 1; i <= n; ++i) {
      if (group_of_atom[i - 1] != k) continue;
      g.atom_group(i) = k;
      g.group_atoms(++pos) = i;
      if (k > 0) g.group_mass(k) += atom_properties.atom_mass(i);
    }
    if (pos >= first) {
      g.group_range(1, k) = first;
      g.group_range(2, k) = pos;
    }
  }
}

inline void set_group_weight(int g1, int g2, double w) {
  atom_groups.group_weight(g1, g2) = w;
  atom_groups.group_weight(g2, g1) = w;
}

// An orthogonal periodic box of edge a without replicas.
inline void periodic_cube(double a) {
  PeriodicBox& b = periodic_box;
  b.use_periodic = true;
  b.box_orthogonal = true;
  for (int k = 1; k <= 3; ++k) {
    b.box_length(k) = a;
    b.half_box_length(k) = 0.5 * a;
    replica_cells.replica_length(k) = a;
    replica_cells.replica_half_length(k) = 0.5 * a;
  }
  b.box_volume = a * a * a;
}

// The keyword-file lines of a test.
inline void set_keywords(std::initializer_list<const char*> lines) {
  key_file.key_line_count = static_cast<int>(lines.size());
  key_file.key_lines.assign(key_file.key_line_count, std::string());
  int i = 0;
  for (const char* l : lines) {
    std::string text(l);
    text.resize(LINE_LENGTH, ' ');
    key_file.key_lines(++i) = text;
  }
}

}  // namespace varnos::testing
