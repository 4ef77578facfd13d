// The induced-dipole driver, the vacuum solver and the debug report.
//
// The solver starts from the direct dipoles alpha E_direct of both sets and,
// under "MUTUAL", solves A mu = E_direct with A mu = mu / a - E_mutual(mu),
// a(i) = max(alpha(i), 1e-8): A is symmetric because the dipole field tensor
// is.  The two sets run side by side through one preconditioned
// conjugate-gradient iteration that shares each field evaluation and each
// preconditioner application.  The iteration stops when the RMS residual
// (in Debye) falls below POLAR-EPS, grows, or reaches POLAR-ITER passes; the
// last two stop the run.
#include <algorithm>
#include <cmath>
#include <string>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/recoverable_stop.h"
#include "frame/run_control.h"
#include "polarization/induce.h"
#include "system/coordinates.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"

namespace varnos {

// Constant initialisation puts both objects in place before any dynamic initialiser runs, so a
// solver can register itself at program start whatever the order in which the source files are
// initialised.
constinit RegisteredRoutine<void (*)()> solve_kirkwood_dipoles{"INDUCE", "the Generalized Kirkwood Dipoles"};
constinit RegisteredRoutine<void (*)()> solve_poisson_boltzmann_dipoles{"INDUCE", "the Poisson-Boltzmann Dipoles"};

namespace {

using fmt::F;
using fmt::I;
using fmt::X;

}  // namespace

// Ewald is tested first, so a run with both Ewald summation and the multipole list goes to
// dirfieldewald().
void induced_direct_field(Array2<double>& field_d, Array2<double>& field_p) {
  if (cutoff_settings.use_ewald)
    dirfieldewald(field_d, field_p);
  else if (cutoff_settings.use_mpole_list)
    dirfieldlist(field_d, field_p);
  else
    dirfieldpair(field_d, field_p);
}

// The tests stand in the same order as in induced_direct_field(). This matters under Ewald with
// the list, where the mutual field reads the pair cache that the direct build fills: the direct
// field of a structure must come before its mutual field.
void induced_mutual_field(Array2<double>& field_d, Array2<double>& field_p) {
  if (cutoff_settings.use_ewald)
    mutfieldewald(field_d, field_p);
  else if (cutoff_settings.use_mpole_list)
    mutfieldlist(field_d, field_p);
  else
    mutfieldpair(field_d, field_p);
}

namespace {

// The list setting alone chooses here, also under Ewald. "BUILD" and "APPLY" must reach the same
// routine, because the list version finds its blocks by offsets and the pair version by its
// recorded site pairs.
void precondition(std::string_view mode, const Array2<double>& res_d, const Array2<double>& res_p,
                  Array2<double>& out_d, Array2<double>& out_p) {
  if (cutoff_settings.use_mpole_list)
    uscale0b(mode, res_d, res_p, out_d, out_p);
  else
    uscalepair(mode, res_d, res_p, out_d, out_p);
}

double dot(const Array2<double>& a, const Array2<double>& b, long size) {
  double s = 0.0;
  for (long q = 0; q < size; ++q) s += a.data()[q] * b.data()[q];
  return s;
}

// The dipoles in one of the layouts of DIGITS.
void dipole_table(const char* title, const Array2<double>& dipoles) {
  const int n = mpole_sites.mpole_count;
  const int digits = output_control.output_digits;
  bool header = false;
  for (int i = 1; i <= n; ++i) {
    // Sites without polarisability get no row, and the header waits for the first row, so a system
    // without polarisable sites prints no empty table.
    if (polar_sites.polar_alpha(i) == 0.0) continue;
    if (!header) {
      header = true;
      write_line("");
      write_line(title);
      write_line("");
      if (digits >= 8)
        write_line(X(4) + "Atom" + X(14) + "X" + X(15) + "Y" + X(15) + "Z" + X(15) + "Total");
      else if (digits >= 6)
        write_line(X(4) + "Atom" + X(14) + "X" + X(13) + "Y" + X(13) + "Z" + X(12) + "Total");
      else
        write_line(X(4) + "Atom" + X(14) + "X" + X(11) + "Y" + X(11) + "Z" + X(9) + "Total");
      write_line("");
    }
    const double x = DEBYE * dipoles(1, i), y = DEBYE * dipoles(2, i), z = DEBYE * dipoles(3, i);
    const double total = DEBYE * std::sqrt(dipoles(1, i) * dipoles(1, i) + dipoles(2, i) * dipoles(2, i) +
                                           dipoles(3, i) * dipoles(3, i));
    // Width, decimals and gap go together with the header spacing above: 6 digits give rows of 8 +
    // 4 + 4 x 14 = 68 columns.
    const int width = digits >= 8 ? 16 : digits >= 6 ? 14 : 12;
    const int decimals = digits >= 8 ? 8 : digits >= 6 ? 6 : 4;
    const int gap = digits >= 8 ? 3 : digits >= 6 ? 4 : 5;
    write_line(I(mpole_sites.mpole_atom(i), 8) + X(gap) + F(x, width, decimals) + F(y, width, decimals) +
               F(z, width, decimals) + F(total, width, decimals));
  }
}

}  // namespace

void induce() {
  const std::string& model = solvation_settings.solvation_type;
  // Only the first two characters choose the solver; an empty or one-letter model matches neither
  // name and takes the vacuum solver.
  const std::string two = model.substr(0, std::min<std::size_t>(2, model.size()));
  if (two == "PB")
    solve_poisson_boltzmann_dipoles();
  else if (two == "GK")
    solve_kirkwood_dipoles();
  else
    inducestd();
  if (output_control.debug) induce_report();
}

void induce_report() {
  const std::string& model = solvation_settings.solvation_type;
  const bool continuum = model == "GK" || model == "PB";
  if (continuum) {
    dipole_table(" Vacuum Induced Dipole Moments (Debyes) :", induced_dipoles.induced_d);
    if (mpole_sites.mpole_count >= 1)
      dipole_table(" SCRF Induced Dipole Moments (Debyes) :", induced_dipoles.induced_solv_d);
  } else {
    dipole_table(" Induced Dipole Moments (Debyes) :", induced_dipoles.induced_d);
  }
}

void inducestd() {
  const int n = mpole_sites.mpole_count;
  InducedDipoles& u = induced_dipoles;
  const long size = 3L * n;
  // Clearing comes before the switch test, so that with polarisation off the dipoles read as zero
  // and not as those of an earlier structure.
  clear_induced_sets(false);
  if (!term_switches.polarizeterm) return;

  Array2<double> field_d(3, n), field_p(3, n), direct_d(3, n), direct_p(3, n);
  induced_direct_field(field_d, field_p);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= 3; ++j) {
      direct_d(j, i) = polar_sites.polar_alpha(i) * field_d(j, i);
      direct_p(j, i) = polar_sites.polar_alpha(i) * field_p(j, i);
      // These are the final dipoles unless the type is "MUTUAL", and the starting guess of the
      // iteration if it is.
      u.induced_d(j, i) = direct_d(j, i);
      u.induced_p(j, i) = direct_p(j, i);
    }
  if (polar_solver_settings.polarization_type.substr(0, 6) != "MUTUAL") return;

  Array1<double> inverse_alpha(n);
  Array2<double> res_d(3, n), res_p(3, n), z_d(3, n), z_p(3, n), dir_d(3, n), dir_p(3, n), prod_d(3, n),
      prod_p(3, n);
  // The sources are the direct dipoles just stored in induced_dipoles.
  induced_mutual_field(field_d, field_p);
  for (int i = 1; i <= n; ++i) {
    // The floor keeps the inverse finite: alpha = 2 gives 0.5, alpha = 0 gives 1e8, which holds
    // the dipole of such a site close to zero.
    inverse_alpha(i) = 1.0 / std::max(polar_sites.polar_alpha(i), 1.0e-8);
    for (int j = 1; j <= 3; ++j) {
      // Residual E_direct - A mu. With the direct dipoles as the guess the first term is zero, and
      // the mutual field alone remains.
      res_d(j, i) = (direct_d(j, i) - u.induced_d(j, i)) * inverse_alpha(i) + field_d(j, i);
      res_p(j, i) = (direct_p(j, i) - u.induced_p(j, i)) * inverse_alpha(i) + field_p(j, i);
    }
  }
  // One build serves the whole iteration, since the blocks depend on the structure and not on the
  // residuals.
  precondition("BUILD ", res_d, res_p, z_d, z_p);
  precondition("APPLY ", res_d, res_p, z_d, z_p);
  dir_d = z_d;
  dir_p = z_p;

  InducedConvergence convergence;
  while (true) {
    // The field of the search directions, with the dipoles kept aside.
    std::swap(prod_d, u.induced_d);
    // The swap exchanges storage without copying: prod_d and prod_p hold the current dipoles while
    // the search directions stand in induced_dipoles, where the mutual-field routines look for
    // their sources.
    std::swap(prod_p, u.induced_p);
    for (long q = 0; q < size; ++q) {
      u.induced_d.data()[q] = dir_d.data()[q];
      u.induced_p.data()[q] = dir_p.data()[q];
    }
    induced_mutual_field(field_d, field_p);
    // The dipoles must be back before the next loop writes A times the direction into prod_d and
    // prod_p, or they would be lost.
    std::swap(prod_d, u.induced_d);
    std::swap(prod_p, u.induced_p);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= 3; ++j) {
        prod_d(j, i) = dir_d(j, i) * inverse_alpha(i) - field_d(j, i);
        prod_p(j, i) = dir_p(j, i) * inverse_alpha(i) - field_p(j, i);
      }
    const double rz_d = dot(res_d, z_d, size), rz_p = dot(res_p, z_p, size);
    const double cv_d = dot(dir_d, prod_d, size), cv_p = dot(dir_p, prod_p, size);
    // Each set has its own step length, as the two systems are independent. A zero denominator, as
    // with no sites or a vanished direction, gives a zero step and leaves that set unchanged.
    const double a_d = cv_d != 0.0 ? rz_d / cv_d : 0.0;
    const double a_p = cv_p != 0.0 ? rz_p / cv_p : 0.0;
    for (long q = 0; q < size; ++q) {
      u.induced_d.data()[q] += a_d * dir_d.data()[q];
      u.induced_p.data()[q] += a_p * dir_p.data()[q];
      // The same step updates the residual, which saves a second field evaluation for the new
      // dipoles.
      res_d.data()[q] -= a_d * prod_d.data()[q];
      res_p.data()[q] -= a_p * prod_p.data()[q];
    }
    precondition("APPLY ", res_d, res_p, z_d, z_p);
    const double rz2_d = dot(res_d, z_d, size), rz2_p = dot(res_p, z_p, size);
    // Ratio that keeps the new direction conjugate to the last one. When the old product is zero
    // the step was zero too, so the residual has not moved and the new product is also zero.
    const double b_d = rz_d != 0.0 ? rz2_d / rz_d : rz2_d;
    const double b_p = rz_p != 0.0 ? rz2_p / rz_p : rz2_p;
    double e_d = 0.0, e_p = 0.0;
    for (long q = 0; q < size; ++q) {
      dir_d.data()[q] = z_d.data()[q] + b_d * dir_d.data()[q];
      dir_p.data()[q] = z_p.data()[q] + b_p * dir_p.data()[q];
      e_d += res_d.data()[q] * res_d.data()[q];
      e_p += res_p.data()[q] * res_p.data()[q];
    }
    // Both sets go on until the worse one meets the tolerance.
    if (convergence.pass_ends({e_d, e_p})) break;
  }
  convergence.finish();
}

void clear_induced_sets(bool solvated) {
  const int n = mpole_sites.mpole_count;
  InducedDipoles& u = induced_dipoles;
  Array2<double>* sets[4] = {&u.induced_d, &u.induced_p, &u.induced_solv_d, &u.induced_solv_p};
  for (int s = 0; s < (solvated ? 4 : 2); ++s) {
    Array2<double>& set = *sets[s];
    // Storage is replaced only when too small, so a set may have more columns than there are
    // sites; just the first 3 n values are cleared and used.
    if (set.size1() != 3 || set.size2() < n) set.assign(3, n, 0.0);
    std::fill(set.data(), set.data() + 3L * n, 0.0);
  }
}

bool InducedConvergence::pass_ends(std::initializer_list<double> sums_of_squares) {
  ++iter_;
  // Both measures start at 100 Debye, so a first pass above that already counts as grown.
  previous_ = rms_;
  // The worst set decides; a sum that is not a number wins, so that such a
  // set can never pass as converged.
  double largest = *sums_of_squares.begin();
  for (double sum : sums_of_squares)
    if (!(sum <= largest)) largest = sum;
  const int count = polar_sites.polar_count;
  // The sum over three components is divided by sites, not components: a sum of 0.04 over 4 sites
  // gives 4.80321 x 0.1 = 0.480321.
  rms_ = count > 0 ? DEBYE * std::sqrt(largest / count) : 0.0;
  if (output_control.debug) {
    if (iter_ == 1) {
      write_line("");
      write_line(" Determination of Induced Dipole Moments :");
      write_line("");
      write_line(X(4) + "Iter" + X(8) + "RMS Change (Debyes)");
      write_line("");
    }
    write_line(I(iter_, 8) + X(7) + F(rms_, 16, 10));
  }
  return rms_ < polar_solver_settings.polar_eps || rms_ > previous_ || iter_ >= polar_solver_settings.polar_iter;
}

void InducedConvergence::finish() const {
  if (output_control.debug) {
    write_line("");
    write_line(" Induced Dipoles :" + X(6) + "Iterations" + I(iter_, 5) + X(6) + "RMS Change" + F(rms_, 15, 10));
  }
  // A measure below POLAR-EPS has converged, also on the last pass allowed;
  // otherwise the run cannot go on, and the message says why.
  if (rms_ < polar_solver_settings.polar_eps) return;
  // Does not hold after pass_ends() has returned true without convergence; it lets a caller that
  // left its loop for another reason go on.
  if (iter_ < polar_solver_settings.polar_iter && !(rms_ > previous_)) return;
  // Growth is named first, even when it happens on the last pass allowed.
  const std::string message =
      rms_ > previous_
          ? " INDUCE  --  Induced Dipoles not Converged, the RMS Change Grew at Iteration " + std::to_string(iter_)
          : " INDUCE  --  Induced Dipoles not Converged in " + std::to_string(iter_) +
                (iter_ == 1 ? " Iteration" : " Iterations") + " (POLAR-ITER)";
  recoverable_stop(message, "; the Run Stops", dumperrfile);
}

}  // namespace varnos
