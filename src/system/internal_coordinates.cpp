/*
 * Turns a table of bond lengths, angles and dihedrals into Cartesian positions, and writes that
 * table as text. Rebuilding runs atom by atom through xyzatm, which reads the positions of the
 * defining atoms from atom_table and stores the new one there, so those atoms must be placed
 * first. Angles stay in degrees in the table and become radians only for the trigonometry.
 */
#include "system/internal_coordinates.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "frame/files.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/coordinates.h"

namespace varnos {

InternalCoordinates internal_coordinates;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  internal_coordinates = InternalCoordinates{};
});

}  // namespace

void InternalCoordinates::resize(int n) {
  z_bond.resize(n);
  z_angle.resize(n);
  z_torsion.resize(n);
  z_define.resize(4, n);
}

namespace {

constexpr double kRadian = 0.017453292519943295;  // radians per degree

// A dihedral brought into -180..180: +-180 and values inside stay, others move
// by whole turns (the remainder is exact, so no loop depends on the size of
// the value).
double wrap_dihedral(double angle) {
  if (!std::isfinite(angle)) return angle;
  // fmod keeps the sign and leaves a magnitude below 360, so one correction is enough: 540 becomes
  // 180 and stays, 190 becomes -170.
  angle = std::fmod(angle, 360.0);
  if (angle < -180.0) angle += 360.0;
  if (angle > 180.0) angle -= 360.0;
  return angle;
}

struct Vec {
  double x, y, z;
};
Vec position(int i) { return {atom_table.x(i), atom_table.y(i), atom_table.z(i)}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Needs a vector of nonzero length; two coincident atoms would give non-finite components.
Vec unit(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
void place(int i, Vec p) {
  atom_table.x(i) = p.x;
  atom_table.y(i) = p.y;
  atom_table.z(i) = p.z;
}

// Atom i at distance bond from a with angle i-a-b = angle1, displaced from the
// line b-a perpendicular to it and to the z axis.
Vec place_in_plane(int a, double bond, int b, double angle1) {
  Vec pa = position(a), pb = position(b);
  Vec d = pa - pb;
  double length = std::sqrt(dot(d, d));
  Vec u = (1.0 / length) * d;
  double h = std::sqrt(u.x * u.x + u.y * u.y);
  // When b-a lies along z, as for atoms 1 and 2 placed by xyzatm, no such perpendicular exists and
  // the x axis is used instead.
  Vec p = h != 0.0 ? Vec{u.y / h, -u.x / h, 0.0} : Vec{1.0, 0.0, 0.0};
  double t1 = angle1 * kRadian;
  // Measured from b, this equals a - bond cos(t1) u + bond sin(t1) p. With b at the origin, a at
  // (0,0,1), bond 1 and 90 degrees, it gives (1,0,1).
  return pb + (length - bond * std::cos(t1)) * u + (bond * std::sin(t1)) * p;
}

}  // namespace

void writeint(int unit) {
  InternalCoordinates& ic = internal_coordinates;
  const int n = atom_table.atom_count;
  bool opened = false;
  // A channel the caller already opened is written and flushed but left open; only one opened here
  // is closed at the end.
  if (!unit_is_open(unit)) {
    std::string intfile =
        file_names.base_name.substr(0, static_cast<std::size_t>(std::max(0, file_names.base_name_length))) + ".int";
    std::string status = "new";
    fileversion(intfile, status);
    open_output_file(unit, intfile, "WRITEINT");
    opened = true;
  }
  std::ostream& o = unit_stream(unit);

  const int digits = output_control.output_digits;
  // The width leaves a blank before the largest atom number: 99999 fits in 6 columns, 100000 needs
  // 7.
  const int count_width = n >= 1000000 ? 8 : (n >= 100000 ? 7 : 6);
  int length_width = 10, length_decimals = 5, angle_width = 10, angle_decimals = 4;
  if (digits >= 9) {
    length_width = 14, length_decimals = 9, angle_width = 14, angle_decimals = 8;
  } else if (digits >= 7) {
    length_width = 12, length_decimals = 7, angle_width = 12, angle_decimals = 6;
  }
  auto atom = [count_width](int k) { return fmt::I(k, count_width); };

  std::string line = atom(n);
  if (structure_title.title_length > 0)
    line += "  " + structure_title.title.substr(0, static_cast<std::size_t>(structure_title.title_length));
  o << line << '\n';
  for (int i = 1; i <= n; ++i) {
    line = atom(i) + "  " + fmt::pad(atom_table.atom_name(i), 3) + fmt::I(atom_table.atom_type(i), 6);
    if (i >= 2) line += atom(ic.z_define(1, i)) + fmt::F(ic.z_bond(i), length_width, length_decimals);
    if (i >= 3) line += atom(ic.z_define(2, i)) + fmt::F(ic.z_angle(i), angle_width, angle_decimals);
    if (i >= 4) {
      if (ic.z_define(4, i) == 0) ic.z_torsion(i) = wrap_dihedral(ic.z_torsion(i));
      line += atom(ic.z_define(3, i)) + fmt::F(ic.z_torsion(i), angle_width, angle_decimals) +
              fmt::I(ic.z_define(4, i), 6);
    }
    o << line << '\n';
  }
  // A blank line opens each pair section. With deletions but no additions two blank lines appear
  // in a row, which keeps the deleted pairs in the second section.
  if (ic.z_add_count != 0 || ic.z_delete_count != 0) {
    o << '\n';
    for (int k = 1; k <= ic.z_add_count; ++k) o << atom(ic.z_add_pairs(1, k)) << atom(ic.z_add_pairs(2, k)) << '\n';
    if (ic.z_delete_count != 0) {
      o << '\n';
      for (int k = 1; k <= ic.z_delete_count; ++k)
        o << atom(ic.z_delete_pairs(1, k)) << atom(ic.z_delete_pairs(2, k)) << '\n';
    }
  }
  o.flush();
  if (opened) close_unit(unit);
}

void inttoxyz() {
  const InternalCoordinates& ic = internal_coordinates;
  // Ascending order matters, because each call reads positions that earlier calls stored.
  for (int i = 1; i <= atom_table.atom_count; ++i)
    xyzatm(i, ic.z_define(1, i), ic.z_bond(i), ic.z_define(2, i), ic.z_angle(i), ic.z_define(3, i), ic.z_torsion(i),
           ic.z_define(4, i));
}

void xyzatm(int i, int a, double bond, int b, double angle1, int c, double angle2, int chiral) {
  // Zero defining atoms select the simpler placements: the origin, then along +z from a, then in a
  // plane.
  if (a == 0) {
    place(i, {0.0, 0.0, 0.0});
    return;
  }
  if (b == 0) {
    place(i, position(a) + Vec{0.0, 0.0, bond});
    return;
  }
  if (c == 0) {
    place(i, place_in_plane(a, bond, b, angle1));
    return;
  }
  const double t1 = angle1 * kRadian, t2 = angle2 * kRadian;
  const double sin1 = std::sin(t1), cos1 = std::cos(t1), sin2 = std::sin(t2), cos2 = std::cos(t2);
  const Vec pa = position(a), pb = position(b), pc = position(c);
  if (chiral == 0) {
    Vec u1 = unit(pa - pb);
    Vec u2 = unit(pb - pc);
    double cosine = dot(u1, u2);
    // With a, b and c on one line the dihedral has no reference plane, so the atom keeps its bond
    // length and angle but takes an arbitrary direction around the line.
    if (std::fabs(cosine) >= 1.0) {
      write_message(" XYZATM  --  Warning, Undefined Dihedral Angle at Atom" + fmt::I(i, 6));
      place(i, place_in_plane(a, bond, b, angle1));
      return;
    }
    // Dividing by the sine of the angle between u1 and u2 makes t a unit normal of the a-b-c
    // plane; the floor of 1e-8 bounds the division when they are nearly collinear. u1, w and t
    // then form the local frame.
    Vec t = (1.0 / std::sqrt(std::max(1.0 - cosine * cosine, 1.0e-8))) * cross(u2, u1);
    Vec w = cross(t, u1);
    place(i, pa + bond * (-cos1 * u1 + sin1 * (cos2 * w + sin2 * t)));
    return;
  }
  if (std::abs(chiral) == 1) {
    Vec f = unit(pb - pa);
    Vec g = unit(pa - pc);
    double cosine = dot(f, g);
    if (std::fabs(cosine) >= 1.0)
      write_message(" XYZATM  --  Warning, Collinear Defining Atoms at Atom" + fmt::I(i, 6));
    double s = std::max(1.0 - cosine * cosine, 1.0e-8);
    // alpha and beta solve the two conditions that the new bond makes angle1 with a-b and angle2
    // with a-c. g points from c to a, hence the minus sign on cos2.
    double alpha = (-cos2 - cosine * cos1) / s;
    double beta = (cosine * cos2 + cos1) / s;
    // What remains of the unit length goes out of the plane. With b and c at right angles seen
    // from a and both angles 90, alpha and beta are 0 and gamma2 is 1, so the atom lies along plus
    // or minus g x f.
    double gamma2 = (1.0 + cos2 * alpha - cos1 * beta) / s;
    double gamma = 0.0;
    if (gamma2 > 1.0e-8) {
      gamma = chiral * std::sqrt(gamma2);
    } else if (gamma2 < -1.0e-8) {
      // No direction meets both angles here, so the atom stays in the plane and the in-plane
      // vector is scaled to unit length, which keeps the bond length but not the angles.
      Vec sum = alpha * g + beta * f;
      double length = std::sqrt(dot(sum, sum));
      alpha /= length;
      beta /= length;
      if (output_control.debug)
        write_message(" XYZATM  --  Warning, Sum of Bond Angles Too Large at Atom" + fmt::I(a, 6));
    }
    place(i, pa + bond * (alpha * g + beta * f + gamma * cross(g, f)));
  }
}

}  // namespace varnos
