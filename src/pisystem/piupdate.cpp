// The pi-system SCF's turn in an energy evaluation: on every
// pi_scf_interval-th call each piece is solved in turn and the bond-stretch
// and 2-fold torsion parameters of its pi bonds are rewritten from the bond
// orders, always starting from the set-up values so that runs never compound.
#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "pisystem/pisystem.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Per-atom positions in the piece and per-bond first pi-bond entries, kept
// between calls and all zero between pieces.
std::vector<int> atom_position;
std::vector<int> bond_entry;

// The torsions about the piece's pi bonds, in torsion order, each with the
// first pi-bond entry of its central bond.
void list_pi_torsions() {
  // Works through pi_bond_list and the compressed rows of bond_tors, so the cost follows the size
  // of the piece. The rows hold torsion numbers, and the pi-bond entry is attached here because
  // entries are numbered anew for each piece.
  PiSystem& ps = pi_system;
  std::vector<std::pair<int, int>> found;
  for (int m = 1; m <= ps.pi_bond_count; ++m) {
    const int b = ps.pi_bond_list(1, m);
    // Zero means the bond has not been met yet. A bond listed twice contributes its torsions once,
    // under its lower entry.
    if (bond_entry[static_cast<std::size_t>(b)] != 0) continue;
    bond_entry[static_cast<std::size_t>(b)] = m;
    for (int k = ps.bond_tors_start(b); k < ps.bond_tors_start(b + 1); ++k) found.emplace_back(ps.bond_tors(k), m);
  }
  // Only the slots just used are cleared, which leaves the table all zero for the next piece
  // without a pass over every bond.
  for (int m = 1; m <= ps.pi_bond_count; ++m) bond_entry[static_cast<std::size_t>(ps.pi_bond_list(1, m))] = 0;
  std::sort(found.begin(), found.end());
  ps.pi_tors_count = static_cast<int>(found.size());
  // The list only grows, so its size may exceed the current count; readers must stop at
  // pi_tors_count.
  if (ps.pi_tors_list.size2() < ps.pi_tors_count) ps.pi_tors_list.resize(2, ps.pi_tors_count);
  for (int e = 1; e <= ps.pi_tors_count; ++e) {
    ps.pi_tors_list(1, e) = found[static_cast<std::size_t>(e - 1)].first;
    ps.pi_tors_list(2, e) = found[static_cast<std::size_t>(e - 1)].second;
  }
}

std::string atom_tag(int atom, int width) {
  return fmt::I(atom, width) + "-" + fmt::pad(atom_table.atom_name(atom), 3);
}

}  // namespace

void piupdate() {
  PiSystem& ps = pi_system;
  if (ps.pi_atom_count == 0) return;
  // The counter also advances while the interval is 0, so setting an interval later may bring the
  // SCF on at the next call. With interval 5, four calls return below and the fifth runs and
  // resets the counter.
  if (ps.pi_scf_call_count < INT_MAX) ++ps.pi_scf_call_count;
  if (ps.pi_scf_interval == 0 || ps.pi_scf_call_count < ps.pi_scf_interval) return;
  ps.pi_scf_call_count = 0;

  const int n = atom_table.atom_count;
  atom_position.assign(static_cast<std::size_t>(n) + 1, 0);
  bond_entry.assign(static_cast<std::size_t>(bond_list.bond_count) + 1, 0);
  // The atom, bond and torsion lists and the SCF results are overwritten by each piece, so
  // piadjust must follow piscf before the next piece begins.
  for (int p = 1; p <= ps.pi_piece_count; ++p) {
    const int first = ps.pi_piece_range(1, p), last = ps.pi_piece_range(2, p);
    const int count = std::max(last - first + 1, 0);
    ps.pi_atom_count = count;
    for (int i = 1; i <= count; ++i) {
      // pi_piece_atoms keeps the whole system, while pi_atom_list is refilled from position 1. For
      // a piece at 7 .. 12, count is 6 and i = 1 reads position 7.
      const int a = ps.pi_piece_atoms(first + i - 1);
      ps.pi_atom_list(i) = a;
      atom_position[static_cast<std::size_t>(a)] = i;
    }
    // list_pi_bonds appends, so the count must start from zero.
    ps.pi_bond_count = 0;
    list_pi_bonds(1, count, atom_position);
    for (int i = 1; i <= count; ++i) atom_position[static_cast<std::size_t>(ps.pi_atom_list(i))] = 0;
    list_pi_torsions();

    if (output_control.debug) {
      if (ps.pi_piece_count == 1)
        write_message(" Modified Pariser-Parr-Pople Molecular Orbitals :");
      else
        write_message(" Modified Pariser-Parr-Pople MOs for Pi-System" + fmt::I(p, 4) + " :");
    }
    piscf();
    piadjust();
  }
}

// Bonds take the non-planar order, torsions the planar value. The latter carries no alignment
// factor, so twisting a bond does not by itself lower its 2-fold amplitude.
void piadjust() {
  const PiSystem& ps = pi_system;
  const PiOrbitalParams& po = pi_orbital_params;
  BondParams& bp = bond_params;
  Array2<double>& fold2 = torsion_params.torsion_fold2;
  const bool debug = output_control.debug;

  if (debug && ps.pi_bond_count != 0) {
    write_message(" Altered Bond Stretching Parameters for Pi-System :");
    write_message(" Type" + fmt::X(14) + "Atom Names" + fmt::X(17) + "Initial" + fmt::X(16) + "Final");
    write_line("");
  }
  for (int m = 1; m <= ps.pi_bond_count; ++m) {
    const int b = ps.pi_bond_list(1, m);
    if (b < 1 || b > bp.bond_k.size()) continue;
    // An order of 1 returns the set-up values; an order of 0.6 takes 0.4 of the force slope off
    // the force constant and adds 0.4 of the length slope to the length.
    const double missing = 1.0 - ps.pi_bond_order_nonplanar(m);
    bp.bond_k(b) = po.pi_bond_force_base(b) - po.pi_bond_force_slope(b) * missing;
    bp.bond_length(b) = po.pi_bond_length_base(b) + po.pi_bond_length_slope(b) * missing;
    if (debug)
      write_line(" Bond" + fmt::X(6) + atom_tag(bond_list.bond_atoms(1, b), 7) + atom_tag(bond_list.bond_atoms(2, b), 7) +
                 fmt::X(6) + fmt::F(po.pi_bond_force_base(b), 9, 3) + fmt::F(po.pi_bond_length_base(b), 8, 4) +
                 fmt::X(2) + "-->" + fmt::F(bp.bond_k(b), 9, 3) + fmt::F(bp.bond_length(b), 8, 4));
  }

  if (debug && ps.pi_tors_count != 0) {
    write_message(" Altered 2-Fold Torsional Parameters for Pi-System :");
    write_message(" Type" + fmt::X(25) + "Atom Names" + fmt::X(18) + "Initial" + fmt::X(8) + "Final");
    write_line("");
  }
  for (int e = 1; e <= ps.pi_tors_count; ++e) {
    const int t = ps.pi_tors_list(1, e), m = ps.pi_tors_list(2, e);
    if (t < 1 || t > fold2.size2()) continue;
    // m is a pi-bond entry, not a bond number. The planar value is already scaled: a resonance
    // integral of -0.0757 hartree with order 0.5 gives about 0.5, hence half the set-up amplitude.
    fold2(1, t) = po.pi_torsion_base(t) * ps.pi_bond_order_planar(m);
    if (debug) {
      std::string line = " Torsion" + fmt::X(3);
      for (int k = 1; k <= 4; ++k) line += atom_tag(torsion_list.torsion_atoms(k, t), 7);
      write_line(line + fmt::X(2) + fmt::F(po.pi_torsion_base(t), 8, 3) + fmt::X(2) + "-->" + fmt::F(fold2(1, t), 8, 3));
    }
  }
}

}  // namespace varnos
