// Interpolating cubic splines through points 0..n (arrays indexed from 0).
#pragma once

namespace varnos {

// Periodic spline: f[0] and f[n] are replaced by their mean; b, c, d receive the
// coefficients; the five work arrays hold n+1 values each.
void cspline(int n, const double* x, double* f, double* b, double* c, double* d, double* h, double* du,
             double* dm, double* rc, double* rs);
// Natural spline: first and second derivatives at the points.
void openspline(int n, const double* x, const double* f, double* d1, double* d2, double* h, double* w1,
                double* w2, double* w3, double* w4);

}  // namespace varnos
