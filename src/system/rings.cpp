// Rings of three to six atoms and the smallest ring through a bond, angle or
// torsion.
#include <algorithm>
#include <string>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Scans the 1-2 list of y for x, so y must be a valid atom number, while an x that matches nothing
// just gives false. The column pointer counts from zero although atoms count from one.
bool bonded(int x, int y) {
  const Connectivity& c = connectivity;
  const int* list = c.list_12.column(y);
  for (int j = 0; j < c.count_12(y); ++j)
    if (list[j] == x) return true;
  return false;
}

// The same scan over the 1-3 list of y, which lets ringsize step across two bonds at once.
bool one_three(int x, int y) {
  const Connectivity& c = connectivity;
  const int* list = c.list_13.column(y);
  for (int j = 0; j < c.count_13(y); ++j)
    if (list[j] == x) return true;
  return false;
}

// Calls visit(size, atoms) for every ring, in the order in which the closure
// tests over the angle, torsion and adjacent-torsion lists find them.  Each
// test admits one path around a ring: a three-membered ring through its lowest
// atom as the centre, a four-membered ring through the torsion about the bond
// that joins the higher atoms of its two diagonals, and one chain for each
// five- and six-membered ring.
template <class Visit>
void each_ring(Visit&& visit) {
  const AngleList& al = angle_list;
  for (int k = 1; k <= al.angle_count; ++k) {
    const int a = al.angle_atoms(1, k), c = al.angle_atoms(2, k), b = al.angle_atoms(3, k);
    // A triangle can turn up as three angles, one for each centre. Of atoms 1, 2 and 3 just the
    // angle centred on 1 passes.
    if (c < a && c < b && bonded(a, b)) {
      const int ring[3] = {a, c, b};
      visit(3, ring);
    }
  }
  const TorsionList& tl = torsion_list;
  for (int k = 1; k <= tl.torsion_count; ++k) {
    const int a = tl.torsion_atoms(1, k), b = tl.torsion_atoms(2, k), c = tl.torsion_atoms(3, k),
              d = tl.torsion_atoms(4, k);
    // The diagonals are a-c and b-d. In the ring 1-2-3-4 the torsion 1-4-3-2 passes (1 < 3 and 2 <
    // 4), and so does its reverse, so the direction in which the list holds a torsion does not
    // matter.
    if (a < c && d < b && bonded(d, a)) {
      const int ring[4] = {a, b, c, d};
      visit(4, ring);
    }
  }
  const BitorsionList& bt = bitorsion_list;
  for (int k = 1; k <= bt.bitorsion_count; ++k) {
    const int a = bt.bitorsion_atoms(1, k), b = bt.bitorsion_atoms(2, k), c = bt.bitorsion_atoms(3, k),
              d = bt.bitorsion_atoms(4, k), e = bt.bitorsion_atoms(5, k);
    // The chain is left open between the ring's lowest atom and the lower of that atom's two
    // neighbours: ring 1-2-3-4-5 passes as 1-5-4-3-2 or its reverse. The test on c rejects a chain
    // with the lowest atom in its middle.
    if (a < d && e < b && c > std::min(a, e) && bonded(e, a)) {
      const int ring[5] = {a, b, c, d, e};
      visit(5, ring);
    }
  }
  const Connectivity& conn = connectivity;
  for (int k = 1; k <= bt.bitorsion_count; ++k) {
    const int a = bt.bitorsion_atoms(1, k), b = bt.bitorsion_atoms(2, k), c = bt.bitorsion_atoms(3, k),
              d = bt.bitorsion_atoms(4, k), e = bt.bitorsion_atoms(5, k);
    const int highest = std::max({a, b, c, d, e});
    for (int p = 1; p <= conn.count_12(a); ++p) {
      const int f = conn.list_12(p, a);
      // The ring is opened at its highest atom: 1-2-3-4-5 closes through 6, while 2-3-4-5-6 is
      // refused with 1. The test also keeps f from being an atom already in the chain.
      if (f > highest && bonded(f, e)) {
        const int ring[6] = {a, b, c, d, e, f};
        visit(6, ring);
      }
    }
  }
}

void list_rings(int size, int count, const Array2<int>& atoms) {
  static const char* const heading[] = {"Three", "Four", "Five", "Six"};
  write_message(std::string(" ") + heading[size - 3] + "-Membered Rings in the Structure :");
  // Atom columns are six wide, so each further atom moves their centre, and the heading, by three.
  write_message(fmt::X(11) + "Ring" + fmt::X(14 + 3 * (size - 3)) + "Atoms in Ring");
  write_line("");
  for (int k = 1; k <= count; ++k) {
    std::string line = fmt::X(9) + fmt::I(k, 5) + fmt::X(10);
    for (int j = 1; j <= size; ++j) line += fmt::I(atoms(j, k), 6);
    write_line(line);
  }
}

}  // namespace

void rings() {
  RingList& rl = ring_list;
  // The filling pass raises these counts to number its columns, so they must start from zero on
  // every call.
  rl.ring3_count = rl.ring4_count = rl.ring5_count = rl.ring6_count = 0;
  // A zero count is taken as a list not yet built, so a structure without such terms calls the
  // builder again each time.
  if (bond_list.bond_count == 0) bonds();
  if (angle_list.angle_count == 0) angles();
  if (torsion_list.torsion_count == 0) torsions();
  if (bitorsion_list.bitorsion_count == 0) bitors();

  // The first pass only counts, indexed directly by ring size, so that the tables can be sized
  // exactly.
  int found[7] = {};
  each_ring([&found](int size, const int*) { ++found[size]; });
  static const char* const message[] = {
      " RINGS  --  Too many 3-Membered Rings", " RINGS  --  Too many 4-Membered Rings",
      " RINGS  --  Too many 5-Membered Rings", " RINGS  --  Too many 6-Membered Rings"};
  for (int size = 3; size <= 6; ++size) {
    // The limit holds for each size separately, and exactly MAXRING rings still pass.
    if (found[size] > MAXRING) {
      write_message(message[size - 3]);
      fatalstop();
    }
  }

  Array2<int>* atoms[7] = {nullptr, nullptr, nullptr, &rl.ring3_atoms, &rl.ring4_atoms, &rl.ring5_atoms,
                           &rl.ring6_atoms};
  int* counts[7] = {nullptr, nullptr, nullptr, &rl.ring3_count, &rl.ring4_count, &rl.ring5_count, &rl.ring6_count};
  for (int size = 3; size <= 6; ++size) atoms[size]->allocate(1, size, 1, found[size]);
  // The term lists must not change between the two passes, since the columns were sized by the
  // first.
  each_ring([&](int size, const int* ring) {
    const int m = ++*counts[size];
    for (int j = 1; j <= size; ++j) (*atoms[size])(j, m) = ring[j - 1];
  });

  if (output_control.debug) {
    for (int size = 3; size <= 6; ++size)
      if (*counts[size] > 0) list_rings(size, *counts[size], *atoms[size]);
  }
}

// Gives 3, 4 or 5 for the smallest ring its tests find, or 0 if none. A bond passes c and d as
// zero, an angle d. The 1-2 and 1-3 lists must already be filled.
void ringsize(int& size, int a, int b, int c, int d) {
  const Connectivity& conn = connectivity;
  const int n = atom_table.atom_count;
  size = 0;
  auto atom = [n](int k) { return k >= 1 && k <= n; };

  // The term's kind is given by its last non-zero atom; its atoms must form a
  // chain whose end atoms have a further bonded atom each.
  const int kind = d != 0 ? 4 : (c != 0 ? 3 : 2);
  // This must precede the calls to bonded, which index by atom number unchecked. A zero c with a
  // non-zero d counts as a torsion and returns 0.
  if (!atom(a) || !atom(b) || (kind >= 3 && !atom(c)) || (kind == 4 && !atom(d))) return;
  const int last = kind == 4 ? d : (kind == 3 ? c : b);
  if (conn.count_12(a) < 2 || conn.count_12(last) < 2) return;
  if (!bonded(b, a)) return;
  if (kind >= 3 && !bonded(c, b)) return;
  if (kind == 4 && !bonded(d, c)) return;

  const int* list_a = conn.list_12.column(a);
  const int na = conn.count_12(a);
  if (kind == 2) {
    const int* list_b = conn.list_12.column(b);
    const int nb = conn.count_12(b);
    // A shared neighbour closes a triangle. Sizes are tried upwards and the first hit returns.
    for (int p = 0; p < na; ++p)
      if (bonded(list_a[p], b)) {
        size = 3;
        return;
      }
    for (int p = 0; p < na; ++p) {
      // Without leaving out b, its own bonds would pass for the far side of a four-membered ring.
      if (list_a[p] == b) continue;
      for (int q = 0; q < nb; ++q)
        if (list_b[q] != a && bonded(list_a[p], list_b[q])) {
          size = 4;
          return;
        }
    }
    // In a five-membered ring the atom opposite the bond is two bonds from both ends, as atom 4 is
    // for bond 1-2 in 1-2-3-4-5.
    const int* list13_a = conn.list_13.column(a);
    for (int p = 0; p < conn.count_13(a); ++p)
      if (one_three(list13_a[p], b)) {
        size = 5;
        return;
      }
  } else if (kind == 3) {
    if (bonded(c, a)) {
      size = 3;
      return;
    }
    // b is already bonded to c, so admitting it would report four for every open angle.
    for (int p = 0; p < na; ++p)
      if (list_a[p] != b && bonded(list_a[p], c)) {
        size = 4;
        return;
      }
    for (int p = 0; p < na; ++p)
      if (list_a[p] != b && one_three(list_a[p], c)) {
        size = 5;
        return;
      }
  } else {
    // A ring holding all four atoms has at least four members, so the tests start with the closing
    // bond.
    if (bonded(d, a)) {
      size = 4;
      return;
    }
    for (int p = 0; p < na; ++p)
      if (list_a[p] != b && bonded(list_a[p], d)) {
        size = 5;
        return;
      }
  }
}

}  // namespace varnos
