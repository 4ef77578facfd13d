// Bulirsch-Stoer integration of a system of ordinary differential equations:
// one adaptive step (modified midpoint rule with an increasing number of
// substeps, polynomial extrapolation to zero substep size, adaptive order and
// step size), and the driver that integrates from one value of the
// independent variable to another.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/arrays.h"

namespace varnos {

// Right-hand side dy/dx = f(x, y): called as derivs(x, y, dydx).
using DerivativeRoutine = std::function<void(double x, const Array1<double>& y, Array1<double>& dydx)>;

// Values of the step routine kept from one step to the next.
struct BsStepSaved {
  static constexpr int stage_count = 9;   // substep sequence length
  static constexpr int column_count = 13;  // columns of the extrapolation
  Fixed1<int, stage_count> bs_step_sequence{{2, 4, 6, 8, 10, 12, 14, 16, 18}};
  double bs_eps_last = -1.0;      // tolerance for which the tables were built
  bool bs_first_call = true;      // relaxed order test on the current step
  Fixed1<double, stage_count> bs_work_coeff;  // derivative evaluations of a step ending at stage k
  Fixed2<double, 8, 8> bs_correction_table;   // alpha(k, q), 1 <= k < q <= 8
  double bs_expected_x = 0.0;     // end point of the step being tried
  int bs_order = 0;               // k_opt
  int bs_order_max = 0;           // k_max
  Array2<double> bs_extrapolation_table;  // (variable, column)
  Fixed1<double, column_count> bs_extrapolation_x;
};
extern BsStepSaved bs_step_saved;

// The attempts of the step routine rejected because derivs raised a
// recoverable stop at a state the substeps reached, counted by cause: the
// routine that raised it (the name before the two hyphens of its message),
// with the first message of that routine.
struct RejectedAttempts {
  struct Cause {
    std::string routine;
    std::string first_message;
    int count = 0;
  };
  std::vector<Cause> causes;  // in the order first met
  // How many of them fell in the first step of an integration, before the
  // step routine had taken any step.  It tries that step at the caller's
  // preset size, knowing nothing yet of how fast the state changes; where the
  // derivatives are large, as at a random start, that size overshoots far
  // enough for the substeps to overflow, and each such attempt is followed
  // by one 10**5 times shorter.
  int in_first_step = 0;
  void add(const std::string& message, bool first_step = false);
  // Whether there were rejected attempts and every one fell in a first step.
  bool all_in_first_step() const;
};

// One step from x with trial size htry; x, y advance by the accepted step.
// hnext is read on entry (the size the caller was proposed before; not a
// number when none was, at the first step of an integration) and set to the
// proposed size of the next step.  An attempt whose substeps reach a state
// where derivs raises a recoverable stop is rejected like one with a huge
// error, and counted in rejected when one is given (as one in the first step
// when hnext was not a number).  A step that shrinks until x + h equals x is
// the recoverable stop " BSSTEP  --  Underflow of Step Size", with x and y
// left at the start.
void bsstep(int nvar, double& x, const Array1<double>& dydx, Array1<double>& y, double htry, double eps,
            const Array1<double>& yscal, double& hdid, double& hnext, const DerivativeRoutine& derivs,
            RejectedAttempts* rejected = nullptr);
// Modified midpoint rule over htot in nsub substeps from (xs, y).
void bsmidpoint(int nsub, double htot, int nvar, double xs, const Array1<double>& dydx, const Array1<double>& y,
                Array1<double>& yout, const DerivativeRoutine& derivs);
// Polynomial extrapolation of stage k to zero substep size.
void bsextrap(int k, int nvar, double xest, const Array1<double>& yest, Array1<double>& yz, Array1<double>& dy);

// Called after every accepted step with the step count, the new x, the state
// and the status ("Success" or " Retry ").
using StepReport = std::function<void(int step, double x, const Array1<double>& y, const std::string& status)>;

// Integrates y from x1 to x2 with relative accuracy eps per step, first step
// |h1|, smallest allowed step hmin; nok and nbad count the steps taken at the
// proposed size and at a reduced size.  Every accepted step is reported.
// The error scale of variable i is |y(i)| + |h dy(i)/dx|, raised to at least
// scale_floor(i) when one is given: a variable that is zero up to rounding
// then needs only the absolute accuracy eps * scale_floor(i), where its
// rounding noise would otherwise fail every relative test.  The attempts
// rejected on a recoverable stop of derivs are counted in rejected when one
// is given.
void diffeq(int nvar, Array1<double>& y, double x1, double x2, double eps, double h1, double hmin, int& nok,
            int& nbad, const DerivativeRoutine& derivs, const StepReport& report,
            const Array1<double>& scale_floor = Array1<double>(), RejectedAttempts* rejected = nullptr);

}  // namespace varnos
