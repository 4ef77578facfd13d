// Driver of the molecular surface, its error stop, the shared vector helpers
// and the first three stages: buried atoms and neighbour lists, temporary
// tori, probe positions with their vertices, concave edges and faces.
#include "solvation/molsurface/connolly.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/random.h"
#include "frame/recoverable_stop.h"
#include "frame/run_control.h"
#include "solvation/molsurface/connolly_rows.h"

namespace varnos {

// Sets up the spheres, runs the seven stages of the surface in a fixed order and holds the first
// three. Atoms and probe radius reach the stages through connolly_input, and their results pass
// through connolly_tables, whose rows refer to each other by number. Neighbour lists give one
// temporary torus per close pair. Each torus is tested against the common neighbours of its two
// atoms to place probes, and a kept probe adds three vertices, three concave edges and one concave
// face. The edges are chained onto their tori, and the later stages walk these chains.
ConnollyInput connolly_input;
ConnollyTables connolly_tables;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  connolly_input = ConnollyInput{};
  connolly_tables = ConnollyTables{};
});

}  // namespace

double connlength(Vec3 a) { return std::sqrt(std::max(0.0, conndot(a, a))); }
Vec3 connunit(Vec3 a) { return (1.0 / std::sqrt(std::max(0.0, conndot(a, a)))) * a; }

void connerror(std::string_view message) {
  // The text ends at its first NUL byte, if it has one. Trailing bytes with codes up to 32 are
  // then dropped, so tabs and line ends go as well as blanks.
  std::size_t len = message.size();
  const std::size_t nul = message.find('\0');
  if (nul != std::string_view::npos) len = nul;
  while (len > 0 && static_cast<unsigned char>(message[len - 1]) <= 32) --len;
  write_message(" CONNOLLY  --  " + std::string(message.substr(0, len)));
  fatalstop();
}

Vec3 randvector() {
  // A point drawn uniformly in the cube [-1, 1]^3 and kept when it lies in the
  // unit ball (and not at its centre) is uniform in direction.
  for (;;) {
    // Braced initialisation runs left to right, so x, y and z take the random numbers in that
    // order.
    const Vec3 v{2.0 * random() - 1.0, 2.0 * random() - 1.0, 2.0 * random() - 1.0};
    const double s = conndot(v, v);
    // Lengths of 0.001 or less are redrawn, which keeps the division away from zero. The ball
    // fills about 52 percent of the cube, so about two draws are needed on average.
    if (s > 1.0e-6 && s <= 1.0) return (1.0 / std::sqrt(s)) * v;
  }
}

void connperturb() {
  // Skipped atoms are moved too, and each atom uses up random numbers, so a call shifts the stream
  // for later users.
  for (int i = 1; i <= connolly_input.connolly_count; ++i)
    connolly_input.connolly_xyz[i] = connolly_input.connolly_xyz[i] + 1.0e-6 * randvector();
}

double molsurface::vector_angle(Vec3 a, Vec3 b) {
  const double ab = connlength(a) * connlength(b);
  double c = conndot(a, b);
  // With a zero vector the dot product stays 0 and the result is pi/2. The clamp below is needed
  // because rounding can push the cosine just past 1, where acos gives NaN.
  if (ab != 0.0) c /= ab;
  return std::acos(std::min(1.0, std::max(-1.0, c)));
}

namespace {

const ConnollyInput& in = connolly_input;
ConnollyTables& tb = connolly_tables;
using molsurface::add_row;
using molsurface::rad;
using molsurface::xyz;

}  // namespace

void connolly(const SpherePositions& atoms, double& volume, double& area, const Array1<double>& radius, double probe,
              double extra) {
  const int n = atoms.n;
  connolly_input.connolly_probe = probe;
  connolly_input.connolly_count = n;
  connolly_input.connolly_xyz.assign(n + 1, Vec3{});
  connolly_input.connolly_radius.assign(n + 1, 0.0);
  // Atoms start as skipped and are released only when their radius is not 0. Skipped atoms keep
  // their index, so atom numbers agree with the caller's, and they do not receive extra: radius
  // 1.5 with extra 0.1 becomes 1.6, radius 0 stays 0.
  tb.atom_skip.assign(n + 1, 1);
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    connolly_input.connolly_xyz[i] = {atoms.xi(i), atoms.yi(i), atoms.zi(i)};
    connolly_input.connolly_radius[i] = radius(i);
    if (radius(i) != 0.0) {
      tb.atom_skip[i] = 0;
      connolly_input.connolly_radius[i] += extra;
      any = true;
    }
  }
  // Without a sphere there is no surface (and no cube width for the grid).
  if (!any) {
    // Drops the rows of an earlier call, which would still describe the old spheres.
    tb = ConnollyTables{};
    volume = 0.0;
    area = 0.0;
    return;
  }
  // The order is fixed by the data: tori need neighbour lists, probes need temporary tori,
  // conntori reads the flags and edge chains left by connconcave, saddles needs the final tori,
  // and connconvex needs the convex edges made by saddles.
  connneighbor();
  conntempori();
  connconcave();
  conntori();
  saddles();
  connconvex();
  vam(volume, area);
}

void connolly(double& volume, double& area, const Array1<double>& radius, double probe, double extra) {
  connolly(atom_table_positions(), volume, area, radius, probe, extra);
}

void connneighbor() {
  const int n = in.connolly_count;
  const double p = in.connolly_probe;
  std::vector<char>& skip = tb.atom_skip;

  // Atoms inside larger atoms contribute nothing.
  for (int i = 1; i < n; ++i) {
    if (skip[i]) continue;
    for (int j = i + 1; j <= n; ++j) {
      if (skip[j]) continue;
      const double d2 = conndist2(xyz(i), xyz(j));
      const double dr = rad(i) - rad(j);
      // One sphere lies inside the other when the centres are closer than the difference of the
      // radii. Radii 2.0 and 1.0 at distance 0.8 give 1.0 > 0.64, so the smaller is skipped. Equal
      // radii never pass, so equal atoms at one position are left to the chain walk below.
      if (dr * dr > d2) {
        if (rad(i) < rad(j))
          skip[i] = 1;
        else
          skip[j] = 1;
      }
    }
  }

  // Cube grid wide enough that all neighbours lie in the 27 surrounding cubes.
  Vec3 lo = xyz(1);
  double rmax = 0.0;
  for (int i = 1; i <= n; ++i) {
    lo.x = std::min(lo.x, xyz(i).x);
    lo.y = std::min(lo.y, xyz(i).y);
    lo.z = std::min(lo.z, xyz(i).z);
    rmax = std::max(rmax, rad(i));
  }
  // The cube side is at least the largest possible rad(i) + rad(j) + 2p, so a neighbour is at most
  // one cube away on each axis. With rmax 2.0 and probe 1.4 the side is 6.8, and 40 cubes span
  // 272.
  const double inv = 1.0 / (2.0 * (rmax + p));
  constexpr int G = ConnollyLimits::cubes_per_axis;
  std::vector<std::array<int, 3>> cube(n + 1);
  for (int i = 1; i <= n; ++i) {
    const double c[3] = {xyz(i).x - lo.x, xyz(i).y - lo.y, xyz(i).z - lo.z};
    for (int a = 0; a < 3; ++a) {
      const double v = c[a] * inv + 1.0;
      // A structure wider than the grid is a geometry, not a fault of the
      // surface: an annealing trial that reaches one can end on its own.
      if (v < 1.0) recoverable_stop(" CONNOLLY  --  Cube Coordinate Too Small");
      // The negated test also catches NaN, which fails every comparison, ahead of the cast to int.
      if (!(v < G + 1.0)) recoverable_stop(" CONNOLLY  --  Cube Coordinate Too Large");
      cube[i][a] = static_cast<int>(v);
    }
  }
  std::vector<int> head(G * G * G, 0), link(n + 1, 0);
  // Maps cube numbers from 1 to G onto 0 to G^3 - 1: (1,1,1) gives 0, (40,40,40) gives 63999.
  auto cell = [](int a, int b, int c) { return (a - 1) + G * ((b - 1) + G * (c - 1)); };
  for (int i = 1; i <= n; ++i) {
    if (skip[i]) continue;
    int& h = head[cell(cube[i][0], cube[i][1], cube[i][2])];
    if (h == 0) {
      h = i;
      continue;
    }
    // Each cube holds a chain from head through link, ended by 0. Atoms at the same position share
    // a cube, so walking the whole chain before appending finds a duplicate.
    int j = h;
    for (;;) {
      if (conndist2(xyz(i), xyz(j)) <= 0.0) {
        skip[i] = 1;  // an earlier atom sits at the same position
        break;
      }
      if (link[j] == 0) {
        link[j] = i;
        break;
      }
      j = link[j];
    }
  }

  tb.neighbour_first.assign(n + 1, 0);
  tb.neighbour_last.assign(n + 1, 0);
  tb.neighbour_atom.assign(1, 0);
  tb.neighbour_torus.assign(1, 0);
  std::vector<int> found;
  found.reserve(64);
  long total = 0;
  for (int i = 1; i <= n; ++i) {
    if (skip[i]) continue;
    found.clear();
    const Vec3 ai = xyz(i);
    for (int a = std::max(1, cube[i][0] - 1); a <= std::min(G, cube[i][0] + 1); ++a)
      for (int b = std::max(1, cube[i][1] - 1); b <= std::min(G, cube[i][1] + 1); ++b)
        for (int c = std::max(1, cube[i][2] - 1); c <= std::min(G, cube[i][2] + 1); ++c)
          for (int j = head[cell(a, b, c)]; j != 0; j = link[j]) {
            if (j == i || skip[j]) continue;
            const double F = rad(i) + rad(j) + 2.0 * p;
            const Vec3 d = xyz(j) - ai;
            if (!(std::fabs(d.x) < F && std::fabs(d.y) < F && std::fabs(d.z) < F)) continue;
            // Strictly closer than F means the probe can touch both atoms. Radii 1.5 and 1.7 with
            // probe 1.4 give a limit of 6.0, so centres 5.9 apart are neighbours.
            if (!(conndot(d, d) < F * F)) continue;
            if (static_cast<int>(found.size()) == ConnollyLimits::neighbours_per_atom)
              connerror("Too many Neighbors for Atom");
            found.push_back(j);
          }
    if (found.empty()) continue;
    // connconcave merges two of these lists and needs them in rising order.
    std::sort(found.begin(), found.end());
    // The entries of atom i run from first to last inclusive; both stay 0 for an atom without
    // neighbours.
    tb.neighbour_first[i] = static_cast<int>(total + 1);
    for (int j : found) {
      if (total >= ConnollyLimits::neighbours) connerror("Too many Neighboring Atom Pairs");
      ++total;
      tb.neighbour_atom.push_back(j);
      tb.neighbour_torus.push_back(0);
    }
    tb.neighbour_last[i] = static_cast<int>(total);
  }
}

void conntempori() {
  const int n = in.connolly_count;
  const double p = in.connolly_probe;
  tb.temp_tori.assign(1, TempTorus{});
  // An atom stays free until a torus touches it; connconvex later gives a free atom that is not
  // skipped a whole sphere as its face.
  tb.atom_free.assign(n + 1, 1);
  if (n <= 1) return;
  for (int i = 1; i < n; ++i) {
    if (tb.atom_skip[i] || tb.neighbour_first[i] == 0) continue;
    for (int e = tb.neighbour_first[i]; e <= tb.neighbour_last[i]; ++e) {
      const int j = tb.neighbour_atom[e];
      tb.neighbour_torus[e] = 0;
      // Each pair is stored once, from its lower atom. The torus row goes into that atom's list
      // only, and the entry in the higher atom's list stays 0.
      if (j <= i) continue;
      const double d2 = conndist2(xyz(i), xyz(j));
      const double s = rad(i) + rad(j) + 2.0 * p, t = rad(i) - rad(j);
      if (!(s * s - d2 >= 0.0 && d2 - t * t >= 0.0)) continue;
      TempTorus& tt = add_row(tb.temp_tori, ConnollyLimits::temp_tori, "Too many Temporary Tori");
      tt.atom1 = i;
      tt.atom2 = j;
      tb.atom_free[i] = 0;
      tb.atom_free[j] = 0;
      tb.neighbour_torus[e] = tb.temp_torus_count();
    }
  }
}

void conntorus(int i, int j, bool& exists, Vec3& centre, double& radius, Vec3& axis) {
  const double p = in.connolly_probe;
  const Vec3 ai = xyz(i), aj = xyz(j);
  const double d2 = conndist2(ai, aj);
  const double s = 2.0 * p + rad(i) + rad(j), t = rad(i) - rad(j);
  // A >= 0 means the probe can reach both atoms, B >= 0 that neither sphere is inside the other.
  // When either fails, the other outputs are left unset.
  const double A = s * s - d2, B = d2 - t * t;
  exists = A >= 0.0 && B >= 0.0;
  if (!exists) return;
  const double d = std::sqrt(d2);
  // With both radii 1.6, probe 1.4 and d = 4, A is 20 and B is 16, so the radius is sqrt(320) / 8
  // = 2.236, which matches sqrt(3^2 - 2^2). The distance must not be 0, which relies on
  // connneighbor having skipped atoms at one position.
  radius = std::sqrt(A * B) / (2.0 * d);
  axis = (1.0 / d) * (aj - ai);
  const double pi2 = (p + rad(i)) * (p + rad(i)), pj2 = (p + rad(j)) * (p + rad(j));
  // The factor is the fraction of the way from i to j: 0.5 for equal radii, and above 1 when pi2 -
  // pj2 exceeds d2.
  centre = ai + (0.5 * (1.0 + (pi2 - pj2) / d2)) * (aj - ai);
}

void conntriple(int i, int j, int k, bool& has_probes, bool& blocked, Vec3& base, double& height, Vec3& normal) {
  const double p = in.connolly_probe;
  has_probes = false;
  blocked = false;
  bool exists = false;
  Vec3 tij, uij, tik, uik;
  double rij = 0.0, rik = 0.0;
  conntorus(i, j, exists, tij, rij, uij);
  if (!exists) return;
  const double L = (p + rad(k)) * (p + rad(k));
  const double K = conndist2(xyz(k), tij);
  const double U = L - rij * rij;
  // For k < j the caller needs only the blocked answer, and this test already rules that out.
  if (k < j && (U <= 0.0 || K > U)) return;
  conntorus(i, k, exists, tik, rik, uik);
  if (!exists) return;
  const double c = std::min(1.0, std::max(-1.0, conndot(uij, uik)));
  const double s = std::sin(std::acos(c));
  if (s != 0.0) {
    normal = (1.0 / s) * conncross(uij, uik);
    // Starts at the centre of torus ij and moves at right angles to its axis, within the plane of
    // the atoms, until it also meets the plane of torus ik. The two probe positions lie at equal
    // heights above and below this point.
    base = tij + (conndot(tik - tij, uik) / s) * conncross(normal, uij);
    const double h2 = (p + rad(i)) * (p + rad(i)) - conndist2(xyz(i), base);
    if (h2 >= 0.0) {
      has_probes = true;
      height = std::sqrt(h2);
      return;
    }
  }
  // Without a crossing, the circle of probe centres lies wholly inside or wholly outside the
  // sphere of radius p + rad(k). The mean squared distance of its points from k is K + rij^2, so K
  // <= U means inside, where k blocks the whole torus.
  blocked = U > 0.0 && K <= U;
}

void inedge(int edge, int torus) {
  if (edge <= 0) connerror("Bad Edge Number in INEDGE");
  if (torus < 1) connerror("Bad Torus Number in INEDGE");
  TempTorus& t = tb.temp_tori[torus];
  // The chain runs through the edge rows themselves, so the edge must already be stored and can
  // belong to one torus only.
  if (t.first_edge == 0)
    t.first_edge = edge;
  else
    tb.concave_edges[t.last_edge].next = edge;
  tb.concave_edges[edge].next = 0;
  t.last_edge = edge;
}

void connconcave() {
  const double p = in.connolly_probe;
  tb.probes.assign(1, Probe{});
  tb.vertices.assign(1, Vertex{});
  tb.concave_edges.assign(1, ConcaveEdge{});
  tb.concave_faces.assign(1, ConcaveFace{});
  struct Mutual {
    int atom, torus_i, torus_j;
    double reach2, dist2;
  };
  std::vector<Mutual> mutual;
  std::vector<int> by_distance;
  for (int t = 1; t <= tb.temp_torus_count(); ++t) {
    const int i = tb.temp_tori[t].atom1, j = tb.temp_tori[t].atom2;
    mutual.clear();
    int a = tb.neighbour_first[i], b = tb.neighbour_first[j];
    const int ae = tb.neighbour_first[i] ? tb.neighbour_last[i] : -1;
    const int be = tb.neighbour_first[j] ? tb.neighbour_last[j] : -1;
    // Merges the two sorted lists into the common neighbours: 2 5 9 and 3 5 9 give 5 and 9.
    while (a <= ae && b <= be && a > 0 && b > 0) {
      const int ka = tb.neighbour_atom[a], kb = tb.neighbour_atom[b];
      if (ka < kb) {
        ++a;
      } else if (kb < ka) {
        ++b;
      } else {
        if (static_cast<int>(mutual.size()) == ConnollyLimits::mutual_neighbours)
          connerror("Too many Mutual Neighbors");
        mutual.push_back({ka, tb.neighbour_torus[a], tb.neighbour_torus[b], 0.0, 0.0});
        ++a;
        ++b;
      }
    }
    // No third atom is near, so the torus stays free and is exposed all the way round.
    if (mutual.empty()) {
      tb.temp_tori[t].buried = false;
      continue;
    }
    bool exists = false;
    Vec3 tij, uij;
    double rij = 0.0;
    conntorus(i, j, exists, tij, rij, uij);
    by_distance.resize(mutual.size());
    for (std::size_t m = 0; m < mutual.size(); ++m) {
      mutual[m].reach2 = (rad(mutual[m].atom) + p) * (rad(mutual[m].atom) + p);
      mutual[m].dist2 = conndist2(xyz(mutual[m].atom), tij);
      by_distance[m] = static_cast<int>(m);
    }
    // Near atoms are the likeliest to overlap a probe, so testing them first ends the search
    // early. The order does not change the outcome.
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [&](int x, int y) { return mutual[x].dist2 < mutual[y].dist2; });

    for (const Mutual& mk : mutual) {
      const int k = mk.atom;
      bool has_probes = false, blocked = false;
      Vec3 base, normal;
      double height = 0.0;
      conntriple(i, j, k, has_probes, blocked, base, height, normal);
      if (blocked) {
        tb.temp_tori[t].buried = true;
        tb.temp_tori[t].free = false;
        continue;
      }
      // Probes are placed only for i < j < k, so each triple is handled once.
      if (!(k > j && has_probes)) continue;
      const int tik = mk.torus_i, tjk = mk.torus_j;
      for (double side : {1.0, -1.0}) {
        const Vec3 pos = base + (side * height) * normal;
        // The tori lose their free state even if this position is rejected, because the third atom
        // still cuts them. They stay buried until some probe is kept.
        tb.temp_tori[t].free = false;
        tb.temp_tori[tik].free = false;
        tb.temp_tori[tjk].free = false;
        bool rejected = false;
        for (int m : by_distance) {
          // The probe touches k by construction, and rounding could make that contact look like an
          // overlap.
          if (mutual[m].atom == k) continue;
          if (mutual[m].reach2 >= conndist2(pos, xyz(mutual[m].atom))) {
            rejected = true;
            break;
          }
        }
        if (rejected) continue;
        Probe& pr = add_row(tb.probes, ConnollyLimits::probes, "Too many Probe Positions");
        tb.temp_tori[t].buried = false;
        tb.temp_tori[tik].buried = false;
        tb.temp_tori[tjk].buried = false;
        pr.position = pos;
        const int probe = tb.probe_count();
        if (tb.vertex_count() + 3 > ConnollyLimits::vertices) connerror("Too many Vertices");
        // Both mirror positions share the three atoms but give opposite signs. Swapping j and k
        // when D is positive makes the vertices turn the same way as seen from each probe.
        const double D = conntripleprod(xyz(i) - pos, xyz(j) - pos, xyz(k) - pos);
        const std::array<int, 3> order = D <= 0.0 ? std::array<int, 3>{i, j, k} : std::array<int, 3>{i, k, j};
        // Entry q is the torus of the edge from vertex q to the next: i-j, j-k, k-i, or i-k, k-j,
        // j-i after the swap.
        const std::array<int, 3> tori = D <= 0.0 ? std::array<int, 3>{t, tjk, tik} : std::array<int, 3>{tik, tjk, t};
        tb.probes[probe].atoms = order;
        const int v = tb.vertex_count();
        for (int x : order) {
          // The contact point lies at distance p from the probe centre towards the atom: for
          // radius 1.6 and probe 1.4, 1.4/3.0 of the way.
          const double f = p / (rad(x) + p);
          tb.vertices.push_back({pos + f * (xyz(x) - pos), x, probe});
        }
        if (tb.concave_edge_count() + 3 > ConnollyLimits::concave_edges) connerror("Too many Concave Edges");
        const int e = tb.concave_edge_count();
        tb.concave_edges.push_back({v + 1, v + 2, 0});
        tb.concave_edges.push_back({v + 2, v + 3, 0});
        tb.concave_edges.push_back({v + 3, v + 1, 0});
        // Runs after the three rows exist, since inedge writes their next fields.
        for (int q = 0; q < 3; ++q) inedge(e + 1 + q, tori[q]);
        ConcaveFace& f = add_row(tb.concave_faces, ConnollyLimits::concave_faces, "Too many Concave Faces");
        f.edges = {e + 1, e + 2, e + 3};
      }
    }
  }
}

}  // namespace varnos
