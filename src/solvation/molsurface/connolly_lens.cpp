/*
 * Measures the area and volume that concave probe faces count twice where their probe spheres
 * overlap. lens_corrections first copies the concave rows of connolly_tables into per-face
 * records, then goes through the pairs of faces, crediting a closed-form cap to both partners and
 * flagging cases that form does not cover. A last pass scans the faces that got a lens with the
 * points from conndots, lets the scan replace flagged results, and only then adds to the totals.
 * The tables must be complete before the call, and their face rows count from 1.
 */
#include "solvation/molsurface/connolly_lens.h"

#include "solvation/molsurface/connolly_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace varnos {

namespace {

constexpr double kPi = std::numbers::pi;
ConnollyTables& tb = connolly_tables;
using molsurface::xyz;
inline double clamp1(double x) { return std::min(1.0, std::max(-1.0, x)); }

// Working record of one concave face. Index k means the edge from vertex k to vertex k+1, and
// torus[k] stays 0 when no saddle face uses that edge. The normals point out of the cone that the
// face spans from P, so a direction belongs to the face when its dot product with none of them is
// positive.
struct LensFace {
  Vec3 P;
  double h = 0.0;
  std::array<int, 3> torus{};
  std::array<bool, 3> reversed{};
  std::array<int, 3> shared_count{};
  std::array<Vec3, 3> normal, vertex;
  int lens_count = 0;
  bool dot_volume = false, dot_all = false;
  double a = 0.0, v = 0.0;
};

// Whether x lies on edge k of face f (between its vertices k and k+1).
bool on_edge(const LensFace& f, int k, Vec3 x) {
  // Expects x in the plane of edge k. The test is on direction only, so x need not be at the probe
  // radius from f.P.
  const Vec3 v = f.vertex[k] - f.P, w = f.vertex[(k + 1) % 3] - f.P, y = x - f.P;
  return conntripleprod(v, y, f.normal[k]) >= 0.0 && conntripleprod(y, w, f.normal[k]) >= 0.0;
}

}  // namespace

double connprobeheight(int probe, Vec3& normal) {
  const Probe& pr = tb.probes[probe];
  const Vec3 a1 = xyz(pr.atoms[0]), a2 = xyz(pr.atoms[1]), a3 = xyz(pr.atoms[2]);
  normal = connunit(conncross(a1 - a3, a2 - a3));
  // The height is signed: its sign depends on the order of the probe's atoms, and the callers
  // compare it with the probe radius as it stands.
  return conndot(normal, pr.position - a3);
}

void conncircplane(Vec3 a, double rho, Vec3 d, Vec3 b, Vec3 nrm, bool& inside, bool& meets, Vec3& q1, Vec3& q2) {
  // True when a, not b, is on the negative side of the plane. It is set before the early returns,
  // so it holds even without a crossing, whereas q1 and q2 are written only when meets becomes
  // true.
  inside = conndot(b - a, nrm) > 0.0;
  meets = false;
  const Vec3 w = conncross(nrm, d);
  if (!(connlength(w) > 0.0)) return;
  const Vec3 v = conncross(d, connunit(w));
  if (!(connlength(v) > 0.0)) return;
  const Vec3 uv = connunit(v), uw = connunit(w);
  const double denominator = conndot(uv, nrm);
  if (denominator == 0.0) return;
  // Signed distance from a, within the circle's plane, to the line where the two planes cut. With
  // rho 5 and e 3 the half chord is 4, so the crossings are 4 either way along uw; at rho equal to
  // |e| they coincide.
  const double e = conndot(b - a, nrm) / denominator;
  if (!std::isfinite(e) || rho < std::fabs(e)) return;
  meets = true;
  const double root = std::sqrt(rho * rho - e * e);
  q1 = a + e * uv - root * uw;
  q2 = a + e * uv + root * uw;
}

void conndots(int& count, double radius, Vec3 centre, std::vector<Vec3>& points) {
  points.clear();
  const int wanted = count;
  const int m = static_cast<int>(std::sqrt(wanted * kPi));
  const int rows = std::max(1, m / 2);
  for (int k = 0; k <= rows && static_cast<int>(points.size()) < wanted; ++k) {
    const double phi = kPi * k / rows;
    // Shrinks each row with its circumference to keep the spacing even. For 1000 wanted points m
    // is 56 and rows is 28, giving 56 points on the equator and one at each pole.
    const int per_row = std::max(1, static_cast<int>(m * std::sin(phi)));
    for (int j = 0; j < per_row && static_cast<int>(points.size()) < wanted; ++j) {
      const double theta = 2.0 * kPi * j / per_row;
      points.push_back(centre + radius * Vec3{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta),
                                              std::cos(phi)});
    }
  }
  count = static_cast<int>(points.size());
}

LensTotals lens_corrections(const std::vector<int>& edge_saddle) {
  const double p = connolly_input.connolly_probe;
  const int F = tb.concave_face_count();
  LensTotals out;
  std::vector<LensFace> face(F + 1);
  for (int f = 1; f <= F; ++f) {
    LensFace& lf = face[f];
    const ConcaveFace& cf = tb.concave_faces[f];
    Vec3 normal;
    for (int k = 0; k < 3; ++k) {
      const ConcaveEdge& e = tb.concave_edges[cf.edges[k]];
      const Vertex& v = tb.vertices[e.vertex1];
      lf.vertex[k] = v.position;
      lf.P = tb.probes[v.probe].position;
      const int s = edge_saddle[cf.edges[k]];
      if (s != 0) {
        const int circle = tb.convex_edges[tb.saddle_faces[s].convex_edges[0]].circle;
        lf.torus[k] = tb.circles[circle].torus;
        // True when the edge starts at the torus's second atom; the axis is then flipped below so
        // that it follows the direction of the edge.
        lf.reversed[k] = v.atom != tb.tori[lf.torus[k]].atom1;
      }
    }
    lf.h = connprobeheight(tb.vertices[tb.concave_edges[cf.edges[0]].vertex1].probe, normal);
    for (int k = 0; k < 3; ++k)
      lf.normal[k] = connunit(conncross(lf.vertex[k] - lf.P, lf.vertex[(k + 1) % 3] - lf.P));
  }

  // Analytic lenses between pairs of faces.
  for (int f = 1; f < F; ++f) {
    for (int g = f + 1; g <= F; ++g) {
      LensFace& A = face[f];
      LensFace& B = face[g];
      const double d2 = conndist2(A.P, B.P);
      // The spheres must reach each other, and at least one of them must reach the plane of its
      // own atoms.
      if (!(d2 <= 4.0 * p * p && (A.h <= p || B.h <= p))) continue;
      const double d = std::sqrt(d2);
      // Radius of the circle in which the two spheres cut each other: for p 1.5 and d 1.8 it is
      // sqrt(2.25 - 0.81) = 1.2.
      const double rl = std::sqrt(std::max(0.0, p * p - d2 / 4.0));
      // Probes exactly 2p apart touch in one point: no lens (and no circle to
      // divide by); coincident probes have no axis.
      if (rl == 0.0 || d == 0.0) continue;
      const Vec3 m = 0.5 * (A.P + B.P), ax = (1.0 / d) * (B.P - A.P);
      std::array<int, 3> shared_f{}, shared_g{};
      std::array<double, 3> alpha{}, beta{};
      bool all_inside = true, any_met_f = false, any_met_g = false, any_shared = false;
      Vec3 q1, q2;
      for (int k = 0; k < 3; ++k) {
        bool inside = false, meets = false;
        conncircplane(m, rl, ax, A.P, A.normal[k], inside, meets, q1, q2);
        all_inside = all_inside && inside;
        any_met_f = any_met_f || meets;
        const int T = A.torus[k];
        // The radius limit also keeps the square root for Q real. The counts run over all pairs,
        // so an edge that ends up above 1 has taken part in several matches and sends its face to
        // the dots.
        if (meets && T != 0 && tb.tori[T].radius <= p) {
          for (int j = 0; j < 3; ++j) {
            if (B.torus[j] != T) continue;
            ++A.shared_count[k];
            ++B.shared_count[j];
            shared_f[k] = T;
            shared_g[j] = T;
          }
        }
        if (shared_f[k] != 0) {
          any_shared = true;
          const Torus& tor = tb.tori[shared_f[k]];
          const Vec3 aT = A.reversed[k] ? -1.0 * tor.axis : tor.axis;
          // Q is the point on the torus axis at distance p from a probe centre on that torus. Two
          // probes rolling on the same torus share it, so it is p from A.P and rl from m, which is
          // why those divisions give unit vectors.
          const Vec3 Q = tor.centre - std::sqrt(p * p - tor.radius * tor.radius) * aT;
          const Vec3 w = (1.0 / p) * (Q - A.P), q = (1.0 / rl) * (Q - m);
          alpha[k] = std::acos(clamp1(conndot(q, conncross(aT, ax))));
          beta[k] = kPi - std::acos(clamp1(conndot(connunit(conncross(w, A.normal[k])), connunit(conncross(ax, w)))));
        }
      }
      for (int j = 0; j < 3; ++j) {
        bool inside = false, meets = false;
        conncircplane(m, rl, ax, B.P, B.normal[j], inside, meets, q1, q2);
        all_inside = all_inside && inside;
        any_met_g = any_met_g || meets;
      }
      // The intersection circle lies wholly within both faces, so the cap is complete. Otherwise
      // the pair counts only if the circle cuts edge planes of both faces and a torus is shared.
      const bool simple = all_inside && !any_met_f && !any_met_g;
      if (!(simple || (any_met_f && any_met_g && any_shared))) continue;
      ++A.lens_count;
      ++B.lens_count;
      // Face edges crossing inside the lens send the volume to the dots.
      auto crossings = [&](LensFace& X, const std::array<int, 3>& sx, LensFace& Y, const std::array<int, 3>& sy) {
        for (int k = 0; k < 3; ++k) {
          if (sx[k] == 0) continue;
          for (int j = 0; j < 3; ++j) {
            // Edges on the same torus are partners in the lens, not a crossing. Only X is flagged,
            // hence the two calls with the roles swapped.
            if (sy[j] == sx[k]) continue;
            bool inside = false, meets = false;
            Vec3 x1, x2;
            conncircplane(X.P, p, X.normal[k], Y.P, Y.normal[j], inside, meets, x1, x2);
            if (!meets) continue;
            if ((on_edge(X, k, x1) && on_edge(Y, j, x1)) || (on_edge(X, k, x2) && on_edge(Y, j, x2)))
              X.dot_volume = true;
          }
        }
      };
      crossings(A, shared_f, B, shared_g);
      crossings(B, shared_g, A, shared_f);
      // These start values describe a complete cap; each shared edge then trims it, and alpha and
      // beta both equal to pi would trim nothing.
      double Hw = kPi, Hy = 0.0, Hx = 0.0;
      for (int k = 0; k < 3; ++k) {
        if (shared_f[k] == 0) continue;
        Hw += alpha[k] - kPi;
        Hy += kPi - beta[k];
        Hx += std::sin(alpha[k]) * std::cos(alpha[k]);
      }
      const double s = d / (2.0 * p);
      // For a complete cap this is 2 pi p^2 (1 - s). With p 1.5 and d 1.8, s is 0.6 and the area
      // 1.8 pi; the volume below, sector less cone, is 0.468 pi.
      const double area = (kPi - Hy - Hw * s) * 2.0 * p * p;
      const double vol = ((Hx - Hw) * s * rl * rl + area) * p / 3.0;
      A.a += area;
      B.a += area;
      A.v += vol;
      B.v += vol;
    }
  }
  for (int f = 1; f <= F; ++f)
    for (int k = 0; k < 3; ++k)
      if (face[f].shared_count[k] > 1) face[f].dot_all = true;

  // Dot integration for the faces that took part in a lens.
  int ndots = 1000;
  std::vector<Vec3> dots;
  conndots(ndots, p, Vec3{}, dots);
  // Uses the number of points made, which conndots has written back, because rounding the rows can
  // leave fewer than asked for.
  const double omega = 4.0 * kPi * p * p / ndots;
  std::vector<int> near;
  std::vector<char> hit;
  for (int f = 1; f <= F; ++f) {
    LensFace& A = face[f];
    if (A.lens_count == 0) continue;
    near.clear();
    for (int g = 1; g <= F; ++g) {
      if (g == f) continue;
      if (conndist2(A.P, face[g].P) <= 4.0 * p * p && face[g].h <= p) {
        if (static_cast<int>(near.size()) == ConnollyLimits::overlapping_probes) connerror("NOP Overflow in VAM");
        near.push_back(g);
      }
    }
    hit.assign(near.size(), 0);
    double dot_area = 0.0, dot_volume = 0.0;
    int imax = 0;
    for (const Vec3& dk : dots) {
      if (conndot(A.normal[0], dk) > 0.0 || conndot(A.normal[1], dk) > 0.0 || conndot(A.normal[2], dk) > 0.0) continue;
      const Vec3 x = A.P + dk;
      for (int g : near)
        if (conndist2(x, face[g].P) < p * p) {
          dot_area += omega;
          // A surface point covered by several neighbours still counts once.
          break;
        }
      for (int s = 1; s <= 20; ++s) {
        // Midpoint of one of 20 radial shells, from 0.025 p to 0.975 p. The factor 0.000125 below
        // is 0.05 cubed: two powers from the squared radius, one from the shell's thickness.
        const Vec3 y = A.P + ((s - 0.5) * 0.05) * dk;
        int count = 0;
        for (std::size_t q = 0; q < near.size(); ++q) {
          const LensFace& B = face[near[q]];
          if (!(conndist2(y, B.P) < p * p)) continue;
          const Vec3 r = y - B.P;
          if (conndot(B.normal[0], r) > 0.0 || conndot(B.normal[1], r) > 0.0 || conndot(B.normal[2], r) > 0.0) continue;
          ++count;
          hit[q] = 1;
        }
        // A point lying in this face and count others is excess count times over. Each of the
        // count + 1 faces takes an equal part, so with one neighbour both add half.
        dot_volume += (s - 0.5) * (s - 0.5) * 0.000125 * p * omega * count / (count + 1.0);
        imax = std::max(imax, count);
      }
    }
    const int nhit = static_cast<int>(std::count(hit.begin(), hit.end(), 1));
    // The closed form stands only if no sampled point lies in two neighbours at once and there are
    // at least as many lenses as neighbours hit. One lens but two neighbours hit, for example,
    // hands both area and volume to the dots.
    if (imax < 2 && A.lens_count >= nhit && !A.dot_all) {
      if (A.dot_volume) {
        A.v = dot_volume;
        out.numerical_volume += dot_volume;
      }
    } else {
      A.a = dot_area;
      A.v = dot_volume;
      out.numerical_area += dot_area;
      out.numerical_volume += dot_volume;
    }
    out.area += A.a;
    out.volume += A.v;
  }
  return out;
}

}  // namespace varnos
