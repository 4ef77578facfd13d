/*
 * Computes a distance, bond angle or signed dihedral from the coordinates in atom_table, with zero
 * atom numbers choosing which; c of 0 gives the distance whatever d holds.
 */
#include "system/geometry.h"

#include <algorithm>
#include <cmath>

#include "system/atoms.h"

namespace varnos {

namespace {
constexpr double kDegree = 57.29577951308232;  // degrees per radian
}

double geomvalue(int a, int b, int c, int d) {
  const AtomTable& at = atom_table;
  const double xab = at.x(a) - at.x(b), yab = at.y(a) - at.y(b), zab = at.z(a) - at.z(b);
  if (c == 0) return std::sqrt(xab * xab + yab * yab + zab * zab);

  const double xcb = at.x(c) - at.x(b), ycb = at.y(c) - at.y(b), zcb = at.z(c) - at.z(b);
  if (d == 0) {
    const double rab2 = xab * xab + yab * yab + zab * zab;
    const double rcb2 = xcb * xcb + ycb * ycb + zcb * zcb;
    // Coinciding atoms leave the angle undefined; 0 is returned instead of dividing by zero.
    if (rab2 == 0.0 || rcb2 == 0.0) return 0.0;
    double cosine = (xab * xcb + yab * ycb + zab * zcb) / std::sqrt(rab2 * rcb2);
    // Rounding can push the cosine just past 1, where acos would give NaN.
    cosine = std::clamp(cosine, -1.0, 1.0);
    return kDegree * std::acos(cosine);
  }

  // t = (b - a) x (c - b), u = (c - b) x (d - c)
  const double xba = -xab, yba = -yab, zba = -zab;
  const double xdc = at.x(d) - at.x(c), ydc = at.y(d) - at.y(c), zdc = at.z(d) - at.z(c);
  const double xt = yba * zcb - ycb * zba, yt = zba * xcb - zcb * xba, zt = xba * ycb - xcb * yba;
  const double xu = ycb * zdc - ydc * zcb, yu = zcb * xdc - zdc * xcb, zu = xcb * ydc - xdc * ycb;
  const double rtru = std::sqrt((xt * xt + yt * yt + zt * zt) * (xu * xu + yu * yu + zu * zu));
  // Zero when a-b-c or b-c-d are collinear.
  if (rtru == 0.0) return 0.0;
  double cosine = std::clamp((xt * xu + yt * yu + zt * zu) / rtru, -1.0, 1.0);
  double angle = kDegree * std::acos(cosine);
  // acos covers only 0 to 180 degrees; the side of plane b-c-d supplies the sign.
  if (xba * xu + yba * yu + zba * zu < 0.0) angle = -angle;
  return angle;
}

}  // namespace varnos
