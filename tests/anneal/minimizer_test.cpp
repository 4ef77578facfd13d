// The truncated-Newton minimiser on functions of our own: the extended
// Rosenbrock function, quadratics with a known minimum, and functions that
// steer it into each stopping rule.
#include "anneal/minimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anneal/optimizer_settings.h"
#include "anneal/sparse_test_matrices.h"
#include "energy/energy_state.h"
#include "frame/fatal.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "support/console_capture.h"

namespace varnos {
namespace {

using testing::pack_hessian;

// Extended Rosenbrock function: pairs (x1, x2), (x3, x4), ... each adding
// 100 (x2 - x1^2)^2 + (1 - x1)^2; minimum 0 at all ones.
double rosenbrock(const Array1<double>& x, Array1<double>& g, int n) {
  double f = 0.0;
  // The loop steps over odd j and writes g(j) and g(j + 1) together, so n must be even; with an
  // odd n the last element of g would keep its old content. At the usual start (-1.2, 1) a pair
  // has t = -0.44 and u = 2.2, which gives f = 24.2 and the gradient (-215.6, -88).
  for (int j = 1; j < n; j += 2) {
    const double t = x(j + 1) - x(j) * x(j);
    const double u = 1.0 - x(j);
    f += 100.0 * t * t + u * u;
    g(j) = -400.0 * x(j) * t - 2.0 * u;
    g(j + 1) = 200.0 * t;
  }
  return f;
}

void rosenbrock_hessian(const Array1<double>& x, SparseHessian& h, int n) {
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
  for (int j = 1; j < n; j += 2) {
    // x counts from 1 but the dense matrix is row-major from 0, hence r = j - 1. The pairs do not
    // couple, so the matrix consists of 2 by 2 blocks. At the minimum a block is 802, -400, -400,
    // 200 with determinant 400: positive definite, but close to singular for its size, which makes
    // the problem a hard one for conjugate gradients.
    const int r = j - 1;
    a[r * n + r] = 1200.0 * x(j) * x(j) - 400.0 * x(j + 1) + 2.0;
    a[r * n + r + 1] = a[(r + 1) * n + r] = -400.0 * x(j);
    a[(r + 1) * n + r + 1] = 200.0;
  }
  pack_hessian(n, a, h);
}

// f = 1/2 x'Ax - b'x with a fixed symmetric positive definite A.
struct Quadratic {
  // The 36 elements of a and the six values of b in the constructor are written out for n = 6, so
  // all three must change together.
  int n = 6;
  std::vector<double> a, b;
  Quadratic() : a(36, 0.0), b{1, -2, 3, 0.5, -1, 2} {
    for (int i = 0; i < n; ++i) {
      // The diagonal runs from 4 to 9, while the off-diagonal magnitudes of a row add up to at
      // most 1 + 1 + 0.5 = 2.5. This strict dominance makes the matrix positive definite, so the
      // minimum exists and is unique; larger couplings could lose that.
      a[i * n + i] = 4.0 + i;
      if (i + 1 < n) a[i * n + i + 1] = a[(i + 1) * n + i] = 1.0;
      if (i + 3 < n) a[i * n + i + 3] = a[(i + 3) * n + i] = -0.5;
    }
  }
  double value(const Array1<double>& x, Array1<double>& g) const {
    double f = 0.0;
    for (int i = 1; i <= n; ++i) {
      // One product A x serves both results: the gradient is A x - b, which holds because a is
      // filled symmetrically, and the function is the sum of x(i) (ax / 2 - b(i)).
      double ax = 0.0;
      for (int j = 1; j <= n; ++j) ax += a[(i - 1) * n + (j - 1)] * x(j);
      g(i) = ax - b[i - 1];
      f += 0.5 * x(i) * ax - b[i - 1] * x(i);
    }
    return f;
  }
  // Residual |A x - b| of a candidate minimum.
  double residual(const Array1<double>& x) const {
    // The gradient of the quadratic is the residual vector itself, so value() is called for g and
    // its function value is dropped.
    Array1<double> g(n);
    value(x, g);
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += g(i) * g(i);
    return std::sqrt(s);
  }
};

// A diagonal Hessian with element d(i) in row i and no stored off-diagonals.
template <class F>
void diagonal_hessian(int n, F d, SparseHessian& h) {
  h.hessian_diag.assign(n, 0.0);
  // A row's elements run from its start to its stop inclusive, so start 1 with stop 0 is an empty
  // range.
  h.hessian_row_start.assign(n, 1);
  h.hessian_row_stop.assign(n, 0);
  h.stored = 0;
  for (int i = 1; i <= n; ++i) h.hessian_diag(i) = d(i);
}

// Fixture for tests that share run-wide state: the key file lines, the optimizer, output and line
// search settings, and the Hessian cutoff. SetUp() puts these back to a known start, and tests
// that loop over keyword cases call it again themselves, since add_keyword() appends and a line
// from the previous case would still be read. The Cartesian coordinate type matters for expected
// numbers: it makes the RMS divisor sqrt(nvar) / sqrt(3) instead of sqrt(nvar).
class MinimizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    reset_optimizer_state();
    hessian_rows.hessian_cutoff = 0.0;
    save_options.coordinate_type = "CARTESIAN";
  }
  void add_keyword(const std::string& line) {
    // The count is raised first, so that the array grows by one and the 1-based index of the new
    // line equals the count. The position is visible to tests, because messages about refused
    // lines quote it.
    key_file.key_lines.resize(++key_file.key_line_count);
    key_file.key_lines(key_file.key_line_count) = line;
  }
};

TEST_F(MinimizerTest, ExtendedRosenbrockConvergesInEveryMode) {
  const int n = 20;
  struct Case {
    const char* mode;
    const char* method;
  };
  const Case cases[] = {{"TNCG", "AUTO"}, {"DTNCG", "AUTO"}, {"AUTO", "AUTO"}, {"NEWTON", "ICCG"},
                        {"TNCG", "BLOCK"}, {"TNCG", "SSOR"},  {"TNCG", "NONE"}};
  for (const Case& c : cases) {
    // tncg() writes the converted iteration limit back into optimizer_control, so settings left by
    // one case could reach the next without this reset.
    reset_optimizer_state();
    output_control.print_interval = 0;
    output_control.save_interval = 0;
    Array1<double> x(n);
    for (int j = 1; j < n; j += 2) {
      x(j) = -1.2;
      x(j + 1) = 1.0;
    }
    // tncg() takes mode and method by reference and replaces AUTO by its choice, so each case
    // needs its own strings, and the failure messages use the table's values.
    std::string mode = c.mode, method = c.method;
    double minimum = -1.0;
    tncg(mode, method, n, x, minimum, 1.0e-6, [n](const Array1<double>& p, Array1<double>& g) { return rosenbrock(p, g, n); },
         [n](const std::string& hmode, const Array1<double>& p, SparseHessian& h) {
           // With NONE the minimiser asks for no new Hessian, so h must stay as it is: it may
           // still hold the one from an earlier iteration.
           if (hmode != "NONE") rosenbrock_hessian(p, h, n);
         },
         [](int, double, const Array1<double>&) {});
    EXPECT_LT(minimum, 1.0e-12) << c.mode << " " << c.method;
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(x(i), 1.0, 1.0e-6) << c.mode << " " << c.method << " " << i;
  }
}

TEST_F(MinimizerTest, NewtonStepEqualsTheSolveOfTheNewtonEquations) {
  const Quadratic q;
  SparseHessian h;
  Array1<double> x(q.n), g(q.n), p(q.n);
  for (int i = 1; i <= q.n; ++i) x(i) = 0.3 * i - 1.0;
  for (const char* method : {"NONE", "DIAG", "BLOCK", "SSOR", "ICCG"}) {
    // Packed again for each method, so that nothing one solve does to h can influence the next.
    pack_hessian(q.n, q.a, h);
    q.value(x, g);
    Array1<double> g0 = g;
    int cgtotal = 0, calls = 0;
    std::string status;
    // The gradient callback is a stub that leaves its output unset. The products have to come from
    // h in this mode; a step built from this callback would miss the solution.
    newtonstep("NEWTON", method, true, q.n, p, x, g, h, 1, cgtotal, calls,
               [](const Array1<double>&, Array1<double>&) { return 0.0; }, status);
    EXPECT_EQ(status, "TruncNewt") << method;
    // In exact arithmetic conjugate gradients solve a system of n unknowns in at most n steps,
    // here 6.
    EXPECT_LE(cgtotal, q.n) << method;
    Array1<double> xn(q.n);
    for (int i = 1; i <= q.n; ++i) {
      // The step solves A p = -g = b - A x, so A (x + p) = b and the residual at x + p vanishes
      // whatever the starting x.
      xn(i) = x(i) + p(i);
      // The solve must hand the gradient back as it received it. The bound leaves room for a few
      // units of rounding in the last place, as from scaling and unscaling.
      EXPECT_NEAR(g(i), g0(i), 1.0e-15 * std::fabs(g0(i)) + 1.0e-300) << method;
    }
    EXPECT_LT(q.residual(xn), 1.0e-9) << method;
  }
}

TEST_F(MinimizerTest, ScalingTakesAZeroDiagonalElementAsOne) {
  // Variables 4 to 6 belong to an inactive atom: zero diagonal, empty rows,
  // zero gradient.  The scaled solve stays finite and leaves them at rest.
  std::vector<double> a(36, 0.0);
  const double block[9] = {5, 1, 0, 1, 4, 1, 0, 1, 3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i * 6 + j] = block[i * 3 + j];
  for (const char* method : {"DIAG", "BLOCK", "SSOR", "ICCG"}) {
    SparseHessian h;
    pack_hessian(6, a, h);
    Array1<double> x(6, 0.0), g(6, 0.0), p(6);
    g(1) = 1.0;
    g(2) = -2.0;
    g(3) = 0.5;
    int cgtotal = 0, calls = 0;
    std::string status;
    newtonstep("NEWTON", method, true, 6, p, x, g, h, 1, cgtotal, calls,
               [](const Array1<double>&, Array1<double>&) { return 0.0; }, status);
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(std::isfinite(p(i))) << method << " " << i;
    // Exact equality is meant: with a zero gradient and empty rows nothing is ever added to these
    // components, so no rounding can creep in.
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(p(i), 0.0) << method << " " << i;
    // The one that stands in for a zero diagonal belongs to the scaling alone; the caller's
    // Hessian must still hold its zero afterwards.
    EXPECT_EQ(h.hessian_diag(4), 0.0) << method;
    // p solves the active block: 5 p1 + p2 = -1 and so on.
    EXPECT_NEAR(5 * p(1) + p(2), -1.0, 1.0e-9) << method;
    // The right sides are the negated gradient, so g(2) = -2 appears here as 2. The solution is
    // about p = (-0.337, 0.683, -0.394).
    EXPECT_NEAR(p(1) + 4 * p(2) + p(3), 2.0, 1.0e-9) << method;
    EXPECT_NEAR(p(2) + 3 * p(3), -0.5, 1.0e-9) << method;
  }
}

TEST_F(MinimizerTest, FiniteDifferenceProductsCostOneGradientEach) {
  const Quadratic q;
  SparseHessian h;
  pack_hessian(q.n, q.a, h);
  Array1<double> x(q.n), g(q.n), p(q.n);
  for (int i = 1; i <= q.n; ++i) x(i) = 0.1 * i;
  q.value(x, g);
  // The counters start away from zero to show that newtonstep() adds to the caller's totals
  // instead of setting them.
  int cgtotal = 5, calls = 10, evaluations = 0;
  std::string status;
  newtonstep("DTNCG", "DIAG", true, q.n, p, x, g, h, 1, cgtotal, calls,
             [&](const Array1<double>& xx, Array1<double>& gg) {
               ++evaluations;
               return q.value(xx, gg);
             },
             status);
  // The gradient at x is already known, so a difference product needs just one further evaluation
  // at a displaced point. Calls and inner iterations therefore grow by the same amount; a
  // two-sided difference would cost twice as many calls.
  EXPECT_EQ(calls - 10, evaluations);
  EXPECT_EQ(cgtotal - 5, evaluations);
  EXPECT_GE(evaluations, 1);
}

TEST_F(MinimizerTest, NegativeCurvatureAtTheFirstProductReturnsThePreconditionedGradient) {
  SparseHessian h;
  // Both eigenvalues are negative, so the curvature is negative along any direction. The first one
  // tried is -g = (-2, 8), with curvature -1 * 4 - 4 * 64 = -260, and the solve has to give up
  // after a single product.
  pack_hessian(2, {-1, 0, 0, -4}, h);
  Array1<double> x(2, 0.0), g(2), p(2);
  g(1) = 2.0;
  g(2) = -8.0;
  int cgtotal = 0, calls = 0;
  std::string status;
  newtonstep("TNCG", "NONE", true, 2, p, x, g, h, 1, cgtotal, calls,
             [](const Array1<double>&, Array1<double>&) { return 0.0; }, status);
  // Solve states are nine characters wide and padded on the left, so the leading blank is part of
  // the value.
  EXPECT_EQ(status, " NegCurve");
  EXPECT_EQ(cgtotal, 1);
  // Without a preconditioner the preconditioned gradient is g itself, so the fallback step is
  // exactly -g and can be compared without a tolerance.
  EXPECT_EQ(p(1), -2.0);
  EXPECT_EQ(p(2), 8.0);
}

TEST_F(MinimizerTest, InnerIterationLimitGrowsWithTheSquareRootOfTheVariables) {
  // With an identity preconditioner on a matrix with many distinct
  // eigenvalues and a tight tolerance, the solve runs into its limit.
  const int n = 300;
  SparseHessian h;
  // The elements 1, 2, 5, up to 1 + 299 * 299 = 89402 are 300 distinct eigenvalues, and the
  // gradient of ones has a part along each of them. An exact solve would take up to 300 steps,
  // well beyond the limit.
  diagonal_hessian(n, [](int i) { return 1.0 + (i - 1.0) * (i - 1.0); }, h);
  Array1<double> x(n, 0.0), g(n, 1.0), p(n);
  int cgtotal = 0, calls = 0;
  std::string status;
  // The huge count stands where the other solves pass 1; it is what makes the tolerance tight
  // enough for the limit to be reached first.
  newtonstep("TNCG", "NONE", true, n, p, x, g, h, 100000000, cgtotal, calls,
             [](const Array1<double>&, Array1<double>&) { return 0.0; }, status);
  EXPECT_EQ(status, "OverLimit");
  EXPECT_EQ(cgtotal, 173);  // 10 sqrt(300), rounded
}

TEST_F(MinimizerTest, NewtonModeOnAQuadraticConvergesInOneIteration) {
  const Quadratic q;
  Array1<double> x(q.n, 0.0);
  std::vector<int> saves;
  std::string mode = "NEWTON", method = "ICCG";
  double minimum = 0.0;
  // nextiter is the number of the first iteration to be done; the starting point is reported and
  // saved under the number before it, 56.
  optimizer_control.nextiter = 57;
  testing::ConsoleCapture console;
  tncg(mode, method, q.n, x, minimum, 1.0e-6, [&q](const Array1<double>& p, Array1<double>& g) { return q.value(p, g); },
       [&q](const std::string&, const Array1<double>&, SparseHessian& h) { pack_hessian(q.n, q.a, h); },
       [&saves](int iter, double, const Array1<double>&) { saves.push_back(iter); });
  EXPECT_LT(q.residual(x), 1.0e-6);
  EXPECT_EQ(saves, (std::vector<int>{56, 57}));
  const std::string text = console.text();
  EXPECT_NE(text.find("\n    56 "), std::string::npos);
  EXPECT_NE(text.find("\n    57 "), std::string::npos);
  // The last column counts function and gradient calls: one at the starting point and one for the
  // line search.
  EXPECT_NE(text.find("   TruncNewt      2\n"), std::string::npos);  // the line search succeeded with its first step
  EXPECT_NE(text.find("\n TNCG  --  Normal Termination due to SmallGrad\n"), std::string::npos);
}

TEST_F(MinimizerTest, StartingPointAtTheMinimumStopsAtOnce) {
  testing::ConsoleCapture console;
  Array1<double> x(3, 0.0);
  int saves = 0, hessians = 0;
  std::string mode = "DTNCG", method = "AUTO";
  double minimum = -1.0;
  tncg(mode, method, 3, x, minimum, 0.0001,
       [](const Array1<double>& p, Array1<double>& g) {
         for (int i = 1; i <= 3; ++i) g(i) = p(i);
         return 0.0;
       },
       [&hessians](const std::string&, const Array1<double>&, SparseHessian&) { ++hessians; },
       [&saves](int, double, const Array1<double>&) { ++saves; });
  // minimum was preset to -1, so 0 proves that the function value is returned even when no
  // iteration is done.
  EXPECT_EQ(minimum, 0.0);
  EXPECT_EQ(saves, 1);
  // The gradient test comes before the first Hessian request, so a start at the minimum costs no
  // second derivatives, yet its point is still saved once.
  EXPECT_EQ(hessians, 0);
  // The row of the starting point has no move, inner iteration or solve to report, so 47 blanks
  // span those columns and the call count 1 stays under its heading.
  EXPECT_EQ(console.text(),
            "\n Finite-Difference Truncated-Newton Conjugate-Gradient Optimization :\n"
            "\n Algorithm : DTNCG      Preconditioning : AUTO        RMS Grad : 0.10D-03\n"
            "\n TN Iter    F Value       G RMS     F Move    X Move   CG Iter  Solve   FG Call\n\n"
            "     0       0.0000      0.0000" + std::string(47, ' ') + "1\n"
            "\n TNCG  --  Normal Termination due to SmallGrad\n");
}

TEST_F(MinimizerTest, KeywordLimitsStopAtTheStartingPoint) {
  struct Case {
    const char* keyword;
    double offset;  // function value at the start
    double slope;   // gradient (-slope, -slope) at the start
    const char* message;
  };
  // The function criterion met with a gradient far from zero is no normal
  // termination.
  const Case cases[] = {
      {"maxiter 0", 1.0, 1.0, " TNCG  --  Incomplete Convergence due to IterLimit"},
      {"FCTMIN 0", -5.0, 1.0, " TNCG  --  Normal Termination due to SmallFct"},
      {"FCTMIN 0", -5.0, 1.0e32, " TNCG  --  Incomplete Convergence due to SmallFct"},
  };
  for (const Case& c : cases) {
    // Drops the keyword of the previous case; otherwise its limit would still apply here.
    SetUp();
    add_keyword(c.keyword);
    testing::ConsoleCapture console;
    Array1<double> x(2, 0.0);
    std::string mode = "TNCG", method = "DIAG";
    double minimum = 0.0, gradient_rms = 0.0;
    const double offset = c.offset, slope = c.slope;
    tncg(mode, method, 2, x, minimum, 0.0001,
         [offset, slope](const Array1<double>& p, Array1<double>& g) {
           g(1) = slope * (p(1) - 1.0);
           g(2) = slope * (p(2) - 1.0);
           return offset;
         },
         [](const std::string&, const Array1<double>&, SparseHessian&) {}, [](int, double, const Array1<double>&) {},
         &gradient_rms);
    EXPECT_EQ(minimum, offset);
    // The RMS over Cartesian coordinates: |g| / (sqrt(2) / sqrt(3)).
    EXPECT_NEAR(gradient_rms, c.slope * std::sqrt(3.0), 1e-15 * c.slope);
    const std::string text = console.text();
    // The tail compared is the message plus the line feeds before and after it, which makes the
    // message the last whole line printed.
    EXPECT_EQ(text.substr(text.size() - std::string(c.message).size() - 2), std::string("\n") + c.message + "\n")
        << c.keyword;
  }
  EXPECT_EQ(optimizer_control.fctmin, 0.0);
}

// The set-up checks the minimiser's keywords before the force field: each
// refused line is named and sets nothing (a value read before an extra one
// is not taken, a switch with a value is not switched), the settings stay as
// they were, and the set-up goes on to stop at its end.  A minimisation that
// meets a refused line without that check stops at once.
TEST_F(MinimizerTest, RefusedKeywordLinesAreNamedAtSetUpAndSetNothing) {
  for (const char* line : {"MAXITER 50", "MAXITER abc", "FCTMIN 1 2", "STEPMAX 2.5", "SADDLEPOINT on", "NEWHESS 3",
                           "INTMAX", "CAPPA 0,5"})
    add_keyword(line);
  MinimizerKeywords read;
  {
    testing::ConsoleCapture console;
    EXPECT_NO_THROW(read = check_minimizer_keywords());
    EXPECT_EQ(console.text(), "\n TNCG  --  MAXITER abc is not an Integer at Keyword Line 2\n"
                              "\n TNCG  --  FCTMIN 2 is an Extra Value at Keyword Line 3\n"
                              "\n TNCG  --  SADDLEPOINT on is an Extra Value at Keyword Line 5\n"
                              "\n TNCG  --  INTMAX Lacks a Required Value at Keyword Line 7\n"
                              "\n TNCG  --  CAPPA 0,5 has a Decimal Comma at Keyword Line 8\n");
  }
  EXPECT_TRUE(input_refused());
  // The refused second MAXITER line does not undo the value taken from the first.
  EXPECT_EQ(read.control.maxiter, 50);
  EXPECT_EQ(read.control.fctmin, 0.0);
  EXPECT_EQ(read.search.stepmax, 2.5);
  EXPECT_EQ(read.search.intmax, 0);
  EXPECT_EQ(read.search.cappa, 0.0);
  EXPECT_TRUE(read.negtest);
  EXPECT_EQ(read.newhess, 3);
  // The values read are handed back in the result; the run-wide settings are not touched by the
  // check.
  EXPECT_EQ(optimizer_control.maxiter, 0);
  EXPECT_EQ(line_search_settings.stepmax, 0.0);

  testing::ConsoleCapture console;
  Array1<double> x(2, 0.0);
  std::string mode = "TNCG", method = "DIAG";
  double minimum = 0.0;
  // A zero gradient would normally end the minimisation at its starting point with SmallGrad, so
  // the stop expected below can come only from the refused lines.
  const auto flat = [](const Array1<double>&, Array1<double>& g) {
    g(1) = g(2) = 0.0;
    return 0.0;
  };
  EXPECT_THROW(tncg(mode, method, 2, x, minimum, 0.0001, flat,
                    [](const std::string&, const Array1<double>&, SparseHessian&) {},
                    [](int, double, const Array1<double>&) {}),
               FatalStop);
}

TEST_F(MinimizerTest, CollapseBelowTheFunctionCriterionIsNoNormalTermination) {
  // f = -1/|x|, two points falling onto each other: the function falls
  // without bound while the gradient grows, until FCTMIN (-1e7) is passed at
  // |x| of 1e-7 or less, with an RMS gradient of 1e14 or more.
  testing::ConsoleCapture console;
  Array1<double> x(3);
  x(1) = 1.0, x(2) = 0.5, x(3) = 0.2;
  std::string mode = "TNCG", method = "DIAG";
  double minimum = 0.0, gradient_rms = 0.0;
  tncg(mode, method, 3, x, minimum, 0.0001,
       [](const Array1<double>& p, Array1<double>& g) {
         const double r = std::sqrt(p(1) * p(1) + p(2) * p(2) + p(3) * p(3));
         for (int i = 1; i <= 3; ++i) g(i) = p(i) / (r * r * r);
         return -1.0 / r;
       },
       [](const std::string&, const Array1<double>& p, SparseHessian& h) {
         const double r = std::sqrt(p(1) * p(1) + p(2) * p(2) + p(3) * p(3));
         h.hessian_diag.assign(3, 0.0);
         // Second derivatives of -1/r along the diagonal. The three elements add up to 3/r^3 -
         // 3/r^3 = 0, so they cannot all be positive and the curvature is never that of a bowl.
         for (int i = 1; i <= 3; ++i) h.hessian_diag(i) = 1.0 / (r * r * r) - 3.0 * p(i) * p(i) / std::pow(r, 5);
         h.hessian_row_start.assign(3, 1);
         h.hessian_row_stop.assign(3, 0);
         h.stored = 0;
       },
       [](int, double, const Array1<double>&) {}, &gradient_rms);
  EXPECT_LE(minimum, -1.0e7);
  // The gradient has length 1/r^2, and for three Cartesian variables the RMS divisor is sqrt(3) /
  // sqrt(3) = 1, so the RMS equals that length.
  EXPECT_GT(gradient_rms, FAR_FROM_STATIONARY_RMS);
  const std::string text = console.text();
  EXPECT_NE(text.find("\n TNCG  --  Incomplete Convergence due to SmallFct \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Normal Termination"), std::string::npos) << text;
}

TEST_F(MinimizerTest, IterationLimitIsConvertedToTheLastIterationNumber) {
  optimizer_control.nextiter = 11;
  optimizer_control.maxiter = 2;
  output_control.print_interval = 0;
  std::vector<int> saves;
  Array1<double> x(4);
  for (int i = 1; i <= 4; ++i) x(i) = i % 2 ? -1.2 : 1.0;
  std::string mode = "TNCG", method = "DIAG";
  double minimum = 0.0;
  tncg(mode, method, 4, x, minimum, 1.0e-10, [](const Array1<double>& p, Array1<double>& g) { return rosenbrock(p, g, 4); },
       [](const std::string&, const Array1<double>& p, SparseHessian& h) { rosenbrock_hessian(p, h, 4); },
       [&saves](int iter, double, const Array1<double>&) { saves.push_back(iter); });
  // The start counts as 10, and the two iterations allowed are 11 and 12. The limit given as a
  // number of iterations thus becomes 11 + 2 - 1 = 12, the last iteration number.
  EXPECT_EQ(saves, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(optimizer_control.maxiter, 12);
}

TEST_F(MinimizerTest, AutomaticMethodAndHessianCutoffFollowTheGradient) {
  struct Case {
    int nvar;
    double rms;
    const char* method;
    double cutoff;
  };
  // The method depends on the gradient and the cutoff also on the size: at an RMS of 0.5, 60
  // variables expect 0.06 and 3000 expect 0.1, while nine variables expect no cutoff at all.
  const Case cases[] = {{9, 12.0, "DIAG", 0.0},
                        {3000, 12.0, "DIAG", 1.0},
                        {3000, 2.0, "ICCG", 1.0},
                        {3000, 0.5, "ICCG", 0.1},
                        {60, 0.5, "ICCG", 0.06}};
  for (const Case& c : cases) {
    SetUp();
    output_control.print_interval = 0;
    optimizer_control.maxiter = 1;
    // Neither -1 here nor -2 in seen_cutoff is an expected result, so a cutoff left unset or a
    // callback not reached shows up, even in the case that expects 0.
    hessian_rows.hessian_cutoff = -1.0;
    std::string mode = "DTNCG", method = "AUTO";
    std::string seen_method;
    double seen_cutoff = -2.0;
    // The gradient equals x, and the factor is 1 / sqrt(3). Its length c.rms sqrt(nvar) / sqrt(3)
    // divided by the Cartesian divisor sqrt(nvar) / sqrt(3) gives back c.rms for any nvar.
    Array1<double> x(c.nvar, c.rms * 0.5773502691896258);
    double minimum = 0.0;
    tncg(mode, method, c.nvar, x, minimum, 1.0e-8,
         [n = c.nvar](const Array1<double>& p, Array1<double>& g) {
           double f = 0.0;
           for (int i = 1; i <= n; ++i) {
             g(i) = p(i);
             f += 0.5 * p(i) * p(i);
           }
           return f;
         },
         [&](const std::string&, const Array1<double>&, SparseHessian& h) {
           // method is the variable that tncg() overwrites, so reading it inside the callback
           // shows the choice in force. Only the first request is recorded, as it belongs to the
           // gradient of the starting point.
           if (seen_method.empty()) {
             seen_method = method;
             seen_cutoff = hessian_rows.hessian_cutoff;
           }
           diagonal_hessian(c.nvar, [](int) { return 1.0; }, h);
         },
         [](int, double, const Array1<double>&) {});
    EXPECT_EQ(seen_method, c.method) << c.nvar << " " << c.rms;
    EXPECT_DOUBLE_EQ(seen_cutoff, c.cutoff) << c.nvar << " " << c.rms;
  }
}

// The Hessian modes that one minimisation requests, iteration by iteration.
std::vector<std::string> hessian_modes(const char* mode_in, const char* method_in, int iterations) {
  output_control.print_interval = 0;
  // The tolerance below is tight so that this limit, not convergence, sets how many modes are
  // recorded. Keywords added by the caller are still in the key file and take effect here.
  optimizer_control.maxiter = iterations;
  std::vector<std::string> modes;
  Array1<double> x(20);
  for (int i = 1; i <= 20; ++i) x(i) = i % 2 ? -1.2 : 1.0;
  std::string mode = mode_in, method = method_in;
  double minimum = 0.0;
  tncg(mode, method, 20, x, minimum, 1.0e-12, [](const Array1<double>& p, Array1<double>& g) { return rosenbrock(p, g, 20); },
       [&modes](const std::string& hmode, const Array1<double>& p, SparseHessian& h) {
         modes.push_back(hmode);
         if (hmode != "NONE") rosenbrock_hessian(p, h, 20);
       },
       [](int, double, const Array1<double>&) {});
  return modes;
}

TEST_F(MinimizerTest, HessianRefreshInterval) {
  using V = std::vector<std::string>;
  add_keyword("NEWHESS 3");
  // With an interval of 3 the full Hessian is computed at iterations 1, 4 and 7 and kept in
  // between.
  EXPECT_EQ(hessian_modes("TNCG", "DIAG", 7), (V{"FULL", "NONE", "NONE", "FULL", "NONE", "NONE", "FULL"}));
  SetUp();
  add_keyword("NEWHESS 3");
  // The interval does not hold back finite-difference mode: its diagonal, needed for the
  // preconditioner, is requested on each iteration, and without a preconditioner nothing is
  // requested.
  EXPECT_EQ(hessian_modes("DTNCG", "DIAG", 4), (V{"DIAG", "DIAG", "DIAG", "DIAG"}));
  SetUp();
  add_keyword("NEWHESS 3");
  EXPECT_EQ(hessian_modes("DTNCG", "NONE", 2), (V{"NONE", "NONE"}));
  // An interval of 0 or below refreshes on every iteration.
  for (const char* line : {"NEWHESS 0", "NEWHESS -2"}) {
    SetUp();
    add_keyword(line);
    EXPECT_EQ(hessian_modes("TNCG", "ICCG", 3), (V{"FULL", "FULL", "FULL"})) << line;
  }
}

TEST_F(MinimizerTest, AutomaticModeSwitchesAtAGradientOfThree) {
  save_options.coordinate_type = "NONE";  // the RMS divisor is then the square root of nvar
  for (double value : {3.0, 2.999}) {
    reset_optimizer_state();
    output_control.print_interval = 0;
    optimizer_control.maxiter = 1;
    std::string mode = "AUTO", method = "NONE", hmode;
    // Four equal gradient components have the length 2 * value, and the divisor sqrt(4) = 2 makes
    // the RMS equal to value. The pair 3.0 and 2.999 then shows that the limit itself still
    // belongs to TNCG.
    Array1<double> x(4, value);
    double minimum = 0.0;
    tncg(mode, method, 4, x, minimum, 1.0e-8,
         [](const Array1<double>& p, Array1<double>& g) {
           double f = 0.0;
           for (int i = 1; i <= 4; ++i) {
             g(i) = p(i);
             f += 0.5 * p(i) * p(i);
           }
           return f;
         },
         [&hmode](const std::string& m, const Array1<double>&, SparseHessian&) { hmode = m; },
         [](int, double, const Array1<double>&) {});
    EXPECT_EQ(hmode, value == 3.0 ? "FULL" : "NONE") << value;
    EXPECT_EQ(mode, value == 3.0 ? "TNCG" : "DTNCG") << value;
  }
}

TEST_F(MinimizerTest, StoppingRulesAndTheirPrecedence) {
  // The table fixes an order among the rules. SmallFct displaces NoMotion, SmallGrad displaces
  // SmallFct and IterLimit, and a third line search error in a row displaces even SmallGrad. The
  // count nerr rises with IntplnErr or BadIntpln and goes back to 0 on the other states, so 2
  // errors, a success and another error do not stop the run.
  struct Case {
    int iter;
    double f_move, grms, f;
    const char* ls_status;
    int nerr_in;
    bool done;
    const char* status;
    int nerr_out;
  };
  // maxiter 10, grdmin 0.1, fctmin -100.
  const Case cases[] = {
      {10, 1.0, 1.0, 0.0, " Success", 0, true, "IterLimit", 0},
      {10, 1.0, 0.05, 0.0, " Success", 0, true, "SmallGrad", 0},  // both hold: the gradient test wins
      {3, 0.0, 1.0, 0.0, "WideAngle", 0, true, "NoMotion", 0},
      {3, 0.0, 1.0, -200.0, " Success", 0, true, "SmallFct", 0},
      {3, 0.0, 0.05, -200.0, " Success", 0, true, "SmallGrad", 0},
      {3, 1.0, 1.0, 0.0, "IntplnErr", 0, false, "", 1},
      {3, 1.0, 1.0, 0.0, "IntplnErr", 2, true, "IntplnErr", 3},
      {3, 1.0, 0.05, 0.0, "BadIntpln", 2, true, "BadIntpln", 3},
      {3, 1.0, 1.0, 0.0, " Success", 2, false, "", 0},
      {3, 1.0, 1.0, 0.0, "ScaleStep", 2, false, "", 0},
      {3, 1.0, 1.0, 0.0, " ReSearch", 2, false, "", 0},
  };
  for (const Case& c : cases) {
    int nerr = c.nerr_in;
    std::string status;
    const bool done = tncg_stopping_rules(c.iter, 10, c.f_move, c.grms, 0.1, c.f, -100.0, c.ls_status, nerr, status);
    EXPECT_EQ(done, c.done) << c.iter << " " << c.ls_status;
    EXPECT_EQ(status, c.status) << c.iter << " " << c.ls_status;
    EXPECT_EQ(nerr, c.nerr_out) << c.iter << " " << c.ls_status;
  }
}

TEST_F(MinimizerTest, IterationRowsKeepEveryValueInItsColumn) {
  // Bowls f = floor + k/2 |p - (c, c, c)|^2 from the origin, whose minimum is
  // one Newton step away.  Lowered far below the fixed-form range, the row
  // writes the energy, gradient and energy change in exponent form (the step
  // stays fixed: sqrt(12) / (sqrt(3) 0.57735) = 3.4641).  Shallow and
  // 34641 Angstrom away, the fixed row writes the step, too long for F10.4,
  // in exponent form after a blank instead of running it into the energy
  // change.
  struct Case {
    double floor, k, c, stepmax;
    std::vector<std::string> rows;
  };
  // In the first bowl the start lies 0.5 * 3 * 4 = 6 above the floor, so f is -25000000 and the
  // move 6. In the second it is 0.5e-6 * 3 * 4e8 = 600, with gradient components of -0.02 and an
  // RMS of 0.0346.
  const Case cases[] = {
      {-25000006.0, 1.0, 2.0, 0.0,
       {"\n     0  -0.2500D+08  0.3464D+01" + std::string(47, ' ') + "1\n",
        "\n     1  -0.2500D+08  0.0000D+00 0.6000D+01    3.4641       1   TruncNewt      2\n"}},
      {0.0, 1.0e-6, 20000.0, 1.0e6,
       {"\n     0     600.0000      0.0346" + std::string(47, ' ') + "1\n",
        "\n     1       0.0000      0.0000   600.0000 3.464E+04       1   TruncNewt      2\n"}},
  };
  for (const Case& c : cases) {
    reset_optimizer_state();
    optimizer_control.maxiter = 1;
    // The first bowl lies below the usual criterion of -1e7 and would stop as SmallFct before its
    // step was taken.
    optimizer_control.fctmin = -1.0e12;
    // The second bowl needs a step of 34641, so its limit is raised to 1e6 to let the minimum be
    // reached in one step.
    line_search_settings.stepmax = c.stepmax;
    testing::ConsoleCapture console;
    Array1<double> x(3, 0.0);
    std::string mode = "TNCG", method = "DIAG";
    double minimum = 0.0;
    tncg(mode, method, 3, x, minimum, 1.0e-8,
         [&c](const Array1<double>& p, Array1<double>& g) {
           double f = c.floor;
           for (int i = 1; i <= 3; ++i) {
             g(i) = c.k * (p(i) - c.c);
             // As g(i) = k (p(i) - c), half of g(i) times the distance is the term k/2 (p(i) -
             // c)^2.
             f += 0.5 * g(i) * (p(i) - c.c);
           }
           return f;
         },
         [&c](const std::string&, const Array1<double>&, SparseHessian& h) {
           pack_hessian(3, {c.k, 0, 0, 0, c.k, 0, 0, 0, c.k}, h);
         },
         [](int, double, const Array1<double>&) {});
    const std::string text = console.text();
    for (const std::string& row : c.rows) EXPECT_NE(text.find(row), std::string::npos) << row << text;
    EXPECT_NE(text.find("\n TNCG  --  Normal Termination due to SmallGrad\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace varnos
