// Induced dipoles of the polarisable multipole sites.
//
// induce() fills the two dipole sets induced_d and induced_p of
// induced_dipoles for the current coordinates and global multipoles.  The d
// set answers the permanent field scaled by the polarisation-group factors
// (DIRECT-11..14-SCALE), the p set the permanent field scaled by the bonded
// factors (POLAR-12..15-SCALE, POLAR-14-INTRA); under "MUTUAL" each set also
// answers its own field (MUTUAL-11..14-SCALE), found by a preconditioned
// conjugate-gradient iteration.
//
// Every field routine fills or adds to two arrays (3, mpole_count), the
// field of the d set first; fields carry no Coulomb factor and no taper, in
// e / Angstrom^2.  The mutual-field routines read their source dipoles from
// induced_dipoles, never from an argument: the solver puts its search
// directions there for the length of a call.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "frame/arrays.h"
#include "frame/registered_routine.h"

namespace varnos {

// Debye per e Angstrom.
constexpr double DEBYE = 4.80321;
// 4 / (3 sqrt(pi)): the Ewald self field of a site's dipole m is this times
// alpha^3 m.
constexpr double EWALD_SELF_FIELD = 0.752252778063675;

// The driver: the solver by the solvation model, then the debug report.
void induce();
// Vacuum dipoles with or without Ewald summation.
void inducestd();
// The solvers with the solvent's reaction field, from the solvation models
// above, registered when the program starts: vacuum and solvated dipoles
// under generalized-Kirkwood solvation (inducegk), and the same under
// Poisson-Boltzmann solvation (inducepb).
extern RegisteredRoutine<void (*)()> solve_kirkwood_dipoles;
extern RegisteredRoutine<void (*)()> solve_poisson_boltzmann_dipoles;
// The debug tables of induce().
void induce_report();

// Pieces shared by the solvers.  Sizes the sets for mpole_count sites and
// clears them (the two solvated sets only when `solvated`).
void clear_induced_sets(bool solvated);
// The stop test of the solvers' iteration, with its reports.
class InducedConvergence {
 public:
  // Counts one pass with the per-set sums of squared residuals: the measure
  // becomes the RMS of the worst set over the polarisable sites in Debye (0
  // without a polarisable site, where every residual is zero; not a number
  // when any set's sum is not), under DEBUG its row is written (the header
  // before pass 1).  True when the iteration ends: the measure below
  // POLAR-EPS, grown, or POLAR-ITER passes made.
  bool pass_ends(std::initializer_list<double> sums_of_squares);
  // After the iteration: the summary under DEBUG; unless the measure is below
  // POLAR-EPS, when the last pass reached POLAR-ITER or grew, the recoverable
  // stop with a message saying so: inside an annealing step it rejects the
  // step's attempt; elsewhere the message says that the run stops, and the
  // error dump and the fatal stop follow.
  void finish() const;

 private:
  int iter_ = 0;
  double rms_ = 100.0, previous_ = 100.0;
};

// The fields of the vacuum solver, with Ewald summation, over the multipole
// list or over all pairs as the run's settings say: the direct field of the
// permanent multipoles and the mutual field of the dipole sets in
// induced_dipoles; both clear first.
void induced_direct_field(Array2<double>& field_d, Array2<double>& field_p);
void induced_mutual_field(Array2<double>& field_d, Array2<double>& field_p);

// Direct field (permanent multipoles) without Ewald summation: all pairs
// with the minimum image and the replica cells, or the multipole list.
// Both clear the fields first.
void dirfieldpair(Array2<double>& field_d, Array2<double>& field_p);
void dirfieldlist(Array2<double>& field_d, Array2<double>& field_p);
// Mutual field (induced dipoles) without Ewald summation; clear first.
void mutfieldpair(Array2<double>& field_d, Array2<double>& field_p);
void mutfieldlist(Array2<double>& field_d, Array2<double>& field_p);

// Ewald real space, added to the fields: the direct field over the
// multipole list (filling the pair cache under "MUTUAL") or over all pairs
// and replicas; the mutual field from the pair cache or over all pairs.
void udirect2b(Array2<double>& field_d, Array2<double>& field_p);
void dirfieldreal(Array2<double>& field_d, Array2<double>& field_p);
void umutual2b(Array2<double>& field_d, Array2<double>& field_p);
void mutfieldreal(Array2<double>& field_d, Array2<double>& field_p);
// Ewald reciprocal space, subtracted gradients of the grid potential: the
// permanent multipoles (which also sets the influence factors of the grid
// for the solve) and both dipole sets in one complex grid.
void dirfieldpme(Array2<double>& field);
void mutfieldpme(Array2<double>& field_d, Array2<double>& field_p);
// The whole Ewald fields: reciprocal, real, self and (with "VACUUM") the
// net-dipole boundary term; both clear first.
void dirfieldewald(Array2<double>& field_d, Array2<double>& field_p);
void mutfieldewald(Array2<double>& field_d, Array2<double>& field_p);

// Block preconditioner of the iteration: with mode "BUILD" the blocks of the
// current structure, with mode "APPLY" out = D res + sum of blocks times the
// partner residuals, for both sets.  uscale0b() takes the pairs of the
// preconditioner list (in parallel), uscalepair() every pair within the
// preconditioner cut-off.  Any other mode does nothing.
void uscale0b(std::string_view mode, const Array2<double>& res_d, const Array2<double>& res_p,
              Array2<double>& out_d, Array2<double>& out_p);
void uscalepair(std::string_view mode, const Array2<double>& res_d, const Array2<double>& res_p,
                Array2<double>& out_d, Array2<double>& out_p);

// Storage of the preconditioner blocks: six values (xx, xy, xz, yy, yz, zz)
// per stored pair, sized by the pairs of each build.  List version: site i's
// blocks start at dipole_precond_offsets(i) (64-bit), one per list entry.
// Serial version: the two sites of every stored block, so that "APPLY" uses
// exactly the pairs its "BUILD" stored.
struct DipolePreconditioner {
  Array1<long long> dipole_precond_offsets;
  std::vector<double> dipole_precond_blocks;
  std::vector<int> dipole_precond_pairs;  // serial version: i, k per block
};
extern DipolePreconditioner dipole_preconditioner;

}  // namespace varnos
