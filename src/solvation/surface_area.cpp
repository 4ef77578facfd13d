// Accessible areas by the arc method.  One routine computes the area of one
// atom (and, when asked, the derivative terms of that area); the four entry
// points differ only in how radii are enlarged, weighted and selected.
#include "solvation/surface_area.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/sorting.h"
#include "system/active.h"
#include "system/atoms.h"

namespace varnos {

// Finds how much of an atom's sphere the other spheres leave uncovered: it collects the circles
// that neighbours cut on it, works out which stretches of those circles stay exposed, and chains
// the stretches into closed loops whose number, length and corner angles give the area. The
// whole-system calls enlarge the radii by the probe, choose which atoms to compute and reuse one
// ArcLists workspace; the single-atom calls go straight to arc_area with their own. Gradients are
// gathered in the same sweep. When the loops do not close or the area comes out negative, the atom
// is repeated once with its centre nudged.
SpherePositions atom_table_positions() {
  const Array1<bool>& act = active_atoms.atom_active;
  // is_active indexes the flags by atom number, so a table that is unallocated or shorter than the
  // atom count is not handed on; nullptr then makes every atom active.
  SpherePositions p = sphere_positions(atom_table.x, atom_table.y, atom_table.z,
                                       act.allocated() && act.upper() >= atom_table.atom_count ? &act : nullptr);
  // sphere_positions took n from the length of the x table, which need not equal the number of
  // atoms in use.
  p.n = atom_table.atom_count;
  return p;
}

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rounding can push a cosine just past 1, where acos would return NaN.
inline double clamp1(double x) { return std::min(1.0, std::max(-1.0, x)); }

// Callers write the next list slot straight after their capacity check, so this must not return.
[[noreturn]] void maxarc_stop(std::string_view prefix) {
  write_message(" " + std::string(prefix) + "  --  Increase the Value of MAXARC");
  fatalstop();
}

// Per-call lists, one slot per circle (or arc, or segment) position 1..kMaxArc;
// the arc list of one circle holds up to kMaxArc entries, as does the segment
// list of one atom.  The vertex counters start and end every circle at 0.
struct ArcLists {
  std::vector<int> atom, omit, key;
  std::vector<double> dx, dy, dz, s, q, b, g, theta, h, rho2, rho, sortbuf;
  std::vector<double> tx, ty, tz;  // crossing circle in the frame of the current circle
  std::vector<double> arc_start, arc_end, arc_ext;
  std::vector<int> arc_circle, arc_key;
  std::vector<int> seg_begin, seg_end;
  std::vector<int> vcount, vsign;
  std::vector<double> tmp;
  std::vector<int> itmp;

  ArcLists() {
    // Positions count from 1 and slot 0 stays unused, hence more than kMaxArc entries; the sort is
    // given &v[1] for the same reason.
    const std::size_t c = kMaxArc + 2;
    for (auto* v : {&atom, &omit, &key, &arc_circle, &arc_key, &seg_begin, &seg_end, &vcount, &vsign, &itmp})
      v->assign(c, 0);
    for (auto* v : {&dx, &dy, &dz, &s, &q, &b, &g, &theta, &h, &rho2, &rho, &sortbuf, &tx, &ty, &tz, &arc_start,
                    &arc_end, &arc_ext, &tmp})
      v->assign(c, 0.0);
  }

  // Reorders positions 1..m of every per-circle field by the permutation key.
  template <class T>
  void permute(std::vector<T>& v, int m, std::vector<T>& scratch) {
    // key[j] is the old position of the entry that belongs at j; gathering into scratch first
    // keeps entries from being overwritten before they are read.
    for (int j = 1; j <= m; ++j) scratch[j] = v[key[j]];
    for (int j = 1; j <= m; ++j) v[j] = scratch[j];
  }
};

// Area of the sphere of atom i (radius r(i), r already enlarged) that lies in
// no other sphere, unweighted; 0 when buried.  With Grad the derivative terms
// of weight * area are added to derivative on the unshifted pass.
template <bool Grad>
double arc_area(const SpherePositions& at, const Array1<double>& r, int i, double weight, std::string_view prefix,
                ArcLists& w, Array2<double>* derivative) {
  const int n = at.n;
  const double R = r(i);
  const double R2 = R * R;
  double cx = at.xi(i), cy = at.yi(i), cz = at.zi(i);
  for (int pass = 0;; ++pass) {
    const bool shifted = pass > 0;
    if (shifted) {
      cx += 1.0e-8;
      cy += 1.0e-8;
      cz += 1.0e-8;
    }
    // A repeated pass recomputes the area from scratch, but derivative already holds the terms of
    // the first pass; adding them again would count them twice.
    const bool add = Grad && !shifted;

    // Circles cut on sphere i by its neighbours.
    int M = 0;
    for (int k = 1; k <= n; ++k) {
      if (k == i) continue;
      const double rk = r(k);
      if (rk == 0.0) continue;  // a sphere of radius 0 neither cuts nor buries
      double dx = at.xi(k) - cx, dy = at.yi(k) - cy;
      const double dz = at.zi(k) - cz;
      const double t = R + rk;
      if (std::fabs(dx) >= t || std::fabs(dy) >= t || std::fabs(dz) >= t) continue;
      double s = dx * dx + dy * dy;
      // A neighbour straight above or below the centre has no direction in the xy plane. The tiny
      // offset keeps p = sqrt(s), a divisor in the circle frame below, away from zero.
      if (s < 1.0e-16) {
        dx = 1.0e-8;
        dy = 0.0;
        s = 1.0e-16;
      }
      const double q = dz * dz + s;
      const double b = std::sqrt(q);
      if (t - b <= 1.0e-8) continue;
      const double u = R - rk;
      if (b - std::fabs(u) <= 1.0e-8) {
        if (u <= 0.0) return 0.0;  // inside a sphere at least as large
        continue;                  // the neighbour lies inside sphere i
      }
      if (M == kMaxArc) maxarc_stop(prefix);
      ++M;
      w.atom[M] = k;
      w.dx[M] = dx;
      w.dy[M] = dy;
      w.dz[M] = dz;
      w.s[M] = s;
      w.q[M] = q;
      w.b[M] = b;
      // Cosine of the half-angle of the cap that the neighbour buries, (b^2 + R^2 - rk^2) / (2 R
      // b). With R = rk = b = 3 it is 27 / 54... that is (9 + 0) / 18 = 0.5, a cap of 60 degrees;
      // it turns negative once the cap exceeds a hemisphere.
      w.g[M] = (q + t * u) / (2.0 * R * b);
    }
    if (M == 0) return 4.0 * kPi * R2;

    int N = 0;           // boundary components
    double A = 0.0;      // sum of exposed length times g over the circles
    double E = 0.0;      // exterior angles at the boundary vertices
    int nseg = 0;
    if (M == 1) {
      // A single circle is one boundary loop without corners. For g = 0.5 the closing formula
      // gives (2 pi + pi) R^2 = 3 pi R^2, the full 4 pi R^2 less the cap 2 pi R^2 (1 - 0.5).
      N = 1;
      A = kTwoPi * w.g[1];
      if (add) {
        const int k = w.atom[1];
        const double f = kTwoPi * R2 * (w.q[1] - R2 + r(k) * r(k)) / (2.0 * R * w.q[1] * w.b[1]);
        const double gx = w.dx[1] * weight * f, gy = w.dy[1] * weight * f, gz = w.dz[1] * weight * f;
        Array2<double>& d = *derivative;
        d(1, i) -= gx;
        d(2, i) -= gy;
        d(3, i) -= gz;
        d(1, k) += gx;
        d(2, k) += gy;
        d(3, k) += gz;
      }
    } else {
      // Largest buried caps first.
      for (int j = 1; j <= M; ++j) w.sortbuf[j] = w.g[j];
      // Ascending cosine means descending cap size. The omission test below relies on it: with l
      // before m, only m can lie inside l. The remaining fields must follow through the same key
      // before anything uses them together.
      sortrealkey(M, &w.sortbuf[1], &w.key[1]);
      for (auto* v : {&w.dx, &w.dy, &w.dz, &w.s, &w.q, &w.b}) w.permute(*v, M, w.tmp);
      w.permute(w.atom, M, w.itmp);
      for (int j = 1; j <= M; ++j) w.g[j] = w.sortbuf[j];
      for (int j = 1; j <= M; ++j) {
        w.theta[j] = std::acos(clamp1(w.g[j]));
        // h is the dot product of the neighbour's direction vector with any point of its circle's
        // plane; rho is the circle's radius.
        w.h[j] = w.b[j] * w.g[j] * R;
        w.rho2[j] = R2 - (w.g[j] * R) * (w.g[j] * R);
        w.rho[j] = std::sqrt(w.rho2[j]);
        w.omit[j] = 0;
      }

      // Caps inside larger caps are dropped; two caps covering the sphere bury it.
      for (int l = 1; l < M; ++l) {
        if (w.omit[l]) continue;
        for (int m = l + 1; m <= M; ++m) {
          if (w.omit[m]) continue;
          const double tau = std::acos(
              clamp1((w.dx[l] * w.dx[m] + w.dy[l] * w.dy[m] + w.dz[l] * w.dz[m]) / (w.b[m] * w.b[l])));
          if (tau >= w.theta[l] + w.theta[m]) continue;
          // tau is the angle between the cap centres. Caps of 120 and 60 degrees at tau = 30 drop
          // the second, as 120 > 60 + 30. Caps of 150 and 120 degrees at tau = 100 cover
          // everything, as 270 >= 360 - 100.
          if (w.theta[l] > w.theta[m] + tau || tau <= 1.0e-8) {
            w.omit[m] = 1;
          } else if (w.theta[l] + w.theta[m] >= kTwoPi - tau) {
            return 0.0;
          }
        }
      }

      for (int l = 1; l <= M; ++l) {
        if (w.omit[l]) continue;
        // Orthonormal frame of circle l: u3 points at its neighbour, u2 lies in the xy plane and
        // u1 completes the set, so the circle lies at height G along u3.
        const double p = std::sqrt(w.s[l]);
        const double bl = w.b[l];
        const double u1x = w.dx[l] * w.dz[l] / (bl * p), u1y = w.dy[l] * w.dz[l] / (bl * p), u1z = -p / bl;
        const double u2x = -w.dy[l] / p, u2y = w.dx[l] / p;  // u2z = 0
        const double u3x = w.dx[l] / bl, u3y = w.dy[l] / bl, u3z = w.dz[l] / bl;
        const double G = w.g[l] * R;

        // Arcs of circle l buried inside the caps of the other circles.
        int narc = 0;
        bool wrap = false;
        // Marked for the moment so that the loop over m passes over the circle itself; restored
        // after the loop.
        w.omit[l] = 1;
        for (int m = 1; m <= M; ++m) {
          if (w.omit[m]) continue;
          const double tx = u1x * w.dx[m] + u1y * w.dy[m] + u1z * w.dz[m];
          const double ty = u2x * w.dx[m] + u2y * w.dy[m];
          const double tz = u3x * w.dx[m] + u3y * w.dy[m] + u3z * w.dz[m];
          const double tau = std::acos(clamp1(tz / w.b[m]));
          if (w.theta[l] + w.theta[m] <= tau) continue;
          const double txy = tx * tx + ty * ty;
          // Both crossing points of circle l with the plane of circle m satisfy one linear
          // equation in the cosine and sine of the position angle, and gam carries the square root
          // of its two solutions. Angles run from 0 to 2 pi, measured from the -u1 direction.
          const double beta = G * tz - w.h[m];
          const double gam = std::sqrt(std::max(1.0e-8, w.rho2[l] * txy - beta * beta));
          const double wf = 1.0 / (txy * w.rho[l]);
          double a1 = std::acos(clamp1((tx * beta + ty * gam) * wf));
          if (ty * beta - tx * gam < 0.0) a1 = kTwoPi - a1;
          double a2 = std::acos(clamp1((tx * beta - ty * gam) * wf));
          if (ty * beta + tx * gam < 0.0) a2 = kTwoPi - a2;
          // Spherical law of cosines: minus the angle at the crossing point between the directions
          // to the two cap centres.
          const double ext = -std::acos(clamp1((tz * R2 - w.h[m] * G) / (w.rho[m] * w.rho[l] * w.b[m])));
          const double t0 = std::acos(clamp1((G * tz - tx * w.rho[l]) / (w.b[m] * R)));
          double start = a1, end = a2;
          // t0 is the angle from the centre of cap m to the point at angle 0. If that point is
          // buried, the arc must pass through 0 and so start > end; otherwise start < end. The
          // ends are swapped when they disagree with this.
          if ((a2 - a1) * (t0 - w.theta[m]) <= 0.0) {
            start = a2;
            end = a1;
          }
          if (narc >= kMaxArc - 1) maxarc_stop(prefix);
          if (Grad) {
            w.tx[m] = tx;
            w.ty[m] = ty;
            w.tz[m] = tz;
          }
          // An arc through angle 0 is split so that the sweep sees increasing intervals: start 5.5
          // and end 0.7 become 0 to 0.7 and 5.5 to 2 pi. The capacity check above leaves room for
          // both pieces.
          if (start >= end) {
            wrap = true;
            ++narc;
            w.arc_start[narc] = 0.0;
            w.arc_end[narc] = end;
            w.arc_circle[narc] = m;
            w.arc_ext[narc] = ext;
            ++narc;
            w.arc_start[narc] = start;
            w.arc_end[narc] = kTwoPi;
            w.arc_circle[narc] = m;
            w.arc_ext[narc] = ext;
          } else {
            ++narc;
            w.arc_start[narc] = start;
            w.arc_end[narc] = end;
            w.arc_circle[narc] = m;
            w.arc_ext[narc] = ext;
          }
        }
        w.omit[l] = 0;

        // Exposed length of circle l and its exposed segments.
        double L = 0.0;
        if (narc == 0) {
          L = kTwoPi;
          ++N;
        } else {
          sortrealkey(narc, &w.arc_start[1], &w.arc_key[1]);
          for (int j = 1; j <= narc; ++j) {
            w.tmp[j] = w.arc_end[w.arc_key[j]];
            w.itmp[j] = w.arc_circle[w.arc_key[j]];
          }
          for (int j = 1; j <= narc; ++j) {
            w.arc_end[j] = w.tmp[j];
            w.arc_circle[j] = w.itmp[j];
            w.tmp[j] = w.arc_ext[w.arc_key[j]];
          }
          for (int j = 1; j <= narc; ++j) w.arc_ext[j] = w.tmp[j];

          auto add_segment = [&](int from, int to) {
            ++nseg;
            // Codes let segments be joined end to end. A stretch of circle 2 running from circle 5
            // to circle 3 begins as 5002 and ends as 2003, and its continuation on circle 3 begins
            // as 2003.
            w.seg_begin[nseg] = 1000 * from + l;
            w.seg_end[nseg] = 1000 * l + to;
            if (Grad) {
              ++w.vcount[from];
              ++w.vsign[from];
              ++w.vcount[to];
              --w.vsign[to];
            }
          };
          // T is the farthest buried angle so far and j the arc reaching it. Arcs 1 to 2, 1.5 to
          // 1.8 and 3 to 4 expose 1 before the first, 1 between 2 and 3, and 2 pi - 4 after the
          // last.
          L = w.arc_start[1];
          double T = w.arc_end[1];
          int j = 1;
          for (int k = 2; k <= narc; ++k) {
            if (w.arc_start[k] > T) {
              L += w.arc_start[k] - T;
              // A corner ends a segment on one circle and begins one on the other; adding the
              // angle only where a segment begins counts it once.
              E += w.arc_ext[j];
              if (nseg >= kMaxArc - 1) maxarc_stop(prefix);
              add_segment(w.arc_circle[j], w.arc_circle[k]);
            }
            if (w.arc_end[k] >= T) {
              T = w.arc_end[k];
              j = k;
            }
          }
          L += kTwoPi - T;
          // Without a wrapped arc, angle 0 is exposed, so the stretch after the last arc and the
          // one before the first are a single segment.
          if (!wrap) {
            E += w.arc_ext[j];
            if (nseg == kMaxArc) maxarc_stop(prefix);
            add_segment(w.arc_circle[j], w.arc_circle[1]);
          }

          // Vertex terms of the pairs of circles meeting circle l at exposed vertices.
          if (Grad) {
            for (int m = 1; m <= M; ++m) {
              if (w.vcount[m] == 0) continue;
              if (add) {
                const double tx = w.tx[m], ty = w.ty[m], tz = w.tz[m];
                const double qm = w.q[m], bm = w.b[m], gm = w.g[m], hm = w.h[m], rho2m = w.rho2[m];
                const double V = w.vcount[m], S = w.vsign[m];
                const double txy = qm - tz * tz;
                const double p = std::sqrt(txy);
                const double gam = std::sqrt(std::max(1.0e-8, w.rho2[l] * txy - (hm - G * tz) * (hm - G * tz)));
                const double F = 1.0 / (gam * qm * rho2m);
                const double Q = G * bm - tz * R * gm;
                const double Tt = R * (tz * (hm - R2) + G * (hm - qm)) * F;
                const double P = (txy * rho2m * bm * (2.0 * G - tz) - ((R2 - hm) * txy + qm * rho2m) * Q) /
                                 (p * qm * rho2m * gam);
                const double X =
                    (V * R2 / p) * (-p * Tt - ((txy - hm + G * tz) * G / (p * gam) + P * R * gm) / R);
                const double Y = S * R * (G - tz * R * gm / bm) / txy;
                const double fx = X * tx - Y * ty, fy = X * ty + Y * tx;
                const double fz =
                    V * R2 *
                    (-Tt * tz - R / gam -
                     ((tz - G) * G / gam + R * gm * F * (rho2m * bm * ((2.0 * G - tz) * tz - hm) - tz * Q * (R2 - hm))) /
                         R);
                const double vx = (fx * u1x + fy * u2x + fz * u3x) * weight;
                const double vy = (fx * u1y + fy * u2y + fz * u3y) * weight;
                const double vz = (fx * u1z + fz * u3z) * weight;
                Array2<double>& d = *derivative;
                const int km = w.atom[m];
                // Equal and opposite terms on the two atoms keep the gradient unchanged when the
                // whole system is translated.
                d(1, i) += vx;
                d(2, i) += vy;
                d(3, i) += vz;
                d(1, km) -= vx;
                d(2, km) -= vy;
                d(3, km) -= vz;
              }
              // Cleared even when no derivatives are added, since add_segment counts on the
              // shifted pass too and the next circle expects zeros.
              w.vcount[m] = 0;
              w.vsign[m] = 0;
            }
          }
        }
        A += L * w.g[l];
        if (add) {
          const int k = w.atom[l];
          // Change of the area with the distance b at fixed exposed length: R^2 L dg/db, divided
          // by b once more so that multiplying by dx, dy, dz gives components.
          const double f = R2 * L * (w.q[l] - R2 + r(k) * r(k)) / (2.0 * R * w.q[l] * w.b[l]) * weight;
          Array2<double>& d = *derivative;
          d(1, i) -= w.dx[l] * f;
          d(2, i) -= w.dy[l] * f;
          d(3, i) -= w.dz[l] * f;
          d(1, k) += w.dx[l] * f;
          d(2, k) += w.dy[l] * f;
          d(3, k) += w.dz[l] * f;
        }
      }

      // Buried when nothing of any circle is exposed; otherwise count the
      // closed boundary cycles formed by the exposed segments.
      if (A == 0.0) return 0.0;
      if (nseg > 0) {
        int count = 0;
        bool complete = false;
        // Each walk follows end codes to matching begin codes and zeroes the ends it uses.
        // Returning to its first segment closes one loop, which adds one to N; fully exposed
        // circles were counted already.
        for (int k = 1; k <= nseg && !complete; ++k) {
          if (w.seg_end[k] == 0) continue;
          int s = k;
          for (;;) {
            const int v = w.seg_end[s];
            w.seg_end[s] = 0;
            ++count;
            int next = 0;
            for (int j = 1; j <= nseg; ++j) {
              if (w.seg_begin[j] == v) {
                next = j;
                break;
              }
            }
            // A walk that steps onto a used segment reads the code 0, which no begin code equals,
            // so it also stops here.
            if (next == 0) break;  // walk abandoned
            s = next;
            if (s == k) {
              ++N;
              if (count == nseg) complete = true;
              break;
            }
          }
        }
        if (!complete && count != nseg) {
          ++N;
          if (!shifted) continue;  // repeat with the centre moved
          write_message(" " + std::string(prefix) + "  --  Connectivity Error at Atom" + fmt::I(i, 6));
        }
      }
    }

    // Gauss-Bonnet leaves whole multiples of 4 pi open, which fmod removes. Two separate caps with
    // g = 0.5 give 4 pi + 2 pi = 6 pi, reduced to 2 pi, which is 4 pi less two caps of pi each.
    double a = std::fmod(kTwoPi * N + A + E, 4.0 * kPi) * R2;
    if (a < 0.0) {
      if (!shifted) continue;
      write_message(" " + std::string(prefix) + "  --  Negative Area at Atom" + fmt::I(i, 6));
    }
    return a;
  }
}

template <bool Grad>
void surface_all(const SpherePositions& at, double& total, Array1<double>& area, Array2<double>* derivative,
                 const Array1<double>& radius, const Array1<double>& weight, double probe,
                 std::string_view prefix) {
  const int n = at.n;
  total = 0.0;
  area.assign(n, 0.0);
  if (Grad) derivative->assign(3, n, 0.0);
  Array1<double> r(n, 0.0);
  Array1<bool> skip(n, true);
  // A zero radius stays zero instead of becoming a bare probe sphere; arc_area then skips it as a
  // neighbour and returns 0 for it as a centre.
  for (int i = 1; i <= n; ++i) r(i) = radius(i) != 0.0 ? radius(i) + probe : radius(i);

  // An atom is computed when its enlarged sphere touches that of an active
  // atom; every active atom is computed.
  std::vector<int> active;
  for (int i = 1; i <= n; ++i)
    if (at.is_active(i)) active.push_back(i);
  for (int k = 1; k <= n; ++k) {
    if (at.is_active(k)) {
      skip(k) = false;
      continue;
    }
    // An inactive atom matters only where an active one can change its exposure. Skipped atoms
    // keep area 0 and are missing from total.
    for (int i : active) {
      const double dx = at.xi(k) - at.xi(i), dy = at.yi(k) - at.yi(i), dz = at.zi(k) - at.zi(i);
      const double t = r(i) + r(k);
      if (t * t >= dx * dx + dy * dy + dz * dz) {
        skip(k) = false;
        break;
      }
    }
  }

  // Sharing the workspace between atoms works because the list entries are rewritten before use
  // and the vertex counters are back at 0 after each circle.
  ArcLists lists;
  for (int i = 1; i <= n; ++i) {
    if (skip(i)) continue;
    const double a = arc_area<Grad>(at, r, i, weight(i), prefix, lists, derivative);
    // The derivative terms already carry the weight, so only the area is weighted here.
    area(i) = a * weight(i);
    total += area(i);
  }
  // arc_area writes to both atoms of a pair whatever their flags, and later atoms may still add to
  // a column, so inactive columns are cleared only at the end.
  if (Grad) {
    for (int k = 1; k <= n; ++k) {
      if (at.is_active(k)) continue;
      for (int c = 1; c <= 3; ++c) (*derivative)(c, k) = 0.0;
    }
  }
}

}  // namespace

void surface(const SpherePositions& atoms, double& total, Array1<double>& area, const Array1<double>& radius,
             const Array1<double>& weight, double probe) {
  surface_all<false>(atoms, total, area, nullptr, radius, weight, probe, "SURFACE");
}

void surface1(const SpherePositions& atoms, double& total, Array1<double>& area, Array2<double>& derivative,
              const Array1<double>& radius, const Array1<double>& weight, double probe) {
  surface_all<true>(atoms, total, area, &derivative, radius, weight, probe, "SURFACE1");
}

// The active flags play no part here: all atoms with a nonzero radius can cut the sphere.
void surfatom(const SpherePositions& atoms, int atom, double& area, const Array1<double>& radius) {
  area = 0.0;
  if (radius(atom) == 0.0) return;
  ArcLists lists;
  area = arc_area<false>(atoms, radius, atom, 1.0, "SURFATOM", lists, nullptr);
}

void surfatom1(const SpherePositions& atoms, int atom, double& area, Array2<double>& derivative,
               const Array1<double>& radius) {
  area = 0.0;
  // Sized and zeroed before the radius test, so an excluded atom still yields a full table of
  // zeros.
  derivative.assign(3, atoms.n, 0.0);
  if (radius(atom) == 0.0) return;
  ArcLists lists;
  area = arc_area<true>(atoms, radius, atom, 1.0, "SURFATOM", lists, &derivative);
}

void surface(double& total, Array1<double>& area, const Array1<double>& radius, const Array1<double>& weight,
             double probe) {
  surface(atom_table_positions(), total, area, radius, weight, probe);
}

void surface1(double& total, Array1<double>& area, Array2<double>& derivative, const Array1<double>& radius,
              const Array1<double>& weight, double probe) {
  surface1(atom_table_positions(), total, area, derivative, radius, weight, probe);
}

void surfatom(int atom, double& area, const Array1<double>& radius) {
  surfatom(atom_table_positions(), atom, area, radius);
}

void surfatom1(int atom, double& area, Array2<double>& derivative, const Array1<double>& radius) {
  surfatom1(atom_table_positions(), atom, area, derivative, radius);
}

}  // namespace varnos
