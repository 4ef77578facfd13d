// Tables of the bond dipoles, the atomic multipole sites with their local
// frames, the polarizabilities, the polarisation groups and the induced
// dipoles, as the set-up leaves them; and the reading of MULTIPOLE records,
// which the parameter file and the keyword file share.
//
// Multipole sites: until the reduction to sites the frame fields, the local
// values and the polarizabilities are indexed by atom; afterwards by site
// (1..mpole_count).  mpole_size, mpole_site_of_atom and the polarisation
// groups stay indexed by atom.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/arrays.h"
#include "frame/line_values.h"

namespace varnos {

// Bond dipoles, one per bond with a non-zero moment.
struct BondDipoles {
  int bdipole_count = 0;
  Array2<int> bdipole_list;          // (2, dipole): first atom (lower type), second atom
  Array1<double> bdipole_moment;     // Debye, positive from the first atom to the second
  Array1<double> bdipole_position;   // fraction of the way from the first atom to the second
};
extern BondDipoles bond_dipoles;

// Number of values of one multipole: charge, dipole x, y, z, quadrupole by
// columns (xx, yx, zx, xy, yy, zy, xz, yz, zz; symmetric).
constexpr int MPOLE_VALUES = 13;

struct MpoleSites {
  int mpole_count = 0;
  Array1<int> mpole_atom;          // per site: the atom that carries it
  Array1<int> mpole_size;          // per atom: 0, 1 (charge), 4 (and dipole) or 13 (and quadrupole)
  Array1<int> mpole_site_of_atom;  // per atom: its site, 0 for none
  Array1<int> mpole_zaxis, mpole_xaxis;
  Array1<int> mpole_yaxis;          // signed for "Z-then-X": the sign records the handedness
  Array1<std::string> mpole_frame;  // "Z-then-X", "Z-Only", "Bisector", "Z-Bisect", "3-Fold", "None" or empty
  Array2<double> mpole_local;       // (13, site): charge in e, dipole in e Angstrom, quadrupole in e Angstrom^2 / 3
};
extern MpoleSites mpole_sites;

struct PolarSites {
  int polar_count = 0;               // sites whose polarizability is not zero
  Array1<double> polar_alpha;        // cubic Angstrom
  Array1<double> polar_damp;         // Thole damping value
  Array1<double> polar_alpha_root6;  // per site: polar_alpha^(1/6), 0 when polar_damp is 0
};
extern PolarSites polar_sites;

// Capacities of the polarisation groups.
constexpr int MAXPOLAR_GROUP = 150;   // own group
constexpr int MAXPOLAR_GROUP1X = 50;  // 1-2, 1-3 and 1-4 groups

// Polarisation groups of every atom, ascending: (member, atom).  The first
// dimension is the largest count in the run (at least 1).
struct PolarGroups {
  Array1<int> polgroup_count, polgroup12_count, polgroup13_count, polgroup14_count;
  Array2<int> polgroup_atoms, polgroup12_atoms, polgroup13_atoms, polgroup14_atoms;
  // Every group of atoms 1..n empty.
  void clear(int n);
};
extern PolarGroups polar_groups;

// Induced dipoles of the multipole sites, (axis, site).
struct InducedDipoles {
  Array2<double> induced_d, induced_p, induced_solv_d, induced_solv_p;
};
extern InducedDipoles induced_dipoles;

// One MULTIPOLE record: a site type (or minus an atom number), up to three
// signed frame numbers and the 13 values in record units, quadrupole in the
// order xx, xy, xz, yx, yy, yz, zx, zy, zz with the upper triangle copied
// from the lower.
struct MultipoleRecord {
  int site = 0, z = 0, x = 0, y = 0;  // frame numbers as read (signed, 0 when absent)
  std::string written[4];             // site, z, x and y as written
  double values[MPOLE_VALUES] = {};
  // The record's last line: the fourth after its first when it was read, or,
  // when it was refused, the last of the refused line and the lines of
  // numbers that follow it.
  int last_line = 0;
};

// The frame kind that the signs of a record's frame numbers select.
std::string multipole_frame_kind(int z, int x, int y);

// The largest dipole and quadrupole component a MULTIPOLE record may give, in
// the record's units (electron-Bohr and electron-Bohr^2).  The site moments
// of multipole force fields stay below 2 e-Bohr and 5 e-Bohr^2; 100 e-Bohr
// (254 Debye) is more than the whole dipole of any molecule, so that a value
// beyond these can only be a typing error.
constexpr double MAX_MPOLE_DIPOLE = 100.0;
constexpr double MAX_MPOLE_QUADRUPOLE = 1000.0;

// The numbers a MULTIPOLE record may give for its site, chosen by the site
// as read (a keyword-file site may be minus an atom number), and for its
// frame, chosen by the site.
struct MultipoleNumbers {
  std::function<ValueRange(int site)> site, frame;
};

// Reads the MULTIPOLE record whose first line is line `first`.  The count of
// values on the first line gives its layout: site and charge; site, z and
// charge; site, z, x and charge; site, z, x, y and charge.  After frame
// numbers the charge is written with a decimal point or an exponent ("4 1 2"
// is a record whose charge is missing rather than a charge of 2).  Then the
// dipole (3 values), Qxx (1), Qyx and Qyy (2), Qzx, Qzy and Qzz (3), each
// line read whole, every value required, components within the bounds above;
// the upper triangle is filled from the lower.  A record cut off by the end
// of the file is refused on its first line.  Returns false when a line was
// refused (the record is then not to be stored); the lines of numbers that
// follow the refused line are then taken as its, while a
// line of other text ends it, so that a record after a short one is read.
bool read_multipole(const RecordLines& lines, int first, const MultipoleNumbers& numbers, MultipoleRecord& record);

}  // namespace varnos
