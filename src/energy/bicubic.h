// Bicubic interpolation in one rectangular grid cell from the values, the two
// first derivatives and the cross derivative at its four corners.  Corner
// arrays hold the corners in the order (x1, y1), (x2, y1), (x2, y2), (x1, y2),
// with x1 < x2 and y1 < y2 the bounds of the cell.  Derivatives given and
// returned are per unit of x and y.
#pragma once

namespace varnos {

// Coefficients c[m][n] of p(t, u) = sum c[m][n] t^m u^n on the unit square,
// t = (x - x1) / d1 and u = (y - y1) / d2, matching the corner data scaled to
// the unit square (fx d1, fy d2, fxy d1 d2).
void bicubiccoef(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double d1,
                 double d2, double c[4][4]);

// Interpolated value at (x, y).
void bicubic0(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
              double y1, double y2, double x, double y, double& value);

// Value and the derivatives along x and along y.
void bicubic1(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
              double y1, double y2, double x, double y, double& value, double& dx, double& dy);

// Value, first derivatives, cross derivative and the two second derivatives,
// in the order value, d/dx, d/dy, d2/dxdy, d2/dx2, d2/dy2.
void bicubic2(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
              double y1, double y2, double x, double y, double& value, double& dx, double& dy, double& dxy,
              double& dxx, double& dyy);

}  // namespace varnos
