// Stages four to six of the molecular surface: the tori the probe rolls on,
// their saddle faces and the convex edges bounding them on the atoms, then the
// cycles of convex edges on each atom grouped into convex faces.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "solvation/molsurface/connolly.h"
#include "solvation/molsurface/connolly_rows.h"

namespace varnos {

namespace {

// Copies the exposed tori into a final table, splits each into saddle faces between pairs of
// concave edges, and joins the convex edges this creates into closed cycles and faces on the
// atoms. Data passes through connolly_tables by row number: a torus leads to its concave edges,
// these to vertices and probes, and a convex edge to its circle, atom and torus. saddles appends
// convex edges to per-atom chains that connconvex walks, so conntori, saddles and connconvex must
// run in that order once the concave faces exist. Counts that do not fit a closed surface stop the
// run through connerror.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
ConnollyTables& tb = connolly_tables;
using molsurface::add_row;
using molsurface::rad;
using molsurface::xyz;

// The atom at the other end of a circle's torus.
int other_atom(int circle) {
  const Circle& c = tb.circles[circle];
  const Torus& t = tb.tori[c.torus];
  return t.atom1 == c.atom ? t.atom2 : t.atom1;
}

}  // namespace

double connangle(Vec3 a, Vec3 b, Vec3 c, double s) {
  double angle = molsurface::vector_angle(a, b);
  // Extends the angle to the full turn, measured about c; only the sign of s matters. For a = x, b
  // = -y, c = z and s = 1 the plain angle is pi/2 and the triple product is -1, so the result is 3
  // pi/2.
  if (conntripleprod(a, b, c) * s < 0.0) angle = kTwoPi - angle;
  return angle;
}

void conntori() {
  tb.tori.assign(1, Torus{});
  for (int t = 1; t <= tb.temp_torus_count(); ++t) {
    TempTorus& tt = tb.temp_tori[t];
    // Both flags start as true. A torus still free was neither cut nor covered by a third atom, so
    // it is exposed; the others stay buried unless a probe was kept or they had no common
    // neighbours.
    if (tt.free) tt.buried = false;
    if (tt.buried) continue;
    Torus& T = add_row(tb.tori, ConnollyLimits::tori, "Too many NonBuried Tori");
    T.atom1 = tt.atom1;
    T.atom2 = tt.atom2;
    T.first_edge = tt.first_edge;
    T.free = tt.free;
    bool exists = false;
    conntorus(T.atom1, T.atom2, exists, T.centre, T.radius, T.axis);
    int count = 0;
    // Each exposed stretch of a torus has a concave edge at both ends, so the count must be even.
    for (int e = T.first_edge; e != 0; e = tb.concave_edges[e].next) ++count;
    if (count % 2 != 0) connerror("Odd Torus for Probes IP1 and IP2");
  }
}

void ipedge(int edge, int atom) {
  if (edge <= 0) connerror("Bad Edge Number in IPEDGE");
  if (atom < 1) connerror("Bad Atom Number in IPEDGE");
  // Appends to the atom's chain in constant time through atom_last_edge. The edge row must exist
  // already, and saddles must have sized the per-atom tables.
  if (tb.atom_first_edge[atom] == 0)
    tb.atom_first_edge[atom] = edge;
  else
    tb.convex_edges[tb.atom_last_edge[atom]].next = edge;
  tb.convex_edges[edge].next = 0;
  tb.atom_last_edge[atom] = edge;
}

void saddles() {
  const int n = connolly_input.connolly_count;
  const double p = connolly_input.connolly_probe;
  tb.circles.assign(1, Circle{});
  tb.convex_edges.assign(1, ConvexEdge{});
  tb.saddle_faces.assign(1, SaddleFace{});
  tb.atom_first_edge.assign(n + 1, 0);
  tb.atom_last_edge.assign(n + 1, 0);
  // Atoms count as buried until a torus of theirs turns up in the loop below; connconvex clears
  // the flag for free atoms.
  tb.atom_buried.assign(n + 1, 1);

  auto add_convex_edge = [&](int circle, int v1, int v2, int atom) {
    ConvexEdge& x = add_row(tb.convex_edges, ConnollyLimits::convex_edges, "Too many Convex Edges");
    x.circle = circle;
    x.vertex1 = v1;
    x.vertex2 = v2;
    const int id = tb.convex_edge_count();
    ipedge(id, atom);
    return id;
  };

  constexpr int kMax = ConnollyLimits::edges_per_torus;
  std::vector<int> edge(kMax + 1), nxt(kMax + 1);
  std::vector<double> angle(kMax + 1);
  std::vector<char> start(kMax + 1);
  for (int T = 1; T <= tb.torus_count(); ++T) {
    const Torus torus = tb.tori[T];
    const int a1 = torus.atom1, a2 = torus.atom2;
    int c[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
      const int a = s == 0 ? a1 : a2;
      tb.atom_buried[a] = 0;
      Circle& ci = add_row(tb.circles, ConnollyLimits::circles, "Too many Circles");
      // The probe touches the atom at rad(a) out of p + rad(a) along the line to the probe centre,
      // so the contact circle is the torus circle shrunk towards the atom by that ratio. Radius
      // 1.6, probe 1.4 and torus radius 2.236 give f = 0.533 and a circle of radius 1.193.
      const double f = rad(a) / (p + rad(a));
      ci.centre = xyz(a) + f * (torus.centre - xyz(a));
      ci.radius = torus.radius * f;
      ci.atom = a;
      ci.torus = T;
      c[s] = tb.circle_count();
    }
    // A free torus is one saddle face bounded by two full circles. Vertex numbers of 0 mark such
    // an edge, and connconvex closes it into a cycle by itself.
    if (torus.free) {
      SaddleFace& sf = add_row(tb.saddle_faces, ConnollyLimits::saddle_faces, "Too many Saddle Faces");
      const int id = tb.saddle_face_count();
      const int x1 = add_convex_edge(c[1], 0, 0, a2);
      const int x2 = add_convex_edge(c[0], 0, 0, a1);
      tb.saddle_faces[id].convex_edges = {x1, x2};
      (void)sf;
      continue;
    }

    // Concave edges ending on the torus, by angle around its axis.
    int ne = 0;
    Vec3 w1;
    for (int e = torus.first_edge; e != 0; e = tb.concave_edges[e].next) {
      if (ne == kMax) connerror("Too many Edges for Torus");
      ++ne;
      const Vertex& v = tb.vertices[tb.concave_edges[e].vertex1];
      const Vec3 w = tb.probes[v.probe].position - torus.centre;
      // connunit has no test for zero length, so a probe on the axis has to stop here.
      if (conndot(w, w) <= 0.0) connerror("Probe on Torus Axis");
      const Vec3 u = connunit(w);
      if (ne == 1) w1 = u;
      edge[ne] = e;
      // Angles count from the first edge of the chain, which therefore has angle 0 and heads the
      // sorted list.
      angle[ne] = ne == 1 ? 0.0 : connangle(w1, u, torus.axis, 1.0);
      // An edge running from atom1 to atom2 opens a saddle face; one running back closes it.
      start[ne] = v.atom == a1;
    }
    if (ne == 0) connerror("No Edges for Non-free Torus");
    if (ne % 2 != 0) connerror("Odd Number of Edges for Torus");
    // Insertion into a linked list by rising angle, with 0 as its end. Angles 0, 4.0 and 1.5 give
    // the order 1, 3, 2; equal angles keep their chain order.
    nxt[1] = 0;
    for (int m = 2; m <= ne; ++m) {
      if (angle[m] < angle[1]) connerror("Logic Error in SADDLES");
      int prev = 1;
      while (nxt[prev] != 0 && angle[nxt[prev]] <= angle[m]) prev = nxt[prev];
      nxt[m] = nxt[prev];
      nxt[prev] = m;
    }
    auto successor = [&](int m) { return nxt[m] != 0 ? nxt[m] : 1; };

    int W = 1;
    while (W != 0) {
      // If the list begins with a closing edge, it is passed over here and paired at the end, when
      // successor wraps round to entry 1.
      if (!start[W]) {
        W = nxt[W];
        continue;
      }
      int E = successor(W);
      // Two opening edges in a row can come from probes at nearly equal angles. The second one, E,
      // then changes places with the closing edge after it: W is paired with E2, and the walk goes
      // on from E.
      if (start[E]) {
        const int E2 = successor(E);
        if (start[E2]) connerror("Three Starts in a Row");
        nxt[E] = nxt[E2];
        nxt[E2] = E;
        E = E2;
      }
      add_row(tb.saddle_faces, ConnollyLimits::saddle_faces, "Too many Saddle Faces");
      const int id = tb.saddle_face_count();
      const ConcaveEdge& we = tb.concave_edges[edge[W]];
      const ConcaveEdge& ee = tb.concave_edges[edge[E]];
      const int wv1 = we.vertex1, wv2 = we.vertex2, ev1 = ee.vertex1, ev2 = ee.vertex2;
      tb.saddle_faces[id].concave_edges = {edge[W], edge[E]};
      // The four edges form a loop: W from atom1 to atom2, this convex edge on atom2 to the start
      // of E, E back to atom1, and the second convex edge to the start of W.
      const int x1 = add_convex_edge(c[1], wv2, ev1, a2);
      const int x2 = add_convex_edge(c[0], ev2, wv1, a1);
      tb.saddle_faces[id].convex_edges = {x1, x2};
      // Wrapping round to entry 1 means that the last stretch is closed.
      if (E == 1) break;
      W = nxt[E];
    }
  }
}

bool connincycle(Vec3 X, Vec3 normal, int cycle) {
  const Cycle& cy = tb.cycles[cycle];
  const int E = cy.edge_count;
  for (int k = 0; k < E; ++k) {
    const int circle = tb.convex_edges[cy.edges[k]].circle;
    const int b = tb.circles[circle].atom, o = other_atom(circle);
    // The plane of each circle cuts a cap off the atom on the side of the other atom. A point in
    // or on the edge of such a cap is outside the cycle, and for one or two edges this test
    // decides alone.
    if (conndot(xyz(o) - xyz(b), X - tb.circles[circle].centre) >= 0.0) return false;
  }
  if (E <= 2) return true;
  // Stereographic projection of the first vertices from X onto the plane at
  // distance 2r along the normal; the polygon turns positively around a
  // point inside the cycle.
  std::vector<Vec3> q(E), d(E);
  for (int k = 0; k < E; ++k) {
    const ConvexEdge& x = tb.convex_edges[cy.edges[k]];
    const Vec3 v = tb.vertices[x.vertex1].position;
    const double s = conndot(normal, v - X);
    if (s == 0.0) return true;
    // For a vertex on the sphere opposite X, s is the depth below X along the normal, from 0 to
    // 2r, so f is at least 1: radius 1.6 and s = 0.8 give f = 4. Values outside that range return
    // true without the turning test.
    const double f = 2.0 * rad(tb.circles[x.circle].atom) / s;
    if (f < 1.0) return true;
    q[k] = X + f * (v - X);
  }
  for (int k = 0; k < E; ++k) {
    const Vec3 diff = q[(k + 1) % E] - q[k];
    // Coinciding corners have no direction; the next loop gives them the direction of the side
    // before, so they add no turn of their own.
    d[k] = conndot(diff, diff) > 0.0 ? connunit(diff) : Vec3{};
  }
  for (int k = 0; k < E; ++k) {
    const Vec3& v = d[k];
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0) d[k] = d[(k + E - 1) % E];
  }
  double turn = 0.0;
  for (int k = 0; k < E; ++k) {
    const Vec3 a = d[k], b = d[(k + 1) % E];
    double tau = std::acos(std::min(1.0, std::max(-1.0, conndot(a, b))));
    // The sign records which way the corner turns about the normal. Round a simple polygon the
    // turns add up to plus or minus 2 pi, so the sign of the sum gives its sense.
    if (conntripleprod(a, b, normal) > 0.0) tau = -tau;
    turn += tau;
  }
  return turn > 0.0;
}

void connconvex() {
  const int n = connolly_input.connolly_count;
  tb.cycles.assign(1, Cycle{});
  tb.convex_faces.assign(1, ConvexFace{});
  // saddles clears the flag only for atoms that have a torus, so atoms without one are released
  // here.
  for (int i = 1; i <= n; ++i)
    if (tb.atom_free[i]) tb.atom_buried[i] = 0;

  constexpr int kEdges = ConnollyLimits::convex_edges_per_atom;
  constexpr int kCycles = ConnollyLimits::cycles_per_atom;
  std::vector<int> ex(kEdges + 1);
  std::vector<char> used(kEdges + 1), cycle_used(kCycles + 1);
  std::vector<int> cycle_id(kCycles + 1);
  std::vector<char> inside((kCycles + 1) * (kCycles + 1)), same((kCycles + 1) * (kCycles + 1));
  // IN(j, k) says that cycle j lies inside cycle k, SAME(j, k) that both bound one face. Cycles
  // count from 1, hence the extra row and column.
  auto IN = [&](int j, int k) -> char& { return inside[j * (kCycles + 1) + k]; };
  auto SAME = [&](int j, int k) -> char& { return same[j * (kCycles + 1) + k]; };

  for (int H = 1; H <= n; ++H) {
    if (tb.atom_skip[H] || tb.atom_buried[H]) continue;
    // A free atom is exposed all over: its face has no cycles.
    if (tb.atom_free[H]) {
      ConvexFace& f = add_row(tb.convex_faces, ConnollyLimits::convex_faces, "Too many Convex Faces");
      f.atom = H;
      continue;
    }
    int ne = 0;
    for (int e = tb.atom_first_edge[H]; e != 0; e = tb.convex_edges[e].next) {
      if (ne == kEdges) connerror("Too many Convex Edges for Atom");
      ex[++ne] = e;
    }
    if (ne == 0) connerror("No Edges for Non-buried, Non-free Atom");
    std::fill(used.begin(), used.begin() + ne + 1, 0);

    int C = 0;
    for (;;) {
      int M = 0;
      for (int k = 1; k <= ne; ++k)
        if (!used[k]) {
          M = k;
          break;
        }
      if (M == 0) break;
      used[M] = 1;
      if (C == kCycles) connerror("Too many Cycles per Atom");
      Cycle& cy = add_row(tb.cycles, ConnollyLimits::cycles, "Too many Cycles");
      cycle_id[++C] = tb.cycle_count();
      cy.edge_count = 1;
      cy.edges[0] = ex[M];
      const ConvexEdge& first = tb.convex_edges[ex[M]];
      // A full circle has no vertices and is a complete cycle of one edge.
      if (first.vertex2 == 0) continue;
      int current = first.vertex2;
      for (;;) {
        int next = 0;
        for (int k = 1; k <= ne; ++k)
          if (!used[k] && tb.convex_edges[ex[k]].vertex1 == current) {
            next = k;
            break;
          }
        // The walk ends when no unused edge starts at the current vertex. The cycle is closed only
        // if that vertex is where the first edge began, which is checked below.
        if (next == 0) break;
        if (cy.edge_count == ConnollyLimits::edges_per_cycle) connerror("Too many Edges per Cycle");
        used[next] = 1;
        cy.edges[cy.edge_count++] = ex[next];
        current = tb.convex_edges[ex[next]].vertex2;
        if (current == 0) connerror("Pointer Error in Cycle");
      }
      if (current != first.vertex1) connerror("Cycle does not Close");
    }

    // Which cycle lies inside which, and which bound the same face.
    for (int j = 1; j <= C; ++j)
      for (int k = 1; k <= C; ++k) {
        const Cycle& cj = tb.cycles[cycle_id[j]];
        const Cycle& ck = tb.cycles[cycle_id[k]];
        // A cycle of one or two edges counts as containing each other cycle, without a geometric
        // test.
        if (j == k || ck.edge_count <= 2) {
          IN(j, k) = 1;
          continue;
        }
        bool shared = false;
        for (int a = 0; a < cj.edge_count && !shared; ++a)
          for (int b = 0; b < ck.edge_count && !shared; ++b)
            shared = tb.convex_edges[cj.edges[a]].circle == tb.convex_edges[ck.edges[b]].circle;
        if (shared) {
          IN(j, k) = 0;
          continue;
        }
        const int circle = tb.convex_edges[cj.edges[0]].circle;
        const Vec3 v = xyz(other_atom(circle)) - xyz(H);
        const Vec3 u = connunit(v);
        // Cycle j is represented by the point where the line to the neighbour of its first circle
        // leaves the sphere, in the cap which that circle cuts off. The normal points from there
        // to the atom's centre.
        IN(j, k) = connincycle(xyz(H) + rad(H) * u, -1.0 * u, cycle_id[k]);
      }
    for (int j = 1; j <= C; ++j)
      for (int k = 1; k <= C; ++k) SAME(j, k) = IN(j, k) && IN(k, j);
    for (int a = 1; a <= C; ++a)
      for (int b = 1; b <= C; ++b) {
        if (a == b) continue;
        for (int k = 1; k <= C; ++k) {
          if (k == a || k == b) continue;
          // A cycle k that is inside both a and b, while a is not inside k, keeps the two from
          // sharing a face.
          if (IN(k, a) && IN(k, b) && !IN(a, k)) {
            SAME(a, b) = 0;
            SAME(b, a) = 0;
          }
        }
      }
    if (C >= 3) {
      for (int a = 1; a <= C - 2; ++a)
        for (int b = a + 1; b <= C - 1; ++b) {
          // Carries membership along in index order: if 1 goes with 2 and 2 with 3, then 1 goes
          // with 3. The grouping below reads only the row of the first cycle and would miss such a
          // link.
          if (!SAME(a, b)) continue;
          for (int d = b + 1; d <= C; ++d)
            if (SAME(b, d)) {
              SAME(a, d) = 1;
              SAME(d, a) = 1;
            }
        }
    }
    std::fill(cycle_used.begin(), cycle_used.begin() + C + 1, 0);
    int grouped = 0;
    for (int k = 1; k <= C && grouped < C; ++k) {
      if (cycle_used[k]) continue;
      ConvexFace& f = add_row(tb.convex_faces, ConnollyLimits::convex_faces, "Too many Convex Faces");
      f.atom = H;
      for (int m = 1; m <= C; ++m) {
        // SAME(k, k) holds, so a new face takes at least its own cycle and each pass makes
        // progress.
        if (cycle_used[m] || !SAME(k, m)) continue;
        if (f.cycle_count == ConnollyLimits::cycles_per_face) connerror("Too many Cycles bounding Convex Face");
        cycle_used[m] = 1;
        f.cycles[f.cycle_count++] = cycle_id[m];
        ++grouped;
      }
    }
    if (grouped < C) connerror("Not all Cycles grouped into Convex Faces");
  }
}

}  // namespace varnos
