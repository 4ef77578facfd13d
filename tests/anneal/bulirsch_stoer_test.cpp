// Bulirsch-Stoer integration on scalar problems with known solutions.
#include "anneal/bulirsch_stoer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anneal/optimizer_settings.h"
#include "frame/fatal.h"
#include "frame/recoverable_stop.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

struct Row {
  int step;
  double x;
  double y;
  std::string status;
};

class BulirschStoerTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_optimizer_state(); }

  // Integrates the scalar equation from x1 to x2 and records every row.
  double integrate(const DerivativeRoutine& f, double y0, double x1, double x2, double h1 = 0.01) {
    Array1<double> y(1);
    y(1) = y0;
    rows.clear();
    diffeq(1, y, x1, x2, 1.0e-8, h1, 0.0, nok, nbad, f,
           [this](int step, double x, const Array1<double>& state, const std::string& status) {
             rows.push_back({step, x, state(1), status});
           });
    return y(1);
  }

  std::vector<Row> rows;
  int nok = 0, nbad = 0;
};

const DerivativeRoutine growth = [](double, const Array1<double>& y, Array1<double>& d) { d(1) = y(1); };

TEST_F(BulirschStoerTest, ExponentialGrowthReachesEAtTheEndPoint) {
  testing::ConsoleCapture console;
  const double y = integrate(growth, 1.0, 0.0, 1.0);
  EXPECT_NEAR(y, std::exp(1.0), 1.0e-8);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().x, 1.0);  // the last step is cut to end exactly at x2
  EXPECT_EQ(nok + nbad, static_cast<int>(rows.size()));
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].step, static_cast<int>(k) + 1);
  EXPECT_EQ(console.text(), "\n DIFFEQ  --  Normal Termination at Integration Limit\n");
}

TEST_F(BulirschStoerTest, IntegratesDownwardsWhenTheEndLiesBelowTheStart) {
  testing::ConsoleCapture console;
  // The tolerance holds per step relative to the state, which starts at e^2.
  const double y = integrate(growth, std::exp(2.0), 2.0, 0.0);
  EXPECT_NEAR(y, 1.0, 5.0e-8);
  EXPECT_EQ(rows.back().x, 0.0);
  for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_LT(rows[k].x, rows[k - 1].x);
}

TEST_F(BulirschStoerTest, OscillatorFollowsSineAndCosineOverSeveralPeriods) {
  testing::ConsoleCapture console;
  Array1<double> y(2);
  y(1) = 0.0;
  y(2) = 1.0;
  int ok = 0, bad = 0;
  const double end = 20.0;
  diffeq(2, y, 0.0, end, 1.0e-8, 0.01, 0.0, ok, bad,
         [](double, const Array1<double>& s, Array1<double>& d) {
           d(1) = s(2);
           d(2) = -s(1);
         },
         [](int, double, const Array1<double>&, const std::string&) {});
  EXPECT_NEAR(y(1), std::sin(end), 1.0e-7);
  EXPECT_NEAR(y(2), std::cos(end), 1.0e-7);
}

TEST_F(BulirschStoerTest, WorkCoefficientsAndOrderLimitsForTheAnnealingTolerance) {
  testing::ConsoleCapture console;
  integrate(growth, 1.0, 0.0, 0.5);
  const double expected[] = {3, 7, 13, 21, 31, 43, 57, 73, 91};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(bs_step_saved.bs_work_coeff(k), expected[k - 1]) << k;
  EXPECT_EQ(bs_step_saved.bs_order_max, 7);
  EXPECT_EQ(bs_step_saved.bs_eps_last, 1.0e-8);
  // alpha(k, q) = (eps/4)^((A(k+1) - A(q+1)) / ((2k + 1)(A(q+1) - A(1) + 1)))
  EXPECT_DOUBLE_EQ(bs_step_saved.bs_correction_table(1, 2), std::pow(2.5e-9, -6.0 / 33.0));
  EXPECT_DOUBLE_EQ(bs_step_saved.bs_correction_table(3, 8), std::pow(2.5e-9, (21.0 - 91.0) / (7.0 * 89.0)));
}

TEST_F(BulirschStoerTest, ExactStepIsAcceptedAtTheSecondStageOfAFreshStart) {
  // y' = 1: the midpoint rule is exact, so the error estimate vanishes at the
  // first stage that can measure it.
  int calls = 0;
  const DerivativeRoutine constant = [&calls](double, const Array1<double>&, Array1<double>& d) {
    ++calls;
    d(1) = 1.0;
  };
  Array1<double> y(1), dydx(1), yscal(1);
  y(1) = 0.0;
  dydx(1) = 1.0;
  yscal(1) = 1.0;
  double x = 0.0, hdid = 0.0, hnext = 0.0;
  bsstep(1, x, dydx, y, 0.5, 1.0e-8, yscal, hdid, hnext, constant);
  EXPECT_EQ(calls, 2 + 4);  // stages 1 and 2 of the substep sequence
  EXPECT_EQ(hdid, 0.5);
  EXPECT_EQ(x, 0.5);
  EXPECT_DOUBLE_EQ(y(1), 0.5);
  EXPECT_EQ(bs_step_saved.bs_order, 2);
  EXPECT_DOUBLE_EQ(hnext, 5.0);  // the step may grow tenfold at most
  EXPECT_FALSE(bs_step_saved.bs_first_call);
}

TEST_F(BulirschStoerTest, ShortenedLastStepTakenInFullCountsAsSuccess) {
  testing::ConsoleCapture console;
  const DerivativeRoutine constant = [](double, const Array1<double>&, Array1<double>& d) { d(1) = 2.0; };
  const double y = integrate(constant, 0.0, 0.0, 0.3, 100.0);
  EXPECT_DOUBLE_EQ(y, 0.6);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "Success");
  EXPECT_EQ(nok, 1);
  EXPECT_EQ(nbad, 0);
}

TEST_F(BulirschStoerTest, TooLargeFirstStepIsRetriedAtAReducedSize) {
  testing::ConsoleCapture console;
  // A fast decay over a long first step cannot converge at the trial size.
  const DerivativeRoutine decay = [](double, const Array1<double>& y, Array1<double>& d) { d(1) = -30.0 * y(1); };
  const double y = integrate(decay, 1.0, 0.0, 2.0, 2.0);
  EXPECT_NEAR(y, std::exp(-60.0), 1.0e-8);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].status, " Retry");
  EXPECT_GE(nbad, 1);
  EXPECT_EQ(nok + nbad, static_cast<int>(rows.size()));
}

TEST_F(BulirschStoerTest, EqualLimitsStopWithTheStepSizeUnderflow) {
  testing::ConsoleCapture console;
  try {
    integrate(growth, 1.0, 3.0, 3.0);
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status, 1);
  }
  EXPECT_EQ(console.text(),
            "\n BSSTEP  --  Underflow of Step Size\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

// y' = -5 y, whose evaluation fails (as a surface grid fails on too wide a
// structure) wherever |y| exceeds 2; the true path never leaves [0, 1].
const DerivativeRoutine guarded_decay = [](double, const Array1<double>& y, Array1<double>& d) {
  if (std::fabs(y(1)) > 2.0) recoverable_stop(" TEST  --  State Outside the Grid");
  d(1) = -5.0 * y(1);
};

TEST_F(BulirschStoerTest, FailedEvaluationInsideAStepRejectsTheStep) {
  testing::ConsoleCapture console;
  {
    // A first step of the whole interval overshoots into the failing region.
    RecoverableScope scope;
    EXPECT_NEAR(integrate(guarded_decay, 1.0, 0.0, 2.0, 2.0), std::exp(-10.0), 1.0e-6 * std::exp(-10.0));
  }
  EXPECT_EQ(rows.front().status, " Retry");
  EXPECT_EQ(rows.back().x, 2.0);
  EXPECT_EQ(console.text(), "\n DIFFEQ  --  Normal Termination at Integration Limit\n");

  // Without a scope the failure is the fatal stop, as before.
  console.clear();
  EXPECT_THROW(integrate(guarded_decay, 1.0, 0.0, 2.0, 2.0), FatalStop);
  EXPECT_EQ(console.text(),
            "\n TEST  --  State Outside the Grid\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

TEST_F(BulirschStoerTest, RejectedAttemptsAreCountedByTheRoutineThatFailed) {
  // The growth y' = y over [0, 1], whose evaluation fails at chosen calls of
  // each integration.  Call 1 is the driver's own at the start of the first
  // step, and each failing call rejects the attempt it falls in, so that the
  // next call is the first substep of the next attempt.  First integration:
  // calls 2 and 3 fail in ABOVE (the first two attempts, at their first
  // substep), call 5 in BELOW (the third attempt, at its second substep);
  // second integration: call 2 fails in BELOW.  Four rejected attempts, two
  // of each routine, each routine with the first message it gave.
  struct Failure {
    int integration, call;
    const char* message;
  };
  const Failure failures[] = {{1, 2, " ABOVE  --  Call 2"},
                              {1, 3, " ABOVE  --  Call 3"},
                              {1, 5, " BELOW --  Call 5"},
                              {2, 2, " BELOW --  Call 2"}};
  int integration = 0, call = 0;
  const DerivativeRoutine failing = [&](double, const Array1<double>& y, Array1<double>& d) {
    ++call;
    for (const Failure& f : failures)
      if (f.integration == integration && f.call == call) recoverable_stop(f.message);
    d(1) = y(1);
  };
  testing::ConsoleCapture console;
  RejectedAttempts rejected;
  for (integration = 1; integration <= 2; ++integration) {
    call = 0;
    Array1<double> y(1, 1.0);
    RecoverableScope scope;
    diffeq(1, y, 0.0, 1.0, 1.0e-8, 1.0, 0.0, nok, nbad, failing,
           [](int, double, const Array1<double>&, const std::string&) {}, Array1<double>(), &rejected);
    EXPECT_NEAR(y(1), std::exp(1.0), 1.0e-7);
  }
  ASSERT_EQ(rejected.causes.size(), 2u);
  EXPECT_EQ(rejected.causes[0].routine, " ABOVE");
  EXPECT_EQ(rejected.causes[0].first_message, " ABOVE  --  Call 2");
  EXPECT_EQ(rejected.causes[0].count, 2);
  EXPECT_EQ(rejected.causes[1].routine, " BELOW");
  EXPECT_EQ(rejected.causes[1].first_message, " BELOW --  Call 5");
  EXPECT_EQ(rejected.causes[1].count, 2);
}

TEST_F(BulirschStoerTest, RejectedAttemptsOfTheFirstStepAreCountedApart) {
  // The growth y' = y over [0, 1] from a first step of 0.01, whose evaluation
  // fails at chosen calls or once beyond a chosen x.  Call 1 is the driver's
  // own at the start; calls 2 and 3 are the two substeps of the first
  // attempt's first stage, so a failure at either rejects that attempt, and
  // after a failure at call 2, call 3 is the first substep of the next,
  // shorter attempt at the same first step.  A failure beyond x = 0.5 falls in
  // a later step.
  struct Case {
    const char* name;
    std::vector<int> calls;
    double beyond_x;
    int rejections, in_first_step;
    bool all_in_first_step;
  };
  const Case cases[] = {{"first attempt, first substep", {2}, 2.0, 1, 1, true},
                        {"first attempt, second substep", {3}, 2.0, 1, 1, true},
                        {"first and second attempt at the first step", {2, 3}, 2.0, 2, 2, true},
                        {"a later step", {}, 0.5, 1, 0, false},
                        {"the first step and a later one", {2}, 0.5, 2, 1, false}};
  for (const Case& c : cases) {
    int call = 0;
    bool beyond_failed = false;
    const DerivativeRoutine failing = [&](double x, const Array1<double>& y, Array1<double>& d) {
      ++call;
      for (const int k : c.calls)
        if (k == call) recoverable_stop(" GROWTH  --  Call " + std::to_string(call));
      if (x > c.beyond_x && !beyond_failed) {
        beyond_failed = true;
        recoverable_stop(" GROWTH  --  Beyond");
      }
      d(1) = y(1);
    };
    testing::ConsoleCapture console;
    RejectedAttempts rejected;
    Array1<double> y(1, 1.0);
    {
      RecoverableScope scope;
      diffeq(1, y, 0.0, 1.0, 1.0e-8, 0.01, 0.0, nok, nbad, failing,
             [](int, double, const Array1<double>&, const std::string&) {}, Array1<double>(), &rejected);
    }
    EXPECT_NEAR(y(1), std::exp(1.0), 1.0e-7) << c.name;
    ASSERT_EQ(rejected.causes.size(), 1u) << c.name;
    EXPECT_EQ(rejected.causes[0].count, c.rejections) << c.name;
    EXPECT_EQ(rejected.in_first_step, c.in_first_step) << c.name;
    EXPECT_EQ(rejected.all_in_first_step(), c.all_in_first_step) << c.name;
  }
  EXPECT_FALSE(RejectedAttempts().all_in_first_step());
}

TEST_F(BulirschStoerTest, UnderflowInsideAScopeLeavesTheLastAcceptedState) {
  // y' = y^2 from y = 1 blows up at x = 1, like a collapse: the steps shrink
  // until they no longer change x.
  testing::ConsoleCapture console;
  const DerivativeRoutine blow_up = [](double, const Array1<double>& y, Array1<double>& d) { d(1) = y(1) * y(1); };
  Array1<double> y(1, 1.0);
  std::string message;
  rows.clear();
  try {
    RecoverableScope scope;
    diffeq(1, y, 0.0, 2.0, 1.0e-8, 0.01, 0.0, nok, nbad, blow_up,
           [this](int step, double x, const Array1<double>& state, const std::string& status) {
             rows.push_back({step, x, state(1), status});
           });
  } catch (const RecoverableStop& stop) {
    message = stop.message;
  }
  EXPECT_EQ(message, " BSSTEP  --  Underflow of Step Size");
  EXPECT_EQ(console.text(), "");  // the catcher writes the message
  // The state is that of the last accepted step, at the singularity up to
  // the accumulated error of the path.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(y(1), rows.back().y);
  EXPECT_NEAR(rows.back().x, 1.0, 1.0e-6);
  EXPECT_GT(y(1), 1.0e12);
}

TEST_F(BulirschStoerTest, IterationLimitEndsTheIntegrationWithItsMessage) {
  testing::ConsoleCapture console;
  // A tiny first step on a long interval of y' = cos(200 x) needs more than
  // 1000 steps; the state reached is returned.
  const DerivativeRoutine fast = [](double x, const Array1<double>&, Array1<double>& d) { d(1) = std::cos(200.0 * x); };
  integrate(fast, 0.0, 0.0, 1.0e4, 1.0e-3);
  EXPECT_EQ(rows.size(), 1000u);
  EXPECT_NEAR(rows.back().y, std::sin(200.0 * rows.back().x) / 200.0, 1.0e-6);
  EXPECT_EQ(console.text(), "\n DIFFEQ  --  Incomplete Integration due to IterLimit\n");
}

// y1' = y1 together with a second variable that starts at 0 and whose
// derivative is zero but for noise of the size of rounding, like a
// coordinate of a flat molecule normal to its plane.  The noise is drawn
// from the last digits of y1: deterministic, irregular and without bias.
const DerivativeRoutine growth_and_noise = [](double, const Array1<double>& y, Array1<double>& d) {
  d(1) = y(1);
  d(2) = 1.0e-16 * (std::fmod(y(1) * 1.0e12, 1.0) - 0.5);
};

TEST_F(BulirschStoerTest, VariableZeroUpToRoundingNeedsTheScaleFloor) {
  testing::ConsoleCapture console;
  const double alone = integrate(growth, 1.0, 0.0, 1.0);
  const std::size_t steps_alone = rows.size();
  const auto report = [this](int step, double x, const Array1<double>& s, const std::string& status) {
    rows.push_back({step, x, s(1), status});
  };

  // Without a floor the noise fails the relative test at every size but the
  // tiniest: the integration crawls and runs out of steps near its start.
  Array1<double> y(2, 0.0);
  y(1) = 1.0;
  rows.clear();
  console.clear();
  diffeq(2, y, 0.0, 1.0, 1.0e-8, 0.01, 0.0, nok, nbad, growth_and_noise, report);
  EXPECT_EQ(console.text(), "\n DIFFEQ  --  Incomplete Integration due to IterLimit\n");
  EXPECT_LT(rows.back().x, 1.0e-3);

  // With a floor for the second variable the integration takes the steps of
  // the first variable alone and ends at the same value.
  Array1<double> floor(2, 0.0);
  floor(2) = 1.0e-6;
  y(1) = 1.0;
  y(2) = 0.0;
  rows.clear();
  console.clear();
  diffeq(2, y, 0.0, 1.0, 1.0e-8, 0.01, 0.0, nok, nbad, growth_and_noise, report, floor);
  EXPECT_EQ(console.text(), "\n DIFFEQ  --  Normal Termination at Integration Limit\n");
  EXPECT_EQ(rows.size(), steps_alone);
  EXPECT_NEAR(y(1), alone, 1.0e-8);
  EXPECT_LT(std::fabs(y(2)), 1.0e-14);
}

TEST_F(BulirschStoerTest, ExtrapolationOfAStraightLineIsExact) {
  // Stage values on y(h^2) = 2 + 3 h^2 extrapolate to 2 at the second stage;
  // the error estimate is the change the second stage made.
  Array1<double> yest(1), yz(1), dy(1);
  yest(1) = 2.0 + 3.0 * 0.25;
  bsextrap(1, 1, 0.25, yest, yz, dy);
  EXPECT_EQ(yz(1), yest(1));
  yest(1) = 2.0 + 3.0 * 0.0625;
  bsextrap(2, 1, 0.0625, yest, yz, dy);
  EXPECT_DOUBLE_EQ(yz(1), 2.0);
  EXPECT_DOUBLE_EQ(dy(1), 2.0 - yest(1));
}

}  // namespace
}  // namespace varnos
