// Connectivity (1-2 to 1-5 lists) and the bond, angle, torsion, adjacent
// torsion and ring lists in their fixed orders.  The force field numbers its
// terms by these orders.
#pragma once

#include "frame/arrays.h"
#include "frame/sizes.h"

namespace varnos {

// Per atom, the atoms one to four bonds away, each list ascending; slots past
// the count are 0.  Arrays are (slot, atom).  An atom reached over two paths
// of the same length is listed twice.
struct Connectivity {
  Array1<int> count_12, count_13, count_14, count_15;
  Array2<int> list_12;  // (MAXVAL, n)
  Array2<int> list_13;  // (MAXVAL2, n)
  Array2<int> list_14;  // (MAXVAL3, n)
  Array2<int> list_15;  // (MAXVAL4, n)
  void resize(int n);
};
extern Connectivity connectivity;

struct BondList {
  int bond_count = 0;
  Array2<int> bond_atoms;  // (2, bond): lower atom first
  Array2<int> atom_bonds;  // (MAXVAL, atom): bond number for each slot of list_12
};
extern BondList bond_list;

struct AngleList {
  int angle_count = 0;
  Array2<int> angle_atoms;  // (4, angle): end, centre, end, fourth atom (0 when none)
  Array2<int> atom_angles;  // (28, atom): angles centred on the atom
};
extern AngleList angle_list;

struct TorsionList {
  int torsion_count = 0;
  Array2<int> torsion_atoms;  // (4, torsion)
};
extern TorsionList torsion_list;

struct BitorsionList {
  int bitorsion_count = 0;
  Array2<int> bitorsion_atoms;  // (5, pair)
};
extern BitorsionList bitorsion_list;

struct RingList {
  int ring3_count = 0, ring4_count = 0, ring5_count = 0, ring6_count = 0;
  Array2<int> ring3_atoms;  // (3, ring), atoms in ring order
  Array2<int> ring4_atoms;  // (4, ring)
  Array2<int> ring5_atoms;  // (5, ring)
  Array2<int> ring6_atoms;  // (6, ring)
};
extern RingList ring_list;

// Angles centred on one atom: every pair of its at most MAXVAL bonded atoms.
constexpr int MAXVAL_ANGLES = MAXVAL * (MAXVAL - 1) / 2;

void attach();
void bonds();
void angles();
void torsions();
void bitors();
// Every ring of 3, 4, 5 and 6 atoms, each once, in ring order.
void rings();
// The smallest ring (3, 4 or 5 atoms; 0 for none) that holds the bond a-b
// (c = d = 0), the angle a-b-c (d = 0) or the torsion a-b-c-d.
void ringsize(int& size, int a, int b, int c, int d);

}  // namespace varnos
