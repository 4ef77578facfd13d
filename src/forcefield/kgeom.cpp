// Geometric restraints from the keyword file: position, distance, angle,
// torsion, group-distance and chirality restraints, the basin and the wall.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/list_read.h"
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

// A number as a user wrote it, in the shortest form.
std::string number_text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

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

// A restraint record that names no atom (or group) of the system is dropped
// with a message; the set-up then stops once every routine has reported.
bool atoms_in_range(const KeyRecord& record, const int* atoms, int count) {
  for (int k = 0; k < count; ++k) {
    if (atoms[k] < 1 || atoms[k] > atom_table.atom_count) {
      reject_key_record("KGEOM", record, "Atom Number " + std::to_string(atoms[k]) + " out of Range");
      return false;
    }
  }
  return true;
}

// The atoms of a distance, angle or torsion restraint are distinct: a pair or
// an angle of an atom with itself has no value to restrain.
bool atoms_distinct(const KeyRecord& record, const int* atoms, int count) {
  for (int k = 1; k < count; ++k) {
    for (int j = 0; j < k; ++j) {
      if (atoms[j] != atoms[k]) continue;
      reject_key_record("KGEOM", record, "Atom Number " + std::to_string(atoms[k]) + " Repeated");
      return false;
    }
  }
  return true;
}

bool groups_in_range(const KeyRecord& record, const int* groups) {
  for (int k = 0; k < 2; ++k) {
    if (groups[k] < 0 || groups[k] > MAXGRP) {
      reject_key_record("KGEOM", record, "Group Number " + std::to_string(groups[k]) + " out of Range");
      return false;
    }
  }
  return true;
}

void position_restraint(const KeyRecord& record) {
  const std::string& value = record.text;
  int atom = 0;
  double xt = 0.0, yt = 0.0, zt = 0.0, force = 0.0, range = 0.0;
  int flags[3] = {1, 1, 1};
  int next = 1;
  const std::string axis = nextalpha(value, next, 20);
  // The fields are read one per call, so that an unusable one is named in the message.
  if (axis.empty()) {
    RecordReader r("KGEOM", record);
    r.read(atom);
    r.read(xt);
    r.read(yt);
    r.read(zt);
    r.read(force);
    r.read(range);
    if (!r.accepted() || !record_read_whole("KGEOM", record, value, r.position())) return;
  } else {
    // One axis, named by the first letter of the line's first word that starts with one.
    flags[0] = flags[1] = flags[2] = 0;
    RecordReader r("KGEOM", record);
    if (r.read(atom) == 1 && r.ok()) {
      double target = 0.0;
      // The values after the axis word, a comma after the word being its separator.
      std::size_t from = value.find_first_not_of(" \t", static_cast<std::size_t>(next - 1));
      if (from != std::string::npos && value[from] == ',') ++from;
      from = std::min(from, value.size());
      RecordReader rest("KGEOM", record, std::string_view(value).substr(from));
      rest.read(target);
      rest.read(force);
      rest.read(range);
      if (!rest.accepted() || !record_read_whole("KGEOM", record, value, from + rest.position())) return;
      const char letter = upper(axis.substr(0, 1))[0];
      if (letter == 'X') {
        flags[0] = 1;
        xt = target;
      } else if (letter == 'Y') {
        flags[1] = 1;
        yt = target;
      } else if (letter == 'Z') {
        flags[2] = 1;
        zt = target;
      }
    }
    if (!r.accepted()) return;
    // A word that names no axis would restrain nothing; a coordinate such as
    // "nan" reads as such a word.
    if (flags[0] + flags[1] + flags[2] == 0) {
      double number = 0.0;
      bool non_finite = false;
      parse_fortran_real(axis, number, non_finite);
      return reject_key_record("KGEOM", record,
                               (non_finite ? "Non-Finite Value " : "Axis Word not X, Y or Z: ") + axis);
    }
  }
  if (!atoms_in_range(record, &atom, 1)) return;
  if (force == 0.0) force = 100.0;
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
  t.respos_x(k) = xt;
  t.respos_y(k) = yt;
  t.respos_z(k) = zt;
  t.respos_values(1, k) = force;
  t.respos_values(2, k) = range;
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
void range_restraint(Kind kind, const KeyRecord& record) {
  const int items = kind == Kind::Angle ? 3 : kind == Kind::Torsion ? 4 : 2;
  int id[4] = {0, 0, 0, 0};
  double force = kind == Kind::Angle ? 10.0 : kind == Kind::Torsion ? 1.0 : 100.0;
  double lower = 0.0, upper = 0.0;
  bool complete;
  {
    RecordReader r("KGEOM", record);
    r.read(id[0]);
    r.read(id[1]);
    if (items > 2) r.read(id[2]);
    if (items > 3) r.read(id[3]);
    r.read(force);
    r.read(lower);
    if (!r.accepted()) return;
    complete = r.ok();
  }
  {
    // The same fields again, then the upper bound.
    ListReader r(record.text);
    for (int k = 0; k < items; ++k) r.read(id[k]);
    r.read_all(force, lower);
    const std::size_t before = r.position();
    r.read(upper);
    if (r.non_finite())
      return reject_key_record("KGEOM", record, "Non-Finite Value " + field_after(record.text, before));
    if (r.malformed()) return reject_key_record("KGEOM", record, "Unreadable Value " + r.stopped_on());
    if (!record_read_whole("KGEOM", record, record.text, r.position())) return;
  }
  if (kind == Kind::Groups ? !groups_in_range(record, id)
                           : !atoms_in_range(record, id, items) || !atoms_distinct(record, id, items))
    return;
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
    if (std::fabs(lower) > MAX_TORSION_BOUND || std::fabs(upper) > MAX_TORSION_BOUND)
      return reject_key_record(
          "KGEOM", record,
          "Torsion Bound " + number_text(std::fabs(lower) > MAX_TORSION_BOUND ? lower : upper) + " out of Range");
    lower = fold_degrees(lower);
    upper = fold_degrees(upper);
  }
  Restraints& t = restraints;
  int k;
  Array2<int>* ids;
  Array2<double>* values;
  switch (kind) {
    case Kind::Distance:
      k = next_restraint(t.resdist_count, "Distance");
      ids = &t.resdist_atoms;
      values = &t.resdist_values;
      break;
    case Kind::Angle:
      k = next_restraint(t.resangle_count, "Angle");
      ids = &t.resangle_atoms;
      values = &t.resangle_values;
      break;
    case Kind::Torsion:
      k = next_restraint(t.restors_count, "Torsion");
      ids = &t.restors_atoms;
      values = &t.restors_values;
      break;
    default:
      k = next_restraint(t.resgroup_count, "Group");
      ids = &t.resgroup_groups;
      values = &t.resgroup_values;
      break;
  }
  make_room(*ids, items, k);
  make_room(*values, 3, k);
  for (int j = 1; j <= items; ++j) (*ids)(j, k) = id[j - 1];
  (*values)(1, k) = force;
  (*values)(2, k) = lower;
  (*values)(3, k) = upper;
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

void basin(const KeyRecord& record) {
  Restraints& t = restraints;
  double depth = 0.0, width = 0.0;
  RecordReader r("KGEOM", record);
  r.read(depth);
  const std::size_t width_at = r.position();
  const bool given = r.read(width) == 1;
  if (!r.accepted() || !record_read_whole("KGEOM", record, record.text, r.position())) return;
  // A negative Gaussian width would make the basin grow without bound with
  // distance (0 leaves no basin).
  if (given && width < 0.0) {
    reject_key_record("KGEOM", record, "Basin Width " + field_after(record.text, width_at) + " Negative");
    return;
  }
  t.basin_value1 = depth;
  t.basin_value2 = width;
  t.use_basin = depth != 0.0 && width != 0.0;
  if (t.basin_value1 > 0.0) t.basin_value1 = -t.basin_value1;
}

void wall(const KeyRecord& record) {
  Restraints& t = restraints;
  double radius = 0.0;
  RecordReader r("KGEOM", record);
  const bool given = r.read(radius) == 1;
  if (!r.accepted() || !record_read_whole("KGEOM", record, record.text, r.position())) return;
  // A negative wall radius would pull every atom out to a wall it can never
  // be inside.
  if (given && radius < 0.0) {
    reject_key_record("KGEOM", record, "Wall Radius " + field_after(record.text, 0) + " Negative");
    return;
  }
  t.wall_value = radius;
  if (radius > 0.0) t.use_wall = true;
}

}  // namespace

void kgeom() {
  Restraints& t = restraints;
  t.respos_count = t.resdist_count = t.resangle_count = t.restors_count = t.resgroup_count = t.chiral_count = 0;
  t.basin_value1 = t.basin_value2 = 0.0;
  t.use_basin = t.use_wall = false;

  for (const KeyRecord& record :
       key_records({"RESTRAIN-POSITION", "RESTRAIN-DISTANCE", "RESTRAIN-ANGLE", "RESTRAIN-TORSION", "RESTRAIN-GROUPS",
                    "ENFORCE-CHIRALITY", "BASIN", "WALL"})) {
    const std::string& keyword = record.keyword;
    if (keyword == "RESTRAIN-POSITION") {
      position_restraint(record);
    } else if (keyword == "RESTRAIN-DISTANCE") {
      range_restraint(Kind::Distance, record);
    } else if (keyword == "RESTRAIN-ANGLE") {
      range_restraint(Kind::Angle, record);
    } else if (keyword == "RESTRAIN-TORSION") {
      range_restraint(Kind::Torsion, record);
    } else if (keyword == "RESTRAIN-GROUPS") {
      range_restraint(Kind::Groups, record);
    } else if (keyword == "ENFORCE-CHIRALITY") {
      // A switch without a value.
      LineValues values("KGEOM", record.line, OnRefusal::stop_after_setup);
      values.end();
      if (!values.refused()) enforce_chirality();
    } else if (keyword == "BASIN") {
      basin(record);
    } else {
      wall(record);
    }
  }
  term_switches.restrainterm = t.respos_count > 0 || t.resdist_count > 0 || t.resangle_count > 0 ||
                               t.restors_count > 0 || t.resgroup_count > 0 || t.chiral_count > 0 || t.use_basin ||
                               t.use_wall;
}

}  // namespace varnos
