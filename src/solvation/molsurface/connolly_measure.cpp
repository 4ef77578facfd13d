// Last stage of the molecular surface: every face measured analytically
// (convex faces by Gauss-Bonnet on the atom sphere, saddle faces on the
// torus, concave faces as spherical triangles on the probe), the volume
// assembled from cones, solids of revolution, probe tetrahedra and the
// buried polyhedron, the spindle and lens corrections, and the debug report.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "solvation/molsurface/connolly.h"
#include "solvation/molsurface/connolly_lens.h"
#include "solvation/molsurface/connolly_rows.h"

namespace varnos {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
ConnollyTables& tb = connolly_tables;
using molsurface::rad;
using molsurface::vector_angle;
using molsurface::xyz;

void measfp(int f, double& area, double& volume) {
  const ConvexFace& face = tb.convex_faces[f];
  const int a = face.atom;
  const Vec3 ca = xyz(a);
  const double r = rad(a);
  // Without a boundary cycle the face is the whole atom sphere.
  if (face.cycle_count == 0) {
    area = 4.0 * kPi * r * r;
    volume = r * area / 3.0;
    return;
  }
  double G = 0.0, B = 0.0;
  for (int c = 0; c < face.cycle_count; ++c) {
    const Cycle& cy = tb.cycles[face.cycles[c]];
    std::vector<Vec3> t1(cy.edge_count), t2(cy.edge_count), r1(cy.edge_count);
    for (int e = 0; e < cy.edge_count; ++e) {
      const ConvexEdge& x = tb.convex_edges[cy.edges[e]];
      const Circle& circle = tb.circles[x.circle];
      const Torus& torus = tb.tori[circle.torus];
      // u must point from this atom to its neighbour whichever of the two the torus lists first,
      // since the signs of s and phi depend on it.
      const int o = torus.atom1 == a ? torus.atom2 : torus.atom1;
      const Vec3 u = connunit(xyz(o) - ca);
      const double s = conndot(u, circle.centre - ca);
      double phi = kTwoPi;
      // A vertex of 0 marks a full circle. Its tangents stay unset, which is harmless because a
      // cycle of one edge skips the corner sum.
      if (x.vertex1 != 0 && x.vertex2 != 0) {
        const Vec3 v1 = tb.vertices[x.vertex1].position, v2 = tb.vertices[x.vertex2].position;
        const Vec3 d1 = v1 - circle.centre, d2 = v2 - circle.centre;
        phi = vector_angle(d1, d2);
        // vector_angle gives at most pi, so the sense of rotation about u decides whether the edge
        // is the longer arc.
        if (conntripleprod(d1, d2, u) > 0.0) phi = kTwoPi - phi;
        t1[e] = connunit(conncross(d1, u));
        t2[e] = connunit(conncross(d2, u));
        r1[e] = connunit(v1 - ca);
      }
      // Geodesic curvature summed along the arc. s is negative when the circle lies on the far
      // side of the atom's centre from the neighbour.
      G += -phi * s / r;
    }
    if (cy.edge_count > 1) {
      for (int e = 0; e < cy.edge_count; ++e) {
        // Wraps round, so the last edge turns into the first.
        const int later = (e + 1) % cy.edge_count;
        double beta = vector_angle(t2[e], t1[later]);
        if (conntripleprod(t2[e], t1[later], r1[later]) < 0.0) beta = kTwoPi - beta;
        if (beta < 0.0) connerror("Negative Angle in MEASFP");
        B += beta;
      }
    }
  }
  // Gauss-Bonnet with Euler number 2 minus the number of cycles. One full circle at s = r/2 gives
  // G = -pi and B = 0, so the area is 3 pi r^2: the sphere less a cap of height r/2.
  area = r * r * (kTwoPi * (2 - face.cycle_count) - B - G);
  volume = r * area / 3.0;
}

void measfs(int s, double& area, double& volume, double& spindle_area, double& spindle_volume) {
  const double p = connolly_input.connolly_probe;
  const SaddleFace& face = tb.saddle_faces[s];
  const ConvexEdge& x1 = tb.convex_edges[face.convex_edges[0]];
  const ConvexEdge& x2 = tb.convex_edges[face.convex_edges[1]];
  const Circle& c1 = tb.circles[x1.circle];
  const Torus& T = tb.tori[c1.torus];
  const int a1 = T.atom1, a2 = T.atom2;
  const Vec3 t = T.centre;
  const double rho = T.radius;
  const Vec3 u = connunit(xyz(a2) - xyz(a1));
  double phi = kTwoPi;
  if (x1.vertex1 != 0 && x1.vertex2 != 0) {
    const Vec3 d1 = tb.vertices[x1.vertex1].position - c1.centre;
    const Vec3 d2 = tb.vertices[x1.vertex2].position - c1.centre;
    phi = vector_angle(d1, d2);
    // The sign is opposite to that in measfp because this edge lies on the circle of atom 2, while
    // u here points away from atom 1 towards atom 2.
    if (conntripleprod(d1, d2, u) < 0.0) phi = kTwoPi - phi;
  }
  // Angles at the probe centre from the torus plane to each atom. One turns negative when the
  // torus centre is not between the atoms, and the formulas below rely on that sign.
  const double th1 = std::atan2(-conndot(xyz(a1) - t, u), rho);
  const double th2 = std::atan2(conndot(xyz(a2) - t, u), rho);
  double psi = 0.0;
  // With the torus radius below p and an atom on each side, the probe arc passes through the axis.
  // psi is the half angle of the part beyond it, where rho - p cos(theta) is negative.
  const bool spindle = rho < p && th1 > 0.0 && th2 > 0.0;
  if (spindle) psi = std::acos(std::min(1.0, std::max(-1.0, rho / p)));
  const double s1 = std::sin(th1), s2 = std::sin(th2), k1 = std::cos(th1), k2 = std::cos(th2);
  area = phi * p * (rho * (th1 + th2) - p * (s1 + s2));
  // The same integral as the area, but from -psi to psi, so it comes out negative and subtracting
  // it later raises the total. For rho 0.75 and p 1.5, psi is pi/3 and the value about -1.54 phi.
  spindle_area = spindle ? 2.0 * phi * p * (rho * psi - p * std::sin(psi)) : 0.0;
  const Circle& c2 = tb.circles[x2.circle];
  // The volume formula pairs the second convex edge with atom 1 and the first with atom 2; swapped
  // edges would give wrong cones.
  if (c2.atom != a1) connerror("IA1 Inconsistency in MEASFS");
  const double rho1 = c1.radius, rho2 = c2.radius;
  // Two signed cones from the atom centres to the contact circles, plus the solid between arc and
  // axis: phi/2 times the integral of (rho - p cos(theta))^2 p cos(theta) from -th1 to th2.
  volume = phi * ((conndot(c2.centre - xyz(a1), u) * rho2 * rho2 - conndot(c1.centre - xyz(a2), u) * rho1 * rho1) / 6.0 +
                  (p / 2.0) * (p * ((p / 3.0) * (2.0 * s1 + 2.0 * s2 + s1 * k1 * k1 + s2 * k2 * k2) -
                                    rho * (th1 + th2 + s1 * k1 + s2 * k2)) +
                               rho * rho * (s1 + s2)));
  spindle_volume = 0.0;
  if (spindle) {
    const double sp = std::sin(psi), cp = std::cos(psi);
    // That integral again over -psi to psi. The square hides the change of sign beyond the axis,
    // so this part was added as positive volume and vam subtracts it.
    spindle_volume = phi * p * (p * ((p / 3.0) * (2.0 * sp + sp * cp * cp) - rho * (psi + sp * cp)) + rho * rho * sp);
  }
}

// Atoms and vertices of a concave face (the first vertices of its edges).
void face_corners(int f, std::array<int, 3>& atoms, std::array<Vec3, 3>& vertices, Vec3& probe) {
  const ConcaveFace& face = tb.concave_faces[f];
  for (int k = 0; k < 3; ++k) {
    // Taking only first vertices yields each corner once, provided that the three edges run head
    // to tail.
    const Vertex& v = tb.vertices[tb.concave_edges[face.edges[k]].vertex1];
    atoms[k] = v.atom;
    vertices[k] = v.position;
    probe = tb.probes[v.probe].position;
  }
}

void measfn(int f, double& area, double& volume) {
  const double p = connolly_input.connolly_probe;
  std::array<int, 3> at;
  std::array<Vec3, 3> v;
  Vec3 P;
  face_corners(f, at, v, P);
  area = 0.0;
  // With a zero probe radius the vertices fall on the probe centre and have no direction; the area
  // then stays 0 and the volume is the plain tetrahedron.
  if (p > 0.0) {
    const Vec3 u1 = connunit(v[0] - P), u2 = connunit(v[1] - P), u3 = connunit(v[2] - P);
    const Vec3 n12 = connunit(conncross(u1, u2)), n23 = connunit(conncross(u2, u3)), n31 = connunit(conncross(u3, u1));
    // Angles between neighbouring edge planes are exterior angles, so the area is 2 pi less their
    // sum. For an octant each is pi/2, leaving pi/2 times p^2, an eighth of the sphere.
    double a1 = vector_angle(n31, n12), a2 = vector_angle(n12, n23), a3 = vector_angle(n23, n31);
    if (conntripleprod(n31, n12, u1) > 0.0) a1 = kTwoPi - a1;
    if (conntripleprod(n12, n23, u2) > 0.0) a2 = kTwoPi - a2;
    if (conntripleprod(n23, n31, u3) > 0.0) a3 = kTwoPi - a3;
    if (a1 < 0.0 || a2 < 0.0 || a3 < 0.0) connerror("Negative Angle in MEASFN");
    area = (kTwoPi - a1 - a2 - a3) * p * p;
  }
  // The tetrahedron from the probe centre to the three atoms, less the sector the probe fills. The
  // leading minus fits the winding of the corners, for which the triple product is negative when
  // the probe is above its atoms.
  volume = -conntripleprod(xyz(at[0]) - P, xyz(at[1]) - P, xyz(at[2]) - P) / 6.0 - p * area / 3.0;
}

double connpolyvol(int f) {
  std::array<int, 3> at;
  std::array<Vec3, 3> v;
  Vec3 P;
  face_corners(f, at, v, P);
  const Vec3 a = xyz(at[0]), b = xyz(at[1]), c = xyz(at[2]);
  // Signed prism between the triangle and the plane z = 0: projected area times mean height. A
  // triangle of area 0.5 at z = 3 gives 1.5, or -1.5 if wound the other way, so over a closed
  // polyhedron the sum is the enclosed volume.
  return 0.5 * conncross(b - a, c - a).z * (a.z + b.z + c.z) / 3.0;
}

std::string report_line(const char* label, int count, int width, double area, double volume) {
  return std::string(label) + fmt::I(count, width) + fmt::X(5) + "Area :" + fmt::F(area, 13, 3) + fmt::X(4) +
         "Volume :" + fmt::F(volume, 13, 3);
}

}  // namespace

void vam(double& volume, double& area) {
  const int n = connolly_input.connolly_count;
  const double p = connolly_input.connolly_probe;
  std::vector<double> atom_area(n + 1, 0.0);
  double acx = 0, vcx = 0, asd = 0, vsd = 0, asp = 0, vsp = 0, acc = 0, vcc = 0, vpol = 0;
  for (int f = 1; f <= tb.concave_face_count(); ++f) vpol += connpolyvol(f);
  for (int f = 1; f <= tb.convex_face_count(); ++f) {
    double a = 0, v = 0;
    measfp(f, a, v);
    atom_area[tb.convex_faces[f].atom] += a;
    acx += a;
    vcx += v;
  }
  // Filled in the saddle loop below, which therefore has to run before lens_corrections; 0 means
  // that no saddle uses the edge.
  std::vector<int> edge_saddle(tb.concave_edge_count() + 1, 0);
  for (int s = 1; s <= tb.saddle_face_count(); ++s) {
    for (int e : tb.saddle_faces[s].concave_edges)
      if (e != 0) edge_saddle[e] = s;
    double a = 0, v = 0, sa = 0, sv = 0;
    measfs(s, a, v, sa, sv);
    asd += a;
    vsd += v;
    asp += sa;
    vsp += sv;
    // Tests the area after the spindle correction, since a alone may be negative when the arc
    // crosses the axis.
    if (a - sa < 0.0) connerror("Negative Area for Saddle Face");
  }
  for (int f = 1; f <= tb.concave_face_count(); ++f) {
    double a = 0, v = 0;
    measfn(f, a, v);
    acc += a;
    vcc += v;
  }
  LensTotals lens;
  // The lens formulas divide by p, so for a zero probe radius the totals keep their initial zeros.
  if (p > 0.0) lens = lens_corrections(edge_saddle);

  if (output_control.debug) {
    write_message(" Convex Surface Area for Individual Atoms :");
    write_line("");
    std::string line = " ";
    for (int i = 1; i <= n; ++i) {
      line += fmt::I(i, 7) + fmt::F(atom_area[i], 8, 3);
      // Flushes after five atoms and after the last, so 7 atoms print as lines of 5 and 2.
      if (i % 5 == 0 || i == n) {
        write_line(line);
        line = " ";
      }
    }
    write_message(" Surface Area and Volume by Geometry Type :");
    write_line("");
    write_line(report_line(" Convex Faces :", tb.convex_face_count(), 12, acx, vcx));
    write_line(report_line(" Saddle Faces :", tb.saddle_face_count(), 12, asd, vsd));
    write_line(report_line(" Concave Faces :", tb.concave_face_count(), 11, acc, vcc));
    write_line(" Buried Polyhedra :" + fmt::X(36) + "Volume :" + fmt::F(vpol, 13, 3));
    if (asp != 0.0 || vsp != 0.0 || lens.area != 0.0 || lens.volume != 0.0) {
      write_message(" Spindle Correction :" + fmt::X(11) + "Area :" + fmt::F(-asp, 13, 3) + fmt::X(4) + "Volume :" +
                    fmt::F(-vsp, 13, 3));
      write_line(" Lens Analytical Correction :" + fmt::X(3) + "Area :" +
                 fmt::F(-(lens.area + lens.numerical_area), 13, 3) + fmt::X(4) + "Volume :" +
                 fmt::F(lens.volume - lens.numerical_volume, 13, 3));
    }
    if (lens.numerical_area != 0.0 || lens.numerical_volume != 0.0)
      write_line(" Lens Numerical Correction :" + fmt::X(4) + "Area :" + fmt::F(lens.numerical_area, 13, 3) +
                 fmt::X(4) + "Volume :" + fmt::F(lens.numerical_volume, 13, 3));
  }
  area = acx + asd - asp + acc - lens.area;
  // measfn takes off the full sector of every concave face, which removes overlaps more than once;
  // the lens volume puts the excess back, whereas the lens area is surface counted too often and
  // is subtracted.
  volume = vpol + vcx + vsd - vsp + vcc + lens.volume;
}

}  // namespace varnos
