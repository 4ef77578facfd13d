// Pi-system set-up: the atoms named by the PISYSTEM keyword lines, their
// connected pieces, the plane of each pi atom's p orbital and the bonds
// between pi atoms of one piece.
#include <algorithm>
#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "pisystem/pisystem.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

PiSystem pi_system;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  pi_system = PiSystem{};
});

}  // namespace

namespace {

// The numbers of the PISYSTEM lines, appended line after line; a 0 ends the
// list and the next line stores from its position on.  An atom is named by
// its number, a range by the negated first atom and the last, so every
// number lies within -n .. n.
std::vector<int> pisystem_list(int n) {
  std::vector<int> list(static_cast<std::size_t>(n) + 1, 0);  // slots 1..n
  const ValueRange atoms = signed_atom_numbers();
  int m = 0;
  for (const KeyRecord& r : key_records({"PISYSTEM"})) {
    // A refused number stops the set-up: the list would end there.
    LineValues values("PISETUP", r.line, OnRefusal::stop_after_setup);
    int slot = m + 1;
    for (; slot <= n; ++slot)
      if (!values.integer(list[static_cast<std::size_t>(slot)], atoms)) break;
    if (slot > n) values.end();
    while (m < n && list[static_cast<std::size_t>(m) + 1] != 0) ++m;
  }
  return list;
}

// Marks the atoms a .. b that lie within 1 .. n.
void mark_range(int a, int b, int n) {
  for (int i = std::max(1, a); i <= std::min(n, b); ++i) pi_system.is_pi_atom(i) = true;
}

// Connected groups of pi atoms over 1-2 connections, numbered by their
// lowest atom, each piece's atoms ascending; fills the piece tables.
void split_pieces(int n) {
  PiSystem& ps = pi_system;
  const int count = ps.pi_atom_count;
  Array1<int> label(n, 0);
  ps.pi_piece_atoms.allocate(1, count);
  std::vector<int> first_of_piece;
  int filled = 0, pieces = 0;
  for (int s = 1; s <= count; ++s) {
    const int start = ps.pi_atom_list(s);
    if (label(start) != 0) continue;
    label(start) = ++pieces;
    first_of_piece.push_back(filled + 1);
    const int first = filled + 1;
    ps.pi_piece_atoms(++filled) = start;
    for (int r = first; r <= filled; ++r) {
      const int t = ps.pi_piece_atoms(r);
      for (int k = 1; k <= connectivity.count_12(t); ++k) {
        const int v = connectivity.list_12(k, t);
        if (v < 1 || v > n || !ps.is_pi_atom(v) || label(v) != 0) continue;
        label(v) = pieces;
        ps.pi_piece_atoms(++filled) = v;
      }
    }
    std::sort(ps.pi_piece_atoms.data() + first - 1, ps.pi_piece_atoms.data() + filled);
  }
  ps.pi_piece_count = pieces;
  ps.pi_piece_range.allocate(1, 2, 1, std::max(pieces, 1));
  for (int p = 1; p <= pieces; ++p) {
    ps.pi_piece_range(1, p) = first_of_piece[static_cast<std::size_t>(p - 1)];
    ps.pi_piece_range(2, p) = p < pieces ? first_of_piece[static_cast<std::size_t>(p)] - 1 : count;
  }
  for (int i = 1; i <= count; ++i) ps.pi_atom_list(i) = ps.pi_piece_atoms(i);
}

// slot_bond(k, a): the first bond, in bond order, whose first atom is a and
// whose second atom is a's 1-2 partner in slot k (0 when there is none).
void index_slot_bonds(int n) {
  PiSystem& ps = pi_system;
  ps.slot_bond.allocate(1, MAXVAL, 1, n);
  for (int b = bond_list.bond_count; b >= 1; --b) {
    const int a = bond_list.bond_atoms(1, b), c = bond_list.bond_atoms(2, b);
    if (a < 1 || a > n) continue;
    for (int k = 1; k <= connectivity.count_12(a); ++k)
      if (connectivity.list_12(k, a) == c) ps.slot_bond(k, a) = b;
  }
}

// The bond between pi atoms a < b found first in bond order, 0 when none.
int first_bond(int a, int b) {
  for (int k = 1; k <= connectivity.count_12(a); ++k)
    if (connectivity.list_12(k, a) == b) return pi_system.slot_bond(k, a);
  return 0;
}

// Per bond, the torsions (ascending) whose two central atoms are the bond's
// atoms and both pi atoms, in compressed rows.
void index_bond_torsions(int n) {
  PiSystem& ps = pi_system;
  const int nbond = bond_list.bond_count;
  std::vector<int> central(static_cast<std::size_t>(torsion_list.torsion_count) + 1, 0);
  ps.bond_tors_start.assign(nbond + 1, 0);
  for (int t = 1; t <= torsion_list.torsion_count; ++t) {
    const int b = torsion_list.torsion_atoms(2, t), c = torsion_list.torsion_atoms(3, t);
    if (b < 1 || b > n || c < 1 || c > n || !ps.is_pi_atom(b) || !ps.is_pi_atom(c)) continue;
    const int bond = first_bond(std::min(b, c), std::max(b, c));
    if (bond == 0) continue;
    central[static_cast<std::size_t>(t)] = bond;
    ++ps.bond_tors_start(bond + 1);
  }
  ps.bond_tors_start(1) = 1;
  for (int b = 1; b <= nbond; ++b) ps.bond_tors_start(b + 1) += ps.bond_tors_start(b);
  ps.bond_tors.allocate(1, std::max(ps.bond_tors_start(nbond + 1) - 1, 1));
  std::vector<int> fill(static_cast<std::size_t>(nbond) + 1, 0);
  for (int t = 1; t <= torsion_list.torsion_count; ++t) {
    const int bond = central[static_cast<std::size_t>(t)];
    if (bond == 0) continue;
    ps.bond_tors(ps.bond_tors_start(bond) + fill[static_cast<std::size_t>(bond)]++) = t;
  }
}

}  // namespace

// Bonds between the atoms at positions first .. last of pi_atom_list, in the
// order of the positions (second position fastest), appended to pi_bond_list
// with the positions of their atoms.  position(atom) is the atom's position
// in pi_atom_list, 0 for atoms outside the range.
void list_pi_bonds(int first, int last, const std::vector<int>& position) {
  PiSystem& ps = pi_system;
  for (int i = first; i < last; ++i) {
    const int a = ps.pi_atom_list(i);
    for (int k = 1; k <= connectivity.count_12(a); ++k) {
      const int b = connectivity.list_12(k, a);
      const int j = b >= 1 && b < static_cast<int>(position.size()) ? position[static_cast<std::size_t>(b)] : 0;
      if (j <= i) continue;
      const int m = ++ps.pi_bond_count;
      if (ps.pi_bond_list.size2() < m) ps.pi_bond_list.resize(3, std::max(2 * m, 16));
      ps.pi_bond_list(1, m) = first_bond(a, b);
      ps.pi_bond_list(2, m) = i;
      ps.pi_bond_list(3, m) = j;
    }
  }
}

void pisetup() {
  PiSystem& ps = pi_system;
  const int n = atom_table.atom_count;
  ps.pi_scf_interval = 1;

  const std::vector<int> list = pisystem_list(n);
  if (n < 1 || list[1] == 0) {
    term_switches.pisystem_term = false;
    return;
  }
  term_switches.pisystem_term = true;

  // A positive entry names an atom; a negative one starts a range whose end
  // is the next entry, whatever its value.
  ps.is_pi_atom.assign(n, false);
  for (int k = 1; k <= n && list[static_cast<std::size_t>(k)] != 0;) {
    const int v = list[static_cast<std::size_t>(k)];
    if (v > 0) {
      mark_range(v, v, n);
      ++k;
    } else {
      if (k < n) mark_range(-v, list[static_cast<std::size_t>(k) + 1], n);
      k += 2;
    }
  }

  ps.pi_atom_count = 0;
  ps.pi_atom_list.allocate(1, n);
  for (int i = 1; i <= n; ++i)
    if (ps.is_pi_atom(i)) ps.pi_atom_list(++ps.pi_atom_count) = i;
  ps.pi_scf_call_count = 0;
  if (ps.pi_atom_count == 0) {
    ps.pi_piece_count = 0;
    ps.pi_bond_count = 0;
    return;
  }
  split_pieces(n);
  piplane();

  index_slot_bonds(n);
  ps.pi_bond_count = 0;
  // Only the atoms of the piece carry their positions, so that only bonds
  // within the piece are listed.
  std::vector<int> position(static_cast<std::size_t>(n) + 1, 0);
  for (int p = 1; p <= ps.pi_piece_count; ++p) {
    const int first = ps.pi_piece_range(1, p), last = ps.pi_piece_range(2, p);
    for (int i = first; i <= last; ++i) position[static_cast<std::size_t>(ps.pi_atom_list(i))] = i;
    list_pi_bonds(first, last, position);
    for (int i = first; i <= last; ++i) position[static_cast<std::size_t>(ps.pi_atom_list(i))] = 0;
  }
  index_bond_torsions(n);
}

void piplane() {
  PiSystem& ps = pi_system;
  const int n = atom_table.atom_count;
  if (ps.pi_plane_atoms.size2() < n) ps.pi_plane_atoms.resize(3, n);
  const Array1<int>& z = atom_properties.atomic_number;
  auto neighbour = [](int atom, int k) { return connectivity.list_12(k, atom); };
  auto count = [](int atom) { return connectivity.count_12(atom); };
  auto usable_reference = [&](int atom, int v, int g) {
    return atom != v && atom != g && ps.is_pi_atom(atom) && count(atom) == 3;
  };

  for (int s = 1; s <= ps.pi_atom_count; ++s) {
    const int v = ps.pi_atom_list(s);
    const int c = count(v);
    int p1 = 0, p2 = 0, p3 = 0;
    bool ok = true;
    if (c == 3) {
      p1 = neighbour(v, 1), p2 = neighbour(v, 2), p3 = neighbour(v, 3);
    } else if (c == 2 && z(v) != 6) {
      p1 = v, p2 = neighbour(v, 1), p3 = neighbour(v, 2);
    } else if (c == 2) {
      // Two-connected carbon: a plane through a trivalent pi atom nearby.
      int g = neighbour(v, 1);
      if ((count(g) == 2 && z(g) == 6) || (count(g) == 1 && z(g) == 7)) g = neighbour(v, 2);
      int r = 0;
      for (int k = 1; k <= count(v); ++k)
        if (usable_reference(neighbour(v, k), v, g)) r = neighbour(v, k);
      for (int k = 1; k <= count(g); ++k)
        if (usable_reference(neighbour(g, k), v, g)) r = neighbour(g, k);
      ok = r != 0;
      if (ok) {
        int j = neighbour(r, 1);
        if (j == v || j == g) j = neighbour(r, 2);
        p1 = v, p2 = g, p3 = j;
      }
    } else if (c == 1 && z(v) == 8) {
      const int g = neighbour(v, 1);
      int j = neighbour(g, 1);
      if (j == v) j = neighbour(g, 2);
      p1 = v, p2 = g, p3 = j;
    } else if (c == 1 && z(v) == 7) {
      const int g = neighbour(v, 1);
      int r = 0;
      for (int k = 1; k <= count(g); ++k)
        if (usable_reference(neighbour(g, k), v, v)) r = neighbour(g, k);
      ok = r != 0;
      if (ok) {
        int j = neighbour(r, 1);
        if (j == g) j = neighbour(r, 2);
        p1 = v, p2 = g, p3 = j;
      }
    } else if (c == 4) {
      p1 = v;
      int found = 0;
      for (int k = 1; k <= c; ++k) {
        const int u = neighbour(v, k);
        if (z(u) == 0) continue;
        if (++found == 1)
          p2 = u;
        else
          p3 = u;
      }
      ok = found >= 2;
    } else {
      ok = false;
    }
    if (!ok) {
      write_message(" PIPLANE  --  Failure to Define p-Orbital Plane for Atom" + fmt::I(v, 6));
      fatalstop();
    }
    ps.pi_plane_atoms(1, v) = p1;
    ps.pi_plane_atoms(2, v) = p2;
    ps.pi_plane_atoms(3, v) = p3;
  }
}

}  // namespace varnos
