// Sites of the non-bonded terms that the neighbour lists and the set-up read,
// the van der Waals class-pair tables and the geometric restraints.
#pragma once

#include <initializer_list>
#include <string>

#include "frame/arrays.h"
#include "system/charges.h"
#include "system/multipole_sites.h"

namespace varnos {

struct VdwSites {
  int vdw_count = 0;
  Array1<int> vdw_atom;                 // atom of each site, ascending
  Array1<int> vdw_class;                // per atom: row and column in the class-pair tables
  Array1<double> vdw_reduction_factor;  // per atom
  Array1<int> vdw_reduction_atom;       // per atom: the atom itself or its single bonded neighbour
};
extern VdwSites vdw_sites;

// Combined radius (distance of the minimum, Angstrom) and well depth of every
// pair of van der Waals classes, symmetric, indexed (class, class).  The
// tables cover the classes 1..vdw_class_count, the largest class index that an
// atom of the system uses, rather than every possible class.
struct VdwPairTables {
  int vdw_class_count = 0;
  Array2<double> vdw_pair_radius, vdw_pair_epsilon;      // ordinary pairs
  Array2<double> vdw_pair_radius14, vdw_pair_epsilon14;  // pairs three bonds apart
  Array2<double> hbond_pair_radius, hbond_pair_epsilon;  // MM3 hydrogen bonds (zero unless that form is used)
  // Sizes every pair table for n classes, each value zero.
  void zero(int n) {
    for (Array2<double>* a : {&vdw_pair_radius, &vdw_pair_epsilon, &vdw_pair_radius14, &vdw_pair_epsilon14,
                              &hbond_pair_radius, &hbond_pair_epsilon})
      a->assign(n, n, 0.0);
  }
};
extern VdwPairTables vdw_pair_tables;

struct SolvationSettings {
  std::string solvation_type;    // SOLVATE model word, trailing blanks removed ("" for none)
  std::string born_radius_type;  // BORN-RADIUS method word, trailing blanks removed
  double dielectric_offset = 0.09;  // Angstrom, subtracted from the solvation radii
  double solvent_pressure = 0.0327, surface_tension = 0.08;
  double gkv_taper = 0.0, gkv_cutoff = 0.0, gksa_cutoff = 0.0, gksa_taper = 0.0;
};
extern SolvationSettings solvation_settings;

struct FreeEnergy {
  double lambda = 1.0;          // LAMBDA, stored only
  double vdw_lambda = 1.0;      // VDW-LAMBDA, read by the buffered 14-7 terms and the long-range correction
  double ele_lambda = 1.0;      // ELE-LAMBDA, scales the electrostatics of mutated atoms at set-up
  double softcore_power = 5.0;  // soft-core depth scale lambda^power
  double softcore_alpha = 0.7;  // soft-core term alpha (1 - lambda)^2
  int mutate_count = 0;
  // Per mutation entry: the atom, its type and class at lambda = 0 (0 for a
  // ligand atom, absent there) and at lambda = 1.
  Array1<int> mutate_atom, mutate_type0, mutate_class0, mutate_type1, mutate_class1;
  Array1<int> mutated;  // per atom, lowest bit set when mutated; empty before the set-up
};
extern FreeEnergy free_energy;

// Capacity of each restraint list.
constexpr int MAXFIX = 100000;

// Geometric restraints.  Each list holds its count of restraints numbered
// from 1; storage grows with the count.  Force constants are per squared unit
// of the restrained quantity; bounds in Angstrom, degrees or cubic Angstrom.
struct Restraints {
  int respos_count = 0;
  Array1<int> respos_atom;
  Array2<int> respos_flags;  // (3, k): 1 when x, y, z is restrained
  Array1<double> respos_x, respos_y, respos_z;
  Array2<double> respos_values;  // (2, k): force constant, flat-bottom radius

  int resdist_count = 0;
  Array2<int> resdist_atoms;      // (2, k)
  Array2<double> resdist_values;  // (3, k): force constant, lower, upper bound

  int resangle_count = 0;
  Array2<int> resangle_atoms;  // (3, k), the second atom is the vertex
  Array2<double> resangle_values;

  int restors_count = 0;
  Array2<int> restors_atoms;  // (4, k)
  Array2<double> restors_values;

  int resgroup_count = 0;
  Array2<int> resgroup_groups;  // (2, k): atom groups
  Array2<double> resgroup_values;

  int chiral_count = 0;
  Array2<int> chiral_atoms;      // (4, k): the four neighbours of a chirality centre
  Array2<double> chiral_values;  // (3, k): force constant, two volume bounds in either order

  double basin_value1 = 0.0;  // basin depth, zero or negative
  double basin_value2 = 0.0;  // basin width, per square Angstrom
  double wall_value = 0.0;    // wall radius
  bool use_basin = false;
  bool use_wall = false;

  // Empties every list (storage released) and clears the basin and wall.
  void reset();
};
extern Restraints restraints;

}  // namespace varnos
