/*
 * Minimises a function by truncated-Newton steps and reads the settings that steer them. tncg
 * evaluates the starting point, then repeats one cycle: hmatrix brings the Hessian up to date,
 * newtonstep solves for a direction by conjugate gradients, linesearch moves x, f and g along it,
 * and tncg_stopping_rules decides whether to go on. The RMS gradient and energy drop of one cycle
 * steer the next. The settings are the globals optimizer_control and line_search_settings, and the
 * Hessian storage is shared too, so one minimisation must end before another starts.
 */
#include "anneal/minimizer.h"

#include <cmath>
#include <type_traits>

#include "anneal/optimizer_settings.h"
#include "anneal/preconditioners.h"
#include "energy/energy_state.h"
#include "energy/terms.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "pisystem/pisystem.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

// Degrees per radian, for showing the moves of internal coordinates in degrees.
constexpr double kRadian = 57.29577951308232;

double dot(int n, const Array1<double>& a, const Array1<double>& b) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += a(i) * b(i);
  return s;
}

double norm(int n, const Array1<double>& a) { return std::sqrt(dot(n, a, a)); }

// Whether an RMS gradient (not a number counts as far) is no sign of a point
// far from any stationary point.
bool near_stationary(double grms) { return grms <= FAR_FROM_STATIONARY_RMS; }

// The minimiser's Hessian storage, kept from call to call so that its buffers
// are reused; every call starts it empty.
SparseHessian minimizer_hessian;

void clear_hessian(SparseHessian& h, int m) {
  h.hessian_diag.assign(m, 0.0);
  // A start of 1 and a stop of 0 make each row empty, so that loops from start to stop run zero
  // times. The buffers of values and column indices are left alone, as no row refers to them any
  // more.
  h.hessian_row_start.assign(m, 1);
  h.hessian_row_stop.assign(m, 0);
  h.stored = 0;
}

// Settings of the minimiser from the keyword file, in file order.  A refused
// line does nothing: its setting keeps the value before it.  The set-up reads
// them with stop_after_setup, so that each refused value is named before the
// set-up stops at its end; tncg reads them again with stop_now, which stops a
// run whose set-up did not check them.
void read_minimizer_keywords(int& newhess, bool& negtest, OnRefusal on_refusal) {
  for (const KeyRecord& r : key_records({"FCTMIN", "MAXITER", "NEXTITER", "NEWHESS", "SADDLEPOINT", "STEPMIN",
                                          "STEPMAX", "CAPPA", "SLOPEMAX", "ANGMAX", "INTMAX"})) {
    LineValues values("TNCG", r.line, on_refusal);
    // The setting a line of one required value sets, once the line is read
    // whole without a refusal.
    const auto set = [&values](auto& setting) {
      // Reads into a copy because refusal is tested only after values.end(); the setting changes
      // once the whole line has passed.
      auto value = setting;
      if constexpr (std::is_same_v<decltype(value), double>)
        values.real(value, {}, Presence::required);
      else
        values.integer(value, {}, Presence::required);
      values.end();
      if (!values.refused()) setting = value;
    };
    if (r.keyword == "FCTMIN") {
      set(optimizer_control.fctmin);
    } else if (r.keyword == "MAXITER") {
      set(optimizer_control.maxiter);
    } else if (r.keyword == "NEXTITER") {
      set(optimizer_control.nextiter);
    } else if (r.keyword == "NEWHESS") {
      set(newhess);
    } else if (r.keyword == "SADDLEPOINT") {
      values.end();
      if (!values.refused()) negtest = false;
    } else if (r.keyword == "STEPMIN") {
      set(line_search_settings.stepmin);
    } else if (r.keyword == "STEPMAX") {
      set(line_search_settings.stepmax);
    } else if (r.keyword == "CAPPA") {
      set(line_search_settings.cappa);
    } else if (r.keyword == "SLOPEMAX") {
      set(line_search_settings.slopemax);
    } else if (r.keyword == "ANGMAX") {
      set(line_search_settings.angmax);
    } else if (r.keyword == "INTMAX") {
      set(line_search_settings.intmax);
    }
  }
}

}  // namespace

MinimizerKeywords check_minimizer_keywords() {
  // The reader writes straight into the two global tables, so they are copied first and put back
  // once the result has been taken from them. newhess and negtest go directly into the result,
  // where they stay 1 and true if no line sets them.
  const OptimizerControl control = optimizer_control;
  const LineSearchSettings search = line_search_settings;
  MinimizerKeywords read;
  read_minimizer_keywords(read.newhess, read.negtest, OnRefusal::stop_after_setup);
  read.control = optimizer_control;
  read.search = line_search_settings;
  optimizer_control = control;
  line_search_settings = search;
  return read;
}

namespace {

void print_heading(const std::string& mode, const std::string& method, double grdmin) {
  if (mode == "NEWTON") {
    write_message(" Full-Newton Conjugate-Gradient Optimization :");
  } else if (mode == "TNCG") {
    write_message(" Truncated-Newton Conjugate-Gradient Optimization :");
  } else if (mode == "DTNCG") {
    write_message(" Finite-Difference Truncated-Newton Conjugate-Gradient Optimization :");
  } else if (mode == "AUTO") {
    write_message(" Variable-Mode Truncated-Newton Conjugate-Gradient Optimization :");
  }
  write_message(" Algorithm : " + fmt::pad(mode, 6) + fmt::X(5) + "Preconditioning : " + fmt::pad(method, 6) +
                fmt::X(6) + "RMS Grad :" + fmt::D(grdmin, 9, 2));
  write_message(" TN Iter    F Value       G RMS     F Move    X Move   CG Iter  Solve   FG Call");
  write_line("");
}

// The rows write the energy, the RMS gradient and the energy change in fixed
// form while these lie in their usual range, else all three in exponent form;
// every column keeps a blank before it (fmt::column), also where one value
// falls outside that range, such as a large step or a rise of the energy.
void print_start_row(int iter, double f, double grms, int ncalls) {
  // The 41 blanks below span the columns a starting point has no values for, 11 + 10 + 8 + 3 + 9
  // in the widths of print_iteration_row, so that the call count lines up.
  const fmt::Form form = f < 1.0e7 && f > -1.0e6 && grms < 1.0e6 ? fmt::Form::F : fmt::Form::D;
  write_line(fmt::I(iter, 6) + fmt::column(f, 13, 4, form) + fmt::column(grms, 12, 4, form) + fmt::X(41) +
             fmt::I(ncalls, 7));
}

void print_iteration_row(int iter, double f, double grms, double f_move, double x_move, int cgtotal,
                         const std::string& status, int ncalls) {
  // A value that is not a number fails its comparison and so also selects the exponent form.
  // x_move has no part in the choice.
  const bool fixed = f < 1.0e7 && f > -1.0e6 && grms < 1.0e6 && f_move < 1.0e5;
  const fmt::Form form = fixed ? fmt::Form::F : fmt::Form::D;
  write_line(fmt::I(iter, 6) + fmt::column(f, 13, 4, form) + fmt::column(grms, 12, 4, form) +
             fmt::column(f_move, 11, 4, form) + fmt::column(x_move, 10, 4) + fmt::I(cgtotal, 8) + fmt::X(3) +
             fmt::pad(status, 9) + fmt::I(ncalls, 7));
}

}  // namespace

// Conjugate gradients start from p = 0 with the residual r = -g. Each exit from the loop sets
// status, and p then holds the sum of the steps taken so far, or the first direction if there were
// none.
void newtonstep(const std::string& mode, const std::string& method, bool negtest, int nvar, Array1<double>& p,
                const Array1<double>& x, Array1<double>& g, SparseHessian& h, int iteration, int& cgtotal,
                int& calls, const ValueGradientRoutine& fgvalue, std::string& status) {
  Array1<double> m(nvar), r(nvar), s(nvar), d(nvar), q(nvar);
  Array1<double> xtemp, gtemp;
  if (mode == "DTNCG") {
    xtemp.allocate(1, nvar);
    gtemp.allocate(1, nvar);
  }
  // Diagonal scaling of the Newton equations.
  const bool scaling = mode != "DTNCG" && method != "NONE";
  // Solves (M H M) y = -M g and returns p = M y. A usable diagonal of 4 gives m = 0.5, which turns
  // a stored 4 into 1 and halves that gradient component. DTNCG stays unscaled because its
  // products subtract g from a gradient taken at unscaled coordinates.
  if (scaling) {
    for (int i = 1; i <= nvar; ++i) m(i) = 1.0 / std::sqrt(std::fabs(usable_diagonal(h.hessian_diag(i))));
    for (int i = 1; i <= nvar; ++i) {
      g(i) *= m(i);
      h.hessian_diag(i) = h.hessian_diag(i) * m(i) * m(i);
      for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k)
        h.hessian_values(k) = m(i) * h.hessian_values(k) * m(h.hessian_col_index(k));
    }
  }

  int iter = 0;
  for (int i = 1; i <= nvar; ++i) {
    r(i) = -g(i);
    p(i) = 0.0;
  }
  const double r0 = norm(nvar, r);
  precond(method, 0, nvar, s, r, h);
  for (int i = 1; i <= nvar; ++i) d(i) = s(i);
  double rho = dot(nvar, r, s);
  int limit;
  double tolerance;
  if (mode == "NEWTON") {
    limit = nvar;
    tolerance = 1.0e-10;
  } else {
    // For 900 variables the limit is 10 * 30 = 300 steps. The tolerance tightens with the
    // iteration number and with a shrinking gradient: at iteration 4 with r0 / sqrt(nvar) = 0.5 it
    // is 0.25, so early directions are solved only roughly.
    limit = static_cast<int>(std::lround(10.0 * std::sqrt(static_cast<double>(nvar))));
    tolerance = std::min(1.0 / iteration, r0 / std::sqrt(static_cast<double>(nvar)));
  }

  iter = 1;
  for (;;) {
    // Hessian-vector product q = H d.
    if (mode == "DTNCG") {
      const double dnorm = norm(nvar, d);
      if (dnorm == 0.0) {
        // H times a zero vector is zero; no displaced gradient is needed.
        for (int i = 1; i <= nvar; ++i) q(i) = 0.0;
      } else {
        // Dividing by the length of d fixes the length of the displacement itself: with a norm of
        // 2 and 1.0e-7, delta is 5.0e-8. Each such product costs one function call.
        const double delta = (save_options.coordinate_type == "INTERNAL" ? 1.0e-4 : 1.0e-7) / dnorm;
        for (int i = 1; i <= nvar; ++i) xtemp(i) = x(i) + delta * d(i);
        ++calls;
        fgvalue(xtemp, gtemp);
        for (int i = 1; i <= nvar; ++i) q(i) = (gtemp(i) - g(i)) / delta;
      }
    } else {
      // The product takes each off-diagonal element as stored once, so its value adds to both q(i)
      // and q(c). q is cleared beforehand because c may be a row the loop has not reached yet.
      for (int i = 1; i <= nvar; ++i) q(i) = 0.0;
      for (int i = 1; i <= nvar; ++i) {
        q(i) += h.hessian_diag(i) * d(i);
        const double di = d(i);
        for (std::int64_t k = h.hessian_row_start(i); k <= h.hessian_row_stop(i); ++k) {
          const int c = h.hessian_col_index(k);
          q(i) += h.hessian_values(k) * d(c);
          q(c) += h.hessian_values(k) * di;
        }
      }
    }
    const double kappa = dot(nvar, d, q);
    // Negative curvature; a curvature of exactly zero gives no finite step
    // even when negative curvature is to be followed.
    if ((negtest && kappa <= 0.0) || kappa == 0.0) {
      // On the first step p is still zero, so the preconditioned negative gradient is returned
      // instead; later the sum of the earlier steps is kept and d is dropped.
      if (iter == 1)
        for (int i = 1; i <= nvar; ++i) p(i) = d(i);
      status = status_word::neg_curve;
      break;
    }
    const double alpha = rho / kappa;
    for (int i = 1; i <= nvar; ++i) {
      p(i) += alpha * d(i);
      r(i) -= alpha * q(i);
    }
    if (tolerance >= norm(nvar, r) / r0) {
      status = status_word::trunc_newt;
      break;
    }
    precond(method, iter, nvar, s, r, h);
    const double rho_new = dot(nvar, r, s);
    // rho must still be the product of the previous step here, which is why it is replaced only at
    // the end of the loop.
    const double beta = rho_new / rho;
    for (int i = 1; i <= nvar; ++i) d(i) = s(i) + beta * d(i);
    if (iter >= limit) {
      status = status_word::over_limit;
      break;
    }
    ++iter;
    rho = rho_new;
  }

  if (scaling) {
    // Back to unscaled variables. The line search and the RMS gradient in tncg use g afterwards,
    // so it must leave as it came in.
    for (int i = 1; i <= nvar; ++i) {
      p(i) *= m(i);
      g(i) /= m(i);
    }
  }
  cgtotal += iter;
}

bool tncg_stopping_rules(int iter, int maxiter, double f_move, double grms, double grdmin, double f, double fctmin,
                         const std::string& ls_status, int& nerr, std::string& stop_status) {
  bool done = false;
  // A last allowed iteration that also meets grdmin therefore reports SmallGrad, not IterLimit.
  if (iter >= maxiter) {
    stop_status = status_word::iter_limit;
    done = true;
  }
  if (f_move == 0.0) {
    stop_status = status_word::no_motion;
    done = true;
  }
  if (grms <= grdmin) {
    stop_status = status_word::small_grad;
    done = true;
  } else if (f <= fctmin) {
    stop_status = status_word::small_fct;
    done = true;
  }
  if (ls_status == status_word::bad_intpln || ls_status == status_word::intpln_err) {
    ++nerr;
    if (nerr >= 3) {
      stop_status = ls_status;
      done = true;
    }
  } else {
    // Any other outcome of the line search breaks the row: failures in iterations 5, 6 and 8 leave
    // nerr at 1.
    nerr = 0;
  }
  return done;
}

void tncg(std::string& mode, std::string& method, int nvar, Array1<double>& x, double& minimum, double grdmin,
          const ValueGradientRoutine& fgvalue, const HessianRoutine& hmatrix, const SaveRoutine& optsave,
          double* gradient_rms) {
  // Returns before anything is evaluated, so minimum and gradient_rms keep what the caller put
  // there.
  if (nvar > MAXVAR) {
    write_message(" TNCG  --  Too many Parameters, Increase the Value of MAXVAR");
    return;
  }
  double rms;
  // The factors are 1/sqrt(3) and 1/sqrt(6), which average over groups of three or six variables:
  // 300 Cartesian variables give 17.32 * 0.57735 = 10, the root of 100 atoms.
  if (save_options.coordinate_type == "CARTESIAN")
    rms = std::sqrt(static_cast<double>(nvar)) * 0.5773502691896258;
  else if (save_options.coordinate_type == "RIGIDBODY")
    rms = std::sqrt(static_cast<double>(nvar)) * 0.4082482904638631;
  else
    rms = std::sqrt(static_cast<double>(nvar));

  OptimizerControl& oc = optimizer_control;
  LineSearchSettings& ls = line_search_settings;
  OutputControl& out_ctl = output_control;
  // These references lead to the global tables, so values filled in here outlast the call. A
  // negative interval becomes 1, while 0 is kept and switches that output off.
  if (oc.fctmin == 0.0) oc.fctmin = -10000000.0;
  if (out_ctl.save_interval < 0) out_ctl.save_interval = 1;
  if (out_ctl.print_interval < 0) out_ctl.print_interval = 1;
  if (oc.maxiter == 0) oc.maxiter = 1000;
  if (oc.nextiter == 0) oc.nextiter = 1;
  int newhess = 1;
  std::string stop_status;
  bool negtest = true;
  // Remembered here because the loop overwrites mode and method with its choice; testing them for
  // AUTO again would stop the choice after one iteration.
  const bool automode = mode == "AUTO";
  const bool automatic = method == "AUTO";
  if (ls.stepmax == 0.0) ls.stepmax = 5.0;
  // Set anew on each call, unlike a nonzero stepmax, and before the keywords are read, so that the
  // keywords have the last word.
  ls.angmax = 180.0;
  ls.stepmin = 1.0e-16;
  ls.cappa = 0.1;
  ls.slopemax = 10000.0;
  ls.intmax = 8;
  read_minimizer_keywords(newhess, negtest, OnRefusal::stop_now);
  // A refresh interval below 1 would leave the refresh test nothing to divide
  // by: the Hessian is then refreshed on every iteration.
  if (newhess <= 0) newhess = 1;

  int ncalls = 0;
  int nerr = 0;
  int iter = oc.nextiter - 1;
  // Turns a count into a last number: NEXTITER 11 and MAXITER 100 start iter at 10 and end at 110,
  // which is 100 iterations.
  oc.maxiter = oc.nextiter + oc.maxiter - 1;
  if (out_ctl.print_interval > 0) print_heading(mode, method, grdmin);

  const int m = nvar;
  Array1<double> xold(m), g(m), p(m);
  SparseHessian& h = minimizer_hessian;
  clear_hessian(h, m);
  int cgtotal = 0;

  // Starting point.
  ++ncalls;
  double f = fgvalue(x, g);
  for (int i = 1; i <= nvar; ++i) xold(i) = x(i);
  // No earlier iteration has given an energy drop yet, so the first line search gets this
  // estimate: a stepmax of 5 and a gradient norm of 2 give 5.
  double f_move = 0.5 * ls.stepmax * norm(nvar, g);
  double grms = norm(nvar, g) / rms;
  if (out_ctl.print_interval > 0) print_start_row(iter, f, grms, ncalls);
  if (out_ctl.save_interval > 0) optsave(iter, f, x);
  if (gradient_rms != nullptr) *gradient_rms = grms;
  {
    // The start may already meet a criterion, and x is then returned unmoved. With NEXTITER 1 and
    // MAXITER read as 0, iter and the limit are both 0, so only this point is evaluated.
    std::string message;
    if (grms <= grdmin)
      message = " TNCG  --  Normal Termination due to SmallGrad";
    else if (f <= oc.fctmin)
      message = near_stationary(grms) ? " TNCG  --  Normal Termination due to SmallFct"
                                      : " TNCG  --  Incomplete Convergence due to SmallFct";
    else if (iter >= oc.maxiter)
      message = " TNCG  --  Incomplete Convergence due to IterLimit";
    if (!message.empty()) {
      minimum = f;
      if (out_ctl.print_interval > 0) write_message(message);
      return;
    }
  }

  bool done = false;
  while (!done) {
    ++iter;
    const double f_old = f;
    if (term_switches.pisystem_term) {
      // The interval is 1 only for piupdate and this evaluation. f and g are taken again at the
      // same x before the Newton equations use g; f_old dates from before, so f_move includes any
      // change this makes.
      pi_system.pi_scf_interval = 1;
      piupdate();
      ++ncalls;
      f = fgvalue(x, g);
      pi_system.pi_scf_interval = 0;
    }
    // grms still belongs to the end of the previous iteration, or to the starting point.
    if (automode) mode = grms >= 3.0 ? "TNCG" : "DTNCG";
    if (automatic) {
      if (nvar < 10) {
        method = "DIAG";
        hessian_rows.hessian_cutoff = 0.0;
      } else if (grms >= 10.0) {
        method = "DIAG";
        hessian_rows.hessian_cutoff = 1.0;
      } else {
        method = "ICCG";
        // The cutoff falls with the gradient and with the size: 500 variables give 0.5 at an RMS
        // gradient of 2 and 0.1 at 0.5, while 50 variables give 0.05 in both cases.
        hessian_rows.hessian_cutoff = std::min(grms >= 1.0 ? 1.0 : 0.1, 0.001 * nvar);
      }
    }
    // With newhess 3, iterations 1, 4 and 7 ask for a full Hessian. DTNCG needs none for its
    // products, so without a preconditioner nothing is asked for, and DIAG asks for the diagonal
    // on every iteration.
    std::string hmode = (iter - 1) % newhess == 0 ? "FULL" : "NONE";
    if (mode == "DTNCG") {
      if (method == "NONE") hmode = "NONE";
      if (method == "DIAG") hmode = "DIAG";
    }
    hmatrix(hmode, x, h);

    std::string solve_status;
    newtonstep(mode, method, negtest, nvar, p, x, g, h, iter, cgtotal, ncalls, fgvalue, solve_status);
    std::string ls_status;
    double angle = 0.0;
    linesearch(nvar, f, g, x, p, f_move, angle, ncalls, fgvalue, ls_status);
    // A line search that did not succeed takes the place of the solver's word in the progress row.
    if (ls_status != status_word::success) solve_status = ls_status;
    // Positive when the energy fell. It goes into the next line search, and exactly zero ends the
    // run as NoMotion.
    f_move = f_old - f;
    double dx2 = 0.0;
    for (int i = 1; i <= nvar; ++i) {
      const double dx = x(i) - xold(i);
      dx2 += dx * dx;
      xold(i) = x(i);
    }
    double x_move = std::sqrt(dx2) / rms;
    if (save_options.coordinate_type == "INTERNAL") x_move *= kRadian;
    grms = norm(nvar, g) / rms;

    done = tncg_stopping_rules(iter, oc.maxiter, f_move, grms, grdmin, f, oc.fctmin, ls_status, nerr, stop_status);

    // The last iteration is shown and saved whatever the interval: with 10 and an end at 23, the
    // rows are 10, 20 and 23.
    if (out_ctl.print_interval > 0 && (done || iter % out_ctl.print_interval == 0))
      print_iteration_row(iter, f, grms, f_move, x_move, cgtotal, solve_status, ncalls);
    if (out_ctl.save_interval > 0 && (done || iter % out_ctl.save_interval == 0)) optsave(iter, f, x);
  }

  minimum = f;
  if (gradient_rms != nullptr) *gradient_rms = grms;
  if (out_ctl.print_interval > 0) {
    // Reaching fctmin counts as normal only with a modest gradient, the same distinction as at the
    // starting point.
    if (grms <= grdmin || (f <= oc.fctmin && near_stationary(grms)))
      write_message(" TNCG  --  Normal Termination due to " + fmt::pad(stop_status, 9));
    else
      write_message(" TNCG  --  Incomplete Convergence due to " + fmt::pad(stop_status, 9));
  }
}

}  // namespace varnos
