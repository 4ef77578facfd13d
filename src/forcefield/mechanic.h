// The force-field set-up driver and the parameter assignment routines.
#pragma once

#include "frame/arrays.h"

namespace varnos {

// Set-up steps of the subsystems that stand above the force field (the
// Hessian keywords, the pi-system lists and parameters, the direct-field pair
// cache, the Ewald set-up).  Each subsystem's routine is registered with
// register_setup_step() when the program starts (register_subsystems());
// mechanic() runs it at its fixed place in the set-up order, and stops with a
// message when a step it needs has no routine.
enum class SetupStep { hessian_keys, pisetup, udirect_pair_cache, kewald, korbit };
inline constexpr int kSetupStepCount = 5;
// Registers the routine of a step; a second, different routine stops.
void register_setup_step(SetupStep step, void (*routine)());

void mechanic();
// The term switches' defaults, the parameter file and the force-field
// settings of the keyword file; stops the run, after the closing line of
// refused values, when a value of the parameter file was refused.
void ffkeys();

void katom();
void kbond();
void keneg();
void kangle();
void kstrbnd();
void kurey();
void kangang();
void kopbend();
void kopdist();
void kimprop();
void kimptor();
void ktors();
void kpitors();
void kstrtor();
void ktortor();

// Parameter assignment of the non-bonded, solvation and restraint terms and
// the free-energy set-up.
void kvdw();
void kdipole();
void kmpole();
void kpolar();
void ksolv();
void kmetal();
void kgeom();
void kextra();
void kmutate();

// Partial charges by atom type, by MMFF94 formal charges and bond charge
// increments, and by keyword-file records for single atoms; then the sites
// and their neighbour and neutral groups.
void kcharge();

// Charge sites from the charge of every atom, q(1..n): the atoms of nonzero
// charge in ascending order, each standing for itself in the scaled pairs and
// the cut-off tests (kcharge() then joins some to their neighbours' groups).
void make_charge_sites(const Array1<double>& q);

// MMFF94 formal charge of an atom from its atom type and those of its bonded
// neighbours.
double mmff_formal_charge(int atom);

// Reduces the per-atom multipole arrays to the sites, in atom order: every
// atom with a multipole and, with_polarizabilities, every atom with a
// polarizability (whose polarizability and damping then move as well, and
// polar_count counts them).
void reduce_multipole_sites(bool with_polarizabilities);

// Polarisation groups of every atom from the group types of the POLARIZE records.
void polargrp();

// Positions first..last of a group's atoms in group_atoms; false when the
// group is empty or outside the group tables.
bool group_span(int group, int& first, int& last);

// Mass-weighted centre of an atom group, divided by the group mass or by 1
// when that mass is below 1; an empty or unknown group has its centre at the
// origin.  Also gives the divisor and the group's first atom (0 when empty).
void group_mass_centre(int group, double& cx, double& cy, double& cz, double& divisor, int& first_atom);

}  // namespace varnos
