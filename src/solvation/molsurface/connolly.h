// The analytical molecular surface of a set of spheres for a rolling probe:
// convex faces on the atoms, saddle faces on the tori the probe sweeps between
// two atoms, concave faces on the probe where it touches three atoms.  Built in
// stages (neighbours, temporary tori, probe positions and concave faces,
// tori and saddle faces, convex faces) and measured face by face.
//
// The stage tables are module state rebuilt by every call (not re-entrant);
// row 0 of every table is unused so rows are numbered from 1 and 0 means none.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "frame/arrays.h"
#include "solvation/sphere_positions.h"

namespace varnos {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
// The module's small vector operations.
inline double conndot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 conncross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double conndist2(Vec3 a, Vec3 b) { return conndot(a - b, a - b); }
inline double conntripleprod(Vec3 a, Vec3 b, Vec3 c) { return conndot(conncross(a, b), c); }
double connlength(Vec3 a);
Vec3 connunit(Vec3 a);  // a / |a|, no test for a zero vector

// Capacities of the stage tables.
struct ConnollyLimits {
  static constexpr int atoms = 100000;
  static constexpr long neighbours = 5000000;
  static constexpr int neighbours_per_atom = 1000;
  static constexpr long temp_tori = 2500000;
  static constexpr int probes = 200000;
  static constexpr int vertices = 500000;
  static constexpr int concave_edges = 500000;
  static constexpr int concave_faces = 200000;
  static constexpr int tori = 300000;
  static constexpr int circles = 500000;
  static constexpr int saddle_faces = 300000;
  static constexpr int convex_edges = 500000;
  static constexpr int convex_edges_per_atom = 300;
  static constexpr int cycles = 100000;
  static constexpr int edges_per_cycle = 30;
  static constexpr int cycles_per_atom = 100;
  static constexpr int convex_faces = 100000;
  static constexpr int cycles_per_face = 10;
  static constexpr int mutual_neighbours = 500;
  static constexpr int edges_per_torus = 500;
  static constexpr int cubes_per_axis = 40;
  static constexpr int overlapping_probes = 100;
};

struct ConnollyInput {
  std::vector<Vec3> connolly_xyz;       // 1..n
  std::vector<double> connolly_radius;  // 1..n, radius plus extra, 0 for a skipped atom
  double connolly_probe = 0.0;
  int connolly_count = 0;
};
extern ConnollyInput connolly_input;

struct TempTorus {
  int atom1 = 0, atom2 = 0, first_edge = 0, last_edge = 0;
  bool free = true, buried = true;
};
struct Probe {
  Vec3 position;
  std::array<int, 3> atoms{};
};
struct Vertex {
  Vec3 position;
  int atom = 0, probe = 0;
};
struct ConcaveEdge {
  int vertex1 = 0, vertex2 = 0, next = 0;
};
struct ConcaveFace {
  std::array<int, 3> edges{};
};
struct Torus {
  Vec3 centre;
  double radius = 0.0;
  Vec3 axis;
  int atom1 = 0, atom2 = 0, first_edge = 0;
  bool free = false;
};
struct Circle {
  Vec3 centre;
  double radius = 0.0;
  int atom = 0, torus = 0;
};
struct ConvexEdge {
  int circle = 0, vertex1 = 0, vertex2 = 0, next = 0;
};
struct SaddleFace {
  std::array<int, 2> concave_edges{};  // start and end edge; 0, 0 for a free torus
  std::array<int, 2> convex_edges{};   // on the circle of atom2, then of atom1
};
struct Cycle {
  int edge_count = 0;
  std::array<int, ConnollyLimits::edges_per_cycle> edges{};
};
struct ConvexFace {
  int atom = 0, cycle_count = 0;
  std::array<int, ConnollyLimits::cycles_per_face> cycles{};
};

struct ConnollyTables {
  std::vector<char> atom_skip, atom_free, atom_buried;  // per atom
  std::vector<int> neighbour_first, neighbour_last;     // per atom
  std::vector<int> neighbour_atom, neighbour_torus;     // per entry
  std::vector<TempTorus> temp_tori;
  std::vector<Probe> probes;
  std::vector<Vertex> vertices;
  std::vector<ConcaveEdge> concave_edges;
  std::vector<ConcaveFace> concave_faces;
  std::vector<Torus> tori;
  std::vector<Circle> circles;
  std::vector<ConvexEdge> convex_edges;
  std::vector<int> atom_first_edge, atom_last_edge;  // per atom
  std::vector<SaddleFace> saddle_faces;
  std::vector<Cycle> cycles;
  std::vector<ConvexFace> convex_faces;

  // Counts (rows 1..count of each table).
  int temp_torus_count() const { return static_cast<int>(temp_tori.size()) - 1; }
  int probe_count() const { return static_cast<int>(probes.size()) - 1; }
  int vertex_count() const { return static_cast<int>(vertices.size()) - 1; }
  int concave_edge_count() const { return static_cast<int>(concave_edges.size()) - 1; }
  int concave_face_count() const { return static_cast<int>(concave_faces.size()) - 1; }
  int torus_count() const { return static_cast<int>(tori.size()) - 1; }
  int circle_count() const { return static_cast<int>(circles.size()) - 1; }
  int convex_edge_count() const { return static_cast<int>(convex_edges.size()) - 1; }
  int saddle_face_count() const { return static_cast<int>(saddle_faces.size()) - 1; }
  int cycle_count() const { return static_cast<int>(cycles.size()) - 1; }
  int convex_face_count() const { return static_cast<int>(convex_faces.size()) - 1; }
};
extern ConnollyTables connolly_tables;

// Writes " CONNOLLY  --  " and the message without trailing blanks, then stops.
[[noreturn]] void connerror(std::string_view message);

// Volume enclosed by the molecular surface and its area, for the spheres of
// radius + extra (radius 0: left out) and a probe of the given radius.
void connolly(const SpherePositions& atoms, double& volume, double& area, const Array1<double>& radius, double probe,
              double extra);
void connolly(double& volume, double& area, const Array1<double>& radius, double probe, double extra);

// The stages, in the order the driver runs them.
void connneighbor();
void conntempori();
void connconcave();
void conntori();
void saddles();
void connconvex();
void vam(double& volume, double& area);

// Geometry shared by the stages.
void conntorus(int i, int j, bool& exists, Vec3& centre, double& radius, Vec3& axis);
void conntriple(int i, int j, int k, bool& has_probes, bool& blocked, Vec3& base, double& height, Vec3& normal);
double connangle(Vec3 a, Vec3 b, Vec3 c, double s);
bool connincycle(Vec3 point, Vec3 normal, int cycle);
void inedge(int edge, int torus);
void ipedge(int edge, int atom);

// Random unit vector from the program's random-number stream.
Vec3 randvector();
// Moves every atom of connolly_xyz by 1e-6 times a random unit vector (the
// driver does not call it).
void connperturb();

}  // namespace varnos
