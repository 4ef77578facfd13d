/*
 * Derives the neighbour shells and the numbered bond, angle, torsion and adjacent torsion lists
 * from the 1-2 lists, which must be filled first. The results go to global tables that are emptied
 * for a new run. attach and bonds and angles each need only the 1-2 lists, but torsions walks the
 * bond list and bitors the angle list, so these come after bonds and angles. The list builders
 * count first, stop the run when a limit is exceeded, then allocate to the exact count and fill.
 */
#include "system/topology.h"

#include <string>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sorting.h"
#include "system/atoms.h"

namespace varnos {

Connectivity connectivity;
BondList bond_list;
AngleList angle_list;
TorsionList torsion_list;
BitorsionList bitorsion_list;
RingList ring_list;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  connectivity = Connectivity{};
  bond_list = BondList{};
  angle_list = AngleList{};
  torsion_list = TorsionList{};
  bitorsion_list = BitorsionList{};
  ring_list = RingList{};
});

}  // namespace

// Must run before attach, which writes into these columns without sizing them. The 1-3 to 1-5 slot
// counts match the capacities that attach_shell checks.
void Connectivity::resize(int n) {
  count_12.resize(n);
  count_13.resize(n);
  count_14.resize(n);
  count_15.resize(n);
  list_12.resize(MAXVAL, n);
  list_13.resize(MAXVAL2, n);
  list_14.resize(MAXVAL3, n);
  list_15.resize(MAXVAL4, n);
}

namespace {

// Looks only at the first count entries, so the zero padding behind them is not compared.
bool listed(const int* list, int count, int atom) {
  for (int j = 0; j < count; ++j)
    if (list[j] == atom) return true;
  return false;
}

// Builds the 1-3 (shell 3), 1-4 (shell 4) or 1-5 (shell 5) list of every
// atom: the bonded atoms of the entries of its next shorter list that are not
// the atom itself and are in none of its shorter lists.
void attach_shell(int shell) {
  Connectivity& c = connectivity;
  Array1<int>& count = shell == 3 ? c.count_13 : (shell == 4 ? c.count_14 : c.count_15);
  Array2<int>& list = shell == 3 ? c.list_13 : (shell == 4 ? c.list_14 : c.list_15);
  // The shell is grown by one bond from the list just inside it, which must therefore be complete
  // for every atom.
  const Array1<int>& inner_count = shell == 3 ? c.count_12 : (shell == 4 ? c.count_13 : c.count_14);
  const Array2<int>& inner_list = shell == 3 ? c.list_12 : (shell == 4 ? c.list_13 : c.list_14);
  const int capacity = shell == 3 ? MAXVAL2 : (shell == 4 ? MAXVAL3 : MAXVAL4);
  const int n = atom_table.atom_count;
  for (int i = 1; i <= n; ++i) {
    int* own = list.column(i);
    // The whole column is cleared, so slots past the new count read 0 even where an earlier list
    // was longer.
    for (int j = 0; j < capacity; ++j) own[j] = 0;
    int m = 0;
    const int* inner = inner_list.column(i);
    for (int j = 0; j < inner_count(i); ++j) {
      const int k = inner[j];
      const int* partners = c.list_12.column(k);
      for (int p = 0; p < c.count_12(k); ++p) {
        const int a = partners[p];
        // Drops the step back to i and atoms already reached by a shorter path: in a three-ring
        // 1-2-3, atom 3 is bonded to 1 and so is no 1-3 partner of it. The list being built is not
        // searched, so in a four-ring 1-2-3-4 atom 1 gets atom 3 twice, through 2 and through 4.
        if (a == i || listed(c.list_12.column(i), c.count_12(i), a)) continue;
        if (shell >= 4 && listed(c.list_13.column(i), c.count_13(i), a)) continue;
        if (shell == 5 && listed(c.list_14.column(i), c.count_14(i), a)) continue;
        // Tested before the store, so a full column ends the run instead of spilling into the next
        // atom's column.
        if (m == capacity) {
          write_message(" ATTACH  --  Too many 1-" + std::to_string(shell) + " Connected Atoms Attached to Atom" +
                        fmt::I(i, 6));
          fatalstop();
        }
        own[m++] = a;
      }
    }
    count(i) = m;
    // Sorts just the m filled slots, which keeps the zeros at the end.
    sortint(m, own);
  }
}

[[noreturn]] void overflow(const char* message) {
  write_message(message);
  fatalstop();
}

// Calls visit(a, b, c, d) for every torsion about every bond in bond order.
template <class Visit>
void each_torsion(Visit&& visit) {
  const Connectivity& c = connectivity;
  // Each bond stands once in the list, so each torsion is visited in one direction only: in the
  // chain 1-2-3-4, bond 2-3 gives 1, 2, 3, 4 and not its reverse.
  for (int k = 1; k <= bond_list.bond_count; ++k) {
    const int b = bond_list.bond_atoms(1, k), cc = bond_list.bond_atoms(2, k);
    for (int p = 1; p <= c.count_12(b); ++p) {
      const int a = c.list_12(p, b);
      if (a == cc) continue;
      for (int q = 1; q <= c.count_12(cc); ++q) {
        const int d = c.list_12(q, cc);
        // d equals a when the bond lies in a three-ring, which would close the torsion on itself.
        if (d != b && d != a) visit(a, b, cc, d);
      }
    }
  }
}

// Calls visit(a, b, c, d, e) for every chain of two overlapping torsions, by angle order.
template <class Visit>
void each_bitorsion(Visit&& visit) {
  const Connectivity& c = connectivity;
  for (int k = 1; k <= angle_list.angle_count; ++k) {
    const int b = angle_list.angle_atoms(1, k), cc = angle_list.angle_atoms(2, k), d = angle_list.angle_atoms(3, k);
    for (int p = 1; p <= c.count_12(b); ++p) {
      const int a = c.list_12(p, b);
      // Both end atoms are kept distinct from the rest of the chain. a equals d, or e equals b, in
      // a three-ring, and e equals a in a four-ring.
      if (a == cc || a == d) continue;
      for (int q = 1; q <= c.count_12(d); ++q) {
        const int e = c.list_12(q, d);
        if (e != cc && e != b && e != a) visit(a, b, cc, d, e);
      }
    }
  }
}

}  // namespace

void attach() {
  // The order matters: shell 4 extends and excludes by the 1-3 lists, shell 5 by the 1-4 lists as
  // well.
  attach_shell(3);
  attach_shell(4);
  attach_shell(5);
}

void bonds() {
  const Connectivity& c = connectivity;
  const int n = atom_table.atom_count;
  BondList& bl = bond_list;
  // A bond stands in the lists of both its atoms and is counted from the lower one. The wide type
  // lets the total be compared with the limit before it goes into an int.
  long long count = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= c.count_12(i); ++j)
      if (c.list_12(j, i) > i) ++count;
  if (count > MAXBND) overflow(" BONDS  --  Too many Bonds; Increase MAXBND");

  bl.bond_count = 0;
  bl.bond_atoms.allocate(1, 2, 1, count);
  bl.atom_bonds.allocate(1, MAXVAL, 1, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= c.count_12(i); ++j) {
      const int k = c.list_12(j, i);
      // Numbers follow the lower atom, then its slot order: bonds 1-2, 1-3 and 2-3 become 1, 2 and
      // 3 when atom 1 lists 2 before 3.
      if (k <= i) continue;
      const int m = ++bl.bond_count;
      bl.bond_atoms(1, m) = i;
      bl.bond_atoms(2, m) = k;
      bl.atom_bonds(j, i) = m;
      // Finds the slot of i in the partner's list, so the bond number can be looked up from either
      // end.
      for (int p = 1; p <= c.count_12(k); ++p)
        if (c.list_12(p, k) == i) bl.atom_bonds(p, k) = m;
    }
  }
}

void angles() {
  const Connectivity& c = connectivity;
  const int n = atom_table.atom_count;
  AngleList& al = angle_list;
  long long count = 0;
  // One angle for each pair of bonded atoms: four partners give 4 * 3 / 2 = 6, one or none gives
  // 0.
  for (int k = 1; k <= n; ++k) count += static_cast<long long>(c.count_12(k)) * (c.count_12(k) - 1) / 2;
  if (count > MAXANG) overflow(" ANGLES  --  Too many Bond Angles; Increase MAXANG");

  al.angle_count = 0;
  al.angle_atoms.allocate(1, 4, 1, count);
  al.atom_angles.allocate(1, MAXVAL_ANGLES, 1, n);
  for (int k = 1; k <= n; ++k) {
    const int nk = c.count_12(k);
    int slot = 0;
    for (int p = 1; p < nk; ++p) {
      for (int q = p + 1; q <= nk; ++q) {
        const int m = ++al.angle_count;
        al.angle_atoms(1, m) = c.list_12(p, k);
        al.angle_atoms(2, m) = k;
        al.angle_atoms(3, m) = c.list_12(q, k);
        // With exactly three bonded atoms the fourth entry is the one outside the angle.
        al.angle_atoms(4, m) = nk == 3 ? c.list_12(6 - p - q, k) : 0;
        // Slots fill in pair order (1,2), (1,3), ..., (2,3), so a centre's angles carry
        // consecutive numbers.
        al.atom_angles(++slot, k) = m;
      }
    }
  }
}

void torsions() {
  TorsionList& tl = torsion_list;
  long long count = 0;
  // The counting and filling passes share one walk, so the allocated size matches what is stored
  // as long as the bond and 1-2 lists stay unchanged between them.
  each_torsion([&count](int, int, int, int) { ++count; });
  if (count > MAXTORS) overflow(" TORSIONS  --  Too many Torsional Angles; Increase MAXTORS");

  // Restarts the numbering at 1, so a repeated call replaces the list instead of extending it.
  tl.torsion_count = 0;
  tl.torsion_atoms.allocate(1, 4, 1, count);
  each_torsion([&tl](int a, int b, int c, int d) {
    const int m = ++tl.torsion_count;
    tl.torsion_atoms(1, m) = a;
    tl.torsion_atoms(2, m) = b;
    tl.torsion_atoms(3, m) = c;
    tl.torsion_atoms(4, m) = d;
  });
}

void bitors() {
  BitorsionList& bt = bitorsion_list;
  long long count = 0;
  // Walks angle_list, with each angle as the middle of the chain: angle 2-3-4 in the chain
  // 1-2-3-4-5 yields that chain once, in the angle's own direction.
  each_bitorsion([&count](int, int, int, int, int) { ++count; });
  if (count > MAXBITOR) overflow(" BITORS  --  Too many Adjacent Torsions; Increase MAXBITOR");

  bt.bitorsion_count = 0;
  bt.bitorsion_atoms.allocate(1, 5, 1, count);
  each_bitorsion([&bt](int a, int b, int c, int d, int e) {
    const int m = ++bt.bitorsion_count;
    bt.bitorsion_atoms(1, m) = a;
    bt.bitorsion_atoms(2, m) = b;
    bt.bitorsion_atoms(3, m) = c;
    bt.bitorsion_atoms(4, m) = d;
    bt.bitorsion_atoms(5, m) = e;
  });
}

}  // namespace varnos
