// Geometric restraints from the keyword file: position, distance, angle,
// torsion, group-distance and chirality restraints, the basin and the wall.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/geometry.h"
#include "system/groups.h"
#include "system/images.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

bool group_span(int group, int& first, int& last) {
  const AtomGroups& g = atom_groups;
  first = 1;
  last = 0;
  if (!g.group_range.allocated() || group < g.group_range.lower2() || group > g.group_range.upper2()) return false;
  first = std::max(g.group_range(1, group), 1);
  last = std::min<long>(g.group_range(2, group), g.group_atoms.allocated() ? g.group_atoms.upper() : 0);
  return first <= last;
}

void group_mass_centre(int group, double& cx, double& cy, double& cz, double& divisor, int& first_atom) {
  const AtomGroups& g = atom_groups;
  cx = cy = cz = 0.0;
  divisor = 1.0;
  first_atom = 0;
  if (g.group_mass.allocated() && group >= g.group_mass.lower() && group <= g.group_mass.upper())
    divisor = std::max(1.0, g.group_mass(group));
  int first, last;
  if (!group_span(group, first, last)) return;
  const Array1<double>& mass = atom_properties.atom_mass;
  for (int p = first; p <= last; ++p) {
    const int i = g.group_atoms(p);
    cx += mass(i) * atom_table.x(i);
    cy += mass(i) * atom_table.y(i);
    cz += mass(i) * atom_table.z(i);
  }
  cx /= divisor;
  cy /= divisor;
  cz /= divisor;
  first_atom = g.group_atoms(first);
}

namespace {

// Bounds of a torsion restraint beyond this many degrees are no angles a user
// means; folding them into [-180, 180] would take an unbounded loop.
constexpr double MAX_TORSION_BOUND = 1.0e5;

// Room for restraint k of a list, growing the storage geometrically.
int grown_size(long have, int k) {
  return static_cast<int>(std::min<long>(MAXFIX, std::max<long>({static_cast<long>(k), 2 * have, 16L})));
}
template <class T>
void make_room(Array1<T>& a, int k) {
  if (!a.allocated() || a.size() < k) a.resize(grown_size(a.allocated() ? a.size() : 0, k));
}
template <class T>
void make_room(Array2<T>& a, int rows, int k) {
  if (!a.allocated() || a.size2() < k) a.resize(rows, grown_size(a.allocated() ? a.size2() : 0, k));
}

// Number of the next restraint of a list; past the capacity the run stops.
int next_restraint(int& count, std::string_view kind) {
  if (count >= MAXFIX) {
    write_message(" KGEOM  --  Too many " + std::string(kind) + " Restraints; Increase MAXFIX");
    fatalstop();
  }
  return ++count;
}

// The making of one restraint (or the basin, the wall, the chirality
// restraints) from a keyword-file record that was read and accepted.
using Making = std::function<void()>;

void position_restraint(const KeyRecord& record, std::vector<Making>& making) {
  LineValues values("KGEOM", record.line, OnRefusal::stop_after_setup);
  int atom = 0;
  double target[3] = {0.0, 0.0, 0.0}, force = 0.0, range = 0.0;
  int flags[3] = {1, 1, 1};
  if (values.integer(atom, atom_numbers(), Presence::required)) {
    // One axis when the second value is the word X, Y or Z; else the three
    // coordinates.
    const std::string next = upper(values.next_value());
    if (next == "X" || next == "Y" || next == "Z") {
      std::string axis;
      values.word(axis);
      const int a = axis[0] - 'X';
      flags[0] = flags[1] = flags[2] = 0;
      flags[a] = 1;
      values.real(target[a], {}, Presence::required);
    } else {
      for (double& v : target)
        if (!values.real(v, {}, Presence::required)) break;
    }
    if (values.real(force)) values.real(range);
  }
  values.end();
  if (values.refused()) return;
  if (force == 0.0) force = 100.0;
  making.push_back([=] {
    Restraints& t = restraints;
    const int k = next_restraint(t.respos_count, "Position");
    make_room(t.respos_atom, k);
    make_room(t.respos_flags, 3, k);
    make_room(t.respos_x, k);
    make_room(t.respos_y, k);
    make_room(t.respos_z, k);
    make_room(t.respos_values, 2, k);
    t.respos_atom(k) = atom;
    for (int a = 1; a <= 3; ++a) t.respos_flags(a, k) = flags[a - 1];
    t.respos_x(k) = target[0];
    t.respos_y(k) = target[1];
    t.respos_z(k) = target[2];
    t.respos_values(1, k) = force;
    t.respos_values(2, k) = range;
  });
}

// Distance vector a - b, minimum-imaged between molecules of a periodic system.
double current_distance(int a, int b) {
  double dx = atom_table.x(a) - atom_table.x(b);
  double dy = atom_table.y(a) - atom_table.y(b);
  double dz = atom_table.z(a) - atom_table.z(b);
  if (periodic_box.use_periodic && molecules.atom_molecule(a) != molecules.atom_molecule(b)) minimage(dx, dy, dz);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double current_group_distance(int g1, int g2) {
  double x1, y1, z1, w1, x2, y2, z2, w2;
  int first1, first2;
  group_mass_centre(g1, x1, y1, z1, w1, first1);
  group_mass_centre(g2, x2, y2, z2, w2, first2);
  double dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
  if (periodic_box.use_periodic && first1 != 0 && first2 != 0 &&
      molecules.atom_molecule(first1) != molecules.atom_molecule(first2))
    minimage(dx, dy, dz);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Folds an angle in degrees into [-180, 180].
double fold_degrees(double angle) {
  while (angle > 180.0) angle -= 360.0;
  while (angle < -180.0) angle += 360.0;
  return angle;
}

enum class Kind { Distance, Angle, Torsion, Groups };

// The restraints on a distance, angle, torsion or group distance share one
// pattern: items, force constant and lower bound; when these are not all
// there the lower bound is the current value; then the upper bound, which
// equals the lower bound when missing or zero.
void range_restraint(Kind kind, const KeyRecord& record, std::vector<Making>& making) {
  const int items = kind == Kind::Angle ? 3 : kind == Kind::Torsion ? 4 : 2;
  const ValueRange numbers = kind == Kind::Groups ? values_between(0, MAXGRP).named("Group Numbers") : atom_numbers();
  // Torsion bounds are folded into [-180, 180]; one beyond these is no angle
  // a user means.
  const ValueRange bounds = kind == Kind::Torsion ? ValueRange(-MAX_TORSION_BOUND, false, MAX_TORSION_BOUND, false,
                                                               "Values", "Degrees")
                                                  : ValueRange{};
  LineValues values("KGEOM", record.line, OnRefusal::stop_after_setup);
  int id[4] = {0, 0, 0, 0};
  std::string written[4];
  double force = kind == Kind::Angle ? 10.0 : kind == Kind::Torsion ? 1.0 : 100.0;
  double lower = 0.0, upper = 0.0;
  for (int k = 0; k < items; ++k) {
    if (!values.integer(id[k], numbers, Presence::required)) break;
    written[k] = values.written();
  }
  const bool complete = values.real(force) && values.real(lower, bounds);
  values.real(upper, bounds);
  values.end();
  if (values.refused()) return;
  // The atoms (or groups) of a restraint are distinct: a pair or an angle of
  // an atom with itself has no value to restrain.
  for (int k = 1; k < items; ++k) {
    for (int j = 0; j < k; ++j) {
      if (id[j] != id[k]) continue;
      values.refuse(written[k], "is Repeated",
                    kind == Kind::Groups ? "The Groups of a Restraint must Differ" : "The Atoms of a Restraint must Differ");
      return;
    }
  }
  // A group that holds no atom has no centre: its restraint would pull the
  // other group towards the origin.
  for (int k = 0; k < items && kind == Kind::Groups; ++k) {
    int first = 0, last = 0;
    if (group_span(id[k], first, last)) continue;
    values.refuse(written[k], "Holds No Atoms", "Only Groups that GROUP Lines Fill are Allowed");
    return;
  }
  making.push_back([=]() mutable {
    if (!complete) {
      switch (kind) {
        case Kind::Distance:
          lower = current_distance(id[0], id[1]);
          break;
        case Kind::Angle:
          lower = geomvalue(id[0], id[1], id[2], 0);
          break;
        case Kind::Torsion:
          lower = geomvalue(id[0], id[1], id[2], id[3]);
          break;
        case Kind::Groups:
          lower = current_group_distance(id[0], id[1]);
          break;
      }
    }
    if (upper == 0.0) upper = lower;
    if (kind == Kind::Torsion) {
      lower = fold_degrees(lower);
      upper = fold_degrees(upper);
    }
    Restraints& t = restraints;
    int k;
    Array2<int>* ids;
    Array2<double>* v;
    switch (kind) {
      case Kind::Distance:
        k = next_restraint(t.resdist_count, "Distance");
        ids = &t.resdist_atoms;
        v = &t.resdist_values;
        break;
      case Kind::Angle:
        k = next_restraint(t.resangle_count, "Angle");
        ids = &t.resangle_atoms;
        v = &t.resangle_values;
        break;
      case Kind::Torsion:
        k = next_restraint(t.restors_count, "Torsion");
        ids = &t.restors_atoms;
        v = &t.restors_values;
        break;
      default:
        k = next_restraint(t.resgroup_count, "Group");
        ids = &t.resgroup_groups;
        v = &t.resgroup_values;
        break;
    }
    make_room(*ids, items, k);
    make_room(*v, 3, k);
    for (int j = 1; j <= items; ++j) (*ids)(j, k) = id[j - 1];
    (*v)(1, k) = force;
    (*v)(2, k) = lower;
    (*v)(3, k) = upper;
  });
}

// One chirality restraint for every atom with four bonded neighbours, unless
// its first terminal neighbour among the first three has the atom type of a
// neighbour that follows it; the bounds come from the current signed volume.
void enforce_chirality() {
  const Connectivity& c = connectivity;
  const Array1<int>& type = atom_table.atom_type;
  Restraints& t = restraints;
  for (int j = 1; j <= atom_table.atom_count; ++j) {
    if (c.count_12(j) != 4) continue;
    const int nb[4] = {c.list_12(1, j), c.list_12(2, j), c.list_12(3, j), c.list_12(4, j)};
    bool qualifies = true;
    for (int p = 0; p < 3; ++p) {
      if (c.count_12(nb[p]) != 1) continue;
      for (int q = p + 1; q < 4; ++q) {
        if (type(nb[p]) == type(nb[q])) qualifies = false;
      }
      break;
    }
    if (!qualifies) continue;
    const int a = nb[0], b = nb[1], cc = nb[2], d = nb[3];
    const double xad = atom_table.x(a) - atom_table.x(d), yad = atom_table.y(a) - atom_table.y(d),
                 zad = atom_table.z(a) - atom_table.z(d);
    const double xbd = atom_table.x(b) - atom_table.x(d), ybd = atom_table.y(b) - atom_table.y(d),
                 zbd = atom_table.z(b) - atom_table.z(d);
    const double xcd = atom_table.x(cc) - atom_table.x(d), ycd = atom_table.y(cc) - atom_table.y(d),
                 zcd = atom_table.z(cc) - atom_table.z(d);
    const double volume = xad * (ybd * zcd - zbd * ycd) + yad * (zbd * xcd - xbd * zcd) + zad * (xbd * ycd - ybd * xcd);
    // The volume against the product of the x components alone; a zero product
    // counts as a large ratio unless the volume is zero as well.
    const double xproduct = xad * xbd * xcd;
    const bool large = xproduct == 0.0 ? volume != 0.0 : std::fabs(volume / xproduct) > 0.1;
    const int k = next_restraint(t.chiral_count, "Chirality");
    make_room(t.chiral_atoms, 4, k);
    make_room(t.chiral_values, 3, k);
    for (int p = 1; p <= 4; ++p) t.chiral_atoms(p, k) = nb[p - 1];
    t.chiral_values(1, k) = 10.0;
    t.chiral_values(2, k) = large ? 0.5 * volume : -2.0 * std::fabs(volume);
    t.chiral_values(3, k) = 2.0 * (large ? volume : std::fabs(volume));
  }
}

// BASIN: the depth and the width of the Gaussian well, both required; a
// negative width would make the basin grow without bound with distance (0
// leaves no basin).
void basin(const KeyRecord& record, std::vector<Making>& making) {
  LineValues values("KGEOM", record.line, OnRefusal::stop_after_setup);
  double depth = 0.0, width = 0.0;
  if (values.real(depth, {}, Presence::required))
    values.real(width, values_from(0.0).named("Widths"), Presence::required);
  values.end();
  if (values.refused()) return;
  making.push_back([=] {
    Restraints& t = restraints;
    t.basin_value1 = depth;
    t.basin_value2 = width;
    t.use_basin = depth != 0.0 && width != 0.0;
    if (t.basin_value1 > 0.0) t.basin_value1 = -t.basin_value1;
  });
}

// WALL: the radius of the wall; a negative one would pull every atom out to
// a wall it can never be inside.
void wall(const KeyRecord& record, std::vector<Making>& making) {
  LineValues values("KGEOM", record.line, OnRefusal::stop_after_setup);
  double radius = 0.0;
  values.real(radius, values_from(0.0).named("Radii"), Presence::required);
  values.end();
  if (values.refused()) return;
  making.push_back([=] {
    Restraints& t = restraints;
    t.wall_value = radius;
    if (radius > 0.0) t.use_wall = true;
  });
}

}  // namespace

void kgeom() {
  // Keyword-file records, read and checked whatever the switch; each one
  // accepted makes its restraint below.
  std::vector<Making> making;
  for (const KeyRecord& record :
       key_records({"RESTRAIN-POSITION", "RESTRAIN-DISTANCE", "RESTRAIN-ANGLE", "RESTRAIN-TORSION", "RESTRAIN-GROUPS",
                    "ENFORCE-CHIRALITY", "BASIN", "WALL"})) {
    const std::string& keyword = record.keyword;
    if (keyword == "RESTRAIN-POSITION") {
      position_restraint(record, making);
    } else if (keyword == "RESTRAIN-DISTANCE") {
      range_restraint(Kind::Distance, record, making);
    } else if (keyword == "RESTRAIN-ANGLE") {
      range_restraint(Kind::Angle, record, making);
    } else if (keyword == "RESTRAIN-TORSION") {
      range_restraint(Kind::Torsion, record, making);
    } else if (keyword == "RESTRAIN-GROUPS") {
      range_restraint(Kind::Groups, record, making);
    } else if (keyword == "ENFORCE-CHIRALITY") {
      // A switch without a value.
      LineValues values("KGEOM", record.line, OnRefusal::stop_after_setup);
      values.end();
      if (!values.refused()) making.push_back(enforce_chirality);
    } else if (keyword == "BASIN") {
      basin(record, making);
    } else {
      wall(record, making);
    }
  }

  // The restraints, for the restraint term.
  if (!term_switches.restrainterm) return;
  Restraints& t = restraints;
  t.respos_count = t.resdist_count = t.resangle_count = t.restors_count = t.resgroup_count = t.chiral_count = 0;
  t.basin_value1 = t.basin_value2 = 0.0;
  t.use_basin = t.use_wall = false;
  for (const Making& make : making) make();
  term_switches.restrainterm = t.respos_count > 0 || t.resdist_count > 0 || t.resangle_count > 0 ||
                               t.restors_count > 0 || t.resgroup_count > 0 || t.chiral_count > 0 || t.use_basin ||
                               t.use_wall;
}

}  // namespace varnos
