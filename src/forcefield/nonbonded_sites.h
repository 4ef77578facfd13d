// Sites of the non-bonded terms that the neighbour lists and the set-up read.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct VdwSites {
  int vdw_count = 0;
  Array1<int> vdw_atom;                 // atom of each site, ascending
  Array1<double> vdw_reduction_factor;  // per atom
  Array1<int> vdw_reduction_atom;       // per atom: the atom itself or its single bonded neighbour
};
extern VdwSites vdw_sites;

struct ChargeSites {
  int charge_count = 0;
  Array1<int> charge_neutral_atom;  // per site: the atom that stands for it in cut-off tests
  Array1<double> charge_value;      // per site: the partial charge
};
extern ChargeSites charge_sites;

struct MpoleSites {
  int mpole_count = 0;
  Array1<int> mpole_atom;  // per site
};
extern MpoleSites mpole_sites;

struct PolarSites {
  int polar_count = 0;  // polarizable sites
};
extern PolarSites polar_sites;

// Induced dipoles of the multipole sites, (axis, site).
struct InducedDipoles {
  Array2<double> induced_d;
};
extern InducedDipoles induced_dipoles;

struct SolvationSettings {
  std::string solvation_type;    // SOLVATE model word ("PB" for Poisson-Boltzmann)
  std::string born_radius_type;  // BORN-RADIUS method word
  double gkv_taper = 0.0, gkv_cutoff = 0.0, gksa_cutoff = 0.0, gksa_taper = 0.0;
};
extern SolvationSettings solvation_settings;

struct FreeEnergy {
  int mutate_count = 0;
};
extern FreeEnergy free_energy;

// Parameter assignment of the non-bonded, solvation and restraint terms and
// the free-energy set-up, called by mechanic().
void kvdw();
void kcharge();
void kdipole();
void kmpole();
void kpolar();
void ksolv();
void kmetal();
void kgeom();
void kextra();
void kmutate();

}  // namespace varnos
