#include "anneal/bulirsch_stoer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/io.h"
#include "frame/recoverable_stop.h"
#include "frame/run_control.h"

namespace varnos {

BsStepSaved bs_step_saved;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  bs_step_saved = BsStepSaved{};
});

}  // namespace

namespace {

constexpr double kSafe1 = 0.25;    // fraction of the tolerance used for the order tables
constexpr double kSafe2 = 0.7;     // safety factor of step reductions
constexpr double kRedMax = 1.0e-5;  // strongest reduction of one attempt
constexpr double kRedMin = 0.7;     // weakest reduction of one attempt
constexpr double kTiny = 1.0e-30;
constexpr double kScaleMax = 0.1;   // 1/scale is at most 10: the step grows at most tenfold
constexpr int kStageMax = 8;        // highest stage of the order tables

// Work coefficients, correction factors and order limits for a tolerance.
void build_order_tables(BsStepSaved& s, double eps) {
  const double eps1 = kSafe1 * eps;
  s.bs_work_coeff(1) = s.bs_step_sequence(1) + 1;
  for (int k = 1; k <= kStageMax; ++k) s.bs_work_coeff(k + 1) = s.bs_work_coeff(k) + s.bs_step_sequence(k + 1);
  for (int q = 2; q <= kStageMax; ++q) {
    for (int k = 1; k <= q - 1; ++k) {
      s.bs_correction_table(k, q) =
          std::pow(eps1, (s.bs_work_coeff(k + 1) - s.bs_work_coeff(q + 1)) /
                             ((2 * k + 1) * (s.bs_work_coeff(q + 1) - s.bs_work_coeff(1) + 1.0)));
    }
  }
  s.bs_eps_last = eps;
  // The highest order worth its work: stop at the first stage whose extra
  // work is not paid back by the larger step it allows.
  s.bs_order = 2;
  for (int q = 2; q <= kStageMax - 1; ++q) {
    s.bs_order_max = q;
    if (s.bs_work_coeff(q + 1) > s.bs_work_coeff(q) * s.bs_correction_table(q - 1, q)) break;
    s.bs_order = q + 1;
  }
}

}  // namespace

void RejectedAttempts::add(const std::string& message, bool first_step) {
  if (first_step) ++in_first_step;
  const std::size_t hyphens = message.find("--");
  std::string routine = message.substr(0, hyphens);
  while (!routine.empty() && routine.back() == ' ') routine.pop_back();
  for (Cause& cause : causes) {
    if (cause.routine == routine) {
      ++cause.count;
      return;
    }
  }
  causes.push_back({routine, message, 1});
}

bool RejectedAttempts::all_in_first_step() const {
  int count = 0;
  for (const Cause& cause : causes) count += cause.count;
  return count > 0 && count == in_first_step;
}

void bsstep(int nvar, double& x, const Array1<double>& dydx, Array1<double>& y, double htry, double eps,
            const Array1<double>& yscal, double& hdid, double& hnext, const DerivativeRoutine& derivs,
            RejectedAttempts* rejected) {
  BsStepSaved& s = bs_step_saved;
  // No size proposed before: the first step of an integration.
  const bool first_step = std::isnan(hnext);
  if (eps != s.bs_eps_last) {
    hnext = -1.0e29;
    s.bs_expected_x = -1.0e29;
    build_order_tables(s, eps);
  }
  double h = htry;
  Array1<double> ysav(nvar), yseq(nvar), yerr(nvar);
  for (int i = 1; i <= nvar; ++i) ysav(i) = y(i);
  if (h != hnext || x != s.bs_expected_x) {
    s.bs_first_call = true;
    s.bs_order = s.bs_order_max;
  }
  bool reduced = false;
  Fixed1<double, kStageMax> err;
  int k = 0;
  int km = 0;
  for (;;) {
    bool accepted = false;
    double red = 1.0;
    for (k = 1; k <= s.bs_order_max; ++k) {
      s.bs_expected_x = x + h;
      if (s.bs_expected_x == x) {
        // The state of the last accepted step stays with the caller.
        for (int i = 1; i <= nvar; ++i) y(i) = ysav(i);
        recoverable_stop(" BSSTEP  --  Underflow of Step Size");
      }
      const int nsub = s.bs_step_sequence(k);
      try {
        bsmidpoint(nsub, h, nvar, x, dydx, ysav, yseq, derivs);
      } catch (const RecoverableStop& stop) {
        // The substeps went where the derivatives cannot be evaluated: the
        // step is far too long, as when its error estimate is huge.
        if (rejected) rejected->add(stop.message, first_step);
        red = kRedMax;
        break;
      }
      const double ratio = h / nsub;
      bsextrap(k, nvar, ratio * ratio, yseq, y, yerr);
      if (k == 1) continue;
      double errmax = kTiny;
      for (int i = 1; i <= nvar; ++i) errmax = std::max(errmax, std::fabs(yerr(i) / yscal(i)));
      errmax /= eps;
      km = k - 1;
      err(km) = std::pow(errmax / kSafe1, 1.0 / (2 * km + 1));
      if (k < s.bs_order - 1 && !s.bs_first_call) continue;
      const int kopt = s.bs_order;
      const int kmax = s.bs_order_max;
      if (errmax < 1.0) {
        accepted = true;
        break;
      }
      if (k == kmax || k == kopt + 1) {
        red = kSafe2 / err(km);
        break;
      } else if (k == kopt) {
        if (err(km) > s.bs_correction_table(kopt - 1, kopt)) {
          red = 1.0 / err(km);
          break;
        }
      } else if (kopt == kmax) {
        if (err(km) > s.bs_correction_table(km, kmax - 1)) {
          red = kSafe2 / err(km) * s.bs_correction_table(km, kmax - 1);
          break;
        }
      } else if (err(km) > s.bs_correction_table(km, kopt)) {
        red = s.bs_correction_table(km, kopt - 1) / err(km);
        break;
      }
    }
    if (accepted) break;
    red = std::max(std::min(red, kRedMin), kRedMax);
    h *= red;
    reduced = true;
  }

  x = s.bs_expected_x;
  hdid = h;
  s.bs_first_call = false;
  // Choose the order of least work per unit step, and the step it allows.
  double wrkmin = 1.0e35;
  double scale = 1.0;
  for (int j = 1; j <= km; ++j) {
    const double fact = std::max(err(j), kScaleMax);
    const double work = fact * s.bs_work_coeff(j + 1);
    if (work < wrkmin) {
      scale = fact;
      wrkmin = work;
      s.bs_order = j + 1;
    }
  }
  hnext = h / scale;
  // Try one order higher when the step converged at or beyond the chosen order.
  if (s.bs_order >= k && s.bs_order != s.bs_order_max && !reduced) {
    const double fact = std::max(scale / s.bs_correction_table(s.bs_order - 1, s.bs_order), kScaleMax);
    if (s.bs_work_coeff(s.bs_order + 1) * fact <= wrkmin) {
      hnext = h / fact;
      s.bs_order += 1;
    }
  }
}

void bsmidpoint(int nsub, double htot, int nvar, double xs, const Array1<double>& dydx, const Array1<double>& y,
                Array1<double>& yout, const DerivativeRoutine& derivs) {
  const double h = htot / nsub;
  Array1<double> ym(nvar), yn(nvar);
  for (int i = 1; i <= nvar; ++i) {
    ym(i) = y(i);
    yn(i) = y(i) + h * dydx(i);
  }
  double x = xs + h;
  derivs(x, yn, yout);
  const double h2 = 2.0 * h;
  for (int n = 2; n <= nsub; ++n) {
    for (int i = 1; i <= nvar; ++i) {
      const double swap = ym(i) + h2 * yout(i);
      ym(i) = yn(i);
      yn(i) = swap;
    }
    x += h;
    derivs(x, yn, yout);
  }
  for (int i = 1; i <= nvar; ++i) yout(i) = 0.5 * (ym(i) + yn(i) + h * yout(i));
}

void bsextrap(int k, int nvar, double xest, const Array1<double>& yest, Array1<double>& yz, Array1<double>& dy) {
  BsStepSaved& s = bs_step_saved;
  // The table keeps the columns of the current step; it is sized for the
  // number of variables in use (a call with another count starts it afresh).
  Array2<double>& qcol = s.bs_extrapolation_table;
  if (!qcol.allocated() || qcol.size1() != nvar) qcol.assign(nvar, BsStepSaved::column_count, 0.0);
  s.bs_extrapolation_x(k) = xest;
  for (int i = 1; i <= nvar; ++i) {
    dy(i) = yest(i);
    yz(i) = yest(i);
  }
  if (k == 1) {
    for (int i = 1; i <= nvar; ++i) qcol(i, 1) = yest(i);
    return;
  }
  Array1<double> d(nvar);
  for (int i = 1; i <= nvar; ++i) d(i) = yest(i);
  for (int j = 1; j <= k - 1; ++j) {
    const double xj = s.bs_extrapolation_x(k - j);
    const double delta = 1.0 / (xj - xest);
    const double f1 = xest * delta;
    const double f2 = xj * delta;
    for (int i = 1; i <= nvar; ++i) {
      const double q = qcol(i, j);
      qcol(i, j) = dy(i);
      const double t = d(i) - q;
      dy(i) = f1 * t;
      d(i) = f2 * t;
      yz(i) += dy(i);
    }
  }
  for (int i = 1; i <= nvar; ++i) qcol(i, k) = dy(i);
}

void diffeq(int nvar, Array1<double>& y, double x1, double x2, double eps, double h1, double hmin, int& nok,
            int& nbad, const DerivativeRoutine& derivs, const StepReport& report, const Array1<double>& scale_floor,
            RejectedAttempts* rejected) {
  constexpr int kMaxSteps = 1000;
  constexpr double kTinyScale = 1.0e-30;
  double x = x1;
  double h = x2 - x1 < 0.0 ? -std::fabs(h1) : std::fabs(h1);
  nok = 0;
  nbad = 0;
  int nstep = 0;
  // Not a number, so that the first step of every integration is a fresh
  // start of the step routine whatever the previous integration left, and
  // its rejected attempts are counted as the first step's.
  double hnext = std::numeric_limits<double>::quiet_NaN();
  double hdid = 0.0;
  Array1<double> dydx(nvar), yscal(nvar);
  for (;;) {
    derivs(x, y, dydx);
    for (int i = 1; i <= nvar; ++i) yscal(i) = (std::fabs(y(i)) + kTinyScale) + std::fabs(h * dydx(i));
    if (!scale_floor.empty())
      for (int i = 1; i <= nvar; ++i) yscal(i) = std::max(yscal(i), scale_floor(i));
    if ((x + h - x2) * (x + h - x1) > 0.0) h = x2 - x;
    bsstep(nvar, x, dydx, y, h, eps, yscal, hdid, hnext, derivs, rejected);
    std::string status;
    if (hdid == h) {
      ++nok;
      status = "Success";
    } else {
      ++nbad;
      status = " Retry";
    }
    ++nstep;
    h = hnext;
    report(nstep, x, y, status);
    bool done = false;
    if ((x - x2) * (x2 - x1) >= 0.0) {
      write_message(" DIFFEQ  --  Normal Termination at Integration Limit");
      done = true;
    }
    if (hmin > std::fabs(hnext)) {
      write_message(" DIFFEQ  --  Incomplete Integration due to SmallStep");
      done = true;
    }
    if (nstep >= kMaxSteps) {
      write_message(" DIFFEQ  --  Incomplete Integration due to IterLimit");
      done = true;
    }
    if (done) break;
  }
}

}  // namespace varnos
