// Internal coordinates (Z-matrix): the table, the ".int" file writer and the
// placement of atoms from their defining atoms.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Atom 1 has no defining atom, atom 2 only the first, atom 3 the first two;
// defining atoms are numbered before the atom they define.
struct InternalCoordinates {
  Array1<double> z_bond;     // bond length to the first defining atom, Angstrom
  Array1<double> z_angle;    // bond angle at the first defining atom towards the second, degrees
  Array1<double> z_torsion;  // dihedral to the third defining atom (chirality 0) or a second bond angle, degrees
  Array2<int> z_define;      // (4, atom): first, second and third defining atom and the chirality flag
  int z_add_count = 0;
  Array2<int> z_add_pairs;  // (2, pair): bonds added to the Z-matrix connectivity
  int z_delete_count = 0;
  Array2<int> z_delete_pairs;  // (2, pair): Z-matrix bonds deleted
  // Sizes the per-atom arrays for n atoms.
  void resize(int n);
};
extern InternalCoordinates internal_coordinates;

// Writes the Z-matrix to the file open on the channel; when the channel is not
// open, writes the first free version of the base name's ".int".  Dihedrals
// (chirality 0) are brought into -180..180 in the table as they are written.
void writeint(int unit);
// Rebuilds all Cartesian coordinates from the Z-matrix, atom by atom.
void inttoxyz();
// Places atom i at bond length bond from atom a, at angle angle1 i-a-b and,
// with chiral 0, at dihedral angle2 i-a-b-c, or with chiral +1/-1 at a second
// bond angle angle2 i-a-c on the side chosen by the sign (angles in degrees).
void xyzatm(int i, int a, double bond, int b, double angle1, int c, double angle2, int chiral);

}  // namespace varnos
