#include "energy/bicubic.h"

#include <array>

namespace varnos {

namespace {

// The 16 x 16 integer weights that turn the 16 scaled corner values into the
// bicubic coefficients.  Built from the cubic Hermite basis: the interpolant is
// the sum over corners of value, t-slope, u-slope and cross slope, each times
// the product of the matching one-dimensional basis cubics in t and in u.
// Row 4m + n gives c[m][n]; column 4 kind + corner, kind 0 value, 1 x slope,
// 2 y slope, 3 cross slope.
using Weights = std::array<std::array<int, 16>, 16>;

constexpr Weights make_weights() {
  // Power coefficients (t^0 .. t^3) of the basis cubics: value 1 at 0 and at 1,
  // unit slope at 0 and at 1.
  constexpr int value_at_0[4] = {1, 0, -3, 2};
  constexpr int value_at_1[4] = {0, 0, 3, -2};
  constexpr int slope_at_0[4] = {0, 1, -2, 1};
  constexpr int slope_at_1[4] = {0, 0, -1, 1};
  constexpr int corner_t[4] = {0, 1, 1, 0};
  constexpr int corner_u[4] = {0, 0, 1, 1};
  Weights w{};
  for (int kind = 0; kind < 4; ++kind) {
    for (int k = 0; k < 4; ++k) {
      const bool slope_t = kind == 1 || kind == 3;
      const bool slope_u = kind == 2 || kind == 3;
      const int* bt = slope_t ? (corner_t[k] ? slope_at_1 : slope_at_0) : (corner_t[k] ? value_at_1 : value_at_0);
      const int* bu = slope_u ? (corner_u[k] ? slope_at_1 : slope_at_0) : (corner_u[k] ? value_at_1 : value_at_0);
      for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n) w[4 * m + n][4 * kind + k] = bt[m] * bu[n];
    }
  }
  return w;
}

constexpr Weights kWeights = make_weights();

struct Cell {
  double c[4][4];
  double d1, d2, t, u;
};

Cell cell(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
          double y1, double y2, double x, double y) {
  Cell q;
  q.d1 = x2 - x1;
  q.d2 = y2 - y1;
  bicubiccoef(f, fx, fy, fxy, q.d1, q.d2, q.c);
  q.t = (x - x1) / q.d1;
  q.u = (y - y1) / q.d2;
  return q;
}

// Polynomial in u of row m and its first and second u-derivatives.
inline double row(const double (&c)[4][4], int m, double u) { return ((c[m][3] * u + c[m][2]) * u + c[m][1]) * u + c[m][0]; }
inline double row_u(const double (&c)[4][4], int m, double u) { return (3.0 * c[m][3] * u + 2.0 * c[m][2]) * u + c[m][1]; }
inline double row_uu(const double (&c)[4][4], int m, double u) { return 6.0 * c[m][3] * u + 2.0 * c[m][2]; }

}  // namespace

void bicubiccoef(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double d1,
                 double d2, double c[4][4]) {
  double x[16];
  const double d12 = d1 * d2;
  for (int k = 0; k < 4; ++k) {
    x[k] = f[k];
    x[4 + k] = fx[k] * d1;
    x[8 + k] = fy[k] * d2;
    x[12 + k] = fxy[k] * d12;
  }
  for (int m = 0; m < 4; ++m) {
    for (int n = 0; n < 4; ++n) {
      const std::array<int, 16>& w = kWeights[4 * m + n];
      double sum = 0.0;
      for (int k = 0; k < 16; ++k) sum += w[k] * x[k];
      c[m][n] = sum;
    }
  }
}

void bicubic0(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
              double y1, double y2, double x, double y, double& value) {
  const Cell q = cell(f, fx, fy, fxy, x1, x2, y1, y2, x, y);
  double v = 0.0;
  for (int m = 3; m >= 0; --m) v = q.t * v + row(q.c, m, q.u);
  value = v;
}

void bicubic1(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
              double y1, double y2, double x, double y, double& value, double& dx, double& dy) {
  const Cell q = cell(f, fx, fy, fxy, x1, x2, y1, y2, x, y);
  double v = 0.0, vu = 0.0;
  for (int m = 3; m >= 0; --m) {
    v = q.t * v + row(q.c, m, q.u);
    vu = q.t * vu + row_u(q.c, m, q.u);
  }
  const double vt = (3.0 * row(q.c, 3, q.u) * q.t + 2.0 * row(q.c, 2, q.u)) * q.t + row(q.c, 1, q.u);
  value = v;
  dx = vt / q.d1;
  dy = vu / q.d2;
}

void bicubic2(const double f[4], const double fx[4], const double fy[4], const double fxy[4], double x1, double x2,
              double y1, double y2, double x, double y, double& value, double& dx, double& dy, double& dxy,
              double& dxx, double& dyy) {
  const Cell q = cell(f, fx, fy, fxy, x1, x2, y1, y2, x, y);
  double v = 0.0, vu = 0.0, vuu = 0.0;
  for (int m = 3; m >= 0; --m) {
    v = q.t * v + row(q.c, m, q.u);
    vu = q.t * vu + row_u(q.c, m, q.u);
    vuu = q.t * vuu + row_uu(q.c, m, q.u);
  }
  const double vt = (3.0 * row(q.c, 3, q.u) * q.t + 2.0 * row(q.c, 2, q.u)) * q.t + row(q.c, 1, q.u);
  const double vtt = 6.0 * row(q.c, 3, q.u) * q.t + 2.0 * row(q.c, 2, q.u);
  const double vtu = (3.0 * row_u(q.c, 3, q.u) * q.t + 2.0 * row_u(q.c, 2, q.u)) * q.t + row_u(q.c, 1, q.u);
  value = v;
  dx = vt / q.d1;
  dy = vu / q.d2;
  dxy = vtu / (q.d1 * q.d2);
  dxx = vtt / (q.d1 * q.d1);
  dyy = vuu / (q.d2 * q.d2);
}

}  // namespace varnos
