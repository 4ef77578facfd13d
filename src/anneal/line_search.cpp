// Line search of the minimiser: extrapolation with growing steps until the
// minimum along the line is bracketed, then cubic interpolation from function
// values and directional derivatives, with one restart from the best point.
#include <algorithm>
#include <cmath>

#include "anneal/minimizer.h"
#include "anneal/optimizer_settings.h"

namespace varnos {

namespace {

double dot(int n, const Array1<double>& a, const Array1<double>& b) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += a(i) * b(i);
  return s;
}

}  // namespace

void linesearch(int nvar, double& f, Array1<double>& g, Array1<double>& x, const Array1<double>& p, double f_move,
                double& angle, int& calls, const ValueGradientRoutine& fgvalue, std::string& status) {
  LineSearchSettings& ls = line_search_settings;
  if (ls.stepmin == 0.0) ls.stepmin = 1.0e-16;
  if (ls.stepmax == 0.0) ls.stepmax = 2.0;
  if (ls.cappa == 0.0) ls.cappa = 0.1;
  if (ls.slopemax == 0.0) ls.slopemax = 10000.0;
  if (ls.angmax == 0.0) ls.angmax = 180.0;
  if (ls.intmax == 0) ls.intmax = 5;

  const double g_norm = std::sqrt(dot(nvar, g, g));
  const double s_norm = std::sqrt(dot(nvar, p, p));
  // Without a gradient or a direction there is no line to search along.
  if (g_norm == 0.0 || s_norm == 0.0) {
    angle = 90.0;
    status = status_word::wide_angle;
    return;
  }
  Array1<double> s(nvar), x0(nvar);
  double f0 = f;
  for (int i = 1; i <= nvar; ++i) {
    s(i) = p(i) / s_norm;
    x0(i) = x(i);
  }
  double sg0 = dot(nvar, s, g);
  const double cosang = std::clamp(-sg0 / g_norm, -1.0, 1.0);
  angle = 57.29577951308232 * std::acos(cosang);
  if (angle > ls.angmax) {
    status = status_word::wide_angle;
    return;
  }
  double step = 2.0 * std::fabs(f_move / sg0);
  step = std::min(step, s_norm);
  step = std::min(ls.stepmax, step);
  step = std::max(ls.stepmin, step);

  double fa = 0.0, sga = 0.0, fb = 0.0, sgb = 0.0, fc = 0.0, sgc = 0.0;
  double cube = 0.0;
  for (;;) {  // one pass from x with the first step "step"
    bool restart = true;
    int intpln = 0;
    fb = f0;
    sgb = sg0;
    bool bracketed = false;
    bool rescaled = false;
    int extrapolations = 0;
    // Extrapolation until the minimum is bracketed.
    for (;;) {
      fa = fb;
      sga = sgb;
      for (int i = 1; i <= nvar; ++i) x(i) += step * s(i);
      ++calls;
      fb = fgvalue(x, g);
      sgb = dot(nvar, s, g);
      if (std::fabs(sgb / sga) >= ls.slopemax && restart) {
        for (int i = 1; i <= nvar; ++i) x(i) = x0(i);
        status = status_word::scale_step;
        step *= 0.1;
        rescaled = true;
        break;
      }
      restart = false;
      if (std::fabs(sgb / sg0) <= ls.cappa && fb < fa) {
        f = fb;
        if (status.empty()) status = status_word::success;
        return;
      }
      if (sga * sgb < 0.0 || fb > fa) {
        bracketed = true;
        break;
      }
      // Still descending at the last allowed step: the search fails, with x,
      // f and g at the far point b, the lowest point reached.
      if (++extrapolations >= LINE_SEARCH_EXTRAPOLATIONS) {
        f = fb;
        status = status_word::intpln_err;
        return;
      }
      step *= 2.0;
      if (sgb > sga) {
        double parab = (fa - fb) / (sgb - sga);
        if (parab > 2.0 * step) parab = 2.0 * step;
        if (parab < 0.5 * step) parab = 0.5 * step;
        step = parab;
      }
      step = std::min(ls.stepmax, step);
    }
    if (rescaled || !bracketed) continue;

    // Cubic interpolation inside the bracket; x sits at the far point b.
    for (;;) {
      ++intpln;
      const double z = 3.0 * (fb - fa) / step - sga - sgb;
      const double w2 = z * z - sga * sgb;
      if (w2 < 0.0) {
        f = fb;
        status = status_word::intpln_err;
        return;
      }
      const double w = std::sqrt(w2);
      cube = step * (z + sgb + w) / (sgb - sga + 2.0 * w);
      // A step outside the bracket, or none at all (0/0 where the slopes and
      // the curvature term all vanish or overflow), ends the search here.
      if (!(cube >= 0.0 && cube <= step)) {
        f = fb;
        status = status_word::intpln_err;
        return;
      }
      for (int i = 1; i <= nvar; ++i) x(i) -= cube * s(i);
      ++calls;
      fc = fgvalue(x, g);
      sgc = dot(nvar, s, g);
      if (std::fabs(sgc / sg0) <= ls.cappa) {
        f = fc;
        if (status.empty()) status = status_word::success;
        return;
      }
      if (fc > fa && fc > fb) break;
      if (std::min(std::fabs(cube), std::fabs(step - cube)) < ls.stepmin || intpln >= ls.intmax) break;
      const bool far_becomes_c = sga * sgb < 0.0 ? sga * sgc < 0.0 : (sga * sgc < 0.0 || fa <= fc);
      if (far_becomes_c) {
        fb = fc;
        sgb = sgc;
        step -= cube;
      } else {
        fa = fc;
        sga = sgc;
        step = cube;
        for (int i = 1; i <= nvar; ++i) x(i) += cube * s(i);
      }
    }

    // Interpolation failed: go to the best of a, b and c and restart from
    // there once, with a smaller step and downhill along the line.
    const double f1 = std::min(std::min(fa, fb), fc);
    double sg1 = sgc;
    if (f1 == fa) {
      sg1 = sga;
      for (int i = 1; i <= nvar; ++i) x(i) += (cube - step) * s(i);
    } else if (f1 == fb) {
      sg1 = sgb;
      for (int i = 1; i <= nvar; ++i) x(i) += cube * s(i);
    }
    if (f1 > f0) {
      ++calls;
      f = fgvalue(x, g);
      status = status_word::intpln_err;
      return;
    }
    f0 = f1;
    if (sg1 > 0.0) {
      for (int i = 1; i <= nvar; ++i) s(i) = -s(i);
      sg0 = -sg1;
    } else {
      sg0 = sg1;
    }
    step = std::max(ls.stepmin, std::max(cube, step - cube) * 0.1);
    if (status == status_word::re_search) {
      ++calls;
      f = fgvalue(x, g);
      status = status_word::bad_intpln;
      return;
    }
    status = status_word::re_search;
  }
}

}  // namespace varnos
