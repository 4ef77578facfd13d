// Thole damping of the polarisation interaction between two multipole sites.
//
// With a the product of the two sites' polarizabilities to the power 1/6 and
// g the smaller of their damping values, t = -g (r / a)^3; for t > -50 the
// 1/r^3, 3/r^5 and 15/r^7 terms are multiplied by s3 = 1 - e^t,
// s5 = 1 - (1 - t) e^t and s7 = 1 - (1 - t + 0.6 t^2) e^t.  A pair with a = 0
// (a site without polarizability or damping), t <= -50, or a damping value
// that is not positive (a POLARIZE record without one stores -1) is left
// undamped: all factors 1, never an overflowing exponential.
//
// Gradients: ds3/dr = -3 t e^t / r, ds5/dr = -t ds3/dr, ds7/dr =
// (-0.2 - 0.6 t) ds5/dr; the vector forms multiply by r_vec / r.  The
// struct carries t and e^t so that callers form them without recomputing.
#pragma once

#include <algorithm>
#include <cmath>

namespace varnos {

struct TholeFactors {
  double s3 = 1.0, s5 = 1.0, s7 = 1.0;
  double t = 0.0, e = 0.0;  // exponent and exp(t); e = 0 when undamped
  bool damped = false;

  // Radial derivatives of s3, s5 and s7 divided by r (multiply by the pair
  // vector for the Cartesian gradient); zero when undamped.
  double ds3_over_r(double r2) const { return damped ? -3.0 * t * e / r2 : 0.0; }
  double ds5_over_r(double r2) const { return -t * ds3_over_r(r2); }
  double ds7_over_r(double r2) const { return (-0.2 - 0.6 * t) * ds5_over_r(r2); }
};

// Damping factors for sites with polarizability roots root_i, root_k and
// damping values damp_i, damp_k at distance r.
inline TholeFactors thole_damping(double r, double root_i, double root_k, double damp_i, double damp_k) {
  TholeFactors f;
  const double a = root_i * root_k;
  if (a == 0.0) return f;
  const double g = std::min(damp_i, damp_k);
  if (!(g > 0.0)) return f;
  const double ratio = r / a;
  const double t = -g * ratio * ratio * ratio;
  if (!(t > -50.0)) return f;
  const double e = std::exp(t);
  f.t = t;
  f.e = e;
  f.damped = true;
  f.s3 = 1.0 - e;
  f.s5 = 1.0 - (1.0 - t) * e;
  f.s7 = 1.0 - (1.0 - t + 0.6 * t * t) * e;
  return f;
}

}  // namespace varnos
