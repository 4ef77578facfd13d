// Conjugated pi systems: the pi atoms named by the PISYSTEM keyword, split
// into connected pieces; their p-orbital planes and pi-orbital parameters; the
// Pariser-Parr-Pople SCF of each piece, run while energies are evaluated, and
// the bond-stretch and 2-fold torsion parameters it rewrites from the bond
// orders.  The SCF works in hartree and bohr and hands back parameters in the
// force field's units.
#pragma once

#include <vector>

#include "frame/arrays.h"

namespace varnos {

// The pieces, the p-orbital plane atoms, the lists of the piece being solved,
// its two per-bond SCF results and the SCF counter and interval.
struct PiSystem {
  // Run the SCF on every this-many updates, 0 meaning never; the set-up
  // writes 1 and the minimiser sets it around its own update.
  int pi_scf_interval = 0;
  // Updates since the SCF last ran (saturates instead of overflowing).
  int pi_scf_call_count = 0;

  int pi_piece_count = 0;
  Array1<int> pi_piece_atoms;  // all pi atoms, piece after piece, ascending within a piece
  Array2<int> pi_piece_range;  // (2, piece): first and last position in pi_piece_atoms
  Array1<bool> is_pi_atom;     // per atom
  Array2<int> pi_plane_atoms;  // (3, atom): reference atoms of the p-orbital plane

  // The whole system after the set-up; one piece at a time once the SCF ran.
  int pi_atom_count = 0;
  Array1<int> pi_atom_list;
  int pi_bond_count = 0;
  Array2<int> pi_bond_list;  // (3, entry): bond number, positions of its two atoms in pi_atom_list
  int pi_tors_count = 0;
  Array2<int> pi_tors_list;  // (2, entry): torsion number, entry of its central pi bond

  // Results of the SCF of the current piece, by pi-bond entry.
  Array1<double> pi_bond_order_planar;     // bond order times the planar resonance integral
  Array1<double> pi_bond_order_nonplanar;  // bond order with aligned resonance integrals

  // Look-up indexes built by the set-up, so that the pi bonds and the
  // torsions of a piece are found without scanning every bond and torsion.
  Array2<int> slot_bond;      // (slot, atom): first bond from the atom to its 1-2 partner in that slot
  Array1<int> bond_tors_start;  // (bond + 1): torsions about a bond with two pi atoms, CSR form
  Array1<int> bond_tors;
};
extern PiSystem pi_system;

// Per-atom, per-bond and per-torsion pi parameters assigned by korbit().
struct PiOrbitalParams {
  Array1<double> pi_electrons;   // per atom
  Array1<double> pi_ionization;  // per atom, hartree
  Array1<double> pi_repulsion;   // per atom, hartree
  Array1<double> pi_bond_force_base, pi_bond_length_base;    // per bond, as assigned at set-up
  Array1<double> pi_bond_force_slope, pi_bond_length_slope;  // per bond, change per unit of bond order
  Array1<double> pi_torsion_base;                            // per torsion: set-up 2-fold amplitude
};
extern PiOrbitalParams pi_orbital_params;

// Appends to pi_bond_list the bonds between the atoms at positions first ..
// last of pi_atom_list, in position order (second atom fastest), each with
// the positions of its two atoms; position[atom] is the atom's position in
// pi_atom_list, 0 for atoms outside the range.
void list_pi_bonds(int first, int last, const std::vector<int>& position);

// Set-up: the PISYSTEM lists, pieces, p-orbital planes and pi bonds.
void pisetup();
// The p-orbital plane atoms of every atom of pi_atom_list; stops the run when
// a plane cannot be defined.
void piplane();
// Pi-system parameter records of the keyword file and the values of every pi
// atom, pi bond and torsion.
void korbit();

// The SCF turn of one energy evaluation and the parameter alteration.
void piupdate();
void piadjust();
// Closed-shell SCF of the current piece, planar and non-planar passes.
void piscf();

// Eigenvalues (ascending) and unit eigenvectors (columns of v) of the
// symmetric n by n matrix a by cyclic Jacobi rotations; the strict upper
// triangle of a is overwritten.
void jacobi(int n, Array2<double>& a, Array1<double>& d, Array2<double>& v);

// Alignment factor of the two p orbitals of every pi bond of the current piece.
void pialign(Array1<double>& factor);
// Local frame of one bond: atoms(1..8) are the two bond atoms and the three
// plane reference atoms of each; px, py, pz(1..8) receive the points.
void piframe(const int atoms[8], double px[8], double py[8], double pz[8]);

// Pi overlap of the p orbitals of two atoms (atomic numbers 1 to 18) at a
// distance in Angstrom; 0 for an atomic number without a Slater exponent.
void pioverlap(int za, int zb, double distance, double& overlap);
// Sigma, pi and delta overlaps s[0..2] of two Slater orbitals (n, l, zeta)
// at the distance r in bohr.
void stooverlap(int na, int la, double za, int nb, int lb, double zb, double r, double s[3]);
// A_k(alpha), k = 0..n, and B_k(beta), k = 0..n, into a[0..n] and b[0..n].
void aintegrals(double alpha, int n, double* a);
void bintegrals(double beta, int n, double* b);
double bseries(double beta, int k);
// Coefficient of xi^j eta^(p+q-j) in (xi + eta)^p (xi - eta)^q.
double expandcoef(int j, int p, int q);

// A polynomial in xi and eta: terms of a coefficient and two powers.
struct XiEtaPolynomial {
  static constexpr int capacity = 200;
  int count = 0;
  double coefficient[capacity];
  int xi_power[capacity];
  int eta_power[capacity];
};
// Replaces first by the product of first and second (like terms not merged).
void polyproduct(XiEtaPolynomial& first, const XiEtaPolynomial& second);

// Slater exponent held for atomic numbers 1 to 18 (0 outside).
double slater_exponent(int atomic_number);

}  // namespace varnos
