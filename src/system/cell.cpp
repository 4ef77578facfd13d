#include "system/cell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/periodic_box.h"
#include "system/topology.h"

namespace varnos {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Half the body diagonal of the cube, over its edge: the inscribed-sphere
// radius of the truncated octahedron is this times a.
constexpr double kOctahedronHalfWidth = 0.4330127018922193;
constexpr double kDefaultPolymerCutoff = 5.5;
// The longest cell edge, in Angstrom.  Positions in a cell are written with
// six decimals in at most 14 columns of the coordinate file, and grid and
// replica counts formed from an edge must stay integers: a longer edge is no
// cell a run can use.
constexpr double kLongestCellEdge = 1.0e6;

// The keyword line that gave each cell edge (0: the coordinate file, or no
// line), so that an edge too short for the cut-offs is named with its line.
int edge_keyword_line[3] = {0, 0, 0};

// The keyword line that gave each cell angle (0: preset, or the coordinate
// file), so that angles which open no cell are named with their lines.
int angle_keyword_line[3] = {0, 0, 0};

// Whether the last unitcell() refused a value of the cell keywords.
bool keyword_cell_refused = false;

// The value of keyword-file line `line` as written.
std::string keyword_value_written(int line) {
  LineValues values("UNITCELL", line, OnRefusal::stop_after_setup);
  std::string written;
  values.text(written);
  return written;
}

// Refuses angles that each open a cell but together span no volume, naming
// the keyword line that gave the last of them and the other two with their
// lines: " UNITCELL  --  GAMMA 120 Defines No Cell with ALPHA 60 (Keyword Line
// 4) and BETA 60 (Keyword Line 5) at Keyword Line 6; Only Angles ...".  Each
// edge and angle was held to its range where it was read, and a cell from the
// coordinate file was checked whole there.  False when the angles were
// refused.
bool check_cell_shape() {
  const PeriodicBox& b = periodic_box;
  if (angles_define_cell(b.box_angle(1), b.box_angle(2), b.box_angle(3))) return true;
  static const char* const kNames[3] = {"ALPHA", "BETA", "GAMMA"};
  const int last = static_cast<int>(std::max_element(angle_keyword_line, angle_keyword_line + 3) - angle_keyword_line);
  std::string others;
  for (int k = 0; k < 3; ++k) {
    if (k == last) continue;
    const int line = angle_keyword_line[k];
    others += std::string(others.empty() ? " with " : " and ") + kNames[k] + " " +
              (line != 0 ? keyword_value_written(line) + " (Keyword Line " + std::to_string(line) + ")"
                         : fmt::shortest(b.box_angle(k + 1)) + " (Preset)");
  }
  refuse_keyword_value("UNITCELL", angle_keyword_line[last], "Defines No Cell" + others, cell_angles_statement(),
                       OnRefusal::stop_after_setup);
  return false;
}

// The edges and angles that the keywords left: with any edge the system is
// periodic, a missing edge follows the others and a missing angle is 90
// degrees.  A negative edge is refused where it is read, as in the
// coordinate file.
void complete_cell() {
  PeriodicBox& b = periodic_box;
  double& a = b.box_length(1);
  double& bb = b.box_length(2);
  double& c = b.box_length(3);
  b.use_periodic = a != 0.0 || bb != 0.0 || c != 0.0;
  if (!b.use_periodic) return;
  if (a == 0.0) {
    a = std::max({a, bb, c});
    edge_keyword_line[0] = a == bb ? edge_keyword_line[1] : edge_keyword_line[2];
  }
  if (bb == 0.0) {
    bb = a;
    edge_keyword_line[1] = edge_keyword_line[0];
  }
  if (c == 0.0) {
    c = a;
    edge_keyword_line[2] = edge_keyword_line[0];
  }
  for (int k = 1; k <= 3; ++k)
    if (b.box_angle(k) == 0.0) b.box_angle(k) = 90.0;
}

// The replica cells besides the central one that a cut-off needs, with the
// cells per axis: the cut-off over the half width, rounded up, at least 1.
// Counted in floating point so that an absurd cut-off cannot overflow.
double replica_cells_for(double cutoff, const double half[3], double cells[3]) {
  for (int k = 0; k < 3; ++k) cells[k] = std::max(1.0, std::ceil(cutoff / half[k]));
  return cells[0] * cells[1] * cells[2] - 1.0;
}

// The longest cut-off that needs at most MAXCELL replica cells: the count
// changes only where the cut-off passes a whole number of half widths.
double longest_replicated_cutoff(const double half[3]) {
  double longest = std::min({half[0], half[1], half[2]});
  double cells[3];
  for (int k = 0; k < 3; ++k) {
    for (int m = 1; m <= MAXCELL + 1; ++m) {
      const double cutoff = m * half[k];
      if (replica_cells_for(cutoff, half, cells) > MAXCELL) break;
      longest = std::max(longest, cutoff);
    }
  }
  return longest;
}

// Stops the run for a cut-off that needs more replica cells than MAXCELL,
// naming the keyword line that set the cut-off; for a preset cut-off, the
// line of the cell edge that needs the most cells, or else the cut-off alone.
[[noreturn]] void refuse_cutoff_for_cell(double cutoff, const double half[3], const double cells[3]) {
  const std::string too_many = "Needs More than " + std::to_string(MAXCELL) + " Replica Cells";
  const std::string holds =
      ValueRange(-HUGE_VAL, false, longest_replicated_cutoff(half), false, "Cut-offs", "Angstroms").statement() +
      " in this Cell";
  const int axis = static_cast<int>(std::max_element(cells, cells + 3) - cells);
  if (cutoff == cutoff_state.current_cutoff && cutoff_state.current_cutoff_line != 0) {
    refuse_keyword_value("REPLICA", cutoff_state.current_cutoff_line, too_many, holds, OnRefusal::stop_now);
  } else if (edge_keyword_line[axis] != 0) {
    refuse_keyword_value("REPLICA", edge_keyword_line[axis],
                         "is too Short an Edge for the Cut-off of " + fmt::shortest(cutoff) + " Angstroms", holds,
                         OnRefusal::stop_now);
  } else {
    LineValues("REPLICA", "Cut-off", ValueLine{ValueLine::File::answer}, "", OnRefusal::stop_now)
        .refuse(fmt::shortest(cutoff), too_many, holds);
  }
  fatalstop();
}

}  // namespace

ValueRange cell_edges() { return ValueRange(0.0, true, kLongestCellEdge, false, "Edges", "Angstroms"); }
ValueRange cell_angles() { return ValueRange(0.0, true, 180.0, true, "Angles", "Degrees"); }

bool angles_define_cell(double alpha, double beta, double gamma) {
  // The squared height of the c axis above the a-b plane, over c squared,
  // times sin(gamma) squared: the Gram determinant of the unit axes.
  const double ca = std::cos(alpha * kRadiansPerDegree);
  const double cb = std::cos(beta * kRadiansPerDegree);
  const double cg = std::cos(gamma * kRadiansPerDegree);
  const double sb = std::sin(beta * kRadiansPerDegree);
  const double sg = std::sin(gamma * kRadiansPerDegree);
  const double t5 = (ca - cb * cg) / sg;
  return sb * sb - t5 * t5 > 1.0e-12;
}

std::string cell_angles_statement() {
  return "Only Angles Each below the Sum of the Other Two and Together below 360 Degrees are Allowed";
}

void cell_half_widths(double& ha, double& hb, double& hc) {
  const PeriodicBox& b = periodic_box;
  const double a = b.box_length(1), bb = b.box_length(2), c = b.box_length(3);
  const double t1 = b.box_angle_terms(1), t3 = b.box_angle_terms(3);
  if (b.box_octahedron) {
    ha = hb = hc = kOctahedronHalfWidth * a;
  } else if (b.box_monoclinic) {
    ha = t1 * a / 2.0;
    hb = bb / 2.0;
    hc = t1 * c / 2.0;
  } else if (b.box_triclinic) {
    ha = t3 * t1 * a / 2.0;
    hb = t3 * bb / 2.0;
    hc = t1 * c / 2.0;
  } else {
    ha = a / 2.0;
    hb = bb / 2.0;
    hc = c / 2.0;
  }
}

bool cell_refused() { return keyword_cell_refused; }

void unitcell() {
  PeriodicBox& b = periodic_box;
  b.use_periodic = false;
  b.use_replicas = false;
  b.box_orthogonal = b.box_monoclinic = b.box_triclinic = b.box_octahedron = false;
  bool no_symmetry = false;
  for (int& line : edge_keyword_line) line = 0;
  for (int& line : angle_keyword_line) line = 0;
  keyword_cell_refused = false;
  // The cell of the coordinate file (zeros without one), which a refused
  // keyword value leaves in place of the keywords' cell.
  double given[6];
  for (int k = 1; k <= 3; ++k) given[k - 1] = b.box_length(k), given[k + 2] = b.box_angle(k);

  for (const KeyRecord& r : key_records({"X-AXIS", "A-AXIS", "Y-AXIS", "B-AXIS", "Z-AXIS", "C-AXIS", "ALPHA", "BETA",
                                          "GAMMA", "OCTAHEDRON", "NO-SYMMETRY"})) {
    const int i = r.line;
    const std::string& keyword = r.keyword;
    LineValues values("UNITCELL", i, OnRefusal::stop_after_setup);
    double* target = nullptr;
    if (keyword == "X-AXIS" || keyword == "A-AXIS") {
      target = &b.box_length(1);
    } else if (keyword == "Y-AXIS" || keyword == "B-AXIS") {
      target = &b.box_length(2);
    } else if (keyword == "Z-AXIS" || keyword == "C-AXIS") {
      target = &b.box_length(3);
    } else if (keyword == "ALPHA") {
      target = &b.box_angle(1);
    } else if (keyword == "BETA") {
      target = &b.box_angle(2);
    } else if (keyword == "GAMMA") {
      target = &b.box_angle(3);
    } else {
      // OCTAHEDRON and NO-SYMMETRY are switches without a value: a value
      // after one ("OCTAHEDRON 30") is not what it reads.
      (keyword == "OCTAHEDRON" ? b.box_octahedron : no_symmetry) = true;
    }
    if (target != nullptr) {
      // An edge must span a cell a run can use, an angle must open one; a
      // value already given (by the coordinate file or an earlier line) stays.
      const bool edge = target == &b.box_length(1) || target == &b.box_length(2) || target == &b.box_length(3);
      double v = 0.0;
      if (values.real(v, edge ? cell_edges() : cell_angles(), Presence::required) && *target == 0.0) {
        *target = v;
        for (int k = 1; k <= 3; ++k) {
          if (target == &b.box_length(k)) edge_keyword_line[k - 1] = i;
          if (target == &b.box_angle(k)) angle_keyword_line[k - 1] = i;
        }
      }
    }
    values.end();
    keyword_cell_refused = keyword_cell_refused || values.refused();
  }

  // A refused value, or angles that together open no cell, leave the cell of
  // the coordinate file (or none) and no switch of the keywords, so that no
  // later step of the set-up, which goes on to name every refused value,
  // works on a cell that was not given.
  const auto keep_given_cell = [&] {
    for (int k = 1; k <= 3; ++k) b.box_length(k) = given[k - 1], b.box_angle(k) = given[k + 2];
    for (int& line : edge_keyword_line) line = 0;
    for (int& line : angle_keyword_line) line = 0;
    b.box_octahedron = no_symmetry = false;
    keyword_cell_refused = true;
    complete_cell();
  };
  complete_cell();
  if (keyword_cell_refused) keep_given_cell();
  if (b.use_periodic && !check_cell_shape()) keep_given_cell();

  if (b.use_periodic) {
    const double alpha = b.box_angle(1), beta = b.box_angle(2), gamma = b.box_angle(3);
    if (no_symmetry || alpha != 90.0) {
      b.box_triclinic = true;
    } else if (beta != 90.0) {
      if (gamma == 90.0)
        b.box_monoclinic = true;
      else
        b.box_triclinic = true;
    } else if (gamma == 90.0) {
      b.box_orthogonal = true;
    } else {
      b.box_triclinic = true;
    }
  }

  if (b.box_octahedron) {
    const double a = b.box_length(1);
    if (a == b.box_length(2) && a == b.box_length(3) && b.box_orthogonal) {
      b.box_orthogonal = false;
      b.box_monoclinic = false;
      b.box_triclinic = false;
    } else {
      write_message(" UNITCELL  --  Truncated Octahedron Incompatible with Defined Cell");
      fatalstop();
    }
  }
}

void cellsetup() {
  PeriodicBox& b = periodic_box;
  const double a = b.box_length(1), bb = b.box_length(2), c = b.box_length(3);
  for (int k = 1; k <= 3; ++k) b.half_box_length(k) = 0.5 * b.box_length(k);
  if (b.box_octahedron) b.octahedron_limit = 0.75 * a;
  for (int k = 1; k <= 3; ++k) {
    replica_cells.replica_length(k) = b.box_length(k);
    replica_cells.replica_half_length(k) = b.half_box_length(k);
  }

  Fixed1<double, 6>& t = b.box_angle_terms;
  if (b.box_orthogonal || b.box_octahedron) {
    t(1) = 1.0;
    t(2) = 0.0;
    t(3) = 1.0;
    t(4) = 0.0;
    t(5) = 0.0;
    t(6) = 1.0;
  } else if (b.box_monoclinic) {
    const double beta = b.box_angle(2) * kRadiansPerDegree;
    t(1) = std::sin(beta);
    t(2) = std::cos(beta);
    t(3) = 1.0;
    t(4) = 0.0;
    t(5) = 0.0;
    t(6) = t(1);
  } else if (b.box_triclinic) {
    const double alpha = b.box_angle(1) * kRadiansPerDegree;
    const double beta = b.box_angle(2) * kRadiansPerDegree;
    const double gamma = b.box_angle(3) * kRadiansPerDegree;
    t(1) = std::sin(beta);
    t(2) = std::cos(beta);
    t(3) = std::sin(gamma);
    t(4) = std::cos(gamma);
    t(5) = (std::cos(alpha) - t(2) * t(4)) / t(3);
    t(6) = std::sqrt(t(1) * t(1) - t(5) * t(5));
  }

  double volume = 0.0;
  if (b.box_orthogonal || b.box_octahedron)
    volume = a * bb * c;
  else if (b.box_monoclinic)
    volume = t(1) * a * bb * c;
  else if (b.box_triclinic)
    volume = t(3) * t(6) * a * bb * c;

  if (volume != 0.0) {
    // Lattice vectors A, B, C; reciprocal column k is the cross product of the
    // other two (in cyclic order) over the volume.
    const double av[3] = {a, 0.0, 0.0};
    const double bv[3] = {bb * t(4), bb * t(3), 0.0};
    const double cv[3] = {c * t(2), c * t(5), c * t(6)};
    const double* first[3] = {bv, cv, av};
    const double* second[3] = {cv, av, bv};
    for (int k = 0; k < 3; ++k) {
      const double* p = first[k];
      const double* q = second[k];
      b.reciprocal_vectors(1, k + 1) = (p[1] * q[2] - p[2] * q[1]) / volume;
      b.reciprocal_vectors(2, k + 1) = (p[2] * q[0] - p[0] * q[2]) / volume;
      b.reciprocal_vectors(3, k + 1) = (p[0] * q[1] - p[1] * q[0]) / volume;
    }
  }
  b.box_volume = b.box_octahedron ? 0.5 * volume : volume;
}

void polymer() {
  PeriodicBox& b = periodic_box;
  b.use_polymer = false;
  b.polymer_cutoff = kDefaultPolymerCutoff;

  // A refused cut-off keeps the value before it, and the cell is not judged
  // by a cut-off that was not given; the set-up stops at its end.
  bool refused = false;
  for (const KeyRecord& r : key_records({"POLYMER-CUTOFF"})) {
    // A distance: the image search uses its square, so that a negative one
    // would act as its size.
    LineValues values("POLYMER", r.line, OnRefusal::stop_after_setup);
    double cutoff = b.polymer_cutoff;
    values.real(cutoff, values_above(0.0), Presence::required);
    values.end();
    if (values.refused())
      refused = true;
    else
      b.polymer_cutoff = cutoff;
  }

  if (b.use_periodic && bond_list.bond_count != 0) {
    for (int i = 1; i <= bond_list.bond_count; ++i) {
      const int ia = bond_list.bond_atoms(1, i);
      const int ib = bond_list.bond_atoms(2, i);
      const double xr = atom_table.x(ia) - atom_table.x(ib);
      const double yr = atom_table.y(ia) - atom_table.y(ib);
      const double zr = atom_table.z(ia) - atom_table.z(ib);
      double xi = xr, yi = yr, zi = zr;
      minimage(xi, yi, zi);
      if (std::fabs(xi - xr) + std::fabs(yi - yr) + std::fabs(zi - zr) > 1.0e-4) {
        b.use_polymer = true;
        break;
      }
    }
  }

  if (b.use_polymer && !refused) {
    double ha, hb, hc;
    cell_half_widths(ha, hb, hc);
    const double smallest = std::min({ha, hb, hc});
    if (b.polymer_cutoff > smallest) {
      write_message(" POLYMER  --  Image Conflicts for Infinite Polymer in Small Cell");
      fatalstop();
    } else if (b.polymer_cutoff < kDefaultPolymerCutoff) {
      write_message(" POLYMER  --  Warning, Infinite Polymer Cutoff may be Too Small");
    }
  }
  b.polymer_cutoff_squared = b.polymer_cutoff * b.polymer_cutoff;
}

void replica(double cutoff) {
  PeriodicBox& b = periodic_box;
  ReplicaCells& r = replica_cells;
  if (!b.use_periodic) return;

  double half[3];
  cell_half_widths(half[0], half[1], half[2]);
  b.use_replicas = cutoff > std::min({half[0], half[1], half[2]});
  if (b.box_octahedron && b.use_replicas) {
    write_message(" REPLICA  --  Truncated Octahedron cannot be Replicated");
    fatalstop();
  }

  double cells[3];
  const double total = replica_cells_for(cutoff, half, cells);
  if (total > MAXCELL) {
    r.replica_count = total < 2.0e9 ? static_cast<int>(total) : 2000000000;
    refuse_cutoff_for_cell(cutoff, half, cells);
  }
  const int nx = static_cast<int>(cells[0]), ny = static_cast<int>(cells[1]), nz = static_cast<int>(cells[2]);
  const int n[3] = {nx, ny, nz};
  for (int k = 1; k <= 3; ++k) {
    r.replica_length(k) = n[k - 1] * b.box_length(k);
    r.replica_half_length(k) = 0.5 * r.replica_length(k);
  }

  const int count = nx * ny * nz - 1;
  if (r.replica_offset.size2() < count) r.replica_offset.allocate(1, 3, 1, count);
  int m = 0;
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        if (i == 0 && j == 0 && k == 0) continue;
        ++m;
        r.replica_offset(1, m) = i;
        r.replica_offset(2, m) = j;
        r.replica_offset(3, m) = k;
      }
    }
  }
  r.replica_count = count;

  if (output_control.debug && count > 0) {
    write_message(" REPLICA  --  Period Boundary via" + fmt::I(nx, 3) + " x" + fmt::I(ny, 3) + " x" +
                  fmt::I(nz, 3) + " Set of Cell Replicates");
  }
}

}  // namespace varnos
