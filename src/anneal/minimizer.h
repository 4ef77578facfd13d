// The truncated-Newton minimiser: outer iterations that solve the Newton
// equations approximately by preconditioned conjugate gradients (stopped by
// truncation, negative curvature or an iteration limit), search along the
// resulting direction, print a progress row and hand the point to a save
// routine.  The function, its Hessian and the save are routines passed in.
#pragma once

#include <functional>
#include <string>

#include "anneal/optimizer_settings.h"
#include "energy/hessian.h"
#include "frame/arrays.h"

namespace varnos {

constexpr int MAXVAR = 300000;  // variables of one minimisation

// Function value at x; the gradient goes into g.
using ValueGradientRoutine = std::function<double(const Array1<double>& x, Array1<double>& g)>;
// Fills the sparse Hessian at x; mode "FULL", "DIAG" or "NONE" (leave it as it is).
using HessianRoutine = std::function<void(const std::string& mode, const Array1<double>& x, SparseHessian& h)>;
// Saves the point reached by an iteration.
using SaveRoutine = std::function<void(int iteration, double f, const Array1<double>& x)>;

// The minimiser's keywords of the keyword file, as tncg reads them over the
// settings it starts from: FCTMIN, MAXITER, NEXTITER, the line-search
// keywords, NEWHESS and SADDLEPOINT (negtest false).
struct MinimizerKeywords {
  OptimizerControl control;
  LineSearchSettings search;
  int newhess = 1;
  bool negtest = true;
};

// Reads the minimiser's keywords as tncg will, so that a value that is no
// number of its kind is named at set-up and stops the run at the set-up's end
// (the input is marked refused; a refused line sets nothing); the settings
// stay as they are, and the values read are returned.
MinimizerKeywords check_minimizer_keywords();

// An RMS gradient above this value (kcal/mol/Angstrom for the force field)
// lies far from any stationary point.  Reaching the function criterion FCTMIN
// there is no normal termination: it is what a structure collapsing onto
// itself does, its energy falling without bound.
constexpr double FAR_FROM_STATIONARY_RMS = 10.0;

// Minimises from x; mode "NEWTON", "TNCG", "DTNCG" or "AUTO" and method
// "NONE", "DIAG", "BLOCK", "SSOR", "ICCG" or "AUTO" ("AUTO" is replaced by
// the choice of each iteration).  On return x is the last point reached,
// minimum its function value and *gradient_rms (when given) its RMS gradient.
void tncg(std::string& mode, std::string& method, int nvar, Array1<double>& x, double& minimum, double grdmin,
          const ValueGradientRoutine& fgvalue, const HessianRoutine& hmatrix, const SaveRoutine& optsave,
          double* gradient_rms = nullptr);

// Search direction p of one outer iteration from the Newton equations H p = -g.
// g is scaled in place and restored; the Hessian is left scaled when scaling
// applies.  cgtotal and calls are running totals.
void newtonstep(const std::string& mode, const std::string& method, bool negtest, int nvar, Array1<double>& p,
                const Array1<double>& x, Array1<double>& g, SparseHessian& h, int iteration, int& cgtotal,
                int& calls, const ValueGradientRoutine& fgvalue, std::string& status);

// Extrapolation steps allowed in one pass of the line search.  Doubling grows
// the smallest step (1e-16) to a step of 5 Angstrom in 56 steps; a pass that
// has not bracketed the minimum after 100 steps follows a line that stays
// (nearly) flat, such as an atom drifting away from all others, and would
// otherwise walk on without end.
constexpr int LINE_SEARCH_EXTRAPOLATIONS = 100;

// Moves x along p until the directional derivative has shrunk to the fraction
// cappa of its starting value with the function decreased; f and g follow x.
// angle receives the angle in degrees between p and -g.  A pass that reaches
// LINE_SEARCH_EXTRAPOLATIONS steps still descending ends the search with
// "IntplnErr" at its last point, the lowest reached.
void linesearch(int nvar, double& f, Array1<double>& g, Array1<double>& x, const Array1<double>& p, double f_move,
                double& angle, int& calls, const ValueGradientRoutine& fgvalue, std::string& status);

// The stopping rules of one outer iteration, in their order: the iteration
// limit, no motion, the gradient or the function criterion, and three line
// searches in a row that failed to interpolate (nerr counts them).  Every rule
// that holds overwrites stop_status; returns whether any held.
bool tncg_stopping_rules(int iter, int maxiter, double f_move, double grms, double grdmin, double f, double fctmin,
                         const std::string& ls_status, int& nerr, std::string& stop_status);

}  // namespace varnos
