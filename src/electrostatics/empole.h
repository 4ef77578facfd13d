// Atomic multipole and polarisation energy: the variants behind the
// dispatchers empole() and empole1() (electrostatic_terms.h), and what the direct
// and the Ewald variants share.
//
// Variants: the digit tells the evaluation (0 energy, 1 energy and gradient),
// the letter the pair loop: a double loop with replicas, b neighbour list,
// c Ewald with a double loop, d Ewald with the neighbour list.  The ereal
// routines are the Ewald real-space sums; ereal1c and ereal1d return the
// intramolecular part of the unscreened pair energies.
//
// Switched-off parts: under gradient() a part whose switch is off
// (mpoleterm for the permanent multipoles, polarizeterm for the induced
// dipoles) contributes nothing anywhere: no energy, no gradient row (frame
// atoms included), no virial, no inter-molecular energy.  The variants
// multiply every contribution of a part by its weight from
// mpole_part_weights() (0 or 1) before they accumulate it, and
// empole1_switch_tail() then clears the components and the whole gradient
// arrays of a part that is off.
#pragma once

#include <vector>

#include "electrostatics/mpole_pair_kernel.h"

namespace varnos {

void empole0a();
void empole0b();
void empole0c();
void empole0d();
void empole1a();
void empole1b();
void empole1c();
void empole1d();
void ereal0c();
void ereal0d();
void ereal1c(double& intra_energy);
void ereal1d(double& intra_energy);

// The multipole Hessian rows of systems of up to this many atoms take
// central differences with the frames and dipoles of every displaced
// structure; larger systems forward differences with those of the
// undisplaced one.
constexpr int MPOLE_CENTRAL_ATOMS = 100;

// Gradient of the direct (non-Ewald) pairs in which the listed sites
// (ascending) take part, into gradient_mpole and gradient_polar of every
// atom, without energy or virial; refresh recomputes the frames, multipoles
// and induced dipoles first.  With listed_atoms_only only the gradient of the
// listed sites' own and frame atoms is complete (the torques of other sites
// are left out).
void empole2a(const std::vector<int>& listed, bool refresh, bool listed_atoms_only = false);

// The conversion factor electric / dielectric of every multipole and
// polarisation energy, force and torque.
double mpole_conversion();

// Global multipoles and both induced-dipole sets of every site (index 0
// unused); the induced dipoles are zero while their tables are not set up.
std::vector<SiteMoments> mpole_site_moments();
// Thole damping of the pair of sites i and k at squared distance r2.
TholeFactors mpole_pair_damping(int i, int k, double r2);

// Whether a site counts as active: its atom or one of its z-, x- and y-axis
// atoms (the y-axis atom as the absolute value of mpole_yaxis) is active; a
// frame entry 0 names no atom.
bool mpole_site_active(int site);

// 1 for a part whose switch is on, 0 for one that is off.
struct MpolePartWeights {
  double mpole = 1.0;
  double polar = 1.0;
};
MpolePartWeights mpole_part_weights();

// Sets energy_mpole and energy_polar to 0 and clears gradient_mpole and
// gradient_polar for every atom (the start of each gradient variant).
void empole1_clear();
// The end of the energy dispatcher: a switched-off part's energy is 0.
void empole_switch_tail();
// The end of the gradient dispatcher: a switched-off part's energy and its
// whole gradient array are 0.
void empole1_switch_tail();

// Pair-scale arrays of the multipole pairs, one element per atom (index 0
// unused), 1.0 except for the partners of the site atom whose pairs are being
// evaluated.  A pair (i, k) reads the elements at the atom of site k.
class MpolePairScales {
 public:
  // All four arrays sized for atom_count atoms and set to 1.0.
  void allocate(int atom_count);
  // Factors of the 1-2 to 1-5 partners of atom ii (a later list wins; a 1-4
  // partner in ii's own polarisation group takes polar_14_intra as well unless
  // plain_14) and, with groups, the direct and mutual factors of the members
  // of ii's own, 1-2, 1-3 and 1-4 polarisation groups.
  void set_site(int ii, bool plain_14, bool groups);
  // Puts back 1.0 where set_site(ii, ., groups) wrote.
  void reset_site(int ii, bool groups);

  std::vector<double> mpole, polar, direct, mutual;
};

}  // namespace varnos
